#pragma once

#include <QByteArray>

#include <optional>

// Turning downloaded bytes into what the icon cache stores. Pure functions, safe on any thread.
namespace IconThumbnail {

// The image in `data` as PNG, at most `maxPixels` on its longer side, keeping its proportions
// and its orientation. Only raster formats are decoded, and only after the image's declared
// size (read from its header) is at most `maxSourceSide` on each side; anything else gives
// nothing.
std::optional<QByteArray> pngThumbnail(const QByteArray& data, int maxPixels, int maxSourceSide);

// The bytes without a multi-byte UTF-8 sequence that a cut left incomplete at the end.
QByteArray withoutIncompleteUtf8Tail(QByteArray bytes);

// The text of strictly valid UTF-8 bytes; nothing when they are not valid UTF-8.
std::optional<QString> strictUtf8(const QByteArray& bytes);

} // namespace IconThumbnail
