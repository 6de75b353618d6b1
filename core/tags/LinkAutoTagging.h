#pragma once

#include "library/LibraryChange.h"
#include "library/SavedLink.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// Tag suggestions for a link, learnt only from the tags the user gave other saved links:
// the title names an existing tag, the link's website mostly carries a tag, or words of the
// title have mostly come with a tag in other titles.
namespace LinkAutoTagging {

// --- The word layer -------------------------------------------------------------------------
// Words are folded (case and accents ignored); lengths count user-perceived characters.

// The words of a text, in order, duplicates kept: the folded text split at every character
// that is neither a letter (Alphabetic) nor a number (any numeric type).
QStringList tokens(const QString& text);

// The words of the link's title; none when the title is generic or only names the link's site.
QStringList usableTitleTokens(const SavedLink& link);

// The stems of the usable title words, without stems shorter than 4 characters, all-digit
// stems and stop words; in title order, duplicates kept.
QStringList learnableTokens(const SavedLink& link);

// A crude English stem: "studies" → "study", "running" → "run", "games" → "game".
QString stem(const QString& word);

// The word without a doubled last character ("runn" → "run").
QString dropRepeatedEnding(const QString& word);

// Equal (short words only when `allowShortExact`), equal stems, or one typing error apart
// with the same first character.
bool fuzzyMatch(const QString& a, const QString& b, bool allowShortExact);

// One substitution, one swap of neighbours, one insertion or one deletion apart.
bool oneEditApart(const QString& a, const QString& b);

// True when the phrase occurs in the title words as consecutive loosely matching words.
bool containsPhrase(const QStringList& titleWords, const QStringList& phrase);

// --- Suggestions ----------------------------------------------------------------------------

// What the suggestions learn from a list of example links, computed once. Keep one per
// library revision and ask it for every new link: a suggestion then costs time in proportion
// to the link's title and the evidence it touches, not to the size of the library.
class Index {
public:
    explicit Index(const QList<SavedLink>& examples);
    ~Index();
    Index(Index&&) noexcept;
    Index& operator=(Index&&) noexcept;

    // A tag with the evidence for it: the summed points and the largest number of example
    // links behind any one piece of evidence. `name` is the first written form met.
    struct Candidate {
        QString name;
        int score = 0;
        int support = 0;
        bool operator==(const Candidate&) const = default;
    };

    // Every tag with evidence for the link, best first (higher score, then higher support, then
    // name order). Examples of the link's own page (same identity) are left out.
    QList<Candidate> candidates(const SavedLink& link) const;

    // Follows a changed list of examples: what changed since the index was learnt (or last
    // followed) is unlearnt and learnt again; links that stayed as they were cost nearly
    // nothing. The index then suggests exactly what one learnt afresh from the list would.
    void follow(const QList<SavedLink>& examples);
    // Follows a change of that list made where its links lie (LibraryChange): only the links
    // the change names are unlearnt and learnt.
    void follow(const LibraryChange& change);

    // The first `limit` candidates' names, written in the user's tag case style.
    QStringList suggestions(const SavedLink& link, int limit) const;

    // The link with its own tags (normalised, first) followed by the suggestions it lacks.
    SavedLink applyingSuggestions(const SavedLink& link, int limit) const;

private:
    struct Data;
    struct Ranking;
    Ranking rank(const SavedLink& link) const;

    std::unique_ptr<Data> d;
};

// One-off forms that learn from `examples` for a single link.
QStringList suggestions(const SavedLink& link, const QList<SavedLink>& examples, int limit);
SavedLink applyingSuggestions(const SavedLink& link, const QList<SavedLink>& examples, int limit);

} // namespace LinkAutoTagging
