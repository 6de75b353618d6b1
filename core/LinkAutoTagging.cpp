/*
 * Suggests tags for a link by learning from tagged example links. The Index constructor keeps one
 * example per page identity, the first met, and drops pages whose first example has no tags.
 * Data::add then records, for each example, its site, its folded tag keys with their written
 * forms, and the stems of its title words, together with counts of which tags came with them. rank
 * scores each tag key from three sources: a tag phrase found in the title, a tag carried by most
 * links of the site, and title words that have mostly come with a tag; the link's own page is
 * subtracted from every count first. Words match loosely: exactly, by a shared stem, or one
 * grapheme edit apart.
 */
#include "LinkAutoTagging.h"

#include "Library.h"
#include "LinkSearch.h"
#include "LinkTitle.h"
#include "NameOrder.h"
#include "TagCaseStyle.h"
#include "TextRules.h"

#include <QSet>

#include <algorithm>
#include <cmath>

#include <unicode/uchar.h>

namespace LinkAutoTagging {
namespace {

// A matched title phrase always adds the full 10000, while site and word evidence are scaled by a
// share below 1, so a phrase outweighs either of the other sources on its own.
constexpr int titlePhrasePoints = 10000;
constexpr int sitePoints = 8000;
constexpr int learnedWordPoints = 6000;
// Counted after the link's own page is left out: a site with 4 examples, one of them the link's
// page, still qualifies.
constexpr int minimumSiteExamples = 3;
constexpr int minimumEvidenceLinks = 2;
constexpr double minimumSiteShare = 0.5;
constexpr double minimumWordConfidence = 0.6;
// Applies to stems, so "cats" (stem "cat") is never learned.
constexpr qsizetype minimumLearnableLength = 4;

// Only the first code point of a grapheme is read; the unit count is not used.
char32_t firstScalar(QStringView character)
{
    int units = 1;
    return TextRules::codePointAt(character, 0, &units);
}

// Uses the ICU numeric type, so digits of any script and other numeric characters all count as
// numbers.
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

// The words of an already folded text.
QStringList splitWords(const QString& folded)
{
    // Words are runs of letter-or-number graphemes, so a combining mark stays inside its word;
    // "node.js" gives "node" and "js". start and end are offsets in UTF-16 units.
    QStringList words;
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

// Cuts the text where the count-th last grapheme begins; the characters must have been taken from
// this same word, and count must not exceed their number.
QString withoutLast(QStringView word, const QList<QStringView>& characters, qsizetype count)
{
    return word.left(characters[characters.size() - count].data() - word.data()).toString();
}

// Each trailing grapheme is compared with a single Latin-1 character, so a letter carrying a
// combining mark never matches.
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

// Rules are tried in this order, each with a minimum length in graphemes: "stories" gives "story",
// "running" gives "runn" and then "run", "tagged" gives "tag", "boxes" (5, too short for "es")
// gives "boxe".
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
    // Splits into graphemes once, so each later comparison reuses length and stem.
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

// Both grapheme lists are recomputed here; this runs only after the cheaper length checks in
// fuzzyMatchWords.
bool firstCharactersEqual(const Word& a, const Word& b)
{
    const QList<QStringView> ca = TextRules::graphemes(a.text);
    const QList<QStringView> cb = TextRules::graphemes(b.text);
    return !ca.isEmpty() && !cb.isEmpty() && ca.first() == cb.first();
}

// Lengths differing by one: after the common prefix, the rest of the shorter list must equal the
// longer list shifted by one. Equal lengths: exactly one differing grapheme, or two adjacent ones
// swapped, as in "form" and "from". Identical lists return false.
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

// An exact match needs more than 3 graphemes unless allowShortExact is set. A stem match needs 4
// on both sides, and a one-edit match needs 5 on both sides and the same first grapheme:
// "tutorial" matches "tutorials" by stem, and "python" matches "pyhton" by a swap.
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

// Slides the phrase over consecutive title words; short words match exactly here, so a tag like
// "ai" can still be found.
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

// lround rounds halves away from zero: 2/3 × 6000 = 4000.0, giving 4000.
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
    // A title that is only the site's name, or that name followed by " ·", says nothing the site
    // evidence does not already say.
    if (title == site || title.startsWith(site + QStringLiteral(" \u00B7")))
        return {};
    return splitWords(title);
}

// Stems shorter than 4 graphemes, all-numeric stems and stop words are dropped; repeated stems are
// kept here and removed in Data::add.
QStringList learnableTokens(const SavedLink& link, const QString& site)
{
    QStringList result;
    for (const QString& word : usableTitleTokens(link, site)) {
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
    return stemOf(word, TextRules::graphemes(word));
}

// Example: "runn" gives "run"; a single grapheme, or two different last graphemes, leaves the word
// as it is.
QString dropRepeatedEnding(const QString& word)
{
    const QList<QStringView> characters = TextRules::graphemes(word);
    if (characters.size() >= 2 && characters.last() == characters[characters.size() - 2])
        return withoutLast(word, characters, 1);
    return word;
}

// Builds both Words on each call; Index builds them once, when it learns a word or a tag.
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
    // One tagged example: the first example of its page.
    struct Example {
        // Index into sites.
        int site = -1;
        // Sorted, so that a link with a great many tags is looked up in logarithmic time.
        QList<int> tagKeys;      // one per normalised tag, repeats kept (two written forms)
        // The sorted tag keys without repeats, so that a word counts each tag once per example in
        // pairCounts.
        QList<int> distinctKeys;
        QList<int> learnedWords; // distinct
        // Classified by TagCaseStyle::matching and also summed into the totals of Data.
        int lowercaseTags = 0;
        int leadingUppercaseTags = 0;

        // Lets rank take this example's share back out of the tag and site counts.
        int occurrences(int key) const
        {
            const auto [first, last] = std::equal_range(tagKeys.cbegin(), tagKeys.cend(), key);
            return int(last - first);
        }
        bool hasKey(int key) const
        {
            return std::binary_search(distinctKeys.cbegin(), distinctKeys.cend(), key);
        }
    };
    struct TagKey {
        QList<Word> phrase; // the words of the tag
        // Occurrences over all examples, repeats included.
        int count = 0;
        // The first written form and the first form met in another example, so that leaving
        // out one example still leaves the right display name.
        int firstExample = -1;
        QString firstForm;
        int secondExample = -1;
        QString secondForm;
    };
    struct Site {
        // Number of examples on this site; keyCounts counts tag occurrences, repeats included.
        int examples = 0;
        QHash<int, int> keyCounts;
    };
    struct LearnedWord {
        Word word;
        // Examples whose titles held this stem.
        int links = 0;
        QHash<int, int> pairCounts; // tag key → examples with both
    };

    QList<Example> examples;
    // Only pages that gave an example are listed, so a page whose first link had no tags has no
    // entry here.
    QHash<QString, int> exampleByIdentity;
    QList<TagKey> keys;
    QHash<QString, int> keyIds;
    QList<Site> sites;
    QHash<QString, int> siteIds;
    QList<LearnedWord> learned;
    QHash<QString, int> learnedIds;
    // These two tables let rank nominate a few learned words and fuzzy-match only those, not every
    // learned word.
    QHash<QString, QList<int>> learnedByStem;     // words of 4 or more characters
    QHash<QString, QList<int>> learnedByDeletion; // words of 5 or more characters
    int lowercaseTags = 0;
    int leadingUppercaseTags = 0;

    void add(const SavedLink& link, const QStringList& tags);
    int keyId(const QString& tag);
    int learnedId(const QString& word);
};

int Index::Data::keyId(const QString& tag)
{
    // Written forms that fold to the same text share one key; the key's phrase words are built
    // once, when the key is created.
    const QString key = LinkSearch::folded(tag);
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
    // The same length thresholds as fuzzyMatchWords, so every word that can match by stem or by
    // one edit is reachable through these tables.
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

void Index::Data::add(const SavedLink& link, const QStringList& tags)
{
    const int index = int(examples.size());
    Example example;

    const QString site = siteOf(link);
    auto siteIt = siteIds.constFind(site);
    if (siteIt == siteIds.cend()) {
        siteIt = siteIds.insert(site, int(sites.size()));
        sites.append(Site());
    }
    example.site = *siteIt;
    Site& siteInfo = sites[example.site];
    ++siteInfo.examples;

    for (const QString& tag : tags) {
        const int key = keyId(tag);
        TagKey& info = keys[key];
        ++info.count;
        if (info.firstExample < 0) {
            info.firstExample = index;
            info.firstForm = tag;
        } else if (info.secondExample < 0 && info.firstExample != index) {
            info.secondExample = index;
            info.secondForm = tag;
        }
        example.tagKeys.append(key);
        ++siteInfo.keyCounts[key];
        switch (TagCaseStyle::matching(tag)) {
        case TagCaseStyle::lowercase: ++example.lowercaseTags; break;
        case TagCaseStyle::leadingUppercase: ++example.leadingUppercaseTags; break;
        case TagCaseStyle::preserve: break;
        }
    }
    lowercaseTags += example.lowercaseTags;
    leadingUppercaseTags += example.leadingUppercaseTags;
    // Sorting has to come first: std::unique removes only adjacent repeats, and occurrences and
    // hasKey search sorted ranges.
    std::sort(example.tagKeys.begin(), example.tagKeys.end());
    example.distinctKeys = example.tagKeys;
    example.distinctKeys.erase(std::unique(example.distinctKeys.begin(), example.distinctKeys.end()),
                               example.distinctKeys.end());

    for (const QString& word : learnableTokens(link, site)) {
        const int id = learnedId(word);
        // One example counts a stem once, whatever its title repeats, so links and pairCounts stay
        // per example.
        if (example.learnedWords.contains(id))
            continue;
        example.learnedWords.append(id);
        LearnedWord& entry = learned[id];
        ++entry.links;
        for (int key : example.distinctKeys)
            ++entry.pairCounts[key];
    }
    examples.append(std::move(example));
}

Index::Index(const QList<SavedLink>& examples) : d(std::make_unique<Data>())
{
    QSet<QString> pages;
    pages.reserve(examples.size());
    d->examples.reserve(examples.size());
    for (const SavedLink& example : examples) {
        const QString identity = Library::identity(example.url);
        // Only the first link of a page is looked at; if it has no tags, later links of the same
        // page are skipped all the same.
        if (pages.contains(identity))
            continue;
        pages.insert(identity);
        const QStringList tags = SavedLink::normalizedTags(example.tags);
        if (tags.isEmpty())
            continue;
        // Recorded before add appends the example, so the index matches its position.
        d->exampleByIdentity.insert(identity, int(d->examples.size()));
        d->add(example, tags);
    }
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
    // Returns before ranking when nothing can be returned.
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
    const int excludedIndex = d->exampleByIdentity.value(Library::identity(link.url), -1);
    const Data::Example* excluded = excludedIndex >= 0 ? &d->examples[excludedIndex] : nullptr;
    // Nothing is left to learn from once the link's own page is taken away.
    if (d->examples.size() - (excluded ? 1 : 0) == 0)
        return {};

    struct Evidence {
        int score = 0;
        int support = 0;
    };
    QHash<int, Evidence> candidates;
    auto addEvidence = [&](int key, int points, int count) {
        Evidence& candidate = candidates[key];
        candidate.score += points;
        // Support keeps the largest count any one source found, not their sum.
        candidate.support = std::max(candidate.support, count);
    };

    const QString site = siteOf(link);
    const QList<Word> titleWords = words(usableTitleTokens(link, site));

    // The title holds the words of a tag.
    if (!titleWords.isEmpty()) {
        for (int key = 0; key < d->keys.size(); ++key) {
            const Data::TagKey& info = d->keys[key];
            // A tag found only on the link's own page gets count 0, so a link never gets its own
            // tags suggested back through this source.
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
        // Candidates are gathered by exact text, by stem and by shared deletion forms; the fuzzy
        // check below discards hits that are not one edit apart or do not begin alike.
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
            // Example: a word on 5 examples, with a tag on 4 of them, and the link's page holds
            // both; then links = 4, pairs = 3, confidence 0.75, and 4500 points.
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
                // Several title words may support the same tag; only the best confidence is kept,
                // ties going to more pairs, so each tag gets word points once.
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
        int key; // first met among the examples; settles names the name order cannot tell apart
    };
    QList<Ranked> ranked;
    ranked.reserve(candidates.size());
    for (auto it = candidates.cbegin(); it != candidates.cend(); ++it) {
        const Data::TagKey& info = d->keys[it.key()];
        // When the left-out page held the first written form, the form from another example is
        // shown instead.
        const QString& name = info.firstExample == excludedIndex ? info.secondForm : info.firstForm;
        ranked.append({{name, it->score, it->support}, it.key()});
    }
    // Order: higher score, then higher support, then name order, then the tag key met first among
    // the examples.
    std::sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
        if (a.candidate.score != b.candidate.score)
            return a.candidate.score > b.candidate.score;
        if (a.candidate.support != b.candidate.support)
            return a.candidate.support > b.candidate.support;
        const int byName = NameOrder::compare(a.candidate.name, b.candidate.name);
        if (byName != 0)
            return byName < 0;
        return a.key < b.key;
    });

    Ranking ranking;
    ranking.candidates.reserve(ranked.size());
    for (const Ranked& entry : ranked)
        ranking.candidates.append(entry.candidate);
    // The case style is judged only from the other examples' tags.
    ranking.style = TagCaseStyle::fromCounts(
        d->lowercaseTags - (excluded ? excluded->lowercaseTags : 0),
        d->leadingUppercaseTags - (excluded ? excluded->leadingUppercaseTags : 0));
    return ranking;
}

SavedLink Index::applyingSuggestions(const SavedLink& link, int limit) const
{
    SavedLink result = link;
    // The link's own tags and the suggestions are merged and then passed through normalizedTags
    // together.
    result.tags = SavedLink::normalizedTags(link.tags + suggestions(link, limit));
    return result;
}

// Builds a whole Index on each call; to tag many links against the same examples, build one Index
// and reuse it.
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
