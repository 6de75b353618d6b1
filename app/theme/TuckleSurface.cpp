/*
 * Paints a rounded card background. The static paint fills with surface or raised and then strokes
 * a border in line at 70 %, and the widget calls it on each paint with its stored radius,
 * elevation and current appearance. The setters only store the value and repaint. tuckleSurface
 * wraps a content widget in a layout with no margins or spacing, so the content covers the whole
 * card.
 */
#include "TuckleSurface.h"

#include "Palette.h"
#include "Shapes.h"
#include "Theme.h"

#include <QPainter>
#include <QVBoxLayout>

TuckleSurface::TuckleSurface(qreal radius, bool elevated, QWidget* parent)
    : QWidget(parent), m_radius(radius), m_elevated(elevated)
{
}

void TuckleSurface::setRadius(qreal radius)
{
    m_radius = radius;
    update();
}

void TuckleSurface::setElevated(bool elevated)
{
    m_elevated = elevated;
    update();
}

void TuckleSurface::paint(QPainter& painter, const QRectF& rect, qreal radius, bool elevated,
                          AppAppearance appearance)
{
    // Restoring afterwards leaves the caller's painter state unchanged, so paint can run inside
    // another widget's painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(elevated ? PaletteColor::raised : PaletteColor::surface, appearance));
    painter.drawPath(Shapes::continuousRoundedRect(rect, radius));
    QPen border(Palette::color(PaletteColor::line, appearance, 0.7), 1.0);
    painter.setPen(border);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(Shapes::continuousRoundedRect(Shapes::insetForStroke(rect, 1.0), radius - 0.5));
    painter.restore();
}

void TuckleSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, QRectF(rect()), m_radius, m_elevated, Theme::appearanceOf(this));
}

TuckleSurface* tuckleSurface(QWidget* content, qreal radius, bool elevated)
{
    auto* surface = new TuckleSurface(radius, elevated);
    auto* layout = new QVBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
    return surface;
}
