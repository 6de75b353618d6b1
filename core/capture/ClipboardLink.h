#pragma once

#include "capture/WebAddress.h"

#include <QString>

#include <optional>

// Whether copied text is a single web address worth offering to save.
namespace ClipboardLink {

// The longest copied text looked at, in UTF-8 bytes (after trimming).
inline constexpr qsizetype maximumBytes = 8192;

// The web address the trimmed text is, or nothing: text over 8192 UTF-8 bytes, text with any
// white space inside (prose that merely contains a link), and anything that is not an http or
// https address with a host and without user name or password.
std::optional<WebAddress> parse(const QString& text);

} // namespace ClipboardLink
