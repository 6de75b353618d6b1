#include "search/LinkSearch.h"

#include "search/TextRules.h"

#include <QLocale>
#include <QVarLengthArray>

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace LinkSearch {

namespace {

// Ends every field of the compact form; no text encodes to it.
constexpr char kFieldEnd = char(0xFF);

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

// --- Folding unit by unit ----------------------------------------------------------------------
//
// Most text that is not ASCII folds one UTF-16 unit at a time: when a unit's case folding and
// decomposition, its marks removed, leave no mark that sorts among others and start with a
// character that never composes with what goes before it, the text folds into the folds of its
// units put one after the other (normalisation may restart before each). What each unit of the
// Basic Multilingual Plane folds into is worked out once, on first meeting it, and kept:
// bits 0–1 the state (0 not yet known, 1 only the whole text folds it, 2 known), bits 2–3 the
// length of its fold (0–3 units), bits 16–63 the units.
constexpr quint64 kUnitUnknown = 0;
constexpr quint64 kUnitWhole = 1;
constexpr quint64 kUnitKnown = 2;

std::atomic<quint64> g_unitFolds[2][0x10000];

quint64 unitFold(char16_t unit, bool turkic)
{
    std::atomic<quint64>& slot = g_unitFolds[turkic ? 1 : 0][unit];
    quint64 known = slot.load(std::memory_order_relaxed);
    if (known != kUnitUnknown)
        return known;
    known = kUnitWhole;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    UChar caseFolded[8];
    const UChar source = UChar(unit);
    const int32_t length = U_SUCCESS(status)
                               ? u_strFoldCase(caseFolded, 8, &source, 1,
                                               turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT,
                                               &status)
                               : 0;
    // A byte order mark is left to the whole text's folding, which reads its result as UTF-16
    // and so treats one at the start as such a mark.
    if (U_SUCCESS(status) && !QChar::isSurrogate(unit) && unit != 0xFEFF && unit != 0xFFFE) {
        const icu::UnicodeString decomposed =
            nfd->normalize(icu::UnicodeString(false, caseFolded, length), status);
        icu::UnicodeString unmarked;
        bool splits = true;
        for (int32_t i = 0; i < decomposed.length() && splits;) {
            const UChar32 c = decomposed.char32At(i);
            if (!isRemovedMark(c)) {
                splits = u_getCombiningClass(c) == 0 && (!unmarked.isEmpty() || nfc->hasBoundaryBefore(c));
                unmarked.append(c);
            }
            i += U16_LENGTH(c);
        }
        const icu::UnicodeString composed = nfc->normalize(unmarked, status);
        if (splits && U_SUCCESS(status) && composed.length() <= 3) {
            known = kUnitKnown | (quint64(composed.length()) << 2);
            for (int32_t i = 0; i < composed.length(); ++i)
                known |= quint64(composed.charAt(i)) << (16 * (i + 1));
        }
    }
    slot.store(known, std::memory_order_relaxed);
    return known;
}

// True when the character beyond the Basic Multilingual Plane folds into itself and neither
// changes nor joins its neighbours in normalisation (most emoji, most historic scripts): it
// then folds apart from the text around it. The last character asked about is remembered.
bool foldsIntoItself(char32_t c, bool turkic)
{
    thread_local char32_t t_last[2] = {0, 0};
    thread_local bool t_lastAnswer[2] = {false, false};
    const int rules = turkic ? 1 : 0;
    if (t_last[rules] == c)
        return t_lastAnswer[rules];
    bool answer = false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_SUCCESS(status) && !isRemovedMark(UChar32(c)) && nfd->isInert(UChar32(c))
        && nfc->isInert(UChar32(c))) {
        const UChar source[2] = {U16_LEAD(c), U16_TRAIL(c)};
        UChar caseFolded[8];
        const int32_t length = u_strFoldCase(caseFolded, 8, source, 2,
                                             turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT,
                                             &status);
        answer = U_SUCCESS(status) && length == 2 && caseFolded[0] == source[0]
                 && caseFolded[1] == source[1];
    }
    t_last[rules] = c;
    t_lastAnswer[rules] = answer;
    return answer;
}

// Calls `emit(unit)` for each unit of the folded text and answers true, or answers false (having
// emitted part of it) when the text folds only as a whole.
template <typename Emit>
bool foldByUnit(const char16_t* data, qsizetype size, bool turkic, Emit emit)
{
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                emit((turkic && c == u'I') ? char16_t(0x0131) : char16_t(c + 32));
            else
                emit(c);
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            if (!foldsIntoItself(QChar::surrogateToUcs4(c, data[i + 1]), turkic))
                return false;
            emit(c);
            emit(data[i + 1]);
            ++i;
            continue;
        }
        const quint64 fold = unitFold(c, turkic);
        if ((fold & 3) != kUnitKnown)
            return false;
        const int length = int((fold >> 2) & 3);
        for (int k = 1; k <= length; ++k)
            emit(char16_t(fold >> (16 * k)));
    }
    return true;
}

bool isWordCharacter(char32_t c)
{
    return TextRules::isLetterOrNumber(c);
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

// --- the compact form --------------------------------------------------------------------------

void appendUnit(char*& p, char16_t u)
{
    if (u < 0x80) {
        *p++ = char(u);
    } else if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    }
}

void appendEncoded(QByteArray& out, QStringView text)
{
    const qsizetype used = out.size();
    out.resize(used + text.size() * 3);
    char* const begin = out.data() + used;
    char* p = begin;
    for (QChar c : text)
        appendUnit(p, c.unicode());
    out.resize(used + (p - begin));
}

// The UTF-16 unit whose form starts at `p`, and the form's length in bytes.
char16_t unitAt(const uchar* p, int* length)
{
    const uchar b = p[0];
    if (b < 0x80) {
        *length = 1;
        return b;
    }
    if (b < 0xE0) {
        *length = 2;
        return char16_t(((b & 0x1F) << 6) | (p[1] & 0x3F));
    }
    *length = 3;
    return char16_t(((b & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
}

// The start of the unit whose form ends just before `index`.
qsizetype unitStartBefore(const uchar* text, qsizetype index)
{
    qsizetype start = index - 1;
    while (start > 0 && (text[start] & 0xC0) == 0x80)
        --start;
    return start;
}

// The code point that starts at `index` of the text (an unpaired surrogate is its own).
char32_t codePointAt(const uchar* text, qsizetype size, qsizetype index)
{
    int length = 1;
    const char16_t unit = unitAt(text + index, &length);
    if (QChar::isHighSurrogate(unit) && index + length < size) {
        int nextLength = 1;
        const char16_t next = unitAt(text + index + length, &nextLength);
        if (QChar::isLowSurrogate(next))
            return QChar::surrogateToUcs4(unit, next);
    }
    return unit;
}

bool isAsciiLetterOrDigit(uchar b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// True when the user-perceived character that ends just before `index` is a letter or number.
bool wordCharacterEndsAt(const uchar* text, qsizetype index)
{
    // A byte below 0x80 is a whole character, and never a mark.
    if (index > 0 && text[index - 1] < 0x80)
        return isAsciiLetterOrDigit(text[index - 1]);
    while (index > 0) {
        qsizetype start = unitStartBefore(text, index);
        int length = 1;
        const char16_t unit = unitAt(text + start, &length);
        char32_t c = unit;
        if (QChar::isLowSurrogate(unit) && start > 0) {
            const qsizetype before = unitStartBefore(text, start);
            const char16_t high = unitAt(text + before, &length);
            if (QChar::isHighSurrogate(high)) {
                start = before;
                c = QChar::surrogateToUcs4(high, unit);
            }
        }
        if (!isMark(c))
            return isWordCharacter(c);
        index = start; // a mark: the base character before it decides
    }
    return false;
}

// True when the character at `index` continues a word or the user-perceived character before it.
bool continuesAt(const uchar* text, qsizetype size, qsizetype index)
{
    if (index >= size)
        return false;
    if (text[index] < 0x80)
        return isAsciiLetterOrDigit(text[index]);
    const char32_t c = codePointAt(text, size, index);
    return isWordCharacter(c) || isMark(c);
}

bool sameBytes(const char* a, qsizetype aSize, const QByteArray& b)
{
    return aSize == b.size() && std::memcmp(a, b.constData(), size_t(aSize)) == 0;
}

constexpr int kTagPoints = 30;
constexpr int kTitleWordPoints = 20;
constexpr int kTitlePoints = 12;
constexpr int kTagContainsPoints = 10;
constexpr int kUrlPoints = 6;
constexpr int kNotePoints = 4;
constexpr int kExtraPoints = 1;

} // namespace

namespace {
// -1, or the rules a FixedCaseRules in force on this thread chose.
thread_local int t_fixedTurkicRules = -1;
} // namespace

FixedCaseRules::FixedCaseRules(bool turkic) : m_previous(t_fixedTurkicRules)
{
    t_fixedTurkicRules = turkic ? 1 : 0;
}

FixedCaseRules::~FixedCaseRules()
{
    t_fixedTurkicRules = m_previous;
}

bool usesTurkicCaseRules()
{
    if (t_fixedTurkicRules >= 0)
        return t_fixedTurkicRules == 1;
    const QLocale::Language language = QLocale().language();
    return language == QLocale::Turkish || language == QLocale::Azerbaijani;
}

QString folded(const QString& text)
{
    const bool turkic = usesTurkicCaseRules();
    // ASCII folds to ASCII lower case (but for the capital I under Turkic rules).
    const auto* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    bool needsChange = false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80) {
            // Up to three units per unit.
            QString result(size * 3, Qt::Uninitialized);
            char16_t* out = reinterpret_cast<char16_t*>(result.data());
            char16_t* p = out;
            if (!foldByUnit(data, size, turkic, [&p](char16_t u) { *p++ = u; }))
                return foldedSlow(text, turkic);
            result.truncate(p - out);
            return result == text ? text : result;
        }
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

char* appendFolded(char* out, const QString& text, bool turkic)
{
    const auto* data = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype i = 0;
    if (!turkic) {
        // ASCII: lower case, straight into the buffer, eight units at a time where it can.
#ifdef __SSE2__
        const __m128i high = _mm_set1_epi16(short(0xFF80));
        const __m128i beforeA = _mm_set1_epi8('A' - 1);
        const __m128i afterZ = _mm_set1_epi8('Z' + 1);
        const __m128i toLower = _mm_set1_epi8(32);
        for (; i + 8 <= size; i += 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, high), _mm_setzero_si128())) != 0xFFFF)
                break;
            __m128i bytes = _mm_packus_epi16(units, units);
            const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
            bytes = _mm_add_epi8(bytes, _mm_and_si128(upper, toLower));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
            out += 8;
        }
#endif
        for (; i < size; ++i) {
            const char16_t c = data[i];
            if (c >= 0x80)
                break;
            *out++ = char(c + (char16_t(c - u'A') < 26 ? 32 : 0));
        }
        if (i == size)
            return out;
    }
    // The rest unit by unit (under the Turkic rules all of it: the capital I becomes ı), or the
    // whole text at once.
    char* const begin = out - i;
    if (foldByUnit(data + i, size - i, turkic, [&out](char16_t u) { appendUnit(out, u); }))
        return out;
    out = begin;
    const QString whole = foldedSlow(text, turkic);
    for (const QChar c : whole)
        appendUnit(out, c.unicode());
    return out;
}

void appendFolded(QByteArray& out, const QString& text, bool turkic)
{
    const qsizetype used = out.size();
    out.resize(used + text.size() * kMostFoldedBytesPerUnit);
    char* const end = appendFolded(out.data() + used, text, turkic);
    out.resize(end - out.constData());
}

QByteArray encoded(QStringView text)
{
    QByteArray bytes;
    appendEncoded(bytes, text);
    return bytes;
}

RecordLayout appendRecord(QByteArray& buffer, const QString& title, const QString& url,
                          const QString& note, const QStringList& tags, const QString& extra,
                          bool turkic)
{
    RecordLayout layout;
    const auto offset = [&buffer] { return quint32(buffer.size()); };
    layout.start = offset();
    appendFolded(buffer, title, turkic);
    layout.titleEnd = offset();
    for (const QString& tag : tags) {
        buffer += kFieldEnd;
        appendFolded(buffer, tag, turkic);
    }
    layout.tagsEnd = offset();
    buffer += kFieldEnd;
    appendFolded(buffer, url, turkic);
    layout.urlEnd = offset();
    buffer += kFieldEnd;
    appendFolded(buffer, note, turkic);
    layout.noteEnd = offset();
    buffer += kFieldEnd;
    appendFolded(buffer, extra, turkic);
    layout.end = offset();
    buffer += kFieldEnd;
    return layout;
}

qsizetype find(const char* haystack, qsizetype size, const QByteArray& needle, qsizetype from)
{
    const qsizetype n = needle.size();
    if (n == 0)
        return from <= size ? from : -1;
    if (from + n > size)
        return -1;
    const char* const pin = needle.constData();
    if (n == 1) {
        const void* hit = std::memchr(haystack + from, pin[0], size_t(size - from));
        return hit ? static_cast<const char*>(hit) - haystack : -1;
    }
    qsizetype i = from;
#ifdef __SSE2__
    // Sixteen starts at a time: a start is a candidate when both the first and the last byte of
    // the needle are in their places.
    const __m128i first = _mm_set1_epi8(pin[0]);
    const __m128i last = _mm_set1_epi8(pin[n - 1]);
    for (; i + n - 1 + 16 <= size; i += 16) {
        const __m128i atFirst =
            _mm_cmpeq_epi8(first, _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i)));
        const __m128i atLast = _mm_cmpeq_epi8(
            last, _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i + n - 1)));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(atFirst, atLast)));
        while (mask != 0) {
            const int bit = __builtin_ctz(mask);
            if (n == 2 || std::memcmp(haystack + i + bit + 1, pin + 1, size_t(n - 2)) == 0)
                return i + bit;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + n <= size; ++i) {
        if (haystack[i] == pin[0] && haystack[i + n - 1] == pin[n - 1]
            && std::memcmp(haystack + i, pin, size_t(n)) == 0)
            return i;
    }
    return -1;
}

// --- PreparedQuery ---------------------------------------------------------------------------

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
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    m_foldedBytes = encoded(m_folded);
    const Term* longestPlain = nullptr;
    const Term* longestTag = nullptr;
    for (const QString& text : std::as_const(m_terms)) {
        Term term;
        term.text = text;
        term.isTag = text.startsWith(u'#');
        term.bytes = encoded(term.isTag ? QStringView(text).sliced(1) : QStringView(text));
        term.isWord = !term.isTag && isWordText(text);
        m_compactTerms.append(term);
    }
    for (const Term& term : std::as_const(m_compactTerms)) {
        const Term*& longest = term.isTag ? longestTag : longestPlain;
        if (!longest || term.bytes.size() > longest->bytes.size())
            longest = &term;
    }
    if (longestPlain)
        m_anchor = longestPlain->bytes;
    else if (longestTag)
        m_anchor = kFieldEnd + longestTag->bytes + kFieldEnd;
}

bool PreparedQuery::narrows(const PreparedQuery& earlier) const
{
    if (isBlank() || earlier.isBlank() || !m_folded.startsWith(earlier.m_folded))
        return false;
    // A term that goes on from the earlier one is found wherever the longer one is, but a
    // longer tag name is another tag.
    const QString& last = earlier.m_terms.back();
    if (!last.startsWith(u'#'))
        return true;
    const qsizetype k = earlier.m_terms.size();
    return m_terms.size() >= k && m_terms[k - 1] == last;
}

// --- RecordView ------------------------------------------------------------------------------

bool RecordView::hasTag(const QByteArray& name) const
{
    const char* p = m_data + m_layout.titleEnd;
    const char* const end = m_data + m_layout.tagsEnd;
    while (p < end) {
        // p is at the FF before a tag; the tag runs to the next FF (at the latest, the one
        // before the url).
        const char* tag = p + 1;
        const char* next = static_cast<const char*>(std::memchr(tag, kFieldEnd, size_t(end - tag + 1)));
        if (sameBytes(tag, next - tag, name))
            return true;
        p = next;
    }
    return false;
}

bool RecordView::isTitleWord(const QByteArray& term, qsizetype firstHit) const
{
    const auto* title = reinterpret_cast<const uchar*>(m_data + m_layout.start);
    const qsizetype size = m_layout.titleEnd - m_layout.start;
    for (qsizetype hit = firstHit; hit >= 0;
         hit = find(m_data + m_layout.start, size, term, hit + 1)) {
        if (!wordCharacterEndsAt(title, hit) && !continuesAt(title, size, hit + term.size()))
            return true;
    }
    return false;
}

int RecordView::pointsForTerm(const PreparedQuery::Term& term, bool useExtra) const
{
    if (term.isTag)
        return hasTag(term.bytes) ? kTagPoints : 0;
    // The fields lie in the buffer in the order of their rules, and no term holds the byte that
    // ends a field, so the first occurrence names the first field that holds the term.
    const char* record = m_data + m_layout.start;
    const qsizetype hit = find(record, searchedSize(useExtra), term.bytes);
    if (hit < 0)
        return extraApartHolds(term.bytes, useExtra) ? kExtraPoints : 0;
    const qsizetype at = hit + m_layout.start;
    if (at < qsizetype(m_layout.titleEnd))
        return term.isWord && isTitleWord(term.bytes, hit) ? kTitleWordPoints : kTitlePoints;
    if (at < qsizetype(m_layout.tagsEnd))
        return kTagContainsPoints;
    if (at < qsizetype(m_layout.urlEnd))
        return kUrlPoints;
    if (at < qsizetype(m_layout.noteEnd))
        return kNotePoints;
    return kExtraPoints;
}

bool RecordView::matches(const PreparedQuery& query, bool useExtra) const
{
    const char* record = m_data + m_layout.start;
    const qsizetype size = searchedSize(useExtra);
    for (const PreparedQuery::Term& term : query.compactTerms()) {
        if (term.isTag ? !hasTag(term.bytes)
                       : find(record, size, term.bytes) < 0 && !extraApartHolds(term.bytes, useExtra))
            return false;
    }
    return true;
}

bool RecordView::extraApartHolds(const QByteArray& term, bool useExtra) const
{
    return useExtra && m_extra && find(m_extra, m_extraSize, term) >= 0;
}

std::optional<int> RecordView::score(const PreparedQuery& query, bool useExtra) const
{
    if (query.isBlank())
        return 0;
    int total = 0;
    for (const PreparedQuery::Term& term : query.compactTerms()) {
        const int points = pointsForTerm(term, useExtra);
        if (points == 0)
            return std::nullopt;
        total += points;
    }
    const QByteArray& whole = query.foldedBytes();
    const char* title = m_data + m_layout.start;
    const qsizetype titleSize = m_layout.titleEnd - m_layout.start;
    if (sameBytes(title, titleSize, whole))
        total += 100;
    else if (titleSize > whole.size() && std::memcmp(title, whole.constData(), size_t(whole.size())) == 0)
        total += 45;
    else if (find(title, titleSize, whole) >= 0)
        total += 25;
    return total;
}

// --- FoldedRecord ----------------------------------------------------------------------------

FoldedRecord::FoldedRecord(const QString& title, const QString& url, const QString& note,
                           const QStringList& tags, const QString& extra)
    : m_layout(appendRecord(m_bytes, title, url, note, tags, extra, usesTurkicCaseRules()))
{
}

std::optional<int> FoldedRecord::score(const PreparedQuery& query, bool useExtra) const
{
    return RecordView(m_bytes.constData(), m_layout).score(query, useExtra);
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
