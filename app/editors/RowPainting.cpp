/*
 * Paints two single-line texts one above the other, the first in ink and the second in muted, each
 * elided on the right to the area's width. The pair is centred on the area's vertical middle. For
 * example, with an area of height 46, line heights of 15 and 11 and a spacing of 3, the pair is 29
 * tall and the first line's top sits at 8.5.
 */
#include "RowPainting.h"

#include "icons/IconSet.h"
#include "theme/Palette.h"

#include <QFontMetricsF>
#include <QPainter>

namespace RowPainting {

void paintTwoLines(QPainter& painter, const QRectF& area, const QString& first,
                   const QFont& firstFont, const QString& second, const QFont& secondFont,
                   qreal spacing, AppAppearance appearance)
{
    const QFontMetricsF firstMetrics(firstFont);
    const QFontMetricsF secondMetrics(secondFont);
    // Clamped at 0, so an area narrower than nothing gives zero-width rects and elision, never a
    // negative width.
    const qreal width = qMax<qreal>(0, area.width());
    const qreal top =
        area.center().y() - (firstMetrics.height() + spacing + secondMetrics.height()) / 2;
    // save and restore leave the caller's font and pen as they were.
    painter.save();
    painter.setFont(firstFont);
    painter.setPen(Palette::color(PaletteColor::ink, appearance));
    painter.drawText(QRectF(area.left(), top, width, firstMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     firstMetrics.elidedText(first, Qt::ElideRight, width));
    painter.setFont(secondFont);
    painter.setPen(Palette::color(PaletteColor::muted, appearance));
    painter.drawText(
        QRectF(area.left(), top + firstMetrics.height() + spacing, width, secondMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        secondMetrics.elidedText(second, Qt::ElideRight, width));
    painter.restore();
}

} // namespace RowPainting
