#pragma once

#include <QPainterPath>
#include <QRectF>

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

} // namespace Shapes
