#include "LinkSearch.h"

#include "TextRules.h"

#include <QLocale>
#include <QVarLengthArray>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <cstring>

namespace LinkSearch {

namespace {

// Separates the fields of a FoldedRecord; a term holding it is matched field by field.
constexpr char16_t kSeparator = 0x0001;

bool usesTurkicCaseRules()
{
    const QLocale::Language language = QLocale().language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

bool isRemovedMark(UChar32 c)
{
    const int8_t type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK;
}

QString foldedSlow(const QString& text, bool turkic)
{
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = int32_t(text.size());
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;

    // Full case folding can lengthen the text (ß → ss), up to three units per unit.
    QVarLengthArray<UChar, 256> caseFolded(length * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t foldedLength = u_strFoldCase(caseFolded.data(), int32_t(caseFolded.size()),
                                               source, length, options, &status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toCaseFolded();

    const icu::UnicodeString foldedText(false, caseFolded.data(), foldedLength);
    const icu::UnicodeString decomposed = nfd->normalize(foldedText, status);
    icu::UnicodeString unmarked;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        if (!isRemovedMark(c))
            unmarked.append(c);
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = nfc->normalize(unmarked, status);
    if (U_FAILURE(status))
        return text.toCaseFolded();
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(composed.getBuffer()),
                              composed.length());
}

bool isWordCharacter(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return u_hasBinaryProperty(UChar32(c), UCHAR_ALPHABETIC)
           || u_getIntPropertyValue(UChar32(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isMark(char32_t c)
{
    return c >= 0x300 && (U_GET_GC_MASK(UChar32(c)) & U_GC_M_MASK) != 0;
}

// True when every user-perceived character of the text is a letter or a number.
bool isWordText(QStringView text)
{
    if (text.isEmpty())
        return false;
    int units = 1;
    for (qsizetype i = 0; i < text.size(); i += units) {
        const char32_t c = TextRules::codePointAt(text, i, &units);
        if (isWordCharacter(c))
            continue;
        if (i > 0 && isMark(c))
            continue; // belongs to the letter before it
        return false;
    }
    return true;
}

// True when the user-perceived character that ends just before `index` is a letter or number.
bool wordCharacterEndsAt(QStringView text, qsizetype index)
{
    while (index > 0) {
        char16_t unit = text[index - 1].unicode();
        char32_t c = unit;
        qsizetype start = index - 1;
        if (QChar::isLowSurrogate(unit) && start > 0
            && QChar::isHighSurrogate(text[start - 1].unicode())) {
            --start;
            c = QChar::surrogateToUcs4(text[start].unicode(), unit);
        }
        if (!isMark(c))
            return isWordCharacter(c);
        index = start; // a mark: the base character before it decides
    }
    return false;
}

// True when the character at `index` continues a word or the user-perceived character before it.
bool continuesAt(QStringView text, qsizetype index)
{
    if (index >= text.size())
        return false;
    int units = 1;
    const char32_t c = TextRules::codePointAt(text, index, &units);
    return isWordCharacter(c) || isMark(c);
}

// Rough rarity of ASCII letters in running text, so the search can anchor on a rare one.
int commonness(char16_t c)
{
    static const char order[] = "etaoinsrhldcumfpgwybvkxjqz";
    if (c >= u'a' && c <= u'z') {
        const char* at = std::strchr(order, char(c));
        return int(at - order) < 26 ? 26 - int(at - order) : 0;
    }
    if (c == u' ' || c == u'.' || c == u'/' || c == u'-')
        return 30;
    return 0; // digits, punctuation, everything else: rare enough
}

// The first index of `needle` (not empty) in `haystack` at or after `from`, or -1. Anchors
// on the needle's rarest character, which the vectorised single-character search finds fast.
qsizetype findText(QStringView haystack, QStringView needle, qsizetype from = 0)
{
    const qsizetype n = needle.size();
    if (n == 1)
        return haystack.indexOf(needle.front(), from);
    qsizetype anchor = 0;
    int best = commonness(needle[0].unicode());
    for (qsizetype i = 1; i < n && best > 0; ++i) {
        const int c = commonness(needle[i].unicode());
        if (c < best) {
            best = c;
            anchor = i;
        }
    }
    const QChar anchorChar = needle[anchor];
    const char16_t* hay = haystack.utf16();
    const char16_t* pin = needle.utf16();
    const qsizetype last = haystack.size() - n; // the last possible start
    qsizetype search = from + anchor;
    while (from <= last) {
        const qsizetype hit = haystack.indexOf(anchorChar, search);
        if (hit < 0)
            return -1;
        const qsizetype start = hit - anchor;
        if (start > last)
            return -1;
        if (std::memcmp(hay + start, pin, size_t(n) * sizeof(char16_t)) == 0)
            return start;
        search = hit + 1;
        from = start + 1;
    }
    return -1;
}

bool containsText(QStringView haystack, QStringView needle)
{
    return needle.size() <= haystack.size() && findText(haystack, needle) >= 0;
}

// True when some occurrence of the term in the title is a whole title word.
bool isTitleWord(QStringView title, QStringView term, qsizetype firstHit)
{
    if (!isWordText(term))
        return false;
    for (qsizetype hit = firstHit; hit >= 0; hit = findText(title, term, hit + 1)) {
        if (!wordCharacterEndsAt(title, hit) && !continuesAt(title, hit + term.size()))
            return true;
    }
    return false;
}

} // namespace

QString folded(const QString& text)
{
    const bool turkic = usesTurkicCaseRules();
    // ASCII folds to ASCII lower case (but for the capital I under Turkic rules).
    const auto* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    bool needsChange = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80)
            return foldedSlow(text, turkic);
        if (c >= u'A' && c <= u'Z')
            needsChange = true;
    }
    if (!needsChange)
        return text;
    QString result(size, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= u'A' && c <= u'Z')
            out[i] = (turkic && c == u'I') ? char16_t(0x0131) : char16_t(c + 32);
        else
            out[i] = c;
    }
    return result;
}

void PairSet::add(QStringView text)
{
    for (qsizetype i = 1; i < text.size(); ++i) {
        const quint32 pair = (quint32(text[i - 1].unicode()) << 16) | text[i].unicode();
        const quint32 slot = (pair * 0x9E3779B1u) >> 23; // 9 bits
        bits[slot >> 6] |= quint64(1) << (slot & 63);
    }
}

PreparedQuery::PreparedQuery(const QString& query)
    : m_folded(LinkSearch::folded(TextRules::trimmed(query)))
{
    qsizetype start = -1;
    int units = 1;
    for (qsizetype i = 0; i <= m_folded.size(); i += units) {
        bool space = true;
        units = 1;
        if (i < m_folded.size()) {
            const char32_t c = TextRules::codePointAt(m_folded, i, &units);
            space = c < 0x80 ? (c == ' ' || (c >= 0x09 && c <= 0x0D)) : u_isUWhiteSpace(UChar32(c));
        }
        if (space && start >= 0) {
            m_terms.append(m_folded.mid(start, i - start));
            // A tag term ("#name") needs the pairs of the name, found among the tags.
            const QStringView term = m_terms.back();
            m_requiredPairs.add(term.startsWith(u'#') ? term.sliced(1) : term);
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
}

FoldedRecord::FoldedRecord(const QString& title, const QString& url, const QString& note,
                           const QStringList& tags, const QString& extra)
{
    const QString foldedTitle = folded(title);
    const QString foldedUrl = folded(url);
    const QString foldedNote = folded(note);
    const QString foldedExtra = folded(extra);
    QStringList foldedTags;
    qsizetype size = foldedTitle.size() + foldedUrl.size() + foldedNote.size()
                     + foldedExtra.size() + 4;
    for (const QString& tag : tags) {
        foldedTags.append(folded(tag));
        size += foldedTags.back().size() + 1;
    }
    m_text.reserve(size);
    m_text += foldedTitle;
    m_titleEnd = quint32(m_text.size());
    for (const QString& tag : foldedTags) {
        m_text += QChar(kSeparator);
        m_text += tag;
    }
    m_tagsEnd = quint32(m_text.size());
    m_text += QChar(kSeparator);
    m_text += foldedUrl;
    m_urlEnd = quint32(m_text.size());
    m_text += QChar(kSeparator);
    m_text += foldedNote;
    m_noteEnd = quint32(m_text.size());
    m_text += QChar(kSeparator);
    m_text += foldedExtra;
    m_pairs.add(m_text);
}

QStringView FoldedRecord::title() const
{
    return QStringView(m_text).first(m_titleEnd);
}

QStringView FoldedRecord::tagsRegion() const
{
    return QStringView(m_text).sliced(m_titleEnd, m_tagsEnd - m_titleEnd);
}

QStringView FoldedRecord::url() const
{
    return QStringView(m_text).sliced(m_tagsEnd + 1, m_urlEnd - m_tagsEnd - 1);
}

QStringView FoldedRecord::note() const
{
    return QStringView(m_text).sliced(m_urlEnd + 1, m_noteEnd - m_urlEnd - 1);
}

QStringView FoldedRecord::extra() const
{
    return QStringView(m_text).sliced(m_noteEnd + 1);
}

namespace {

// Calls visit(tag) for each folded tag of the region (which starts with a separator).
template <typename Visit>
bool anyTag(QStringView region, Visit visit)
{
    if (region.isEmpty())
        return false;
    qsizetype start = 1;
    while (start <= region.size()) {
        qsizetype end = region.indexOf(QChar(kSeparator), start);
        if (end < 0)
            end = region.size();
        if (visit(region.sliced(start, end - start)))
            return true;
        start = end + 1;
    }
    return false;
}

constexpr int kTagPoints = 30;
constexpr int kTitleWordPoints = 20;
constexpr int kTitlePoints = 12;
constexpr int kTagContainsPoints = 10;
constexpr int kUrlPoints = 6;
constexpr int kNotePoints = 4;
constexpr int kExtraPoints = 1;

} // namespace

int FoldedRecord::pointsForTerm(QStringView term, bool useExtra) const
{
    if (term.front() == u'#') {
        const QStringView name = term.sliced(1);
        return anyTag(tagsRegion(), [&](QStringView tag) { return tag == name; }) ? kTagPoints : 0;
    }
    const QStringView all = useExtra ? QStringView(m_text) : QStringView(m_text).first(m_noteEnd);
    if (term.contains(QChar(kSeparator))) {
        // Cannot be told apart from a field boundary: look field by field.
        const qsizetype hit = findText(title(), term);
        if (hit >= 0)
            return isTitleWord(title(), term, hit) ? kTitleWordPoints : kTitlePoints;
        if (anyTag(tagsRegion(), [&](QStringView tag) { return containsText(tag, term); }))
            return kTagContainsPoints;
        if (containsText(url(), term))
            return kUrlPoints;
        if (containsText(note(), term))
            return kNotePoints;
        return useExtra && containsText(extra(), term) ? kExtraPoints : 0;
    }
    // The fields lie in the buffer in the order of their rules, and no match can cross a
    // separator, so the first occurrence names the first field that holds the term.
    const qsizetype hit = findText(all, term);
    if (hit < 0)
        return 0;
    if (hit < qsizetype(m_titleEnd))
        return isTitleWord(title(), term, hit) ? kTitleWordPoints : kTitlePoints;
    if (hit < qsizetype(m_tagsEnd))
        return kTagContainsPoints;
    if (hit < qsizetype(m_urlEnd))
        return kUrlPoints;
    if (hit < qsizetype(m_noteEnd))
        return kNotePoints;
    return kExtraPoints;
}

std::optional<int> FoldedRecord::score(const PreparedQuery& query, bool useExtra) const
{
    if (query.isBlank())
        return 0;
    // Every term that matches lies within one field (a tag term within the tags), so its
    // pairs are pairs of this record's text.
    if (!m_pairs.containsAll(query.requiredPairs()))
        return std::nullopt;
    int total = 0;
    for (const QString& term : query.terms()) {
        const int points = pointsForTerm(term, useExtra);
        if (points == 0)
            return std::nullopt;
        total += points;
    }
    const QStringView whole = query.folded();
    const QStringView titleText = title();
    if (titleText == whole)
        total += 100;
    else if (titleText.startsWith(whole))
        total += 45;
    else if (containsText(titleText, whole))
        total += 25;
    return total;
}

std::optional<int> score(const QString& query, const QString& title, const QString& url,
                         const QString& note, const QStringList& tags, const QString& extra)
{
    const PreparedQuery prepared(query);
    if (prepared.isBlank())
        return 0;
    return FoldedRecord(title, url, note, tags, extra).score(prepared);
}

} // namespace LinkSearch
