#include "tags/LinkAutoTagging.h"

#include "library/Library.h"
#include "search/LinkSearch.h"
#include "capture/LinkTitle.h"
#include "capture/WebAddress.h"
#include "search/NameOrder.h"
#include "common/ParallelChunks.h"
#include "tags/TagCaseStyle.h"
#include "search/TextRules.h"

#include <QRandomGenerator>
#include <QVarLengthArray>
#include <QSet>


#include <algorithm>
#include <array>
#include <cstdint>
#include <atomic>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>

#include <unicode/uchar.h>

namespace LinkAutoTagging {
namespace {

constexpr int titlePhrasePoints = 10000;
constexpr int sitePoints = 8000;
constexpr int learnedWordPoints = 6000;
constexpr int minimumSiteExamples = 3;
constexpr int minimumEvidenceLinks = 2;
constexpr double minimumSiteShare = 0.5;
constexpr double minimumWordConfidence = 0.6;
constexpr qsizetype minimumLearnableLength = 4;

char32_t firstScalar(QStringView character)
{
    int units = 1;
    return TextRules::codePointAt(character, 0, &units);
}

bool isNumber(QStringView character)
{
    return u_getIntPropertyValue(UChar32(firstScalar(character)), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterOrNumber(QStringView character)
{
    return TextRules::isLetterOrNumber(firstScalar(character));
}

// Words too common to tell a topic, in ascending order (as UTF-16 units).
constexpr std::u16string_view stopWordList[] = {
    u"about", u"after", u"again", u"against", u"also", u"because", u"before", u"being", u"between",
    u"could", u"does", u"doing", u"during", u"each", u"from", u"have", u"having", u"into", u"more",
    u"most", u"other", u"over", u"same", u"some", u"such", u"than", u"that", u"their", u"them",
    u"then", u"there", u"these", u"they", u"this", u"those", u"through", u"under", u"until", u"very",
    u"what", u"when", u"where", u"which", u"while", u"with", u"would", u"your"};

static_assert(std::is_sorted(std::begin(stopWordList), std::end(stopWordList)));

bool isStopWord(std::u16string_view word)
{
    // Most words are told apart by their length or first letter alone: only the stop words of
    // the word's first letter are compared.
    static constexpr auto firstOfLetter = [] {
        std::array<std::uint8_t, 27> first{};
        std::size_t at = 0;
        for (char16_t letter = u'a'; letter <= u'z' + 1; ++letter) {
            while (at < std::size(stopWordList) && stopWordList[at].front() < letter)
                ++at;
            first[std::size_t(letter - u'a')] = std::uint8_t(at);
        }
        return first;
    }();
    if (word.size() < 4 || word.size() > 7 || word.front() < u'a' || word.front() > u'z')
        return false;
    const std::size_t letter = std::size_t(word.front() - u'a');
    for (std::size_t i = firstOfLetter[letter]; i < firstOfLetter[letter + 1]; ++i) {
        if (stopWordList[i] == word)
            return true;
    }
    return false;
}

bool isStopWord(const QString& word)
{
    return isStopWord(std::u16string_view(reinterpret_cast<const char16_t*>(word.constData()), size_t(word.size())));
}

// True when every unit of the text is a user-perceived character of its own: a character that
// is no surrogate and joins no neighbour (grapheme cluster break "Other", a control but CR, or
// LF) is a character of its own between two more such.
bool isSimpleText(QStringView text)
{
    for (QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x300) {
            if (unit == u'\r')
                return false;
            continue;
        }
        if (QChar::isSurrogate(unit))
            return false;
        const int kind = u_getIntPropertyValue(UChar32(unit), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_LF)
            return false;
    }
    return true;
}

// The words of an already folded text.
QStringList splitWords(const QString& folded)
{
    QStringList words;
    if (isSimpleText(folded)) {
        qsizetype start = -1;
        for (qsizetype i = 0; i < folded.size(); ++i) {
            if (TextRules::isLetterOrNumber(folded[i].unicode())) {
                if (start < 0)
                    start = i;
            } else if (start >= 0) {
                words.append(folded.mid(start, i - start));
                start = -1;
            }
        }
        if (start >= 0)
            words.append(start == 0 ? folded : folded.mid(start));
        return words;
    }
    qsizetype start = -1;
    qsizetype end = 0;
    for (QStringView character : TextRules::graphemes(folded)) {
        const qsizetype at = character.data() - folded.constData();
        if (isLetterOrNumber(character)) {
            if (start < 0)
                start = at;
            end = at + character.size();
        } else if (start >= 0) {
            words.append(folded.mid(start, end - start));
            start = -1;
        }
    }
    if (start >= 0)
        words.append(folded.mid(start, end - start));
    return words;
}

QString withoutLast(QStringView word, const QList<QStringView>& characters, qsizetype count)
{
    return word.left(characters[characters.size() - count].data() - word.data()).toString();
}

bool endsWith(const QList<QStringView>& characters, QLatin1StringView suffix)
{
    if (characters.size() < suffix.size())
        return false;
    const qsizetype offset = characters.size() - suffix.size();
    for (qsizetype i = 0; i < suffix.size(); ++i) {
        if (characters[offset + i] != QLatin1StringView(suffix.data() + i, 1))
            return false;
    }
    return true;
}

// The stem of a word of simple text (isSimpleText), each unit a character: a view of the word,
// or of `room` (as long as the word at least) where an ending is replaced.
std::u16string_view simpleStem(std::u16string_view word, char16_t* room)
{
    const size_t length = word.size();
    if (length >= 6 && word.ends_with(u"ies")) {
        std::copy(word.begin(), word.end() - 3, room);
        room[length - 3] = u'y';
        return std::u16string_view(room, length - 2);
    }
    std::u16string_view stem = word;
    bool dropRepeat = false;
    if (length >= 7 && word.ends_with(u"ing")) {
        stem = word.substr(0, length - 3);
        dropRepeat = true;
    } else if (length >= 6 && word.ends_with(u"ed")) {
        stem = word.substr(0, length - 2);
        dropRepeat = true;
    } else if (length >= 6 && word.ends_with(u"es")) {
        stem = word.substr(0, length - 2);
    } else if (length >= 5 && word.ends_with(u's')) {
        stem = word.substr(0, length - 1);
    }
    if (dropRepeat && stem.size() >= 2 && stem.back() == stem[stem.size() - 2])
        stem.remove_suffix(1);
    return stem;
}

QString simpleStemOf(const QString& word)
{
    const std::u16string_view text(reinterpret_cast<const char16_t*>(word.utf16()), size_t(word.size()));
    QVarLengthArray<char16_t, 64> room(word.size());
    const std::u16string_view stem = simpleStem(text, room.data());
    if (stem.data() == text.data() && stem.size() == text.size())
        return word;
    return QString(reinterpret_cast<const QChar*>(stem.data()), qsizetype(stem.size()));
}

QString stemOf(const QString& word, const QList<QStringView>& characters)
{
    const qsizetype length = characters.size();
    if (length >= 6 && endsWith(characters, QLatin1StringView("ies")))
        return withoutLast(word, characters, 3) + QLatin1Char('y');
    if (length >= 7 && endsWith(characters, QLatin1StringView("ing")))
        return dropRepeatedEnding(withoutLast(word, characters, 3));
    if (length >= 6 && endsWith(characters, QLatin1StringView("ed")))
        return dropRepeatedEnding(withoutLast(word, characters, 2));
    if (length >= 6 && endsWith(characters, QLatin1StringView("es")))
        return withoutLast(word, characters, 2);
    if (length >= 5 && endsWith(characters, QLatin1StringView("s")))
        return withoutLast(word, characters, 1);
    return word;
}

// A word with what the loose match needs of it, worked out once.
struct Word {
    QString text;
    qsizetype length = 0; // user-perceived characters
    QString stem;

    Word() = default;
    explicit Word(const QString& word) : text(word)
    {
        const QList<QStringView> characters = TextRules::graphemes(text);
        length = characters.size();
        stem = stemOf(text, characters);
    }
};

QList<Word> words(const QStringList& texts)
{
    QList<Word> result;
    result.reserve(texts.size());
    for (const QString& text : texts)
        result.append(Word(text));
    return result;
}

bool firstCharactersEqual(const Word& a, const Word& b)
{
    const QList<QStringView> ca = TextRules::graphemes(a.text);
    const QList<QStringView> cb = TextRules::graphemes(b.text);
    return !ca.isEmpty() && !cb.isEmpty() && ca.first() == cb.first();
}

bool oneEditApartCharacters(const QList<QStringView>& a, const QList<QStringView>& b)
{
    const qsizetype difference = a.size() - b.size();
    if (difference > 1 || difference < -1)
        return false;
    if (difference != 0) {
        const QList<QStringView>& shorter = difference < 0 ? a : b;
        const QList<QStringView>& longer = difference < 0 ? b : a;
        qsizetype i = 0;
        while (i < shorter.size() && shorter[i] == longer[i])
            ++i;
        for (qsizetype j = i; j < shorter.size(); ++j) {
            if (shorter[j] != longer[j + 1])
                return false;
        }
        return true;
    }
    qsizetype first = -1;
    qsizetype second = -1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        if (first < 0)
            first = i;
        else if (second < 0)
            second = i;
        else
            return false;
    }
    if (first < 0)
        return false;
    if (second < 0)
        return true;
    return second == first + 1 && a[first] == b[second] && a[second] == b[first];
}

bool fuzzyMatchWords(const Word& a, const Word& b, bool allowShortExact)
{
    if (a.text == b.text)
        return allowShortExact || a.length > 3;
    if (a.length < 4 || b.length < 4)
        return false;
    if (a.stem == b.stem)
        return true;
    if (a.length < 5 || b.length < 5)
        return false;
    if (a.length - b.length > 1 || b.length - a.length > 1)
        return false; // cannot be one edit apart
    if (!firstCharactersEqual(a, b))
        return false;
    return oneEditApartCharacters(TextRules::graphemes(a.text), TextRules::graphemes(b.text));
}

bool containsPhraseWords(const QList<Word>& title, const QList<Word>& phrase)
{
    if (phrase.isEmpty() || title.size() < phrase.size())
        return false;
    for (qsizetype start = 0; start + phrase.size() <= title.size(); ++start) {
        bool found = true;
        for (qsizetype i = 0; i < phrase.size() && found; ++i)
            found = fuzzyMatchWords(title[start + i], phrase[i], true);
        if (found)
            return true;
    }
    return false;
}

// The word, and the word with each one of its characters left out: two words are one edit
// apart only when they share one of these forms.
QStringList deletionForms(const QString& word)
{
    const QList<QStringView> characters = TextRules::graphemes(word);
    QStringList forms{word};
    for (QStringView character : characters) {
        const qsizetype at = character.data() - word.constData();
        forms.append(word.left(at) + word.mid(at + character.size()));
    }
    return forms;
}

QString siteOf(const SavedLink& link)
{
    return LinkSearch::folded(link.domain());
}

int roundedPoints(double share, int points)
{
    return int(std::lround(share * points));
}

} // namespace

QStringList tokens(const QString& text)
{
    return splitWords(LinkSearch::folded(text));
}

namespace {

// The usable title words of a link whose folded site is known.
QStringList usableTitleTokens(const SavedLink& link, const QString& site)
{
    const QString cleaned = LinkTitle::clean(link.title);
    if (LinkTitle::isGenericClean(cleaned)) // the same answer as for the title itself
        return {};
    const QString title = LinkSearch::folded(cleaned);
    if (title == site || title.startsWith(site + QStringLiteral(" \u00B7")))
        return {};
    return splitWords(title);
}

QStringList learnableTokens(const SavedLink& link, const QString& site)
{
    QStringList result;
    for (const QString& word : usableTitleTokens(link, site)) {
        if (isSimpleText(word)) {
            const QString wordStem = simpleStemOf(word);
            if (wordStem.size() < minimumLearnableLength)
                continue;
            if (std::all_of(wordStem.cbegin(), wordStem.cend(), [](QChar c) { return isNumber(QStringView(&c, 1)); }))
                continue;
            if (isStopWord(wordStem))
                continue;
            result.append(wordStem);
            continue;
        }
        const QString wordStem = stem(word);
        const QList<QStringView> characters = TextRules::graphemes(wordStem);
        if (characters.size() < minimumLearnableLength)
            continue;
        if (std::all_of(characters.cbegin(), characters.cend(), isNumber))
            continue;
        if (isStopWord(wordStem))
            continue;
        result.append(wordStem);
    }
    return result;
}

} // namespace

QStringList usableTitleTokens(const SavedLink& link)
{
    return usableTitleTokens(link, siteOf(link));
}

QStringList learnableTokens(const SavedLink& link)
{
    return learnableTokens(link, siteOf(link));
}

QString stem(const QString& word)
{
    return isSimpleText(word) ? simpleStemOf(word) : stemOf(word, TextRules::graphemes(word));
}

QString dropRepeatedEnding(const QString& word)
{
    const QList<QStringView> characters = TextRules::graphemes(word);
    if (characters.size() >= 2 && characters.last() == characters[characters.size() - 2])
        return withoutLast(word, characters, 1);
    return word;
}

bool fuzzyMatch(const QString& a, const QString& b, bool allowShortExact)
{
    return fuzzyMatchWords(Word(a), Word(b), allowShortExact);
}

bool oneEditApart(const QString& a, const QString& b)
{
    return oneEditApartCharacters(TextRules::graphemes(a), TextRules::graphemes(b));
}

bool containsPhrase(const QStringList& titleWords, const QStringList& phrase)
{
    return containsPhraseWords(words(titleWords), words(phrase));
}

// --- Index ----------------------------------------------------------------------------------

namespace {

// One seed for every hash below, so that a text hashes alike on every call and thread; drawn
// anew by each process, so that no text can be made to share a hash with another on purpose.
quint64 hashSeed()
{
    static const quint64 seed = QRandomGenerator::system()->generate64();
    return seed;
}

quint64 mixed(quint64 value)
{
    value = (value ^ (value >> 30)) * 0xBF58476D1CE4E5B9ull;
    value = (value ^ (value >> 27)) * 0x94D049BB133111EBull;
    return value ^ (value >> 31);
}

quint64 hashOf(QStringView text, quint64 seed = hashSeed())
{
    return quint64(qHash(text, size_t(mixed(seed ^ quint64(text.size())))));
}

// A short hash for words (FNV-1a over the units, folded to 32 bits): cheaper than hashOf for
// the few units of a word.
quint32 shortHashOf(QStringView text)
{
    quint64 hash = 0xCBF29CE484222325ull;
    for (QChar c : text)
        hash = (hash ^ c.unicode()) * 0x100000001B3ull;
    return quint32(hash ^ (hash >> 32));
}

// A hash of all that learning takes from a link: its address, title and tags. Links whose
// hashes are equal are taken to teach alike (64 bits: two texts of a library share one by
// chance about once in 10^10 libraries of 100,000 links).
quint64 contentHash(const SavedLink& link)
{
    quint64 hash = hashOf(link.title, hashOf(link.url));
    for (const QString& tag : link.tags)
        hash = hashOf(tag, hash + 1);
    return mixed(hash ^ quint64(link.tags.size()));
}

// Open addressing with linear probing over (hash, value) pairs, 8 bytes each; values are not
// negative. Several values may share a hash: the caller tells them apart.
class Slots {
public:
    void reserve(qsizetype count)
    {
        size_t capacity = 16;
        while (capacity * 3 < size_t(count) * 4)
            capacity *= 2;
        if (capacity > m_slots.size())
            rehash(capacity);
    }

    void insert(quint32 hash, int value)
    {
        if ((m_used + 1) * 4 > m_slots.size() * 3)
            rehash(std::max<size_t>(16, m_slots.size() * 2));
        const size_t mask = m_slots.size() - 1;
        size_t at = hash & mask;
        while (m_slots[at].value >= 0)
            at = (at + 1) & mask;
        m_slots[at] = {hash, value};
        ++m_used;
    }

    // Calls `visit(value)` for every value stored under the hash.
    template <typename Visit>
    void forEach(quint32 hash, Visit visit) const
    {
        if (m_slots.empty())
            return;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask; m_slots[at].value >= 0; at = (at + 1) & mask) {
            if (m_slots[at].hash == hash)
                visit(m_slots[at].value);
        }
    }

    // The first value stored under the hash that `matches`, or -1.
    template <typename Matches>
    int find(quint32 hash, Matches matches) const
    {
        if (m_slots.empty())
            return -1;
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask; m_slots[at].value >= 0; at = (at + 1) & mask) {
            if (m_slots[at].hash == hash && matches(m_slots[at].value))
                return m_slots[at].value;
        }
        return -1;
    }

    void replace(quint32 hash, int value, int by) { m_slots[slotOf(hash, value)].value = by; }

    void erase(quint32 hash, int value)
    {
        // Later slots of the run move back into the hole when their home allows it, so that
        // every run stays unbroken without markers of erased slots.
        const size_t mask = m_slots.size() - 1;
        size_t hole = slotOf(hash, value);
        for (size_t at = (hole + 1) & mask; m_slots[at].value >= 0; at = (at + 1) & mask) {
            const size_t home = m_slots[at].hash & mask;
            if (((at - home) & mask) >= ((at - hole) & mask)) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = Slot();
        --m_used;
    }

private:
    struct Slot {
        quint32 hash = 0;
        qint32 value = -1;
    };

    size_t slotOf(quint32 hash, int value) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t at = hash & mask;
        while (m_slots[at].hash != hash || m_slots[at].value != value)
            at = (at + 1) & mask;
        return at;
    }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_used = 0;
        for (const Slot& slot : old) {
            if (slot.value >= 0)
                insert(slot.hash, slot.value);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
};

// Counts under 64-bit keys, by open addressing: what many links add to the sorted counts of
// words and sites is gathered here first and merged once.
class CountTable {
public:
    void add(quint64 key, int by)
    {
        if ((m_used + 1) * 2 > m_slots.size())
            rehash(std::max<size_t>(1024, m_slots.size() * 2));
        const size_t mask = m_slots.size() - 1;
        size_t at = homeOf(key);
        while (m_slots[at].key != key && m_slots[at].key != kEmpty)
            at = (at + 1) & mask;
        if (m_slots[at].key == kEmpty) {
            m_slots[at].key = key;
            ++m_used;
        }
        m_slots[at].count += by;
    }

    // The counts that are not 0, by key: keys are an owner's id in the high 32 bits, a tag
    // key's in the low ones. Placed by owner first (owners are few and dense), then sorted
    // within each owner.
    std::vector<std::pair<quint64, int>> byOwner() const
    {
        quint64 owners = 0;
        for (const Slot& slot : m_slots) {
            if (slot.key != kEmpty && slot.count != 0)
                owners = std::max(owners, (slot.key >> 32) + 1);
        }
        std::vector<size_t> start(size_t(owners) + 1, 0);
        for (const Slot& slot : m_slots) {
            if (slot.key != kEmpty && slot.count != 0)
                ++start[size_t(slot.key >> 32) + 1];
        }
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        std::vector<std::pair<quint64, int>> result(start.back());
        std::vector<size_t> next(start.begin(), start.end() - 1);
        for (const Slot& slot : m_slots) {
            if (slot.key != kEmpty && slot.count != 0)
                result[next[size_t(slot.key >> 32)]++] = {slot.key, slot.count};
        }
        for (size_t owner = 0; owner + 1 < start.size(); ++owner)
            std::sort(result.begin() + qsizetype(start[owner]), result.begin() + qsizetype(start[owner + 1]));
        return result;
    }

private:
    static constexpr quint64 kEmpty = ~quint64(0);
    struct Slot {
        quint64 key = kEmpty;
        int count = 0;
    };

    // Fibonacci hashing: the high bits of the key times 2^64 / φ.
    size_t homeOf(quint64 key) const { return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift); }

    void rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(m_slots);
        m_shift = 64 - std::countr_zero(capacity);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.key == kEmpty)
                continue;
            size_t at = homeOf(slot.key);
            while (m_slots[at].key != kEmpty)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_used = 0;
    int m_shift = 64;
};

// Room for `more` elements, growing by a thirty-second rather than doubling: the tables of a
// large library stay close to their size as links are added one change at a time.
template <typename T>
void reserveMore(std::vector<T>& vector, size_t more)
{
    if (vector.size() + more > vector.capacity())
        vector.reserve(vector.size() + more + vector.size() / 32 + 16);
}

// The learnable words of links, one after the other: each word's units in `units`.
struct WordBatch {
    struct Span {
        qint32 start = 0;
        qint32 size = 0;
        quint32 hash = 0;
    };
    std::u16string units;
    std::vector<Span> spans;

    void append(std::u16string_view word)
    {
        const size_t start = units.size();
        units.append(word);
        spans.push_back({qint32(start), qint32(word.size()), shortHashOf(QStringView(word.data(), qsizetype(word.size())))});
    }
    QStringView word(qsizetype index) const
    {
        const Span& span = spans[size_t(index)];
        return QStringView(units.data() + span.start, span.size);
    }
};

constexpr qsizetype maximumTitleLength = 180; // user-perceived characters LinkTitle::clean keeps

// True when every character of the text is a user-perceived character of its own, as for
// isSimpleText, but characters outside the Basic Multilingual Plane are let in when they are
// neither letters nor numbers (an emoji, say): they then only ever part words, and the words
// of the text are made of units that are each a character.
bool hasSimpleWords(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x300) {
            if (unit == u'\r')
                return false;
            continue;
        }
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            const char32_t c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
            const int kind = u_getIntPropertyValue(UChar32(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
            if ((kind != U_GCB_OTHER && kind != U_GCB_CONTROL) || TextRules::isLetterOrNumber(c))
                return false;
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit))
            return false;
        const int kind = u_getIntPropertyValue(UChar32(unit), UCHAR_GRAPHEME_CLUSTER_BREAK);
        if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL && kind != U_GCB_LF)
            return false;
    }
    return true;
}

// The learnable words of a title that cleaning leaves as it is (no blank at either end, none
// next to another, no other white space, not too long) and whose words are made of units that
// are each a character (hasSimpleWords), worked out unit by unit without a string per word:
// what learnableTokens answers, appended to `out`. False, with nothing appended, for any other title: the general
// path answers those.
bool appendSimpleLearnableTokens(const QString& title, const QString& site, bool turkic, WordBatch& out)
{
    const qsizetype size = title.size();
    if (size == 0 || size > maximumTitleLength)
        return false;
    const char16_t* units = reinterpret_cast<const char16_t*>(title.constData());
    bool ascii = true;
    bool asciiFolds = true;      // lower-casing ASCII folds it (not a capital I under the Turkic rules)
    bool lowersIntoAscii = false; // holds a letter outside ASCII that lower-cases into it
    char16_t lowered[maximumTitleLength]; // the ASCII capitals lowered
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = units[i];
        lowered[i] = c;
        if (c < 0x20)
            return false;
        if (c == u' ') {
            if (i == 0 || i == size - 1 || units[i - 1] == u' ')
                return false;
        } else if (c >= 0x80) {
            ascii = false;
            if (QChar::isSpace(c))
                return false;
            lowersIntoAscii = lowersIntoAscii || c == 0x0130 || c == 0x212A;
        } else if (c >= u'A' && c <= u'Z') {
            lowered[i] = char16_t(c + 32);
            asciiFolds = asciiFolds && !(c == u'I' && turkic);
        }
    }
    if (!ascii && !hasSimpleWords(title))
        return false;
    if (lowersIntoAscii ? LinkTitle::isGenericClean(title) : LinkTitle::isGenericLoweredClean(QStringView(lowered, size)))
        return true;
    QString folded;
    std::u16string_view text;
    if (ascii && asciiFolds) {
        text = std::u16string_view(lowered, size_t(size));
    } else {
        folded = LinkSearch::folded(title);
        if (!hasSimpleWords(folded))
            return false;
        text = std::u16string_view(reinterpret_cast<const char16_t*>(folded.constData()), size_t(folded.size()));
    }
    const std::u16string_view siteText(reinterpret_cast<const char16_t*>(site.constData()), size_t(site.size()));
    if (text.starts_with(siteText)
        && (text.size() == siteText.size() || text.substr(siteText.size()).starts_with(u" \u00B7")))
        return true; // the title only names the site
    const auto isWordUnit = [](char16_t c) {
        return c < 0x80 ? (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')
                        : TextRules::isLetterOrNumber(c);
    };
    const auto isNumberUnit = [](char16_t c) {
        return c < 0x80 ? c >= u'0' && c <= u'9' : isNumber(QStringView(&c, 1));
    };
    char16_t stem[maximumTitleLength + 1];
    for (size_t start = 0; start < text.size();) {
        if (!isWordUnit(text[start])) {
            ++start;
            continue;
        }
        size_t end = start;
        while (end < text.size() && isWordUnit(text[end]))
            ++end;
        const std::u16string_view word = text.substr(start, end - start);
        start = end;
        const std::u16string_view wordStem = simpleStem(word, stem);
        if (qsizetype(wordStem.size()) < minimumLearnableLength)
            continue;
        if (std::all_of(wordStem.begin(), wordStem.end(), isNumberUnit))
            continue;
        if (isStopWord(wordStem))
            continue;
        out.append(wordStem);
    }
    return true;
}

} // namespace

struct Index::Data {
    // Orders are spaced so that links put in between others get orders of their own.
    static constexpr qint64 kSpacing = qint64(1) << 20;

    // One link learnt from: hashes of its page's identity and of what it teaches, its place in
    // the list as an order, the next link of its page (same identity) in list order, and, when
    // it is tagged, its written tags and learnable words as ids in `pool`.
    struct Entry {
        quint64 identity = 0;
        quint64 content = 0;
        qint64 order = 0;
        int nextOfPage = -1;
        int data = -1; // in `pool`: the number of tags, of words, the form ids, the word ids
        int site = -1;
        bool live = false;
        bool counted = false; // the first link of its page and tagged: an example
    };
    // A tag as written (normalised), with its key (folded) and its case style.
    // A tag as written in a link; when it is normalised (SavedLink::normalizedTag leaves it as
    // it is), also the key under which normalising counts two tags as one (SavedLink::tagKey),
    // and once a link's normalised tags hold it, its folded key and its case style.
    struct Form {
        QString text;
        int key = -1;
        bool lowercase = false;
        bool leadingUppercase = false;
        bool normal = false;
        int tagKey = -1;
    };
    struct TagKey {
        QList<Word> phrase; // the words of the tag
        int count = 0;
        // The earliest example with the key, and the earliest other one, so that leaving out
        // one example still leaves the right display name.
        int first = -1;
        int second = -1;
    };
    using Counts = std::vector<std::pair<int, int>>; // key → count, in key order, none of 0
    struct Site {
        int examples = 0;
        Counts keyCounts;
    };
    struct LearnedWord {
        qint32 start = 0; // its units in `learnedText`
        qint32 size = 0;
        int links = 0;
        Counts pairCounts; // tag key → examples with both
    };

    std::vector<Entry> entries;
    std::vector<int> freeEntries;
    std::vector<int> entryAt; // the entry of each link, in list order
    Slots pages;              // identity → its first entry
    std::vector<qint32> pool;
    qsizetype poolGarbage = 0; // units of `pool` that no entry uses any more
    int liveExamples = 0;
    std::vector<Form> forms;
    QHash<QString, int> formIds;
    QHash<QString, int> tagKeyIds;
    std::vector<TagKey> keys;
    QHash<QString, int> keyIds;
    std::vector<Site> sites;
    QHash<QString, int> siteIds;
    std::vector<LearnedWord> learned;
    std::vector<char16_t> learnedText;
    Slots learnedIds;        // the word's text
    Slots learnedByStem;     // words of 4 or more characters, by their stem
    Slots learnedByDeletion; // words of 5 or more characters, by each deletion form
    int lowercaseTags = 0;
    int leadingUppercaseTags = 0;
    std::vector<char> keyToName; // keys that lost their first or second example
    std::vector<int> keysToName;
    std::vector<int> scratchKeys;
    std::vector<int> scratchForms;
    std::vector<char> tagKeySeen; // by tag key id, all 0 between uses
    // While many links are added at once: what they add to the counts of sites and words.
    bool gathering = false;
    CountTable siteCountsToAdd;  // site << 32 | key
    CountTable pairCountsToAdd;  // word << 32 | key

    // What learning a link takes that depends on that link alone, worked out ahead of time:
    // on several threads when many links are learnt at once. Its words lie in a batch.
    struct Prepared {
        quint64 identity = 0;
        quint64 content = 0;
        QStringList tags; // as written; empty when the link teaches nothing
        QString site;     // folded; may lie in the link's address
        qsizetype wordsBegin = 0;
        qsizetype wordsEnd = 0;
    };
    static Prepared prepare(const SavedLink& link, WordBatch& words);

    // Follows the list: what changed since the last call is unlearnt and learnt again.
    void follow(const QList<SavedLink>& links);
    // Follows a change made where the links lie: only the links it names are unlearnt and learnt.
    void apply(const LibraryChange& change);
    // Adds the links of the list that `kept` has no entry for, in list order, at `orders`, and
    // fills `entryAt`.
    void addAll(const QList<SavedLink>& links, const std::vector<int>& kept,
                const std::vector<qint64>& orders);

    QStringView learnedWord(int id) const
    {
        return QStringView(learnedText.data() + learned[size_t(id)].start, learned[size_t(id)].size);
    }
    qsizetype tagCount(const Entry& entry) const { return pool[size_t(entry.data)]; }
    const qint32* formsOf(const Entry& entry) const { return pool.data() + entry.data + 2; }
    qsizetype wordCount(const Entry& entry) const { return pool[size_t(entry.data) + 1]; }
    const qint32* wordsOf(const Entry& entry) const { return formsOf(entry) + tagCount(entry); }
    // The keys of the entry's tags, ascending, a key as often as a tag has it.
    void sortedKeys(const Entry& entry, std::vector<int>& keysOut) const
    {
        keysOut.clear();
        const qint32* entryForms = formsOf(entry);
        for (qsizetype t = 0; t < tagCount(entry); ++t)
            keysOut.push_back(forms[size_t(entryForms[t])].key);
        std::sort(keysOut.begin(), keysOut.end());
    }
    // The first written form of the key among the entry's tags.
    const QString& formOf(const Entry& entry, int key) const
    {
        const qint32* entryForms = formsOf(entry);
        qsizetype t = 0;
        while (forms[size_t(entryForms[t])].key != key)
            ++t;
        return forms[size_t(entryForms[t])].text;
    }
    int pageOf(quint64 identity) const
    {
        return pages.find(quint32(identity), [&](int entry) { return entries[size_t(entry)].identity == identity; });
    }

    int formId(const QString& tag);
    void normalizedForms(const QStringList& tags, std::vector<int>& formsOut);
    void addToCounts(Counts& counts, const std::vector<int>& keys, bool distinct, int sign, CountTable& gathered, quint64 owner);
    void mergeGatheredCounts();
    int keyIdOfFolded(const QString& key);
    int siteId(const QString& site);
    int learnedId(QStringView word, quint32 hash);
    int addEntry(const Prepared& prepared, const WordBatch& words, qint64 order);
    int addEntry(const SavedLink& link, qint64 order);
    void removeEntry(int entry);
    void makeExample(int entry);
    void dropExample(int entry);
    void nameKeys();
    void compactPool();
    void meet(TagKey& key, int entry) const;
};

namespace {

// Adds `sign` to the count of every key of the ascending list: once for each time it is
// listed, or once for all (`distinct`). Counts that reach 0 are dropped.
void addCounts(std::vector<std::pair<int, int>>& counts, const std::vector<int>& keys, bool distinct, int sign)
{
    const auto byKey = [](const std::pair<int, int>& count, int key) { return count.first < key; };
    const size_t n = keys.size();
    if (n <= 16) {
        for (size_t i = 0; i < n;) {
            size_t j = i;
            while (j < n && keys[j] == keys[i])
                ++j;
            const int by = sign * (distinct ? 1 : int(j - i));
            const auto at = std::lower_bound(counts.begin(), counts.end(), keys[i], byKey);
            if (at != counts.end() && at->first == keys[i]) {
                at->second += by;
                if (at->second == 0)
                    counts.erase(at);
            } else {
                counts.insert(at, {keys[i], by});
            }
            i = j;
        }
        return;
    }
    // Many keys (a link with a great many tags): one merge rather than an insertion each.
    std::vector<std::pair<int, int>> merged;
    merged.reserve(counts.size() + n);
    size_t c = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        while (j < n && keys[j] == keys[i])
            ++j;
        const int by = sign * (distinct ? 1 : int(j - i));
        while (c < counts.size() && counts[c].first < keys[i])
            merged.push_back(counts[c++]);
        int value = by;
        if (c < counts.size() && counts[c].first == keys[i])
            value += counts[c++].second;
        if (value != 0)
            merged.push_back({keys[i], value});
        i = j;
    }
    merged.insert(merged.end(), counts.begin() + qsizetype(c), counts.end());
    merged.shrink_to_fit();
    counts.swap(merged);
}

} // namespace

Index::Data::Prepared Index::Data::prepare(const SavedLink& link, WordBatch& words)
{
    Prepared prepared;
    // Library::identity and SavedLink::domain read a plain address alike: the address itself,
    // and its host without "www.".
    const std::optional<WebAddress::Plain> plain = WebAddress::plain(link.url);
    prepared.identity = hashOf(plain && !plain->rootPath ? link.url : Library::identity(link.url));
    prepared.content = contentHash(link);
    prepared.tags = link.tags; // normalised as they are added, through the table of forms
    prepared.wordsBegin = prepared.wordsEnd = qsizetype(words.spans.size());
    if (prepared.tags.isEmpty())
        return prepared;
    if (plain && std::u16string_view(plain->host.utf16(), size_t(plain->host.size())).find(u"www.") == std::u16string_view::npos) {
        // A plain host is lower case already, so folded as it is: the site is read in place,
        // from the address (the link outlives what is prepared from it).
        prepared.site = QString::fromRawData(plain->host.data(), plain->host.size());
    } else if (plain) {
        prepared.site = LinkSearch::folded(plain->host.toString().remove(QStringLiteral("www."), Qt::CaseSensitive));
    } else {
        prepared.site = LinkSearch::folded(link.domain());
    }
    if (!appendSimpleLearnableTokens(link.title, prepared.site, LinkSearch::usesTurkicCaseRules(), words)) {
        SavedLink titled;
        titled.title = link.title;
        for (const QString& word : learnableTokens(titled, prepared.site))
            words.append(std::u16string_view(reinterpret_cast<const char16_t*>(word.constData()), size_t(word.size())));
    }
    prepared.wordsEnd = qsizetype(words.spans.size());
    return prepared;
}

void Index::Data::addAll(const QList<SavedLink>& links, const std::vector<int>& kept,
                         const std::vector<qint64>& orders)
{
    const qsizetype count = links.size();
    constexpr qsizetype kChunk = 512;
    constexpr qsizetype kParallelFrom = 8 * kChunk;
    if (std::count(kept.cbegin(), kept.cend(), -1) < kParallelFrom) {
        for (qsizetype i = 0; i < count; ++i)
            entryAt[size_t(i)] = kept[size_t(i)] >= 0 ? kept[size_t(i)] : addEntry(links[i], orders[size_t(i)]);
        return;
    }
    // Many new links: what each teaches is worked out in chunks on several threads, while one
    // of them adds the chunks in list order as they become ready (working out chunks itself
    // when the next one it needs is not ready yet).
    struct Chunk {
        std::vector<Prepared> prepared;
        WordBatch words;
    };
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    std::vector<Chunk> prepared(static_cast<size_t>(chunks));
    const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[size_t(chunks)]());
    std::atomic<qsizetype> nextChunk = 0;
    std::atomic<bool> adderChosen = false;
    const bool turkic = LinkSearch::usesTurkicCaseRules();
    const auto prepareNextChunk = [&] {
        const qsizetype chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks)
            return false;
        Chunk& work = prepared[size_t(chunk)];
        const qsizetype first = chunk * kChunk;
        const qsizetype end = std::min(count, first + kChunk);
        work.prepared.resize(size_t(end - first));
        work.words.spans.reserve(size_t(end - first) * 8);
        work.words.units.reserve(size_t(end - first) * 48);
        for (qsizetype i = first; i < end; ++i) {
            if (kept[size_t(i)] < 0)
                work.prepared[size_t(i - first)] = prepare(links[i], work.words);
        }
        ready[size_t(chunk)].store(true, std::memory_order_release);
        ready[size_t(chunk)].notify_all();
        return true;
    };
    gathering = true;
    ParallelChunks::runOnThreads(ParallelChunks::helpersFor(count, kChunk, kParallelFrom), [&] {
        const LinkSearch::FixedCaseRules rules(turkic);
        if (adderChosen.exchange(true)) {
            while (prepareNextChunk()) {
            }
            return;
        }
        for (qsizetype chunk = 0; chunk < chunks; ++chunk) {
            // Works out chunks itself while any is left; then sleeps until the one it needs is
            // ready.
            while (!ready[size_t(chunk)].load(std::memory_order_acquire)) {
                if (!prepareNextChunk())
                    ready[size_t(chunk)].wait(false, std::memory_order_acquire);
            }
            Chunk& work = prepared[size_t(chunk)];
            const qsizetype first = chunk * kChunk;
            for (qsizetype i = first, end = std::min(count, first + kChunk); i < end; ++i) {
                entryAt[size_t(i)] = kept[size_t(i)] >= 0
                                         ? kept[size_t(i)]
                                         : addEntry(work.prepared[size_t(i - first)], work.words, orders[size_t(i)]);
            }
            work = Chunk();
        }
    });
    mergeGatheredCounts();
}

int Index::Data::formId(const QString& tag)
{
    const auto it = formIds.constFind(tag);
    if (it != formIds.cend())
        return *it;
    Form form;
    form.text = tag;
    form.normal = !tag.isEmpty() && SavedLink::normalizedTag(tag) == tag;
    if (form.normal) {
        const QString tagKey = SavedLink::tagKey(tag);
        const auto known = tagKeyIds.constFind(tagKey);
        form.tagKey = known != tagKeyIds.cend() ? *known : int(tagKeyIds.size());
        if (known == tagKeyIds.cend())
            tagKeyIds.insert(tagKey, form.tagKey);
    }
    const int id = int(forms.size());
    forms.push_back(std::move(form));
    formIds.insert(tag, id);
    return id;
}

// SavedLink::normalizedTags, through the table of forms: of a list of normalised tags, later
// tags of a key met before are left out; any other list is normalised anew. The forms kept
// are given their keys.
void Index::Data::normalizedForms(const QStringList& tags, std::vector<int>& formsOut)
{
    formsOut.clear();
    if (tags.size() > 64) {
        // Room for a great many new forms at once, rather than growing the tables step by step.
        formIds.reserve(formIds.size() + tags.size());
        tagKeyIds.reserve(tagKeyIds.size() + tags.size());
    }
    bool normal = true;
    for (const QString& tag : tags) {
        const int id = formId(tag);
        if (!forms[size_t(id)].normal) {
            normal = false;
            break;
        }
        formsOut.push_back(id);
    }
    if (normal) {
        const auto tagKeyOf = [&](int form) { return forms[size_t(form)].tagKey; };
        if (formsOut.size() <= 8) {
            for (size_t i = 1; i < formsOut.size(); ++i) {
                for (size_t j = 0; j < i; ++j) {
                    if (tagKeyOf(formsOut[i]) == tagKeyOf(formsOut[j])) {
                        formsOut.erase(formsOut.begin() + qsizetype(i--));
                        break;
                    }
                }
            }
        } else {
            // A great many tags: keys met are marked (and unmarked after).
            tagKeySeen.resize(size_t(tagKeyIds.size()), 0);
            size_t kept = 0;
            for (size_t i = 0; i < formsOut.size(); ++i) {
                char& seen = tagKeySeen[size_t(tagKeyOf(formsOut[i]))];
                if (!seen)
                    formsOut[kept++] = formsOut[i];
                seen = 1;
            }
            formsOut.resize(kept);
            for (int form : formsOut)
                tagKeySeen[size_t(tagKeyOf(form))] = 0;
        }
    } else {
        formsOut.clear();
        for (const QString& tag : SavedLink::normalizedTags(tags))
            formsOut.push_back(formId(tag));
    }
    for (int id : formsOut) {
        Form& form = forms[size_t(id)];
        if (form.key >= 0)
            continue;
        form.key = keyIdOfFolded(LinkSearch::folded(form.text));
        switch (TagCaseStyle::matching(form.text)) {
        case TagCaseStyle::lowercase: form.lowercase = true; break;
        case TagCaseStyle::leadingUppercase: form.leadingUppercase = true; break;
        case TagCaseStyle::preserve: break;
        }
    }
}

int Index::Data::keyIdOfFolded(const QString& key)
{
    const auto it = keyIds.constFind(key);
    if (it != keyIds.cend())
        return *it;
    TagKey info;
    info.phrase = words(splitWords(key));
    const int id = int(keys.size());
    keys.push_back(std::move(info));
    keyToName.push_back(0);
    keyIds.insert(key, id);
    return id;
}

int Index::Data::siteId(const QString& site)
{
    const auto it = siteIds.constFind(site);
    if (it != siteIds.cend())
        return *it;
    const int id = int(sites.size());
    sites.emplace_back();
    siteIds.insert(QString(site.constData(), site.size()), id); // a copy of its own
    return id;
}

int Index::Data::learnedId(QStringView text, quint32 hash)
{
    const int found = learnedIds.find(hash, [&](int id) { return learnedWord(id) == text; });
    if (found >= 0)
        return found;
    const int id = int(learned.size());
    LearnedWord entry;
    entry.start = qint32(learnedText.size());
    entry.size = qint32(text.size());
    learnedText.insert(learnedText.end(), text.utf16(), text.utf16() + text.size());
    learned.push_back(std::move(entry));
    learnedIds.insert(hash, id);
    const Word word(text.toString());
    if (word.length >= 4)
        learnedByStem.insert(shortHashOf(word.stem), id);
    if (word.length >= 5) {
        for (const QString& form : deletionForms(word.text))
            learnedByDeletion.insert(shortHashOf(form), id);
    }
    return id;
}

void Index::Data::meet(TagKey& key, int entry) const
{
    const qint64 order = entries[size_t(entry)].order;
    if (key.first < 0) {
        key.first = entry;
    } else if (entry == key.first) {
        return;
    } else if (order < entries[size_t(key.first)].order) {
        key.second = key.first;
        key.first = entry;
    } else if (entry != key.second
               && (key.second < 0 || order < entries[size_t(key.second)].order)) {
        key.second = entry;
    }
}

void Index::Data::addToCounts(Counts& counts, const std::vector<int>& keys, bool distinct, int sign,
                              CountTable& gathered, quint64 owner)
{
    if (!gathering) {
        addCounts(counts, keys, distinct, sign);
        return;
    }
    for (size_t i = 0; i < keys.size();) {
        size_t j = i;
        while (j < keys.size() && keys[j] == keys[i])
            ++j;
        gathered.add(owner << 32 | quint32(keys[i]), sign * (distinct ? 1 : int(j - i)));
        i = j;
    }
}

void Index::Data::mergeGatheredCounts()
{
    gathering = false;
    const auto merge = [](CountTable& table, const auto& countsOf) {
        const std::vector<std::pair<quint64, int>> gathered = table.byOwner();
        table = CountTable();
        for (size_t i = 0; i < gathered.size();) {
            const quint64 owner = gathered[i].first >> 32;
            size_t end = i;
            while (end < gathered.size() && gathered[end].first >> 32 == owner)
                ++end;
            Counts& counts = countsOf(owner);
            Counts merged;
            merged.reserve(counts.size() + (end - i));
            size_t c = 0;
            for (; i < end; ++i) {
                const int key = int(quint32(gathered[i].first));
                while (c < counts.size() && counts[c].first < key)
                    merged.push_back(counts[c++]);
                int value = gathered[i].second;
                if (c < counts.size() && counts[c].first == key)
                    value += counts[c++].second;
                if (value != 0)
                    merged.push_back({key, value});
            }
            merged.insert(merged.end(), counts.begin() + qsizetype(c), counts.end());
            merged.shrink_to_fit();
            counts.swap(merged);
        }
    };
    merge(siteCountsToAdd, [&](quint64 site) -> Counts& { return sites[size_t(site)].keyCounts; });
    merge(pairCountsToAdd, [&](quint64 word) -> Counts& { return learned[size_t(word)].pairCounts; });
}

void Index::Data::makeExample(int index)
{
    Entry& entry = entries[size_t(index)];
    if (entry.data < 0)
        return;
    entry.counted = true;
    sortedKeys(entry, scratchKeys);
    Site& site = sites[size_t(entry.site)];
    ++site.examples;
    addToCounts(site.keyCounts, scratchKeys, false, 1, siteCountsToAdd, quint64(entry.site));
    for (int key : scratchKeys)
        ++keys[size_t(key)].count;
    const qint32* entryForms = formsOf(entry);
    for (qsizetype t = 0; t < tagCount(entry); ++t) {
        lowercaseTags += forms[size_t(entryForms[t])].lowercase;
        leadingUppercaseTags += forms[size_t(entryForms[t])].leadingUppercase;
    }
    const qint32* entryWords = wordsOf(entry);
    for (qsizetype w = 0; w < wordCount(entry); ++w) {
        LearnedWord& word = learned[size_t(entryWords[w])];
        ++word.links;
        addToCounts(word.pairCounts, scratchKeys, true, 1, pairCountsToAdd, quint64(entryWords[w]));
    }
    for (size_t i = 0; i < scratchKeys.size(); ++i) {
        if (i == 0 || scratchKeys[i] != scratchKeys[i - 1])
            meet(keys[size_t(scratchKeys[i])], index);
    }
    ++liveExamples;
}

void Index::Data::dropExample(int index)
{
    Entry& entry = entries[size_t(index)];
    if (!entry.counted)
        return;
    entry.counted = false;
    sortedKeys(entry, scratchKeys);
    Site& site = sites[size_t(entry.site)];
    --site.examples;
    addToCounts(site.keyCounts, scratchKeys, false, -1, siteCountsToAdd, quint64(entry.site));
    for (size_t i = 0; i < scratchKeys.size(); ++i) {
        TagKey& info = keys[size_t(scratchKeys[i])];
        --info.count;
        if ((info.first == index || info.second == index) && !keyToName[size_t(scratchKeys[i])]) {
            keyToName[size_t(scratchKeys[i])] = 1;
            keysToName.push_back(scratchKeys[i]);
        }
    }
    const qint32* entryForms = formsOf(entry);
    for (qsizetype t = 0; t < tagCount(entry); ++t) {
        lowercaseTags -= forms[size_t(entryForms[t])].lowercase;
        leadingUppercaseTags -= forms[size_t(entryForms[t])].leadingUppercase;
    }
    const qint32* entryWords = wordsOf(entry);
    for (qsizetype w = 0; w < wordCount(entry); ++w) {
        LearnedWord& word = learned[size_t(entryWords[w])];
        --word.links;
        addToCounts(word.pairCounts, scratchKeys, true, -1, pairCountsToAdd, quint64(entryWords[w]));
    }
    --liveExamples;
}

int Index::Data::addEntry(const SavedLink& link, qint64 order)
{
    WordBatch words;
    return addEntry(prepare(link, words), words, order);
}

int Index::Data::addEntry(const Prepared& prepared, const WordBatch& words, qint64 order)
{
    int index;
    if (!freeEntries.empty()) {
        index = freeEntries.back();
        freeEntries.pop_back();
    } else {
        index = int(entries.size());
        reserveMore(entries, 1);
        entries.emplace_back();
    }
    Entry entry;
    entry.identity = prepared.identity;
    entry.content = prepared.content;
    entry.order = order;
    entry.live = true;
    if (!prepared.tags.isEmpty())
        normalizedForms(prepared.tags, scratchForms);
    if (!prepared.tags.isEmpty() && !scratchForms.empty()) {
        const qsizetype tagCount = qsizetype(scratchForms.size());
        const qsizetype wordCount = prepared.wordsEnd - prepared.wordsBegin;
        reserveMore(pool, size_t(2 + tagCount + wordCount));
        entry.data = int(pool.size());
        pool.push_back(qint32(tagCount));
        pool.push_back(0);
        pool.insert(pool.end(), scratchForms.begin(), scratchForms.end());
        // Each word once.
        const size_t wordsStart = pool.size();
        for (qsizetype w = prepared.wordsBegin; w < prepared.wordsEnd; ++w) {
            const int id = learnedId(words.word(w), words.spans[size_t(w)].hash);
            if (std::find(pool.begin() + qsizetype(wordsStart), pool.end(), id) == pool.end())
                pool.push_back(id);
        }
        pool[size_t(entry.data) + 1] = qint32(pool.size() - wordsStart);
        entry.site = siteId(prepared.site);
    }
    entries[size_t(index)] = entry;

    // Only the first link of a page teaches anything.
    const int head = pageOf(entry.identity);
    if (head < 0) {
        pages.insert(quint32(entry.identity), index);
        makeExample(index);
    } else if (order < entries[size_t(head)].order) {
        entries[size_t(index)].nextOfPage = head;
        dropExample(head);
        pages.replace(quint32(entry.identity), head, index);
        makeExample(index);
    } else {
        int before = head;
        while (entries[size_t(before)].nextOfPage >= 0
               && entries[size_t(entries[size_t(before)].nextOfPage)].order < order)
            before = entries[size_t(before)].nextOfPage;
        entries[size_t(index)].nextOfPage = entries[size_t(before)].nextOfPage;
        entries[size_t(before)].nextOfPage = index;
    }
    return index;
}

void Index::Data::removeEntry(int index)
{
    const Entry entry = entries[size_t(index)];
    const int head = pageOf(entry.identity);
    if (head == index) {
        dropExample(index);
        const int next = entry.nextOfPage;
        if (next >= 0) {
            pages.replace(quint32(entry.identity), index, next);
            makeExample(next);
        } else {
            pages.erase(quint32(entry.identity), index);
        }
    } else {
        int before = head;
        while (entries[size_t(before)].nextOfPage != index)
            before = entries[size_t(before)].nextOfPage;
        entries[size_t(before)].nextOfPage = entry.nextOfPage;
    }
    if (entry.data >= 0)
        poolGarbage += 2 + tagCount(entry) + wordCount(entry);
    entries[size_t(index)] = Entry();
    freeEntries.push_back(index);
}

void Index::Data::compactPool()
{
    if (poolGarbage < 4096 || poolGarbage * 4 < qsizetype(pool.size()))
        return;
    std::vector<qint32> compact;
    compact.reserve(pool.size() - size_t(poolGarbage) + (pool.size() - size_t(poolGarbage)) / 8);
    for (Entry& entry : entries) {
        if (entry.data < 0)
            continue;
        const auto from = pool.begin() + entry.data;
        const int start = int(compact.size());
        compact.insert(compact.end(), from, from + 2 + tagCount(entry) + wordCount(entry));
        entry.data = start;
    }
    pool.swap(compact);
    poolGarbage = 0;
}

void Index::Data::nameKeys()
{
    if (keysToName.empty())
        return;
    for (int key : keysToName) {
        keys[size_t(key)].first = -1;
        keys[size_t(key)].second = -1;
    }
    for (size_t index = 0; index < entries.size(); ++index) {
        const Entry& entry = entries[index];
        if (!entry.counted)
            continue;
        const qint32* entryForms = formsOf(entry);
        for (qsizetype t = 0; t < tagCount(entry); ++t) {
            const int key = forms[size_t(entryForms[t])].key;
            if (keyToName[size_t(key)])
                meet(keys[size_t(key)], int(index));
        }
    }
    for (int key : keysToName)
        keyToName[size_t(key)] = 0;
    keysToName.clear();
}

void Index::Data::follow(const QList<SavedLink>& links)
{
    const qsizetype count = links.size();
    // The links that are still there, unchanged, with their entries; they must keep their order.
    std::vector<int> kept(size_t(count), -1);
    std::vector<char> seen(entries.size(), 0);
    qint64 lastOrder = std::numeric_limits<qint64>::min();
    bool inOrder = true;
    if (!entryAt.empty()) {
        Slots byContent;
        byContent.reserve(qsizetype(entryAt.size()));
        for (int index : entryAt)
            byContent.insert(quint32(entries[size_t(index)].content), index);
        for (qsizetype i = 0; i < count; ++i) {
            const quint64 content = contentHash(links[i]);
            // Of links alike, the earliest one after the last kept link (else the earliest).
            int found = -1;
            bool after = false;
            byContent.forEach(quint32(content), [&](int index) {
                const Entry& entry = entries[size_t(index)];
                if (seen[size_t(index)] || entry.content != content)
                    return;
                const bool isAfter = entry.order > lastOrder;
                if (found < 0 || (isAfter && !after)
                    || (isAfter == after && entry.order < entries[size_t(found)].order)) {
                    found = index;
                    after = isAfter;
                }
            });
            if (found < 0)
                continue;
            kept[size_t(i)] = found;
            seen[size_t(found)] = 1;
            inOrder = inOrder && after;
            lastOrder = entries[size_t(found)].order;
        }
    }
    if (!inOrder) {
        // Links moved among each other: learn the list afresh.
        *this = Data();
        follow(links);
        return;
    }
    for (size_t index = 0; index < seen.size(); ++index) {
        if (entries[index].live && !seen[index])
            removeEntry(int(index));
    }

    // Orders for the new links, between those of the kept links around them.
    std::vector<qint64> orders(size_t(count), 0);
    bool renumber = false;
    for (qsizetype i = 0; i < count && !renumber;) {
        if (kept[size_t(i)] >= 0) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < count && kept[size_t(end)] < 0)
            ++end;
        const qint64 run = end - i;
        qint64 low;
        qint64 high;
        if (i > 0) {
            low = entries[size_t(kept[size_t(i - 1)])].order;
            high = end < count ? entries[size_t(kept[size_t(end)])].order : low + (run + 1) * kSpacing;
        } else {
            high = end < count ? entries[size_t(kept[size_t(end)])].order : (run + 1) * kSpacing;
            low = high - (run + 1) * kSpacing;
        }
        const qint64 step = (high - low) / (run + 1);
        if (step < 1)
            renumber = true;
        for (qint64 k = 0; k < run; ++k)
            orders[size_t(i + k)] = low + step * (k + 1);
        i = end;
    }
    if (renumber) {
        // No room left between two kept links: every link takes its position as its order.
        for (qsizetype i = 0; i < count; ++i) {
            orders[size_t(i)] = i * kSpacing;
            if (kept[size_t(i)] >= 0)
                entries[size_t(kept[size_t(i)])].order = orders[size_t(i)];
        }
    }
    entryAt.assign(size_t(count), -1);
    if (entries.empty()) {
        // Learning a whole library: room for every link at once, rather than growing and
        // rehashing step by step.
        entries.reserve(size_t(count));
        pages.reserve(count);
        pool.reserve(size_t(count) * 10); // made exact below

    }
    addAll(links, kept, orders);
    nameKeys();
    compactPool();
    if (pool.capacity() > pool.size() + pool.size() / 32 + 1024)
        pool = std::vector<qint32>(pool.begin(), pool.end()); // a learnt library: no room to spare
}

void Index::Data::apply(const LibraryChange& change)
{
    if (change.whole) {
        follow(change.whole->links());
        return;
    }
    if (!change.removed.isEmpty()) {
        for (qsizetype position : change.removed)
            removeEntry(entryAt[size_t(position)]);
        qsizetype next = 0;
        qsizetype index = 0;
        std::erase_if(entryAt, [&](int) {
            const bool dropped = next < change.removed.size() && change.removed[next] == index;
            next += dropped;
            ++index;
            return dropped;
        });
    }
    if (!change.insertedAtFront.isEmpty()) {
        // Orders below the first link's, spaced as ever.
        const qsizetype count = change.insertedAtFront.size();
        const qint64 first = entryAt.empty() ? 0 : entries[size_t(entryAt.front())].order;
        std::vector<int> added(size_t(count), -1);
        for (qsizetype i = 0; i < count; ++i)
            added[size_t(i)] = addEntry(change.insertedAtFront[i], first - (count - i) * kSpacing);
        reserveMore(entryAt, added.size());
        entryAt.insert(entryAt.begin(), added.begin(), added.end());
    }
    for (const auto& [position, link] : change.replaced) {
        const int old = entryAt[size_t(position)];
        const qint64 order = entries[size_t(old)].order;
        removeEntry(old);
        entryAt[size_t(position)] = addEntry(link, order);
    }
    nameKeys();
    compactPool();
}

Index::Index(const QList<SavedLink>& examples) : d(std::make_unique<Data>())
{
    d->follow(examples);
}

void Index::follow(const QList<SavedLink>& links)
{
    d->follow(links);
}

void Index::follow(const LibraryChange& change)
{
    d->apply(change);
}

Index::~Index() = default;
Index::Index(Index&&) noexcept = default;
Index& Index::operator=(Index&&) noexcept = default;

struct Index::Ranking {
    QList<Candidate> candidates;
    TagCaseStyle style = TagCaseStyle::preserve;
};

QList<Index::Candidate> Index::candidates(const SavedLink& link) const
{
    return rank(link).candidates;
}

QStringList Index::suggestions(const SavedLink& link, int limit) const
{
    if (limit < 1)
        return {};
    const Ranking ranking = rank(link);
    QStringList result;
    for (qsizetype i = 0; i < ranking.candidates.size() && i < limit; ++i)
        result.append(ranking.style.apply(ranking.candidates[i].name));
    return result;
}

Index::Ranking Index::rank(const SavedLink& link) const
{
    // The example of the link's own page (its first link, when tagged) is left out: its
    // contributions are taken back from the totals below.
    const int head = d->pageOf(hashOf(Library::identity(link.url)));
    const int excludedIndex = head >= 0 && d->entries[size_t(head)].counted ? head : -1;
    const Data::Entry* excluded = excludedIndex >= 0 ? &d->entries[size_t(excludedIndex)] : nullptr;
    if (d->liveExamples - (excluded ? 1 : 0) == 0)
        return {};
    std::vector<int> excludedKeys;
    std::vector<int> excludedWords;
    int excludedLowercase = 0;
    int excludedLeadingUppercase = 0;
    if (excluded) {
        d->sortedKeys(*excluded, excludedKeys);
        excludedWords.assign(d->wordsOf(*excluded), d->wordsOf(*excluded) + d->wordCount(*excluded));
        std::sort(excludedWords.begin(), excludedWords.end());
        const qint32* forms = d->formsOf(*excluded);
        for (qsizetype t = 0; t < d->tagCount(*excluded); ++t) {
            excludedLowercase += d->forms[size_t(forms[t])].lowercase;
            excludedLeadingUppercase += d->forms[size_t(forms[t])].leadingUppercase;
        }
    }
    const auto occurrences = [&](int key) {
        const auto [first, last] = std::equal_range(excludedKeys.cbegin(), excludedKeys.cend(), key);
        return int(last - first);
    };

    struct Evidence {
        int score = 0;
        int support = 0;
    };
    QHash<int, Evidence> candidates;
    auto addEvidence = [&](int key, int points, int count) {
        Evidence& candidate = candidates[key];
        candidate.score += points;
        candidate.support = std::max(candidate.support, count);
    };

    const QString site = siteOf(link);
    const QList<Word> titleWords = words(usableTitleTokens(link, site));

    // The title holds the words of a tag.
    if (!titleWords.isEmpty()) {
        for (size_t key = 0; key < d->keys.size(); ++key) {
            const Data::TagKey& info = d->keys[key];
            const int count = info.count - (excluded ? occurrences(int(key)) : 0);
            if (count > 0 && containsPhraseWords(titleWords, info.phrase))
                addEvidence(int(key), titlePhrasePoints, count);
        }
    }

    // Most links of the same website carry a tag.
    const int siteId = d->siteIds.value(site, -1);
    if (siteId >= 0) {
        const Data::Site& site = d->sites[size_t(siteId)];
        const bool sameSite = excluded && excluded->site == siteId;
        const int siteExamples = site.examples - (sameSite ? 1 : 0);
        if (siteExamples >= minimumSiteExamples) {
            for (const auto& [key, siteCount] : site.keyCounts) {
                const int count = siteCount - (sameSite ? occurrences(key) : 0);
                if (count < minimumEvidenceLinks)
                    continue;
                const double share = double(count) / siteExamples;
                // One example holding two written forms of a tag counts twice, which can push
                // the share above 1; the points stay within their range.
                if (share >= minimumSiteShare)
                    addEvidence(key, roundedPoints(std::min(share, 1.0), sitePoints), count);
            }
        }
    }

    // Words of the title have mostly come with a tag in other titles.
    if (!titleWords.isEmpty()) {
        // Every learnt word the title's words match loosely: equal, of equal stems, or sharing a
        // form with one character left out (which one typing error apart needs).
        QSet<int> nominated;
        const auto nominate = [&](int id) { nominated.insert(id); };
        for (const Word& word : titleWords) {
            if (word.length > 3)
                d->learnedIds.forEach(shortHashOf(word.text), nominate);
            if (word.length >= 4)
                d->learnedByStem.forEach(shortHashOf(word.stem), nominate);
            if (word.length >= 5) {
                for (const QString& form : deletionForms(word.text))
                    d->learnedByDeletion.forEach(shortHashOf(form), nominate);
            }
        }

        struct Learned {
            double confidence = 0;
            int support = 0;
        };
        QHash<int, Learned> best;
        for (int id : std::as_const(nominated)) {
            const Data::LearnedWord& entry = d->learned[size_t(id)];
            if (entry.links <= 0)
                continue;
            const Word learnedWord(d->learnedWord(id).toString());
            const bool relevant = std::any_of(titleWords.cbegin(), titleWords.cend(), [&](const Word& word) {
                return fuzzyMatchWords(word, learnedWord, false);
            });
            if (!relevant)
                continue;
            const bool excludedHasWord = excluded && std::binary_search(excludedWords.cbegin(), excludedWords.cend(), id);
            const int links = entry.links - (excludedHasWord ? 1 : 0);
            if (links <= 0)
                continue;
            for (const auto& [key, pairCount] : entry.pairCounts) {
                const int pairs = pairCount - (excludedHasWord && occurrences(key) > 0 ? 1 : 0);
                if (pairs < minimumEvidenceLinks)
                    continue;
                const double confidence = double(pairs) / links;
                if (confidence < minimumWordConfidence)
                    continue;
                auto stored = best.find(key);
                if (stored == best.end())
                    best.insert(key, {confidence, pairs});
                else if (confidence > stored->confidence
                         || (confidence == stored->confidence && pairs > stored->support))
                    *stored = {confidence, pairs};
            }
        }
        for (auto it = best.cbegin(); it != best.cend(); ++it)
            addEvidence(it.key(), roundedPoints(it->confidence, learnedWordPoints), it->support);
    }

    struct Ranked {
        Candidate candidate;
        qint64 met; // where the key was first met; settles names the name order cannot tell apart
    };
    QList<Ranked> ranked;
    ranked.reserve(candidates.size());
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        const Data::TagKey& info = d->keys[size_t(it.key())];
        const int named = info.first == excludedIndex ? info.second : info.first;
        if (named < 0)
            continue;
        const QString& name = d->formOf(d->entries[size_t(named)], it.key());
        ranked.append({{name, it->score, it->support}, d->entries[size_t(info.first)].order});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.candidate.score != b.candidate.score)
            return a.candidate.score > b.candidate.score;
        if (a.candidate.support != b.candidate.support)
            return a.candidate.support > b.candidate.support;
        const int byName = NameOrder::compare(a.candidate.name, b.candidate.name);
        if (byName != 0)
            return byName < 0;
        if (a.met != b.met)
            return a.met < b.met;
        return a.candidate.name < b.candidate.name; // two keys first met on one link
    });

    Ranking ranking;
    ranking.candidates.reserve(ranked.size());
    for (const Ranked& entry : ranked)
        ranking.candidates.append(entry.candidate);
    ranking.style = TagCaseStyle::fromCounts(d->lowercaseTags - excludedLowercase,
                                             d->leadingUppercaseTags - excludedLeadingUppercase);
    return ranking;
}

SavedLink Index::applyingSuggestions(const SavedLink& link, int limit) const
{
    SavedLink result = link;
    result.tags = SavedLink::normalizedTags(link.tags + suggestions(link, limit));
    return result;
}

QStringList suggestions(const SavedLink& link, const QList<SavedLink>& examples, int limit)
{
    if (limit < 1)
        return {};
    return Index(examples).suggestions(link, limit);
}

SavedLink applyingSuggestions(const SavedLink& link, const QList<SavedLink>& examples, int limit)
{
    return Index(examples).applyingSuggestions(link, limit);
}

} // namespace LinkAutoTagging
