/*
 * Builds the subject and body of a share e-mail. subject() turns each line-break character into a
 * space and trims the result, and body() uses it for the title line, below an optional note.
 */
#include "capture/EmailShare.h"

#include "search/TextRules.h"

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

} // namespace

QString EmailShare::subject(const QString& title)
{
    QString line = title;
    for (QChar& c : line) {
        if (isLineBreak(c))
            c = u' ';
    }
    return TextRules::trimmed(line);
}

QString EmailShare::body(const SavedLink& link, const QString& note, bool includeNote)
{
    const QString linkPart = subject(link.title) + u'\n' + link.url;
    const QString trimmedNote = TextRules::trimmed(note);
    // A note made only of white space trims to empty and is left out, even when includeNote is
    // set.
    if (includeNote && !trimmedNote.isEmpty())
        return trimmedNote + QStringLiteral("\n\n") + linkPart;
    return linkPart;
}
