#include "TagSummary.h"

#include "LinkSearch.h"
#include "NameOrder.h"

#include <QHash>
#include <QVarLengthArray>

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
        qsizetype row = -1; // -1: normalisation drops the tag
        int key = 0;        // identifies the lower-case key that de-duplicates within a link
    };
    QList<TagSummary> rows;
    QHash<QString, qsizetype> rowOfFoldedName;
    QHash<QString, int> keyIds;
    QHash<QString, Form> forms;
    QVarLengthArray<int, 8> seenKeys;
    for (const SavedLink& link : links) {
        seenKeys.clear();
        for (const QString& tag : link.tags) {
            auto form = forms.constFind(tag);
            if (form == forms.cend()) {
                Form made;
                const QString normal = SavedLink::normalizedTag(tag);
                if (!normal.isEmpty()) {
                    const QString key = SavedLink::tagKey(normal);
                    auto id = keyIds.constFind(key);
                    if (id == keyIds.cend())
                        id = keyIds.insert(key, int(keyIds.size()));
                    made.key = id.value();
                    const QString folded = LinkSearch::folded(normal);
                    auto row = rowOfFoldedName.constFind(folded);
                    if (row == rowOfFoldedName.cend()) {
                        row = rowOfFoldedName.insert(folded, rows.size());
                        rows.append(TagSummary{normal, 0});
                    }
                    made.row = row.value();
                }
                form = forms.insert(tag, made);
            }
            if (form->row < 0 || seenKeys.contains(form->key))
                continue; // dropped, or a case duplicate of an earlier tag of this link
            seenKeys.append(form->key);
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
