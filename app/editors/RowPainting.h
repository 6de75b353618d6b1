#pragma once

#include "theme/AppAppearance.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Painting shared by the painted rows of the tab tools (tab search, tab selection, cleanup
// review): the two lines of text beside the site tile.
namespace RowPainting {

// A first line in ink over a second in muted, each one line cut short with "…" to the width of
// `area`, `spacing` apart, the pair centred vertically in `area`.
void paintTwoLines(QPainter& painter, const QRectF& area, const QString& first,
                   const QFont& firstFont, const QString& second, const QFont& secondFont,
                   qreal spacing, AppAppearance appearance);

} // namespace RowPainting
