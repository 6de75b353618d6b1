#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// The text rules every part of the core shares: what trimming removes, how user-perceived
// characters (grapheme clusters) are counted and cut, and canonical (NFC) comparison.
namespace TextRules {

// True for the characters that trimming removes: Unicode space separators, line and
// paragraph separators, tab, U+000A–U+000D and U+0085.
bool isTrimmable(char32_t c);

// The text without trimmable characters at either end; inner characters stay.
QString trimmed(const QString& text);
QStringView trimmed(QStringView text);

// The code point that starts at UTF-16 index `i`, with its length in units in `units`
// (an unpaired surrogate is its own code point).
char32_t codePointAt(QStringView text, qsizetype i, int* units);

// True for letters and numbers: the Unicode Alphabetic property or any numeric type.
bool isLetterOrNumber(char32_t c);

// True when every character of the text is ASCII.
bool isAscii(QStringView text);

// True when the text is empty after trimming.
bool isBlank(QStringView text);

// The number of user-perceived characters (extended grapheme clusters).
qsizetype graphemeCount(QStringView text);

// The first `count` user-perceived characters of the text (the whole text when shorter).
QString graphemePrefix(const QString& text, qsizetype count);

// The user-perceived characters of the text, in order, as views into it.
QList<QStringView> graphemes(QStringView text);

// The text in Normalization Form C.
QString nfc(const QString& text);

// True when the two texts are canonically equivalent (equal once both are NFC).
bool canonicallyEqual(const QString& a, const QString& b);

} // namespace TextRules
