#pragma once

#include "search/LinkSearch.h"
#include "library/SavedLink.h"

#include <QList>

class QThreadPool;

#include <memory>
#include <optional>
#include <vector>

// The folded search fields of every link of a list, computed once when the list changes, so
// that scoring all links for each typed query folds nothing but the query. Scores are exactly
// those of LinkSearch::score with the link's title, url, note and tags and, as extra text,
// collection + " " + browser (or "" when `useExtra` is false, as the "best matches" order uses).
//
// The folded text lies in the compact form of LinkSearch, in chunks of about a thousand links:
// a search looks a term up among each chunk's words (or scans its bytes in one pass), and an
// update after a change folds and copies only the chunks that hold a changed link, sharing
// every other chunk with the earlier index. The index keeps no copy of a link's texts: it tells
// an unchanged link by the shared data of its texts, which it holds a reference to, and where
// in that data each text starts.
class LinkSearchIndex {
public:
    LinkSearchIndex();
    explicit LinkSearchIndex(const QList<SavedLink>& links);

    // The index of the list, its chunks folded on the threads of the pool as well as on the
    // calling thread.
    static LinkSearchIndex built(const QList<SavedLink>& links, QThreadPool* pool);
    ~LinkSearchIndex();
    LinkSearchIndex(const LinkSearchIndex&);
    LinkSearchIndex& operator=(const LinkSearchIndex&);
    LinkSearchIndex(LinkSearchIndex&&) noexcept;
    LinkSearchIndex& operator=(LinkSearchIndex&&) noexcept;

    // The index of a changed list, folding again only the links whose searched fields are not
    // the very texts this index was built from (a few links after a typical change).
    LinkSearchIndex updated(const QList<SavedLink>& links) const;

    qsizetype size() const { return m_size; }

    // The score of the link at `index` of the list the index was built from.
    std::optional<int> score(qsizetype index, const LinkSearch::PreparedQuery& query,
                             bool useExtra = true) const;

    // The score of every link, in list order.
    QList<std::optional<int>> scores(const QString& query, bool useExtra = true) const;

    // The positions of the links that match the query, in list order; without `useExtra` as if
    // their extra text were empty.
    QList<qsizetype> matching(const QString& query, bool useExtra = true) const;
    QList<qsizetype> matching(const LinkSearch::PreparedQuery& query, bool useExtra = true) const;
    // The positions among `candidates` (ascending) of the links that match the query.
    QList<qsizetype> matchingAmong(const LinkSearch::PreparedQuery& query,
                                   const QList<qsizetype>& candidates) const;

    // The bytes the index holds: the folded text, its words and what locates them.
    qsizetype byteSize() const;

private:
    struct Chunk;
    struct Piece;
    struct Scratch;

    static std::shared_ptr<const Chunk> makeChunk(const std::vector<Piece>& pieces, bool turkic,
                                                  Scratch& scratch);

    // The chunk holding `index`, and the index's place in it.
    std::pair<const Chunk*, qsizetype> locate(qsizetype index) const;
    void append(std::shared_ptr<const Chunk> chunk);

    std::vector<std::shared_ptr<const Chunk>> m_chunks;
    std::vector<qsizetype> m_firstOfChunk; // the list position of each chunk's first link
    qsizetype m_size = 0;
};
