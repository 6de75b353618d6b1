/*
 * Recognises whether tags are written in lower case or with a leading capital, and writes proposed
 * tags the same way. matching reads one tag's first cased character, inferred tallies a list
 * through fromCounts, and apply lowers or capitalises a tag. TagCompletion filters suggestions
 * against the typed text and the tags already chosen. It then writes each match in the style of
 * the typed text, so "ga" gives lower-case completions and "Ga" capitalised ones.
 */
#include "tags/TagCaseStyle.h"

#include "search/LinkSearch.h"
#include "search/TextRules.h"

#include <QSet>

#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// Returns 0 for an empty cluster; the unit count written back by the helper is not used.
char32_t firstScalar(QStringView cluster)
{
    int units = 1;
    return cluster.isEmpty() ? 0 : TextRules::codePointAt(cluster, 0, &units);
}

// A letter in the sense of the platform's letter set: a letter or mark of any kind.
bool isLetterOrMark(char32_t c)
{
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK)) != 0;
}

// Spaces and tabs only; typed tag text keeps its newlines.
QStringView trimmedOfSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

// Full Unicode case folding, accents kept: the containment the tag completion uses.
QString caseFolded(const QString& text)
{
    // QString and ICU both hold UTF-16, so the units pass across through a pointer cast; the
    // folded text is put in NFC so the query and the candidates compare in one normal form.
    icu::UnicodeString unicode(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
    unicode.foldCase();
    return TextRules::nfc(QString(reinterpret_cast<const QChar*>(unicode.getBuffer()), unicode.length()));
}

} // namespace

TagCaseStyle TagCaseStyle::matching(const QString& tag)
{
    if (TextRules::isAscii(tag)) {
        // An ASCII character has a case exactly when it is a letter; blanks are not letters.
        for (QChar c : tag) {
            if (c >= u'A' && c <= u'Z')
                return leadingUppercase;
            if (c >= u'a' && c <= u'z')
                return lowercase;
        }
        return preserve;
    }
    // A grapheme counts as cased when its upper and lower forms differ; digits, symbols and
    // uncased scripts are skipped. For "éclair", 'é' differs from 'É' and equals no upper form, so
    // the tag is lowercase.
    for (QStringView character : TextRules::graphemes(TextRules::trimmed(QStringView(tag)))) {
        const QString upper = character.toString().toUpper();
        if (character.toString().toLower() == upper)
            continue;
        return character == upper ? leadingUppercase : lowercase;
    }
    return preserve;
}

TagCaseStyle TagCaseStyle::fromCounts(int lowercaseTags, int leadingUppercaseTags)
{
    if (lowercaseTags > leadingUppercaseTags)
        return lowercase;
    if (leadingUppercaseTags > lowercaseTags)
        return leadingUppercase;
    return preserve;
}

TagCaseStyle TagCaseStyle::inferred(const QStringList& tags)
{
    int lower = 0;
    int upper = 0;
    for (const QString& tag : tags) {
        switch (matching(tag)) {
        case lowercase: ++lower; break;
        case leadingUppercase: ++upper; break;
        case preserve: break;
        }
    }
    return fromCounts(lower, upper);
}

QString TagCaseStyle::apply(const QString& tag) const
{
    switch (m_value) {
    case lowercase:
        return tag.toLower();
    case leadingUppercase:
        // Only the first grapheme that starts with a letter or mark is upper-cased, and anything
        // before it is kept: "#web dev" becomes "#Web dev".
        for (QStringView character : TextRules::graphemes(tag)) {
            if (!isLetterOrMark(firstScalar(character)))
                continue;
            // The grapheme is a view into `tag`, so its offset is the pointer difference.
            const qsizetype at = character.data() - tag.constData();
            return tag.left(at) + character.toString().toUpper() + tag.mid(at + character.size());
        }
        return tag;
    case preserve:
        break;
    }
    return tag;
}

QStringList TagCompletion::matches(const QString& input, const QStringList& selected,
                                   const QStringList& suggestions, int limit)
{
    if (limit < 1)
        return {};
    // An empty query has no cased character, so its style is preserve and candidates keep their
    // own case.
    const QString query = trimmedOfSpacesAndTabs(input).toString();
    const TagCaseStyle style = TagCaseStyle::matching(query);
    const QString foldedQuery = caseFolded(query);

    QSet<QString> chosen;
    for (const QString& tag : selected)
        chosen.insert(LinkSearch::folded(tag));

    QStringList result;
    for (const QString& candidate : suggestions) {
        // Chosen tags are compared by the search fold, which ignores accents, while the typed text
        // is matched by case folding that keeps them.
        if (chosen.contains(LinkSearch::folded(candidate)))
            continue;
        if (!query.isEmpty() && !caseFolded(candidate).contains(foldedQuery))
            continue;
        result.append(style.apply(candidate));
        if (result.size() == limit)
            break;
    }
    return result;
}

std::optional<QString> TagCompletion::firstMatch(const QString& input, const QStringList& selected,
                                                 const QStringList& suggestions)
{
    // Blank input is turned away here because matches would otherwise return the first unchosen
    // suggestion.
    if (trimmedOfSpacesAndTabs(input).isEmpty())
        return std::nullopt;
    const QStringList first = matches(input, selected, suggestions, 1);
    if (first.isEmpty())
        return std::nullopt;
    return first.first();
}
