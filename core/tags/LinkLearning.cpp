/*
 * Proposes an importance label for a link, always with a sentence saying why. The link's own
 * label, its favourite mark or a non-blank note decide first. Otherwise labelled examples that
 * share a folded tag with the link or sit on the same host vote, each page identity once, with the
 * link itself and its own page left out. The vote gives a label only when enough pages take part
 * and one side clearly wins.
 */
#include "tags/LinkLearning.h"

#include "library/Library.h"
#include "search/LinkSearch.h"
#include "search/TextRules.h"

#include <QSet>

#include <algorithm>

namespace {

constexpr qsizetype minimumLabelledLinks = 3;
constexpr double minimumMajority = 0.8;

// Links are on the same website when these are equal: the host without any "www.", lower-cased.
QString hostKey(const SavedLink& link)
{
    return link.domain().toLower();
}

} // namespace

ImportanceSuggestion LinkLearning::suggest(const SavedLink& link, const QList<SavedLink>& examples)
{
    if (link.importance)
        return {link.importance, QStringLiteral("You marked this link ") + link.importance->title().toLower() + u'.'};
    if (link.isFavorite)
        return {LinkImportance::important, QStringLiteral("You favorited this link.")};
    if (!TextRules::isBlank(link.note))
        return {LinkImportance::important, QStringLiteral("You saved a note with this link.")};

    QSet<QString> tagKeys;
    for (const QString& tag : link.tags)
        tagKeys.insert(LinkSearch::folded(tag));
    const QString identity = Library::identity(link.url);
    const QString host = hostKey(link);

    QSet<QString> pages;
    qsizetype labelled = 0;
    qsizetype important = 0;
    for (const SavedLink& example : examples) {
        if (example.id == link.id || !example.importance)
            continue;
        const QString exampleIdentity = Library::identity(example.url);
        // Copies of one page count once, so a page saved several times gets a single vote;
        // examples of the link's own page never vote.
        if (exampleIdentity == identity || pages.contains(exampleIdentity))
            continue;
        const bool sharesTag = std::any_of(example.tags.cbegin(), example.tags.cend(), [&](const QString& tag) {
            return tagKeys.contains(LinkSearch::folded(tag));
        });
        if (!sharesTag && hostKey(example) != host)
            continue;
        pages.insert(exampleIdentity);
        ++labelled;
        if (*example.importance == LinkImportance::important)
            ++important;
    }

    if (labelled < minimumLabelledLinks)
        return {std::nullopt, QStringLiteral("Is this worth keeping? Label a few links to teach Tuckery what matters.")};
    // The larger side's share decides: with 5 labelled pages of which 4 are important, max(4, 1) /
    // 5 = 0.8 passes; 3 of 5 gives 0.6 and is reported as mixed.
    const double majority = double(std::max(important, labelled - important)) / double(labelled);
    if (majority < minimumMajority)
        return {std::nullopt, QStringLiteral("Your choices on similar links are mixed. You decide.")};
    // Past the checks above the larger side holds at least 80 % of three or more pages, so it is
    // more than half; important is chosen exactly when it is that side.
    const LinkImportance label = important > labelled / 2 ? LinkImportance::important : LinkImportance::notNeeded;
    return {label, QStringLiteral("Based on %1 links you labeled with the same website or tags.").arg(labelled)};
}
