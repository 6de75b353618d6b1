/*
 * Implements the shared text rules on top of ICU: trimming by Unicode white space, code point
 * reads that accept unpaired surrogates, and counting, cutting and splitting of grapheme clusters.
 * Texts with no unit at or above U+0300 and no CR skip ICU and treat each unit as one character.
 * Other texts go through one character break iterator per thread, which forEachBoundary points at
 * the text and detaches again after each walk.
 */
#include "search/TextRules.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace TextRules {

bool isTrimmable(char32_t c)
{
    // ASCII fast path: tab, LF, VT, FF, CR and space. U+0085 is checked apart because its category
    // is a control, not a separator.
    if (c < 0x80)
        return c == 0x09 || (c >= 0x0A && c <= 0x0D) || c == 0x20;
    if (c == 0x85)
        return true;
    const int8_t type = u_charType(UChar32(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

namespace {

// The code point that ends at UTF-16 index `end` (exclusive), and its length in units.
char32_t codePointBefore(QStringView text, qsizetype end, int* units)
{
    const char16_t low = text[end - 1].unicode();
    // A low surrogate joins a pair only when a high surrogate stands right before it; an unpaired
    // one is read alone as one unit.
    if (QChar::isLowSurrogate(low) && end >= 2 && QChar::isHighSurrogate(text[end - 2].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(text[end - 2].unicode(), low);
    }
    *units = 1;
    return low;
}


// Below U+0300 no character joins its neighbour into one grapheme cluster, except that
// CR LF is one cluster; texts made only of such characters take the fast paths below.
bool isSimpleText(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300 || c.unicode() == u'\r')
            return false;
    }
    return true;
}

icu::BreakIterator* characterBreaks()
{
    // Built once per thread and reused. If creation fails the pointer stays null, and
    // forEachBoundary then treats every unit as its own cluster.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            it.reset();
        return it;
    }();
    return iterator.get();
}

// Runs `visit(boundary)` for every grapheme boundary after the start; stops when it answers false.
template <typename Visit>
void forEachBoundary(QStringView text, Visit visit)
{
    icu::BreakIterator* it = characterBreaks();
    if (!it) {
        // Fallback without ICU: boundaries 1 to size, one per unit.
        for (qsizetype i = 1; i <= text.size(); ++i) {
            if (!visit(i))
                return;
        }
        return;
    }
    // Read-only alias of the UTF-16 data; nothing is copied.
    const icu::UnicodeString alias(false, reinterpret_cast<const UChar*>(text.utf16()),
                                   int32_t(text.size()));
    it->setText(alias);
    // next() from the start yields every boundary after index 0 and ends with the text's size, so
    // an empty text yields none and "ab" yields 1 and 2.
    for (int32_t b = it->next(); b != icu::BreakIterator::DONE; b = it->next()) {
        if (!visit(qsizetype(b)))
            break;
    }
    // Do not leave the iterator pointing at text that is about to go away.
    it->setText(icu::UnicodeString());
}

} // namespace

char32_t codePointAt(QStringView text, qsizetype i, int* units)
{
    const char16_t high = text[i].unicode();
    if (QChar::isHighSurrogate(high) && i + 1 < text.size()
        && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(high, text[i + 1].unicode());
    }
    *units = 1;
    return high;
}

QStringView trimmed(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    int units = 1;
    // The back loop stops at `begin`, so an all-blank text gives an empty view rather than
    // crossing the front.
    while (begin < end && isTrimmable(codePointAt(text, begin, &units)))
        begin += units;
    while (end > begin && isTrimmable(codePointBefore(text, end, &units)))
        end -= units;
    return text.sliced(begin, end - begin);
}

QString trimmed(const QString& text)
{
    const QStringView view = trimmed(QStringView(text));
    // An equal length means nothing was trimmed, so the original string is returned as it is.
    if (view.size() == text.size())
        return text;
    return view.toString();
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isBlank(QStringView text)
{
    return trimmed(text).isEmpty();
}

qsizetype graphemeCount(QStringView text)
{
    // In simple text each unit is one cluster, so "tag10" counts 5.
    if (isSimpleText(text))
        return text.size();
    qsizetype count = 0;
    forEachBoundary(text, [&](qsizetype) {
        ++count;
        return true;
    });
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0)
        return QString();
    if (text.size() <= count)
        return text; // a cluster is at least one unit long, so the whole text fits
    if (isSimpleText(text))
        return text.first(count);
    qsizetype seen = 0;
    qsizetype cut = text.size();
    forEachBoundary(text, [&](qsizetype boundary) {
        if (++seen == count) {
            cut = boundary;
            return false;
        }
        return true;
    });
    // Fewer clusters than `count` leave the cut at the size, so the whole text is returned.
    return cut == text.size() ? text : text.first(cut);
}

QString nfc(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x300)
            return text.normalized(QString::NormalizationForm_C);
    }
    return text;
}

bool canonicallyEqual(const QString& a, const QString& b)
{
    // Plain equality is tried first, so equal texts are never normalised.
    return a == b || nfc(a) == nfc(b);
}

QList<QStringView> graphemes(QStringView text)
{
    QList<QStringView> result;
    // Each view points into the caller's text and is valid only while that text lives.
    if (isSimpleText(text)) {
        result.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            result.append(text.sliced(i, 1));
        return result;
    }
    qsizetype start = 0;
    forEachBoundary(text, [&](qsizetype end) {
        // Each boundary closes the cluster that began at the previous one.
        result.append(text.sliced(start, end - start));
        start = end;
        return true;
    });
    return result;
}

} // namespace TextRules

bool TextRules::isLetterOrNumber(char32_t c)
{
    // Only ASCII letters and digits pass here; ASCII punctuation and spaces do not.
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
           || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
