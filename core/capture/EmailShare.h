#pragma once

#include "library/SavedLink.h"

#include <QString>

// The subject and body of the e-mail that shares one saved link.
namespace EmailShare {

// The title on one line: every line break (each CR, LF, VT, FF, NEL, LS and PS by itself)
// becomes one space; the result is trimmed. Other spaces are left as they are.
QString subject(const QString& title);

// The one-line title, a line feed and the stored address; preceded by the trimmed note and a
// blank line when `includeNote` is set and the note is not blank.
QString body(const SavedLink& link, const QString& note, bool includeNote);

} // namespace EmailShare
