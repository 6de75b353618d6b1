#pragma once

#include "library/SavedLink.h"

#include <QList>
#include <QString>

#include <optional>

// How the tags screen orders its rows; stored as its raw value.
enum class TagSummarySortOrder { alphabetical, mostLinks };

namespace TagSummarySortOrders {
QList<TagSummarySortOrder> allCases();
QString rawValue(TagSummarySortOrder order);
std::optional<TagSummarySortOrder> fromRawValue(QStringView raw);
} // namespace TagSummarySortOrders

// A tag in use, in the written form first met, with the number of times it occurs.
struct TagSummary {
    QString name;
    int count = 0;

    // The identity of the row: its folded name (rows that differ only in case or accents are one).
    QString id() const;

    // The tags of the links (normalised first) with their counts, sorted by name.
    static QList<TagSummary> summarize(const QList<SavedLink>& links);

    // The rows in the given order (a stable sort).
    static QList<TagSummary> sorted(QList<TagSummary> rows, TagSummarySortOrder order);

    bool operator==(const TagSummary&) const = default;
};
