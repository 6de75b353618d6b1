/*
 * Themes a widget, shows it off-screen if needed and paints it into an image at a chosen scale;
 * save writes that image as PNG.
 */
#include "Screenshot.h"

#include "Palette.h"
#include "Theme.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>
#include <QWidget>

namespace Screenshot {

QImage render(QWidget* widget, AppAppearance appearance, qreal scale)
{
    Theme::setAppearance(widget, appearance);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    if (!widget->isVisible()) {
        // A 640×480 or empty size is taken as never resized, so the widget takes its size hint
        // instead.
        if (widget->size() == QSize(640, 480) || widget->size().isEmpty())
            widget->adjustSize();
        widget->show();
    }
    if (widget->layout())
        widget->layout()->activate();
    // Lets queued layout and polish events run before drawing.
    QCoreApplication::processEvents();

    // The image is in device pixels and the ratio lets the painter work in widget coordinates:
    // 300×200 at scale 2 gives a 600×400 image.
    QImage image(widget->size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Palette::color(PaletteColor::paper, appearance));
    QPainter painter(&image);
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

bool save(QWidget* widget, AppAppearance appearance, const QString& path, qreal scale)
{
    // Creates the parent folder first; the result reflects only the image write.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return render(widget, appearance, scale).save(path, "PNG");
}

} // namespace Screenshot
