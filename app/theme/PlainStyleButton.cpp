/*
 * Draws a borderless button as a left-aligned label in one palette colour, optionally followed by
 * an icon-set symbol and backed by a capsule. Setters that change the size (label, padding,
 * symbol) ask for a new layout, while colour and capsule changes only repaint. sizeHint and
 * paintEvent both measure with the widget's font, so the width the layout grants is the width the
 * label is drawn into. Pressing dims the colour to 60% and disabling dims it to 35%, and the two
 * multiply.
 */
#include "theme/PlainStyleButton.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QtMath>
#include <QPainter>

PlainStyleButton::PlainStyleButton(const QString& label, PaletteColor color, QWidget* parent)
    : QAbstractButton(parent), m_label(label), m_color(color)
{
    setFont(Theme::font(13));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(label);
}

void PlainStyleButton::setLabel(const QString& label)
{
    m_label = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void PlainStyleButton::setColorRole(PaletteColor color)
{
    m_color = color;
    update();
}

void PlainStyleButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
}

void PlainStyleButton::setTrailingSymbol(const QString& name, int pixelSize, int spacing)
{
    m_symbol = name;
    m_symbolSize = pixelSize;
    m_symbolSpacing = spacing;
    updateGeometry();
}

void PlainStyleButton::setCapsuleOpacity(std::optional<qreal> opacity)
{
    m_capsuleOpacity = opacity;
    update();
}

QSize PlainStyleButton::sizeHint() const
{
    // Rounded up with a pixel to spare: text drawn at another device pixel ratio can come out
    // a fraction wider than measured here.
    const QFontMetricsF metrics(font());
    // An empty label adds no width, so a symbol-only button is padding plus spacing plus symbol; a
    // label advance of 41.3 gives 42 + 1 = 43.
    int width = m_label.isEmpty() ? 0 : qCeil(metrics.horizontalAdvance(m_label)) + 1;
    int height = qCeil(metrics.height());
    if (!m_symbol.isEmpty()) {
        width += m_symbolSpacing + m_symbolSize;
        // The symbol can make the button taller than a text line but never shorter.
        height = std::max(height, m_symbolSize);
    }
    return QSize(width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom());
}

QSize PlainStyleButton::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // Lets a layout shrink the button to its padding plus 24 px of content, where paintEvent then
    // elides the label; a hint already narrower stays as it is, and the height is never reduced.
    // With padding 10 + 10 and a hint of 120, the minimum is 44.
    return QSize(std::min(hint.width(), m_padding.left() + m_padding.right() + 24), hint.height());
}

bool PlainStyleButton::event(QEvent* e)
{
    // Only repaints so Palette::color picks up the new appearance; the event still goes on to the
    // base class.
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}

void PlainStyleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Pressed and disabled together give 0.6 × 0.35 = 0.21 opacity.
    const qreal pressedOpacity = isDown() ? 0.6 : 1.0;
    const qreal enabledOpacity = isEnabled() ? 1.0 : 0.35;
    const QColor color = Palette::color(m_color, this, pressedOpacity * enabledOpacity);
    const QRectF bounds(rect());
    if (m_capsuleOpacity) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(m_color, this, *m_capsuleOpacity));
        // A radius of half the height makes the ends fully round; the capsule covers the whole
        // widget, padding included.
        painter.drawPath(Shapes::continuousRoundedRect(bounds, bounds.height() / 2));
    }
    const QRectF content = QRectF(rect()).marginsRemoved(QMarginsF(m_padding));
    const qreal symbolRoom = m_symbol.isEmpty() ? 0 : m_symbolSpacing + m_symbolSize;
    // Whatever the symbol leaves of the content width is the label's room, clamped at zero when
    // the button is squeezed.
    const qreal room = std::max<qreal>(0, content.width() - symbolRoom);
    const QFontMetricsF metrics(font());
    // Cut only when the label really does not fit (the size hint leaves a pixel to spare).
    const QString shown = metrics.horizontalAdvance(m_label) <= room ? m_label
                                                                     : metrics.elidedText(m_label, Qt::ElideRight, room);
    painter.setFont(font());
    painter.setPen(color);
    // The extra pixel together with TextDontClip keeps a label whose fractional width lands just
    // at the room from being clipped.
    const QRectF textRect(content.left(), content.top(), room + 1, content.height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
    if (!m_symbol.isEmpty()) {
        // The symbol follows the text actually drawn, so after elision it sits right after the
        // ellipsis rather than where the full label would end.
        const qreal x = content.left() + (shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown)) + m_symbolSpacing;
        // Centred vertically on the content area, shifted half a pixel down.
        const QRectF symbolRect(x, content.center().y() + 0.5 - m_symbolSize / 2.0, m_symbolSize, m_symbolSize);
        IconSet::paint(painter, symbolRect, m_symbol, color);
    }
}
