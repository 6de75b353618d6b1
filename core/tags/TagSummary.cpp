#include "tags/TagSummary.h"

#include "search/LinkSearch.h"
#include "search/NameOrder.h"

#include <QHash>

#include <algorithm>

namespace TagSummarySortOrders {

QList<TagSummarySortOrder> allCases()
{
    return {TagSummarySortOrder::alphabetical, TagSummarySortOrder::mostLinks};
}

QString rawValue(TagSummarySortOrder order)
{
    return order == TagSummarySortOrder::alphabetical ? QStringLiteral("alphabetical")
                                                      : QStringLiteral("mostLinks");
}

std::optional<TagSummarySortOrder> fromRawValue(QStringView raw)
{
    if (raw == u"alphabetical")
        return TagSummarySortOrder::alphabetical;
    if (raw == u"mostLinks")
        return TagSummarySortOrder::mostLinks;
    return std::nullopt;
}

} // namespace TagSummarySortOrders

QString TagSummary::id() const
{
    return LinkSearch::folded(name);
}

QList<TagSummary> TagSummary::summarize(const QList<SavedLink>& links)
{
    // Counts the tags of SavedLink::normalizedTags(link.tags) for every link. Libraries use a
    // few hundred tags many times over, so what normalisation and folding make of each written
    // form is worked out once and remembered.
    struct Form {
        QString normal;     // the normalised tag
        int key = -1;       // identifies the key that de-duplicates within a link; -1: dropped
        qsizetype row = -1; // the row it counts in, found when the form first counts
    };
    QList<TagSummary> rows;
    QHash<QString, qsizetype> rowOfFoldedName;
    QHash<QString, int> keyIds;
    QList<qsizetype> lastLinkOfKey; // by key: the number of the last link that counted it
    QHash<QString, Form> forms;
    qsizetype linkNumber = 0;
    for (const SavedLink& link : links) {
        ++linkNumber;
        for (const QString& tag : link.tags) {
            auto form = forms.find(tag);
            if (form == forms.end()) {
                Form made;
                made.normal = SavedLink::normalizedTag(tag);
                if (!made.normal.isEmpty()) {
                    const QString key = SavedLink::tagKey(made.normal);
                    auto id = keyIds.constFind(key);
                    if (id == keyIds.cend()) {
                        id = keyIds.insert(key, int(keyIds.size()));
                        lastLinkOfKey.append(0);
                    }
                    made.key = id.value();
                }
                form = forms.insert(tag, made);
            }
            if (form->key < 0 || lastLinkOfKey[form->key] == linkNumber)
                continue; // dropped, or a duplicate of an earlier tag of this link
            lastLinkOfKey[form->key] = linkNumber;
            // The row is named by the first form that counts: a form dropped as a duplicate
            // makes no row (its folded form may differ from the kept one's, as the capital I
            // does under Turkish rules).
            if (form->row < 0) {
                const QString folded = LinkSearch::folded(form->normal);
                auto row = rowOfFoldedName.constFind(folded);
                if (row == rowOfFoldedName.cend()) {
                    row = rowOfFoldedName.insert(folded, rows.size());
                    rows.append(TagSummary{form->normal, 0});
                }
                form->row = row.value();
            }
            ++rows[form->row].count;
        }
    }
    return sorted(std::move(rows), TagSummarySortOrder::alphabetical);
}

QList<TagSummary> TagSummary::sorted(QList<TagSummary> rows, TagSummarySortOrder order)
{
    std::stable_sort(rows.begin(), rows.end(), [order](const TagSummary& a, const TagSummary& b) {
        if (order == TagSummarySortOrder::mostLinks && a.count != b.count)
            return a.count > b.count;
        return NameOrder::lessThan(a.name, b.name);
    });
    return rows;
}
