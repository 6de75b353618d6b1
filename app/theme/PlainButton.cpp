#include "theme/PlainButton.h"

#include "icons/IconSet.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QPainter>

namespace {
constexpr qreal symbolSpacing = 4;
constexpr qreal disabledOpacity = 0.4;
} // namespace

PlainButton* PlainButton::link(const QString& text, QWidget* parent)
{
    auto* button = new PlainButton(text, Theme::font(11), PaletteColor::sage, parent);
    button->setUnderlineOnHover(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

PlainButton::PlainButton(const QString& text, const QFont& font, PaletteColor color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void PlainButton::setSymbol(const QString& name)
{
    m_symbol = name;
    updateGeometry();
    update();
}

QSize PlainButton::sizeHint() const
{
    const QFontMetricsF metrics(font());
    qreal width = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty())
        width += IconSet::pixelSizeForFont(font().pixelSize()) + symbolSpacing;
    return QSize(qCeil(width) + 2, qCeil(metrics.height()) + 2);
}

bool PlainButton::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent() || e->type() == QEvent::HoverEnter
        || e->type() == QEvent::HoverLeave)
        update();
    return QAbstractButton::event(e);
}

void PlainButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = isEnabled() ? (isDown() ? 0.7 : 1.0) : disabledOpacity;
    const QColor color = Palette::color(m_color, this, opacity);
    const QRectF bounds = QRectF(rect()).adjusted(1, 1, -1, -1);
    qreal x = bounds.left();
    if (!m_symbol.isEmpty()) {
        const qreal side = IconSet::pixelSizeForFont(font().pixelSize());
        IconSet::paint(painter, QRectF(x, bounds.center().y() - side / 2, side, side), m_symbol, color);
        x += side + symbolSpacing;
    }
    QFont f = font();
    f.setUnderline(m_underlineOnHover && isEnabled() && underMouse());
    painter.setFont(f);
    painter.setPen(color);
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        painter.setPen(QPen(Palette::color(PaletteColor::sage, this, 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
}
