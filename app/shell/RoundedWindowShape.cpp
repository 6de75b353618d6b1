/*
 * Clears the mask while compositing is active; otherwise masks the window to the rounded-rectangle
 * outline, turned into an integer polygon.
 */
#include "RoundedWindowShape.h"

#include "theme/Shapes.h"

#include "WindowCompositing.h"

#include <QRegion>
#include <QWidget>

void fitRoundedWindowShape(QWidget* window, double radius)
{
    if (WindowCompositing::isActive())
        window->clearMask();
    else
        window->setMask(QRegion(Shapes::continuousRoundedRect(QRectF(window->rect()), radius).toFillPolygon().toPolygon()));
}
