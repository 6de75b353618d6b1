/*
 * Geometry and painting helpers for continuous-curvature rounded rectangles, used for fills, 1 px
 * outlines and focus rings.
 */
#include "Shapes.h"

#include "theme/Palette.h"

#include <QPainter>
#include <QWidget>

#include <QtMath>

namespace Shapes {

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    // An empty rectangle gives an empty path, and a zero or negative radius a plain rectangle.
    if (rect.isEmpty())
        return path;
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // The corner curve starts 1.28 radii from the corner; its control points sit close to the
    // corner, which makes the curvature grow gradually from the edge.
    const qreal limit = qMin(rect.width(), rect.height()) / 2;
    // The corner extent is clamped to half the shorter side so opposite corners never overlap:
    // radius 10 on 100×16 gives k = min(12.8, 8) = 8 and c = 2.88.
    const qreal k = qMin(radius * 1.28, limit);
    const qreal c = k * 0.36;
    const qreal l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
    // The path runs clockwise from the top edge, each corner a cubic from k before the corner to k
    // past it.
    path.moveTo(l + k, t);
    path.lineTo(r - k, t);
    path.cubicTo(r - c, t, r, t + c, r, t + k);
    path.lineTo(r, b - k);
    path.cubicTo(r, b - c, r - c, b, r - k, b);
    path.lineTo(l + k, b);
    path.cubicTo(l + c, b, l, b - c, l, b - k);
    path.lineTo(l, t + k);
    path.cubicTo(l, t + c, l + c, t, l + k, t);
    path.closeSubpath();
    return path;
}

void paintOutlined(QPainter& painter, const QRectF& rect, qreal radius, const QColor& fill, const QColor& line)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(continuousRoundedRect(rect, radius));
    painter.setPen(QPen(line, 1));
    painter.setBrush(Qt::NoBrush);
    // The outline path is inset half a pixel so the 1 px line stays inside rect.
    painter.drawPath(continuousRoundedRect(insetForStroke(rect, 1), radius - 0.5));
}

void paintFocusRing(QPainter& painter, const QWidget* widget, qreal radius)
{
    // Draws nothing while the widget lacks focus.
    if (!widget->hasFocus())
        return;
    painter.setPen(QPen(Palette::color(PaletteColor::sage, widget, 0.7), 1.5));
    painter.setBrush(Qt::NoBrush);
    // The 1.5 px ring is inset 0.75 px so it stays inside the widget.
    painter.drawPath(continuousRoundedRect(insetForStroke(QRectF(widget->rect()), 1.5), radius));
}

} // namespace Shapes
