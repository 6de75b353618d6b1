/*
 * A fixed-size, mouse-transparent widget that paints an optional filled circle or rounded
 * rectangle and then a centred icon-set symbol. Setters store state and repaint, and the
 * appearance event repaints so both colours follow the theme.
 */
#include "theme/SymbolTile.h"

#include "icons/IconSet.h"
#include "theme/Decorative.h"
#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QPainter>

SymbolTile::SymbolTile(const QString& symbol, qreal symbolPixelSize, QSize frame, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_symbolPixelSize(symbolPixelSize), m_frame(frame)
{
    setFixedSize(frame);
    // Clicks and hovers pass through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    markDecorative(this);
}

void SymbolTile::setSymbol(const QString& symbol)
{
    m_symbol = symbol;
    update();
}

void SymbolTile::setSymbolColor(PaletteColor color, qreal opacity)
{
    m_symbolColor = color;
    m_symbolOpacity = opacity;
    update();
}

void SymbolTile::setFill(PaletteColor color, qreal opacity, qreal radius)
{
    m_fill = Fill{color, opacity, radius};
    update();
}

bool SymbolTile::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QWidget::event(e);
}

void SymbolTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    if (m_fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(m_fill->color, this, m_fill->opacity));
        // A negative radius selects the ellipse, which is a circle only when the frame is square.
        if (m_fill->radius < 0)
            painter.drawEllipse(bounds);
        else
            painter.drawPath(Shapes::continuousRoundedRect(bounds, m_fill->radius));
    }
    // The symbol's side comes from IconSet for the given text size and is centred on the bounds; a
    // side of 14 in a 32×32 frame starts at 9, 9.
    const qreal side = IconSet::pixelSizeForFont(m_symbolPixelSize);
    const QRectF symbolRect(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
    IconSet::paint(painter, symbolRect, m_symbol, Palette::color(m_symbolColor, this, m_symbolOpacity));
}
