/*
 * Base for checkable rounded tiles: it stores the corner radius, paints the rounded fill and edge
 * for subclasses, limits clicks to that shape and repaints on an appearance change. With
 * nextCheckState empty, only the owner changes the checked state.
 */
#include "theme/SelectableTile.h"

#include "theme/Shapes.h"
#include "theme/Theme.h"

#include <QPainter>

SelectableTile::SelectableTile(qreal radius, QWidget* parent) : QAbstractButton(parent), m_radius(radius)
{
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void SelectableTile::paintShape(QPainter& painter, const QColor& fill, const QColor& edge) const
{
    const QRectF bounds(rect());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(Shapes::continuousRoundedRect(bounds, m_radius));
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(Qt::NoBrush);
    // The edge is inset half a pixel and its radius reduced by 0.5, so the 1 px line follows the
    // fill's curve inside the bounds.
    painter.drawPath(Shapes::continuousRoundedRect(Shapes::insetForStroke(bounds, 1.0), m_radius - 0.5));
    painter.restore();
}

bool SelectableTile::hitButton(const QPoint& pos) const
{
    // Points in the corners outside the curve do not press the tile.
    return Shapes::continuousRoundedRect(QRectF(rect()), m_radius).contains(pos);
}

bool SelectableTile::event(QEvent* e)
{
    if (e->type() == Theme::appearanceChangeEvent())
        update();
    return QAbstractButton::event(e);
}
