/*
 * Byte-to-value helpers. pngThumbnail re-encodes a raster image as a small PNG, decoding it only
 * after its header passes a size check. withoutIncompleteUtf8Tail and strictUtf8 together let a
 * page cut at a byte limit be decoded as strict UTF-8 without the cut alone causing a failure.
 */
#include "IconThumbnail.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QString>
#include <QStringDecoder>

namespace IconThumbnail {

std::optional<QByteArray> pngThumbnail(const QByteArray& data, int maxPixels, int maxSourceSide)
{
    // Formats outside this set, SVG among them, are refused before any decoding.
    static const QSet<QByteArray> rasterFormats = {"png", "jpeg", "jpg", "gif", "bmp", "ico", "cur", "webp"};
    if (data.isEmpty())
        return std::nullopt;
    QBuffer input;
    input.setData(data);
    if (!input.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&input);
    reader.setDecideFormatFromContent(true);
    // format() is empty when the content is not recognised, which is refused here too.
    if (!rasterFormats.contains(reader.format().toLower()))
        return std::nullopt;
    // The header's size, read before any pixel is decoded: a small file may claim a huge image.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.isEmpty() || declared.width() > maxSourceSide
        || declared.height() > maxSourceSide)
        return std::nullopt;
    reader.setAutoTransform(true);
    QImage image = reader.read();
    // The decoded image is checked again, since it need not match what the header declared.
    if (image.isNull() || image.width() > maxSourceSide || image.height() > maxSourceSide)
        return std::nullopt;
    // For example, 200 × 100 with maxPixels 84 becomes 84 × 42; smaller images are kept as they
    // are, never enlarged.
    if (image.width() > maxPixels || image.height() > maxPixels)
        image = image.scaled(maxPixels, maxPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);

    QByteArray png;
    QBuffer output(&png);
    // A failed open or encode gives nothing rather than partial bytes.
    if (!output.open(QIODevice::WriteOnly) || !image.save(&output, "PNG"))
        return std::nullopt;
    return png;
}

QByteArray withoutIncompleteUtf8Tail(QByteArray bytes)
{
    const qsizetype size = bytes.size();
    // An incomplete sequence has at most three bytes. For example, a tail "E2 82" skips 0x82,
    // finds lead 0xE2 of length 3 > 2 and chops 2. A complete "E2 82 AC" has length 3 = back and
    // is kept.
    for (qsizetype back = 1; back <= qMin<qsizetype>(3, size); ++back) {
        const auto c = static_cast<unsigned char>(bytes.at(size - back));
        if ((c & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead byte
        const int length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
        if (length > back)
            bytes.chop(back);
        break;
    }
    return bytes;
}

std::optional<QString> strictUtf8(const QByteArray& bytes)
{
    // Stateless keeps no partial sequence for a later call, so a truncated or malformed sequence
    // sets hasError. Empty input gives an empty string, not nothing.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace IconThumbnail
