#include "search/LinkSearchIndex.h"

#include "library/EarlierLinks.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <atomic>
#include <numeric>

namespace {
// Links per chunk: large enough that a scan runs through long stretches of bytes, small enough
// that a change copies little.
constexpr qsizetype kChunkSize = 1024;
} // namespace

// The texts a record was folded from. Holding them keeps their data shared, so a link whose
// text changed since (by assignment or in place) no longer has the same data: comparing the
// data pointers tells an unchanged link without comparing text.
struct LinkSearchIndex::Source {
    QUuid id;
    QString title;
    QString url;
    QString note;
    QStringList tags;
    QString collection;
    QString browser;

    explicit Source(const SavedLink& link)
        : id(link.id),
          title(link.title),
          url(link.url),
          note(link.note),
          tags(link.tags),
          collection(link.collection),
          browser(link.browser)
    {
    }

    bool isSameAs(const SavedLink& link) const
    {
        const auto same = [](const auto& a, const auto& b) { return EarlierLinks::sameData(a, b); };
        return id == link.id && same(title, link.title) && same(url, link.url)
               && same(note, link.note) && same(collection, link.collection)
               && same(browser, link.browser) && same(tags, link.tags);
    }
};

struct LinkSearchIndex::Chunk {
    QByteArray bytes; // the records back to back, in the compact form
    std::vector<LinkSearch::RecordLayout> layouts;
    std::vector<Source> sources;

    qsizetype size() const { return qsizetype(layouts.size()); }
    LinkSearch::RecordView record(qsizetype i) const
    {
        return LinkSearch::RecordView(bytes.constData(), layouts[size_t(i)]);
    }
};

namespace {

// What goes into a chunk being built: a record copied from an earlier chunk, or a link folded.
struct Piece {
    const void* chunk = nullptr; // the earlier chunk, when copied
    qsizetype index = 0;
    const SavedLink* link = nullptr;
};

} // namespace

LinkSearchIndex::LinkSearchIndex() = default;
LinkSearchIndex::~LinkSearchIndex() = default;
LinkSearchIndex::LinkSearchIndex(const LinkSearchIndex&) = default;
LinkSearchIndex& LinkSearchIndex::operator=(const LinkSearchIndex&) = default;
LinkSearchIndex::LinkSearchIndex(LinkSearchIndex&&) noexcept = default;
LinkSearchIndex& LinkSearchIndex::operator=(LinkSearchIndex&&) noexcept = default;

namespace {

template <typename ChunkT, typename SourceT>
std::shared_ptr<const ChunkT> makeChunk(const std::vector<Piece>& pieces, bool turkic)
{
    auto chunk = std::make_shared<ChunkT>();
    qsizetype expected = 0;
    for (const Piece& piece : pieces) {
        if (piece.chunk) {
            const auto& layout = static_cast<const ChunkT*>(piece.chunk)->layouts[size_t(piece.index)];
            expected += layout.end + 1 - layout.start;
        } else {
            const SavedLink& link = *piece.link;
            expected += link.title.size() + link.url.size() + link.note.size()
                        + link.collection.size() + link.browser.size() + 8;
            for (const QString& tag : link.tags)
                expected += tag.size() + 1;
        }
    }
    chunk->bytes.reserve(expected + expected / 8);
    chunk->layouts.reserve(pieces.size());
    chunk->sources.reserve(pieces.size());
    for (const Piece& piece : pieces) {
        if (piece.chunk) {
            const ChunkT& from = *static_cast<const ChunkT*>(piece.chunk);
            LinkSearch::RecordLayout layout = from.layouts[size_t(piece.index)];
            const quint32 shift = quint32(chunk->bytes.size()) - layout.start;
            chunk->bytes.append(from.bytes.constData() + layout.start,
                                qsizetype(layout.end + 1 - layout.start));
            for (quint32* offset : {&layout.start, &layout.titleEnd, &layout.tagsEnd,
                                    &layout.urlEnd, &layout.noteEnd, &layout.end})
                *offset += shift;
            chunk->layouts.push_back(layout);
            chunk->sources.push_back(from.sources[size_t(piece.index)]);
        } else {
            const SavedLink& link = *piece.link;
            chunk->layouts.push_back(LinkSearch::appendRecord(chunk->bytes, link.title, link.url,
                                                              link.note, link.tags,
                                                              link.collection + u' ' + link.browser,
                                                              turkic));
            chunk->sources.emplace_back(link);
        }
    }
    return chunk;
}

} // namespace

void LinkSearchIndex::append(std::shared_ptr<const Chunk> chunk)
{
    if (chunk->size() == 0)
        return;
    m_firstOfChunk.push_back(m_size);
    m_size += chunk->size();
    m_chunks.push_back(std::move(chunk));
}

LinkSearchIndex::LinkSearchIndex(const QList<SavedLink>& links)
{
    const bool turkic = LinkSearch::usesTurkicCaseRules();
    std::vector<Piece> pieces;
    for (qsizetype begin = 0; begin < links.size(); begin += kChunkSize) {
        pieces.clear();
        for (qsizetype i = begin; i < std::min(links.size(), begin + kChunkSize); ++i)
            pieces.push_back(Piece{nullptr, 0, &links[i]});
        append(makeChunk<Chunk, Source>(pieces, turkic));
    }
}

LinkSearchIndex LinkSearchIndex::built(const QList<SavedLink>& links, QThreadPool* pool)
{
    // Shared with the helpers, which may start only after the work is done.
    struct Work {
        QList<SavedLink> links;
        bool turkic = false;
        std::vector<std::shared_ptr<const Chunk>> chunks;
        std::atomic<qsizetype> next{0};
        QMutex mutex;
        QWaitCondition finished;
        qsizetype done = 0;

        void run()
        {
            qsizetype c;
            std::vector<Piece> pieces;
            while ((c = next.fetch_add(1)) < qsizetype(chunks.size())) {
                pieces.clear();
                for (qsizetype i = c * kChunkSize; i < std::min(links.size(), (c + 1) * kChunkSize); ++i)
                    // Read only: several threads read the list, which the model's may share.
                    pieces.push_back(Piece{nullptr, 0, &std::as_const(links)[i]});
                std::shared_ptr<const Chunk> chunk = makeChunk<Chunk, Source>(pieces, turkic);
                QMutexLocker lock(&mutex);
                chunks[size_t(c)] = std::move(chunk);
                if (++done == qsizetype(chunks.size()))
                    finished.wakeAll();
            }
        }
    };
    auto work = std::make_shared<Work>();
    work->links = links;
    work->turkic = LinkSearch::usesTurkicCaseRules();
    work->chunks.resize(size_t((links.size() + kChunkSize - 1) / kChunkSize));
    const qsizetype helpers = std::min<qsizetype>(pool ? pool->maxThreadCount() : 0,
                                                  qsizetype(work->chunks.size()) - 1);
    for (qsizetype i = 0; i < helpers; ++i)
        pool->start([work] { work->run(); });
    work->run();
    LinkSearchIndex index;
    {
        QMutexLocker lock(&work->mutex);
        while (work->done < qsizetype(work->chunks.size()))
            work->finished.wait(&work->mutex);
        for (std::shared_ptr<const Chunk>& chunk : work->chunks)
            index.append(std::move(chunk));
    }
    return index;
}

std::pair<const LinkSearchIndex::Chunk*, qsizetype> LinkSearchIndex::locate(qsizetype index) const
{
    const auto after = std::upper_bound(m_firstOfChunk.begin(), m_firstOfChunk.end(), index);
    const size_t chunk = size_t(after - m_firstOfChunk.begin()) - 1;
    return {m_chunks[chunk].get(), index - m_firstOfChunk[chunk]};
}

LinkSearchIndex LinkSearchIndex::updated(const QList<SavedLink>& links) const
{
    const bool turkic = LinkSearch::usesTurkicCaseRules();
    LinkSearchIndex index;
    EarlierLinks earlier(m_size, links.size(), [this](qsizetype k) {
        const auto [chunk, i] = locate(k);
        return chunk->sources[size_t(i)].id;
    });
    std::vector<Piece> pending;
    const auto flush = [&] {
        if (!pending.empty())
            index.append(makeChunk<Chunk, Source>(pending, turkic));
        pending.clear();
    };
    qsizetype i = 0;
    while (i < links.size()) {
        const SavedLink& link = links[i];
        const qsizetype old = earlier.positionOf(i, link.id);
        const Chunk* chunk = nullptr;
        qsizetype local = 0;
        if (old >= 0) {
            std::tie(chunk, local) = locate(old);
            if (!chunk->sources[size_t(local)].isSameAs(link))
                chunk = nullptr;
        }
        if (chunk && local == 0 && i + chunk->size() <= links.size()) {
            // A whole earlier chunk whose links all come in order, unchanged, is shared.
            bool whole = true;
            for (qsizetype k = 1; k < chunk->size() && whole; ++k)
                whole = chunk->sources[size_t(k)].isSameAs(links[i + k]);
            if (whole && (pending.empty() || qsizetype(pending.size()) + chunk->size() > kChunkSize)) {
                flush();
                index.append(m_chunks[size_t(std::lower_bound(m_firstOfChunk.begin(),
                                                              m_firstOfChunk.end(), old)
                                             - m_firstOfChunk.begin())]);
                i += chunk->size();
                continue;
            }
            if (whole) {
                // Copied into the chunk being built, which it fits, so that chunks stay large.
                for (qsizetype k = 0; k < chunk->size(); ++k)
                    pending.push_back(Piece{chunk, k, nullptr});
                i += chunk->size();
                continue;
            }
        }
        pending.push_back(chunk ? Piece{chunk, local, nullptr} : Piece{nullptr, 0, &link});
        if (qsizetype(pending.size()) >= kChunkSize)
            flush();
        ++i;
    }
    flush();
    return index;
}

std::optional<int> LinkSearchIndex::score(qsizetype index, const LinkSearch::PreparedQuery& query,
                                          bool useExtra) const
{
    const auto [chunk, i] = locate(index);
    return chunk->record(i).score(query, useExtra);
}

QList<std::optional<int>> LinkSearchIndex::scores(const QString& query, bool useExtra) const
{
    const LinkSearch::PreparedQuery prepared(query);
    if (prepared.isBlank())
        return QList<std::optional<int>>(m_size, 0);
    QList<std::optional<int>> result(m_size);
    for (qsizetype position : matching(prepared, useExtra))
        result[position] = score(position, prepared, useExtra);
    return result;
}

QList<qsizetype> LinkSearchIndex::matching(const QString& query, bool useExtra) const
{
    return matching(LinkSearch::PreparedQuery(query), useExtra);
}

QList<qsizetype> LinkSearchIndex::matching(const LinkSearch::PreparedQuery& query, bool useExtra) const
{
    QList<qsizetype> result;
    if (query.isBlank()) {
        result.resize(m_size);
        std::iota(result.begin(), result.end(), qsizetype(0));
        return result;
    }
    // One pass over each chunk's bytes for the most telling term; only a link that holds it
    // is looked at term by term.
    const QByteArray& anchor = query.anchor();
    const bool anchorDecides = query.compactTerms().size() == 1 && !query.compactTerms().front().isTag;
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const Chunk& chunk = *m_chunks[c];
        const char* data = chunk.bytes.constData();
        const qsizetype size = chunk.bytes.size();
        qsizetype record = 0;
        qsizetype hit = 0;
        while ((hit = LinkSearch::find(data, size, anchor, hit)) >= 0) {
            while (qsizetype(chunk.layouts[size_t(record)].end) < hit)
                ++record;
            // The extra text comes last: a first hit there is the only one.
            const bool inExtra = !useExtra && hit > qsizetype(chunk.layouts[size_t(record)].noteEnd);
            if (!inExtra && (anchorDecides || chunk.record(record).matches(query, useExtra)))
                result.append(m_firstOfChunk[c] + record);
            hit = qsizetype(chunk.layouts[size_t(record)].end) + 1;
            ++record;
            if (record >= chunk.size())
                break;
        }
    }
    return result;
}

QList<qsizetype> LinkSearchIndex::matchingAmong(const LinkSearch::PreparedQuery& query,
                                                const QList<qsizetype>& candidates) const
{
    if (query.isBlank())
        return candidates;
    QList<qsizetype> result;
    size_t c = 0;
    for (qsizetype position : candidates) {
        while (c + 1 < m_chunks.size() && m_firstOfChunk[c + 1] <= position)
            ++c;
        if (m_chunks[c]->record(position - m_firstOfChunk[c]).matches(query))
            result.append(position);
    }
    return result;
}

qsizetype LinkSearchIndex::byteSize() const
{
    qsizetype bytes = 0;
    for (const auto& chunk : m_chunks) {
        bytes += chunk->bytes.capacity()
                 + qsizetype(chunk->layouts.capacity() * sizeof(LinkSearch::RecordLayout)
                             + chunk->sources.capacity() * sizeof(Source));
    }
    return bytes;
}
