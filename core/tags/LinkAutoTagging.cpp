#include "tags/LinkAutoTagging.h"

#include "library/Library.h"
#include "search/LinkSearch.h"
#include "capture/LinkTitle.h"
#include "search/NameOrder.h"
#include "common/ParallelChunks.h"
#include "tags/TagCaseStyle.h"
#include "search/TextRules.h"

#include <QSet>

#include "library/EarlierLinks.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>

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

const QSet<QString>& stopWords()
{
    // Built once, on first use, by whichever thread gets here first.
    static const QSet<QString> words{
        "about", "after", "again", "against", "also", "because", "before", "being", "between", "could",
        "does", "doing", "during", "each", "from", "have", "having", "into", "more", "most", "other",
        "over", "same", "some", "such", "than", "that", "their", "them", "then", "there", "these",
        "they", "this", "those", "through", "under", "until", "very", "what", "when", "where", "which",
        "while", "with", "would", "your"};
    return words;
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

// The stem of a word of simple text (isSimpleText): each unit a character.
QString simpleStemOf(const QString& word)
{
    const qsizetype length = word.size();
    const auto withoutRepeatedEnding = [](QString stem) {
        if (stem.size() >= 2 && stem[stem.size() - 1] == stem[stem.size() - 2])
            stem.chop(1);
        return stem;
    };
    if (length >= 6 && word.endsWith(QLatin1StringView("ies")))
        return word.first(length - 3) + QLatin1Char('y');
    if (length >= 7 && word.endsWith(QLatin1StringView("ing")))
        return withoutRepeatedEnding(word.first(length - 3));
    if (length >= 6 && word.endsWith(QLatin1StringView("ed")))
        return withoutRepeatedEnding(word.first(length - 2));
    if (length >= 6 && word.endsWith(QLatin1StringView("es")))
        return word.first(length - 2);
    if (length >= 5 && word.endsWith(QLatin1StringView("s")))
        return word.first(length - 1);
    return word;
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
    if (LinkTitle::isGeneric(cleaned)) // the same answer as for the title itself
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
            if (stopWords().contains(wordStem))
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
        if (stopWords().contains(wordStem))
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

struct Index::Data {
    // Orders are spaced so that links put in between others get orders of their own.
    static constexpr qint64 kSpacing = qint64(1) << 20;

    // One link learnt from: the texts its evidence comes from (kept shared with the link, so an
    // unchanged link is told by its data), its place in the list as an order, and the next
    // link of its page (same identity) in list order.
    struct Entry {
        QUuid id;
        QString url;
        QString title;
        QStringList tags;
        QString identity;
        qint64 order = 0;
        int nextOfPage = -1;
        int example = -1; // when it is the first link of its page and tagged
        bool live = false;

        bool isSameAs(const SavedLink& link) const
        {
            return id == link.id && EarlierLinks::sameData(url, link.url)
                   && EarlierLinks::sameData(title, link.title)
                   && EarlierLinks::sameData(tags, link.tags);
        }
    };
    // One tagged example: the first link of its page.
    struct Example {
        int entry = -1;
        qint64 order = 0;
        int site = -1;
        QStringList tags;        // normalised
        QList<int> keyOfTag;     // the key of each tag, in tag order
        // Sorted, so that a link with a great many tags is looked up in logarithmic time.
        QList<int> tagKeys;      // one per normalised tag, repeats kept (two written forms)
        QList<int> learnedWords; // distinct
        int lowercaseTags = 0;
        int leadingUppercaseTags = 0;
        bool live = false;

        int occurrences(int key) const
        {
            const auto [first, last] = std::equal_range(tagKeys.cbegin(), tagKeys.cend(), key);
            return int(last - first);
        }
        bool hasKey(int key) const
        {
            return std::binary_search(tagKeys.cbegin(), tagKeys.cend(), key);
        }
        // Calls `visit(key)` for each distinct key, in key order.
        template <typename Visit>
        void forEachKey(Visit visit) const
        {
            for (qsizetype i = 0; i < tagKeys.size(); ++i) {
                if (i == 0 || tagKeys[i] != tagKeys[i - 1])
                    visit(tagKeys[i]);
            }
        }
        // The first written form of the key in this example.
        QString form(int key) const { return tags.at(keyOfTag.indexOf(key)); }
    };
    struct TagKey {
        QList<Word> phrase; // the words of the tag
        int count = 0;
        // The earliest example with the key, and the earliest other one, so that leaving out
        // one example still leaves the right display name.
        int first = -1;
        int second = -1;
    };
    struct Site {
        int examples = 0;
        QHash<int, int> keyCounts;
    };
    struct LearnedWord {
        Word word;
        int links = 0;
        QHash<int, int> pairCounts; // tag key → examples with both
    };

    std::vector<Entry> entries;
    std::vector<int> freeEntries;
    std::vector<int> entryAt; // the entry of each link, in list order
    QHash<QUuid, int> entryById;
    QHash<QString, int> pageHead; // identity → its first entry
    std::vector<Example> examples;
    std::vector<int> freeExamples;
    int liveExamples = 0;
    QList<TagKey> keys;
    QHash<QString, int> keyIds;
    QList<Site> sites;
    QHash<QString, int> siteIds;
    QList<LearnedWord> learned;
    QHash<QString, int> learnedIds;
    QHash<QString, QList<int>> learnedByStem;     // words of 4 or more characters
    QHash<QString, QList<int>> learnedByDeletion; // words of 5 or more characters
    int lowercaseTags = 0;
    int leadingUppercaseTags = 0;
    QSet<int> keysToName; // keys that lost their first or second example

    // Follows the list: what changed since the last call is unlearnt and learnt again.
    void follow(const QList<SavedLink>& links);
    // Follows a change made where the links lie: only the links it names are unlearnt and learnt.
    void apply(const LibraryChange& change);

    // What learning a link takes that depends on that link alone, worked out ahead of time:
    // on several threads when many links are learnt at once.
    struct Prepared {
        QString identity;
        bool ready = false;    // the rest below is worked out
        QStringList tags;      // normalised
        QStringList keys;      // the folded form of each tag
        int lowercaseTags = 0; // how many tags are written in each case style
        int leadingUppercaseTags = 0;
        QString site;
        QStringList words;     // the learnable words of the title
    };
    static Prepared prepare(const SavedLink& link);
    // Adds the links of the list that `kept` has no entry for, in list order, at `orders`, and
    // fills `entryAt`.
    void addAll(const QList<SavedLink>& links, const std::vector<int>& kept,
                const std::vector<qint64>& orders);

    int keyId(const QString& tag);
    int keyIdOfFolded(const QString& key);
    int learnedId(const QString& word);
    int addEntry(const SavedLink& link, qint64 order, const Prepared* prepared = nullptr);
    void removeEntry(int entry);
    void makeExample(int entry, const Prepared* prepared = nullptr);
    void dropExample(int entry);
    void nameKeys();
    static void meet(TagKey& key, int example, const std::vector<Example>& examples);
};

Index::Data::Prepared Index::Data::prepare(const SavedLink& link)
{
    Prepared prepared;
    prepared.identity = Library::identity(link.url);
    prepared.tags = SavedLink::normalizedTags(link.tags);
    prepared.ready = true;
    if (prepared.tags.isEmpty())
        return prepared;
    prepared.keys.reserve(prepared.tags.size());
    for (const QString& tag : std::as_const(prepared.tags)) {
        prepared.keys.append(LinkSearch::folded(tag));
        switch (TagCaseStyle::matching(tag)) {
        case TagCaseStyle::lowercase: ++prepared.lowercaseTags; break;
        case TagCaseStyle::leadingUppercase: ++prepared.leadingUppercaseTags; break;
        case TagCaseStyle::preserve: break;
        }
    }
    SavedLink titled;
    titled.url = link.url;
    titled.title = link.title;
    prepared.site = siteOf(titled);
    prepared.words = learnableTokens(titled, prepared.site);
    return prepared;
}

void Index::Data::addAll(const QList<SavedLink>& links, const std::vector<int>& kept,
                         const std::vector<qint64>& orders)
{
    const qsizetype count = links.size();
    const auto add = [&](qsizetype i, const Prepared* prepared) {
        entryAt[size_t(i)] = kept[size_t(i)] >= 0 ? kept[size_t(i)]
                                                  : addEntry(links[i], orders[size_t(i)], prepared);
    };
    constexpr qsizetype kChunk = 512;
    constexpr qsizetype kParallelFrom = 8 * kChunk;
    if (std::count(kept.cbegin(), kept.cend(), -1) < kParallelFrom) {
        for (qsizetype i = 0; i < count; ++i)
            add(i, nullptr);
        return;
    }
    // Many new links: what each teaches is worked out in chunks on several threads, while one
    // of them adds the chunks in list order as they become ready (working out chunks itself
    // when the next one it needs is not ready yet).
    std::vector<Prepared> prepared(static_cast<size_t>(count));
    const qsizetype chunks = (count + kChunk - 1) / kChunk;
    const std::unique_ptr<std::atomic<bool>[]> ready(new std::atomic<bool>[size_t(chunks)]());
    std::atomic<qsizetype> nextChunk = 0;
    std::atomic<bool> adderChosen = false;
    const bool turkic = LinkSearch::usesTurkicCaseRules();
    const auto prepareNextChunk = [&] {
        const qsizetype chunk = nextChunk.fetch_add(1, std::memory_order_relaxed);
        if (chunk >= chunks)
            return false;
        const LinkSearch::FixedCaseRules rules(turkic);
        for (qsizetype i = chunk * kChunk, end = std::min(count, i + kChunk); i < end; ++i) {
            if (kept[size_t(i)] < 0)
                prepared[size_t(i)] = prepare(links[i]);
        }
        ready[size_t(chunk)].store(true, std::memory_order_release);
        ready[size_t(chunk)].notify_all();
        return true;
    };
    ParallelChunks::runOnThreads(ParallelChunks::helpersFor(count, kChunk, kParallelFrom), [&] {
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
            for (qsizetype i = chunk * kChunk, end = std::min(count, i + kChunk); i < end; ++i)
                add(i, &prepared[size_t(i)]);
        }
    });
}

int Index::Data::keyId(const QString& tag)
{
    return keyIdOfFolded(LinkSearch::folded(tag));
}

int Index::Data::keyIdOfFolded(const QString& key)
{
    const auto it = keyIds.constFind(key);
    if (it != keyIds.cend())
        return *it;
    TagKey info;
    info.phrase = words(splitWords(key));
    keys.append(info);
    keyIds.insert(key, int(keys.size() - 1));
    return int(keys.size() - 1);
}

int Index::Data::learnedId(const QString& text)
{
    const auto it = learnedIds.constFind(text);
    if (it != learnedIds.cend())
        return *it;
    const int id = int(learned.size());
    LearnedWord entry;
    entry.word = Word(text);
    if (entry.word.length >= 4)
        learnedByStem[entry.word.stem].append(id);
    if (entry.word.length >= 5) {
        for (const QString& form : deletionForms(text))
            learnedByDeletion[form].append(id);
    }
    learned.append(entry);
    learnedIds.insert(text, id);
    return id;
}

void Index::Data::meet(TagKey& key, int example, const std::vector<Example>& examples)
{
    const qint64 order = examples[size_t(example)].order;
    if (key.first < 0) {
        key.first = example;
    } else if (example == key.first) {
        return;
    } else if (order < examples[size_t(key.first)].order) {
        key.second = key.first;
        key.first = example;
    } else if (example != key.second
               && (key.second < 0 || order < examples[size_t(key.second)].order)) {
        key.second = example;
    }
}

void Index::Data::makeExample(int entryIndex, const Prepared* prepared)
{
    Entry& entry = entries[size_t(entryIndex)];
    Prepared computed;
    if (!prepared || !prepared->ready) {
        SavedLink link;
        link.url = entry.url;
        link.title = entry.title;
        link.tags = entry.tags;
        computed = prepare(link);
        prepared = &computed;
    }
    const QStringList& tags = prepared->tags;
    if (tags.isEmpty())
        return;
    int index;
    if (!freeExamples.empty()) {
        index = freeExamples.back();
        freeExamples.pop_back();
    } else {
        index = int(examples.size());
        examples.emplace_back();
    }
    entry.example = index;
    Example example;
    example.entry = entryIndex;
    example.order = entry.order;
    example.tags = tags;
    example.live = true;

    const QString& site = prepared->site;
    auto siteIt = siteIds.constFind(site);
    if (siteIt == siteIds.cend()) {
        siteIt = siteIds.insert(site, int(sites.size()));
        sites.append(Site());
    }
    example.site = *siteIt;
    Site& siteInfo = sites[example.site];
    ++siteInfo.examples;

    example.keyOfTag.reserve(tags.size());
    for (qsizetype t = 0; t < tags.size(); ++t) {
        const int key = keyIdOfFolded(prepared->keys[t]);
        ++keys[key].count;
        example.keyOfTag.append(key);
        ++siteInfo.keyCounts[key];
    }
    example.lowercaseTags = prepared->lowercaseTags;
    example.leadingUppercaseTags = prepared->leadingUppercaseTags;
    lowercaseTags += example.lowercaseTags;
    leadingUppercaseTags += example.leadingUppercaseTags;
    example.tagKeys = example.keyOfTag;
    std::sort(example.tagKeys.begin(), example.tagKeys.end());

    example.learnedWords.reserve(prepared->words.size());
    for (const QString& word : std::as_const(prepared->words)) {
        const int id = learnedId(word);
        if (example.learnedWords.contains(id))
            continue;
        example.learnedWords.append(id);
        LearnedWord& learnedWord = learned[id];
        ++learnedWord.links;
        example.forEachKey([&learnedWord](int key) { ++learnedWord.pairCounts[key]; });
    }
    examples[size_t(index)] = std::move(example);
    examples[size_t(index)].forEachKey([&](int key) { meet(keys[key], index, examples); });
    ++liveExamples;
}

void Index::Data::dropExample(int entryIndex)
{
    Entry& entry = entries[size_t(entryIndex)];
    const int index = entry.example;
    if (index < 0)
        return;
    entry.example = -1;
    Example& example = examples[size_t(index)];
    Site& site = sites[example.site];
    --site.examples;
    for (int key : std::as_const(example.tagKeys)) {
        --keys[key].count;
        auto count = site.keyCounts.find(key);
        if (--count.value() == 0)
            site.keyCounts.erase(count);
    }
    example.forEachKey([&](int key) {
        const TagKey& info = keys[key];
        if (info.first == index || info.second == index)
            keysToName.insert(key);
    });
    for (int id : std::as_const(example.learnedWords)) {
        LearnedWord& word = learned[id];
        --word.links;
        example.forEachKey([&word](int key) {
            auto pairs = word.pairCounts.find(key);
            if (--pairs.value() == 0)
                word.pairCounts.erase(pairs);
        });
    }
    lowercaseTags -= example.lowercaseTags;
    leadingUppercaseTags -= example.leadingUppercaseTags;
    example = Example();
    freeExamples.push_back(index);
    --liveExamples;
}

int Index::Data::addEntry(const SavedLink& link, qint64 order, const Prepared* prepared)
{
    int index;
    if (!freeEntries.empty()) {
        index = freeEntries.back();
        freeEntries.pop_back();
    } else {
        index = int(entries.size());
        entries.emplace_back();
    }
    Entry& entry = entries[size_t(index)];
    entry = Entry{link.id, link.url, link.title, link.tags,
                  prepared ? prepared->identity : Library::identity(link.url), order, -1, -1, true};
    entryById.insert(link.id, index);

    // Only the first link of a page teaches anything.
    auto head = pageHead.find(entry.identity);
    if (head == pageHead.end()) {
        pageHead.insert(entry.identity, index);
        makeExample(index, prepared);
    } else if (order < entries[size_t(*head)].order) {
        entries[size_t(index)].nextOfPage = *head;
        dropExample(*head);
        *head = index;
        makeExample(index, prepared);
    } else {
        int before = *head;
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
    Entry& entry = entries[size_t(index)];
    auto head = pageHead.find(entry.identity);
    if (*head == index) {
        dropExample(index);
        const int next = entry.nextOfPage;
        if (next >= 0) {
            *head = next;
            makeExample(next);
        } else {
            pageHead.erase(head);
        }
    } else {
        int before = *head;
        while (entries[size_t(before)].nextOfPage != index)
            before = entries[size_t(before)].nextOfPage;
        entries[size_t(before)].nextOfPage = entry.nextOfPage;
    }
    const auto byId = entryById.constFind(entry.id);
    if (byId != entryById.cend() && *byId == index)
        entryById.erase(byId);
    entries[size_t(index)] = Entry();
    freeEntries.push_back(index);
}

void Index::Data::nameKeys()
{
    if (keysToName.isEmpty())
        return;
    for (int key : std::as_const(keysToName)) {
        keys[key].first = -1;
        keys[key].second = -1;
    }
    for (size_t index = 0; index < examples.size(); ++index) {
        const Example& example = examples[index];
        if (!example.live)
            continue;
        example.forEachKey([&](int key) {
            if (keysToName.contains(key))
                meet(keys[key], int(index), examples);
        });
    }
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
    if (!entryById.isEmpty()) {
        for (qsizetype i = 0; i < count; ++i) {
            const auto found = entryById.constFind(links[i].id);
            if (found == entryById.cend() || seen[size_t(*found)])
                continue;
            const Entry& entry = entries[size_t(*found)];
            if (!entry.isSameAs(links[i]))
                continue;
            kept[size_t(i)] = *found;
            seen[size_t(*found)] = 1;
            inOrder = inOrder && entry.order > lastOrder;
            lastOrder = entry.order;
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
            if (kept[size_t(i)] >= 0) {
                Entry& entry = entries[size_t(kept[size_t(i)])];
                entry.order = orders[size_t(i)];
                if (entry.example >= 0)
                    examples[size_t(entry.example)].order = entry.order;
            }
        }
    }
    entryAt.assign(size_t(count), -1);
    if (entries.empty()) {
        // Learning a whole library: room for every link at once, rather than growing and
        // rehashing step by step.
        entries.reserve(size_t(count));
        examples.reserve(size_t(count));
        entryById.reserve(count);
        pageHead.reserve(count);
    }
    addAll(links, kept, orders);
    nameKeys();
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
        entryAt.insert(entryAt.begin(), added.begin(), added.end());
    }
    for (const auto& [position, link] : change.replaced) {
        const int old = entryAt[size_t(position)];
        const qint64 order = entries[size_t(old)].order;
        removeEntry(old);
        entryAt[size_t(position)] = addEntry(link, order);
    }
    nameKeys();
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
    // The examples of the link's own page are left out: their contributions are taken back
    // from the totals below.
    // The first link of a page is its page's example, when it is tagged.
    const int head = d->pageHead.value(Library::identity(link.url), -1);
    const int excludedIndex = head >= 0 ? d->entries[size_t(head)].example : -1;
    const Data::Example* excluded = excludedIndex >= 0 ? &d->examples[size_t(excludedIndex)] : nullptr;
    if (d->liveExamples - (excluded ? 1 : 0) == 0)
        return {};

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
        for (int key = 0; key < d->keys.size(); ++key) {
            const Data::TagKey& info = d->keys[key];
            const int count = info.count - (excluded ? excluded->occurrences(key) : 0);
            if (count > 0 && containsPhraseWords(titleWords, info.phrase))
                addEvidence(key, titlePhrasePoints, count);
        }
    }

    // Most links of the same website carry a tag.
    const int siteId = d->siteIds.value(site, -1);
    if (siteId >= 0) {
        const Data::Site& site = d->sites[siteId];
        const bool sameSite = excluded && excluded->site == siteId;
        const int siteExamples = site.examples - (sameSite ? 1 : 0);
        if (siteExamples >= minimumSiteExamples) {
            for (auto it = site.keyCounts.cbegin(); it != site.keyCounts.cend(); ++it) {
                const int count = it.value() - (sameSite ? excluded->occurrences(it.key()) : 0);
                if (count < minimumEvidenceLinks)
                    continue;
                const double share = double(count) / siteExamples;
                // One example holding two written forms of a tag counts twice, which can push
                // the share above 1; the points stay within their range.
                if (share >= minimumSiteShare)
                    addEvidence(it.key(), roundedPoints(std::min(share, 1.0), sitePoints), count);
            }
        }
    }

    // Words of the title have mostly come with a tag in other titles.
    if (!titleWords.isEmpty()) {
        QSet<int> nominated;
        for (const Word& word : titleWords) {
            if (word.length > 3) {
                const int id = d->learnedIds.value(word.text, -1);
                if (id >= 0)
                    nominated.insert(id);
            }
            if (word.length >= 4) {
                for (int id : d->learnedByStem.value(word.stem))
                    nominated.insert(id);
            }
            if (word.length >= 5) {
                for (const QString& form : deletionForms(word.text)) {
                    for (int id : d->learnedByDeletion.value(form))
                        nominated.insert(id);
                }
            }
        }

        struct Learned {
            double confidence = 0;
            int support = 0;
        };
        QHash<int, Learned> best;
        for (int id : std::as_const(nominated)) {
            const Data::LearnedWord& entry = d->learned[id];
            const bool relevant = std::any_of(titleWords.cbegin(), titleWords.cend(), [&](const Word& word) {
                return fuzzyMatchWords(word, entry.word, false);
            });
            if (!relevant)
                continue;
            const bool excludedHasWord = excluded && excluded->learnedWords.contains(id);
            const int links = entry.links - (excludedHasWord ? 1 : 0);
            if (links <= 0)
                continue;
            for (auto it = entry.pairCounts.cbegin(); it != entry.pairCounts.cend(); ++it) {
                const int pairs = it.value() - (excludedHasWord && excluded->hasKey(it.key()) ? 1 : 0);
                if (pairs < minimumEvidenceLinks)
                    continue;
                const double confidence = double(pairs) / links;
                if (confidence < minimumWordConfidence)
                    continue;
                auto stored = best.find(it.key());
                if (stored == best.end())
                    best.insert(it.key(), {confidence, pairs});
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
        const Data::TagKey& info = d->keys[it.key()];
        const int named = info.first == excludedIndex ? info.second : info.first;
        if (named < 0)
            continue;
        const QString name = d->examples[size_t(named)].form(it.key());
        ranked.append({{name, it->score, it->support}, d->examples[size_t(info.first)].order});
    }
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.candidate.score != b.candidate.score)
            return a.candidate.score > b.candidate.score;
        if (a.candidate.support != b.candidate.support)
            return a.candidate.support > b.candidate.support;
        const int byName = NameOrder::compare(a.candidate.name, b.candidate.name);
        if (byName != 0)
            return byName < 0;
        return a.met < b.met;
    });

    Ranking ranking;
    ranking.candidates.reserve(ranked.size());
    for (const Ranked& entry : ranked)
        ranking.candidates.append(entry.candidate);
    ranking.style = TagCaseStyle::fromCounts(
        d->lowercaseTags - (excluded ? excluded->lowercaseTags : 0),
        d->leadingUppercaseTags - (excluded ? excluded->leadingUppercaseTags : 0));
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
