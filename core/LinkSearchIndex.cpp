#include "LinkSearchIndex.h"

#include <QHash>

LinkSearchIndex::Source::Source(const SavedLink& link)
    : id(link.id),
      title(link.title),
      url(link.url),
      note(link.note),
      tags(link.tags),
      collection(link.collection),
      browser(link.browser)
{
}

namespace {

bool sameData(const QString& a, const QString& b)
{
    return a.size() == b.size() && a.constData() == b.constData();
}

} // namespace

bool LinkSearchIndex::Source::isSameAs(const SavedLink& link) const
{
    return id == link.id && sameData(title, link.title) && sameData(url, link.url)
           && sameData(note, link.note) && sameData(collection, link.collection)
           && sameData(browser, link.browser) && tags.size() == link.tags.size()
           && tags.constData() == link.tags.constData();
}

LinkSearch::FoldedRecord LinkSearchIndex::fold(const SavedLink& link)
{
    return LinkSearch::FoldedRecord(link.title, link.url, link.note, link.tags,
                                    link.collection + u' ' + link.browser);
}

LinkSearchIndex::LinkSearchIndex(const QList<SavedLink>& links)
{
    m_records.reserve(links.size());
    m_sources.reserve(links.size());
    for (const SavedLink& link : links) {
        m_records.append(fold(link));
        m_sources.append(Source(link));
    }
}

LinkSearchIndex LinkSearchIndex::updated(const QList<SavedLink>& links) const
{
    LinkSearchIndex index;
    index.m_records.reserve(links.size());
    index.m_sources.reserve(links.size());
    // Links mostly keep their order: try the old position that the previous link's match
    // suggests, and look the id up only when that guess fails.
    QHash<QUuid, qsizetype> positionOfId;
    qsizetype shift = links.size() - m_sources.size();
    for (qsizetype i = 0; i < links.size(); ++i) {
        const SavedLink& link = links[i];
        qsizetype old = i - shift;
        if (old < 0 || old >= m_sources.size() || m_sources[old].id != link.id) {
            if (positionOfId.isEmpty()) {
                positionOfId.reserve(m_sources.size());
                for (qsizetype k = 0; k < m_sources.size(); ++k)
                    positionOfId.insert(m_sources[k].id, k);
            }
            old = positionOfId.value(link.id, -1);
            if (old >= 0)
                shift = i - old;
        }
        if (old >= 0 && m_sources[old].isSameAs(link)) {
            index.m_records.append(m_records[old]);
            index.m_sources.append(m_sources[old]);
        } else {
            index.m_records.append(fold(link));
            index.m_sources.append(Source(link));
        }
    }
    return index;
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
