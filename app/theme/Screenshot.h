#pragma once

#include "AppAppearance.h"

#include <QImage>
#include <QString>

class QWidget;

// Renders widgets to images without a screen, for reviewing the look from files: the widget
// is themed, laid out at its size hint (or its current size once resized) and drawn over its
// window background.
namespace Screenshot {

QImage render(QWidget* widget, AppAppearance appearance, qreal scale = 2.0);
// Writes the rendering as PNG; false when the file cannot be written.
bool save(QWidget* widget, AppAppearance appearance, const QString& path, qreal scale = 2.0);

} // namespace Screenshot
