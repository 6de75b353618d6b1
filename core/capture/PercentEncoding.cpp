/*
 * Removes percent-encoding strictly. Escapes become single bytes and plain text becomes its own
 * UTF-8 bytes, then the whole buffer is decoded as UTF-8 once. That lets a character split across
 * several escapes, such as "%C3%A9", join up. Any malformed escape or invalid byte sequence makes
 * the result absent.
 */
#include "capture/PercentEncoding.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

std::optional<QString> PercentEncoding::decoded(QStringView text)
{
    // Text without "%" is returned as a copy, without building bytes.
    if (!text.contains(u'%'))
        return text.toString();

    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'%') {
            // Unescaped text is taken as its own UTF-8 bytes, so escapes and plain characters
            // may mix freely.
            qsizetype end = i;
            while (end < text.size() && text[end] != u'%')
                ++end;
            bytes += text.mid(i, end - i).toUtf8();
            i = end;
            continue;
        }
        // A "%" within the last two positions, as in "abc%4", has no room for two digits.
        if (i + 2 >= text.size())
            return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes += char(high * 16 + low);
        i += 3;
    }

    // All bytes go to one stateless decode, and hasError reports any invalid sequence.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return result;
}
