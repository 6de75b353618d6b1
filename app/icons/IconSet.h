#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

// Our own icon set: small 24 × 24 line drawings named after the symbols the views ask for
// ("xmark", "tray.full", …), drawn in one colour chosen at paint time. Parts of a drawing
// with the id "cutout" are punched out, so filled shapes show their marks as holes.
// Main thread only (the parsed drawings are kept for reuse).
namespace IconSet {

QStringList names();
bool contains(const QString& name);

// The icon at `pixelSize` logical pixels square in `tint`; a transparent image for an
// unknown name.
QImage image(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio = 1.0);
QPixmap pixmap(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio = 1.0);
// A QIcon for menus and tool buttons, tinted once.
QIcon icon(const QString& name, const QColor& tint);
// Draws the icon centred in `rect` at the largest square that fits.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& tint);

// The icon's pixel size at a text size: the drawings are a little taller than the
// letters they stand beside.
inline int pixelSizeForFont(qreal fontPixelSize) { return qRound(fontPixelSize * 1.2); }

} // namespace IconSet
