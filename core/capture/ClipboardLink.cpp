/*
 * Accepts copied text only when, once trimmed, it is short, has no blanks left inside and passes
 * Library::validatedURL.
 */
#include "capture/ClipboardLink.h"

#include "library/Library.h"
#include "search/TextRules.h"

std::optional<WebAddress> ClipboardLink::parse(const QString& text)
{
    const QString trimmed = TextRules::trimmed(text);
    if (trimmed.toUtf8().size() > maximumBytes)
        return std::nullopt;
    for (char32_t c : trimmed.toUcs4()) {
        if (TextRules::isTrimmable(c))
            return std::nullopt;
    }
    return Library::validatedURL(trimmed);
}
