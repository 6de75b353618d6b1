#pragma once

#include "theme/AppAppearance.h"

#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// Painting shared by the painted rows of the tab tools (tab search, tab selection, cleanup
// review): the check mark and the two lines of text beside the site tile.
namespace RowPainting {

constexpr int checkSide = 16;

// "checkmark.square.fill" in sage when checked, else "square" in muted, centred on `centre`.
void paintCheck(QPainter& painter, const QPointF& centre, bool checked, AppAppearance appearance);

// A first line in ink over a second in muted, each one line cut short with "…" to the width of
// `area`, `spacing` apart, the pair centred vertically in `area`.
void paintTwoLines(QPainter& painter, const QRectF& area, const QString& first,
                   const QFont& firstFont, const QString& second, const QFont& secondFont,
                   qreal spacing, AppAppearance appearance);

} // namespace RowPainting
