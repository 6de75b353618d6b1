/*
 * Implements a borderless text button whose look comes from its variant and setters. Its size hint
 * and its painting share one layout: padding, then an optional leading symbol, then the label,
 * then an optional trailing symbol placed right after the drawn text. Setters that change that
 * layout call updateGeometry as well as update, so layouts ask for the size again. The pressed and
 * disabled opacities come from a table for each variant, and the focus ring also depends on the
 * variant.
 */
#include "theme/PlainButton.h"

#include "icons/IconSet.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QtMath>

namespace {

struct Feedback {
    qreal pressed;
    qreal disabled;
};

// The pressed and disabled opacities for each variant; window uses the row after the switch.
Feedback feedback(PlainButton::Variant variant)
{
    switch (variant) {
    case PlainButton::Variant::sheet:
        return {0.6, 0.35};
    case PlainButton::Variant::settings:
        return {0.7, 0.4};
    case PlainButton::Variant::window:
        break;
    }
    return {0.7, 0.35};
}

} // namespace

PlainButton* PlainButton::sheet(const QString& label, PaletteColor color, QWidget* parent)
{
    return new PlainButton(label, Theme::font(13), color, Variant::sheet, parent);
}

PlainButton* PlainButton::link(const QString& label, QWidget* parent)
{
    auto* button = new PlainButton(label, Theme::font(11), PaletteColor::sage, Variant::settings, parent);
    button->setUnderlineOnHover(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

PlainButton* PlainButton::windowLink(const QString& label, const QFont& font, QWidget* parent)
{
    auto* button = new PlainButton(label, font, PaletteColor::sage, Variant::window, parent);
    button->setPadding(QMargins(2, 1, 2, 1));
    button->setUnderlineOnHover(true);
    button->setLabelAlignment(Qt::AlignHCenter);
    return button;
}

PlainButton::PlainButton(const QString& label, const QFont& font, PaletteColor color, Variant variant,
                         QWidget* parent)
    : QAbstractButton(parent), m_variant(variant), m_color(color)
{
    setLabel(label);
    setFont(font);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Sheet buttons keep QAbstractButton's default focus policy, while the other variants accept
    // Tab focus only and get 1 px of padding on every side.
    if (variant == Variant::sheet) {
        setCursor(Qt::PointingHandCursor);
    } else {
        setFocusPolicy(Qt::TabFocus);
        m_padding = QMargins(1, 1, 1, 1);
    }
}

void PlainButton::setLabel(const QString& label)
{
    setText(label);
    // Shown as written: an "&" in the label is a character, not a keyboard mnemonic.
    setShortcut(QKeySequence());
    // The accessible name follows the label, so a renamed button is announced with its new text.
    setAccessibleName(label);
    updateGeometry();
    update();
}

void PlainButton::setColorRole(PaletteColor color)
{
    m_color = color;
    update();
}

void PlainButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
}

void PlainButton::setLeadingSymbol(const QString& name)
{
    // The symbol's size is taken from the font's pixel size at this moment, so set the font first;
    // a later setFont does not resize the symbol.
    m_leading = {name, IconSet::pixelSizeForFont(font().pixelSize()), 4};
    updateGeometry();
    update();
}

void PlainButton::setTrailingSymbol(const QString& name, int pixelSize, int spacing)
{
    m_trailing = {name, pixelSize, spacing};
    updateGeometry();
    update();
}

void PlainButton::setCapsuleOpacity(std::optional<qreal> opacity)
{
    m_capsuleOpacity = opacity;
    update();
}

void PlainButton::setUnderlineOnHover(bool underline)
{
    m_underlineOnHover = underline;
    // Hover events are requested only when underlining, because nothing else here reacts to them.
    setAttribute(Qt::WA_Hover, underline);
    update();
}

void PlainButton::setLabelAlignment(Qt::Alignment alignment)
{
    // Vertical flags are masked out; paintEvent adds AlignVCenter itself.
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    update();
}

void PlainButton::setFocusRadius(qreal radius)
{
    m_focusRadius = radius;
    update();
}

int PlainButton::spare() const
{
    // Text drawn at another device pixel ratio can come out a fraction wider than measured.
    return m_variant == Variant::sheet && !text().isEmpty() ? 1 : 0;
}

QSize PlainButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const int labelWidth = text().isEmpty() ? 0 : qCeil(metrics.horizontalAdvance(text()));
    // For example, a sheet label measuring 40.3 px with no symbols and no padding gives
    // qCeil(40.3) = 41, plus 1 spare, so 42 px wide.
    const int width = labelWidth + spare() + m_leading.room() + m_trailing.room();
    int height = qCeil(metrics.height());
    // The height covers the taller of the text line and either symbol.
    if (!m_leading.name.isEmpty())
        height = std::max(height, m_leading.pixelSize);
    if (!m_trailing.name.isEmpty())
        height = std::max(height, m_trailing.pixelSize);
    return QSize(width + m_padding.left() + m_padding.right(), height + m_padding.top() + m_padding.bottom());
}

QSize PlainButton::minimumSizeHint() const
{
    // Narrower than its label only as far as an elided label still shows something.
    const QSize hint = sizeHint();
    // With the 1 px padding of the settings and window variants, the button can shrink to 2 + 24 =
    // 26 px, or stays at its hint when that is narrower.
    return QSize(std::min(hint.width(), m_padding.left() + m_padding.right() + 24), hint.height());
}

bool PlainButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent()
        || (m_underlineOnHover && (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)))
        update();
    return QAbstractButton::event(e);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Feedback answer = feedback(m_variant);
    const qreal opacity = isEnabled() ? (isDown() ? answer.pressed : 1.0) : answer.disabled;
    const QColor color = Palette::color(m_color, this, opacity);
    const QRectF bounds(rect());
    // The radius is half the height, so the capsule's ends are half circles.
    if (m_capsuleOpacity) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(m_color, this, *m_capsuleOpacity));
        painter.drawPath(Shapes::continuousRoundedRect(bounds, bounds.height() / 2));
    }
    const QRectF content = bounds.marginsRemoved(QMarginsF(m_padding));
    qreal x = content.left();
    if (!m_leading.name.isEmpty()) {
        const qreal side = m_leading.pixelSize;
        IconSet::paint(painter, QRectF(x, content.center().y() - side / 2, side, side), m_leading.name, color);
        x += m_leading.room();
    }
    // The label gets what is left after the leading symbol and the trailing symbol's room, and
    // never less than zero.
    const qreal room = std::max<qreal>(0, content.right() - x - m_trailing.room());
    const QFontMetricsF metrics(font());
    // Cut only when the label really does not fit (the sheet variant's size hint leaves a pixel
    // to spare).
    const QString shown = metrics.horizontalAdvance(text()) <= room ? text()
                                                                     : metrics.elidedText(text(), Qt::ElideRight, room);
    QFont f = font();
    f.setUnderline(m_underlineOnHover && isEnabled() && underMouse());
    painter.setFont(f);
    painter.setPen(color);
    // TextDontClip lets a label that measures a fraction wider than room still draw whole instead
    // of being cut.
    painter.drawText(QRectF(x, content.top(), room, content.height()),
                     m_alignment | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip, shown);
    if (!m_trailing.name.isEmpty()) {
        const qreal side = m_trailing.pixelSize;
        // The trailing symbol starts after the width of the text actually shown, so it moves in
        // when the label is elided.
        const qreal after = x + (shown.isEmpty() ? 0 : metrics.horizontalAdvance(shown)) + m_trailing.spacing;
        // Half a pixel below the middle, level with the label's lower-case letters.
        IconSet::paint(painter, QRectF(after, content.center().y() + 0.5 - side / 2, side, side), m_trailing.name,
                       color);
    }
    paintFocusRing(painter);
}

void PlainButton::paintFocusRing(QPainter& painter) const
{
    // Only a focused button gets a ring, and the sheet variant draws none even then.
    if (!hasFocus())
        return;
    switch (m_variant) {
    case Variant::sheet:
        break;
    case Variant::settings:
        painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset keeps the 1 px pen inside the widget and on whole pixels.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
        break;
    case Variant::window:
        Shapes::paintFocusRing(painter, this, m_focusRadius);
        break;
    }
}
