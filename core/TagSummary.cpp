#include "TagSummary.h"

#include "LinkSearch.h"
#include "NameOrder.h"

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
    QList<TagSummary> rows;
    QHash<QString, qsizetype> rowOfKey;
    // Libraries use a few hundred tags many times over: remember the row of each written form
    // so that each distinct form is folded once.
    QHash<QString, qsizetype> rowOfTag;
    for (const SavedLink& link : links) {
        for (const QString& tag : SavedLink::normalizedTags(link.tags)) {
            auto known = rowOfTag.constFind(tag);
            if (known == rowOfTag.cend()) {
                const QString key = LinkSearch::folded(tag);
                auto row = rowOfKey.constFind(key);
                if (row == rowOfKey.cend()) {
                    row = rowOfKey.insert(key, rows.size());
                    rows.append(TagSummary{tag, 0});
                }
                known = rowOfTag.insert(tag, row.value());
            }
            ++rows[known.value()].count;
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
