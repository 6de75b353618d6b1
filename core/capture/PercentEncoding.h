#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Strict removal of URL percent-encoding. Unlike QUrl::fromPercentEncoding, which keeps a
// malformed escape as it stands and turns invalid UTF-8 into replacement characters, this
// fails: callers that fall back to the text as written need to know the decoding did not work.
namespace PercentEncoding {

// The text with every "%XX" escape decoded as UTF-8 bytes; absent when a "%" is not followed
// by two hexadecimal digits or when the decoded bytes are not valid UTF-8.
std::optional<QString> decoded(QStringView text);

} // namespace PercentEncoding
