#include "LinkSearchIndex.h"

LinkSearchIndex::LinkSearchIndex(const QList<SavedLink>& links)
{
    m_records.reserve(links.size());
    for (const SavedLink& link : links) {
        m_records.append(LinkSearch::FoldedRecord(link.title, link.url, link.note, link.tags,
                                                  link.collection + u' ' + link.browser));
    }
}

std::optional<int> LinkSearchIndex::score(qsizetype index, const LinkSearch::PreparedQuery& query,
                                          bool useExtra) const
{
    return m_records.at(index).score(query, useExtra);
}

QList<std::optional<int>> LinkSearchIndex::scores(const QString& query, bool useExtra) const
{
    const LinkSearch::PreparedQuery prepared(query);
    QList<std::optional<int>> result;
    result.reserve(m_records.size());
    for (const LinkSearch::FoldedRecord& record : m_records)
        result.append(record.score(prepared, useExtra));
    return result;
}

QList<qsizetype> LinkSearchIndex::matching(const QString& query) const
{
    const LinkSearch::PreparedQuery prepared(query);
    QList<qsizetype> result;
    if (prepared.isBlank()) {
        result.reserve(m_records.size());
        for (qsizetype i = 0; i < m_records.size(); ++i)
            result.append(i);
        return result;
    }
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (m_records[i].score(prepared))
            result.append(i);
    }
    return result;
}
