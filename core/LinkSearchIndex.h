#pragma once

#include "LinkSearch.h"
#include "SavedLink.h"

#include <QList>

#include <optional>

// The folded search fields of every link of a list, computed once when the list changes, so
// that scoring all links for each typed query folds nothing but the query. Scores are exactly
// those of LinkSearch::score with the link's title, url, note and tags and, as extra text,
// collection + " " + browser (or "" when `useExtra` is false, as the "best matches" order uses).
class LinkSearchIndex {
public:
    LinkSearchIndex() = default;
    explicit LinkSearchIndex(const QList<SavedLink>& links);

    // The index of a changed list, folding again only the links whose searched fields are not
    // the very texts this index was built from (a few links after a typical change).
    LinkSearchIndex updated(const QList<SavedLink>& links) const;

    qsizetype size() const { return m_records.size(); }

    // The score of the link at `index` of the list the index was built from.
    std::optional<int> score(qsizetype index, const LinkSearch::PreparedQuery& query,
                             bool useExtra = true) const;

    // The score of every link, in list order.
    QList<std::optional<int>> scores(const QString& query, bool useExtra = true) const;

    // The positions of the links that match the query, in list order.
    QList<qsizetype> matching(const QString& query) const;

private:
    // The texts a record was folded from. Holding them keeps their data shared, so a link whose
    // text changed since (by assignment or in place) no longer has the same data: comparing the
    // data pointers tells an unchanged link without comparing text.
    struct Source {
        QUuid id;
        QString title;
        QString url;
        QString note;
        QStringList tags;
        QString collection;
        QString browser;

        explicit Source(const SavedLink& link);
        bool isSameAs(const SavedLink& link) const;
    };

    static LinkSearch::FoldedRecord fold(const SavedLink& link);

    QList<LinkSearch::FoldedRecord> m_records;
    QList<Source> m_sources;
};
