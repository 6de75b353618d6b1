/*
 * Lays out child items in rows that wrap at the available width and reports the height those rows
 * need, so a parent can size a tag area by width. heightForWidth and setGeometry both measure
 * every item at the given inner width and pass the sizes to positions, which places them greedily.
 * The layout owns its item wrappers and deletes them when it is destroyed.
 */
#include "TagFlowLayout.h"

#include <QWidget>

#include <cmath>

TagFlowLayout::Placement TagFlowLayout::positions(const QList<QSizeF>& sizes, qreal width, qreal spacing)
{
    // For example, width 100, spacing 6 and three 40×20 items give (0,0), (46,0), and then, since
    // 92+40 goes past 100, (0,26); the total height is 46.
    Placement placement;
    placement.points.reserve(sizes.size());
    qreal x = 0;
    qreal y = 0;
    qreal rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // The x > 0 test keeps a wide first item on its own row instead of pushing it to an empty
        // row.
        if (x > 0 && x + size.width() > width) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        placement.points.append(QPointF(x, y));
        x += size.width() + spacing;
        rowHeight = std::max(rowHeight, size.height());
    }
    // The height ends at the bottom of the tallest item in the last row; no spacing is added below
    // it.
    placement.size = QSizeF(width, y + rowHeight);
    return placement;
}

TagFlowLayout::TagFlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), m_spacing(spacing)
{
    setContentsMargins(0, 0, 0, 0);
}

TagFlowLayout::~TagFlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TagFlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* TagFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* TagFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

QList<QSizeF> TagFlowLayout::measured(qreal width) const
{
    QList<QSizeF> sizes;
    sizes.reserve(m_items.size());
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) {
            // Empty items measure as zero, so that positions still gives one point for each entry
            // in m_items.
            sizes.append(QSizeF(0, 0));
            continue;
        }
        const QSize hint = item->sizeHint();
        // An item wider than the row is given the row's width, and its height is asked for at that
        // width.
        const int w = std::min(hint.width(), int(std::floor(width)));
        const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : hint.height();
        sizes.append(QSizeF(w, h));
    }
    return sizes;
}

int TagFlowLayout::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    const qreal inner = width - m.left() - m.right();
    // The fractional height of the rows is rounded up and the margins are added back.
    return int(std::ceil(positions(measured(inner), inner, m_spacing).size.height())) + m.top() + m.bottom();
}

QSize TagFlowLayout::sizeHint() const
{
    return QSize(defaultWidth, heightForWidth(defaultWidth));
}

QSize TagFlowLayout::minimumSize() const
{
    // Any width will do: an item wider than the row is offered the row's width, and the
    // height follows the width (heightForWidth).
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void TagFlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const qreal width = inner.width();
    const QList<QSizeF> sizes = measured(width);
    const Placement placement = positions(sizes, width, m_spacing);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        QLayoutItem* item = m_items.at(i);
        if (item->isEmpty())
            continue;
        const QPointF at = placement.points.at(i);
        // Positions are truncated to whole pixels and offset by the inner rect's top-left corner.
        item->setGeometry(QRect(QPoint(inner.left() + int(at.x()), inner.top() + int(at.y())),
                                sizes.at(i).toSize()));
    }
}
