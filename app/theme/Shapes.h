#pragma once

#include <QPainterPath>
#include <QRectF>

class QColor;
class QPainter;
class QWidget;

namespace Shapes {

// A rounded rectangle whose corners ease into the straight edges (continuous curvature)
// instead of meeting them as quarter circles. `radius` is the radius of the equivalent
// circular corner.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// The rectangle inset by half of a stroke's width, so a stroke of that width stays inside it.
inline QRectF insetForStroke(const QRectF& rect, qreal lineWidth)
{
    const qreal h = lineWidth / 2;
    return rect.adjusted(h, h, -h, -h);
}

// A rounded rectangle filled with `fill` and outlined by a 1 px `line` just inside its edge;
// leaves the painter with that pen and no brush.
void paintOutlined(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& line);

// The keyboard focus of a borderless control while it has it: a thin sage outline just inside
// it, its corners of `radius`.
void paintFocusRing(QPainter& painter, const QWidget* widget, qreal radius);

} // namespace Shapes
