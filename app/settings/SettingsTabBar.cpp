/*
 * Lays out and paints the settings tab row. Each tile is a checkable rounded tile that paints a
 * tinted icon circle, an elided title and a selection dot. The bar places the tiles side by side
 * with equal stretch. Selection is only the checked state: setSelected checks the tile at an index
 * and unchecks the rest, and callers route the clicks.
 */
#include "SettingsTabBar.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"
#include "theme/Theme.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

namespace {
constexpr qreal horizontalPadding = 11;
constexpr qreal verticalPadding = 9;
constexpr qreal iconSide = 25;
constexpr qreal spacing = 9;
constexpr qreal dotSide = 5;
constexpr qreal tileRadius = 12;

QFont titleFont(bool selected)
{
    return Theme::font(12, selected ? QFont::DemiBold : QFont::Medium);
}
} // namespace

SettingsTabTile::SettingsTabTile(const QString& title, const QString& symbol, QWidget* parent)
    : SelectableTile(tileRadius, parent), m_symbol(symbol)
{
    setText(title);
    setAccessibleName(title);
    // Every tile an equal share of the row, whatever its title.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize SettingsTabTile::sizeHint() const
{
    // The hint is measured with the demi-bold selected font, so it covers the wider title weight.
    // For example, a 50 px title gives 22 + 25 + 9 + 50 + 9 + 5 = 120 px wide by 18 + 25 = 43 px
    // high.
    const qreal title = QFontMetricsF(titleFont(true)).horizontalAdvance(text());
    const qreal width = 2 * horizontalPadding + iconSide + spacing + title + spacing + dotSide;
    return QSize(qCeil(width), qCeil(2 * verticalPadding + iconSide));
}

void SettingsTabTile::paintEvent(QPaintEvent*)
{
    using P = PaletteColor;
    const bool selected = isChecked();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // Focus takes precedence with a 0.6 edge; otherwise a selected tile gets a faint 0.28 sage
    // edge and an unselected one a 0.55 line edge.
    const qreal edgeOpacity = hasFocus() ? 0.6 : selected ? 0.28 : 0.55;
    paintShape(painter, selected ? Palette::color(P::sage, this, 0.07) : Palette::color(P::surface, this, 0.45),
               Palette::color(selected || hasFocus() ? P::sage : P::line, this, edgeOpacity));

    const qreal centreY = bounds.center().y();
    qreal x = bounds.left() + horizontalPadding;
    const QRectF circle(x, centreY - iconSide / 2, iconSide, iconSide);
    painter.setPen(Qt::NoPen);
    painter.setBrush(selected ? Palette::color(P::sage, this, 0.12) : Palette::color(P::line, this, 0.28));
    painter.drawEllipse(circle);
    const qreal symbol = IconSet::pixelSizeForFont(11);
    IconSet::paint(painter,
                   QRectF(circle.center().x() - symbol / 2, circle.center().y() - symbol / 2, symbol, symbol),
                   m_symbol, Palette::color(selected ? P::sage : P::muted, this));
    x += iconSide + spacing;

    // The dot's rectangle is worked out whether or not it is drawn, so the title's room always
    // ends 9 px before it.
    const QRectF dot(bounds.right() - horizontalPadding - dotSide, centreY - dotSide / 2, dotSide, dotSide);
    painter.setFont(titleFont(selected));
    painter.setPen(Palette::color(selected ? P::ink : P::muted, this));
    const QRectF titleRect(x, bounds.top(), dot.left() - spacing - x, bounds.height());
    // qMax stops the width going negative when the layout, ignoring the hint, squeezes the tile
    // narrower than its padding and icon.
    const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, int(titleRect.width())));
    painter.drawText(titleRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);

    if (selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(P::sage, this));
        painter.drawEllipse(dot);
    }
}

SettingsTabBar::SettingsTabBar(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
}

SettingsTabTile* SettingsTabBar::addTile(const QString& title, const QString& symbol)
{
    auto* tile = new SettingsTabTile(title, symbol, this);
    // Stretch 1 on every tile, together with the Ignored horizontal policy, splits the row evenly.
    static_cast<QHBoxLayout*>(layout())->addWidget(tile, 1);
    m_tiles.append(tile);
    return tile;
}

void SettingsTabBar::setSelected(int index)
{
    for (int i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setChecked(i == index);
}
