/*
 * Folds each link's searched fields once into a LinkSearch::FoldedRecord and keeps, at the same
 * position, a Source holding the texts it was folded from. m_records and m_sources always have one
 * entry per link, in list order. updated() copies a record from the old index when its Source
 * still matches the link and folds again otherwise. scores() and matching() prepare the query once
 * and score every record against it.
 */
#include "LinkSearchIndex.h"

#include "EarlierLinks.h"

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

bool LinkSearchIndex::Source::isSameAs(const SavedLink& link) const
{
    // Each text field is checked with EarlierLinks::sameData; the id is compared by value first.
    const auto same = [](const auto& a, const auto& b) { return EarlierLinks::sameData(a, b); };
    return id == link.id && same(title, link.title) && same(url, link.url)
           && same(note, link.note) && same(collection, link.collection)
           && same(browser, link.browser) && same(tags, link.tags);
}

LinkSearch::FoldedRecord LinkSearchIndex::fold(const SavedLink& link)
{
    // For example, collection "Work" and browser "Home" give the extra text "work home" after
    // folding; with both empty it is a single space.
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
    EarlierLinks earlier(m_sources.size(), links.size(),
                         [this](qsizetype k) { return m_sources[k].id; });
    for (qsizetype i = 0; i < links.size(); ++i) {
        const SavedLink& link = links[i];
        // A negative position means no earlier link is offered, so the link is folded anew.
        const qsizetype old = earlier.positionOf(i, link.id);
        if (old >= 0 && m_sources[old].isSameAs(link)) {
            // Record and source are appended together, keeping the two lists parallel.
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
    // `index` must lie in [0, size()).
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
    // A blank query scores 0 for every record, so all positions match without scoring.
    if (prepared.isBlank()) {
        result.reserve(m_records.size());
        for (qsizetype i = 0; i < m_records.size(); ++i)
            result.append(i);
        return result;
    }
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        // This tests whether a score exists, so a record scoring 0 still counts as a match.
        if (m_records[i].score(prepared))
            result.append(i);
    }
    return result;
}
