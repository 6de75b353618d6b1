#include "search/LinkSearchIndex.h"

#include "library/EarlierLinks.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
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

namespace {

// The bytes words are made of: letters and every byte of a character beyond ASCII. Digits,
// punctuation, blanks and the byte that ends a field part words.
constexpr bool isWordByteRule(uchar b)
{
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= 0x80 && b != 0xFF);
}

constexpr std::array<bool, 256> kWordBytes = [] {
    std::array<bool, 256> table{};
    for (int b = 0; b < 256; ++b)
        table[size_t(b)] = isWordByteRule(uchar(b));
    return table;
}();

inline bool isWordByte(uchar b)
{
    return kWordBytes[b];
}

// The longest run of word bytes in the text: every text holding the bytes holds this run
// inside one of its words.
QByteArrayView longestWordRun(const QByteArray& bytes)
{
    QByteArrayView longest;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        const bool word = i < bytes.size() && isWordByte(uchar(bytes[i]));
        if (word && start < 0) {
            start = i;
        } else if (!word && start >= 0) {
            if (i - start > longest.size())
                longest = QByteArrayView(bytes.constData() + start, i - start);
            start = -1;
        }
    }
    return longest;
}

} // namespace

namespace {

// The distinct words of some fields of a chunk's records, each word followed by the byte that
// ends a field, and for each word the records that hold it, ascending.
struct WordIndex {
    QByteArray words;
    std::vector<quint32> wordEnds;      // where each word's closing byte lies in `words`
    std::vector<quint32> postingStarts; // per word, then the end of the last
    std::vector<quint16> postings;

    // Indexes the words of `fields(record)` ([first, end) of the bytes) of every record.
    template <typename Fields>
    void build(const char* data, qsizetype records, Fields fields);

    // Marks in `marks` (a bit per record) the records one of whose words holds `run`; answers
    // how many marks it set at most.
    qsizetype markHolders(const QByteArray& run, std::vector<quint64>& marks) const;

    qsizetype byteSize() const
    {
        return words.capacity() + qsizetype((wordEnds.capacity() + postingStarts.capacity()) * sizeof(quint32)
                                            + postings.capacity() * sizeof(quint16));
    }
};

template <typename Fields>
void WordIndex::build(const char* data, qsizetype records, Fields fields)
{
    // An open-addressing table of word numbers, keyed by the word's bytes.
    std::vector<qint32> table(64, -1);
    // Eight bytes at a time.
    const auto hashOf = [](const char* p, qsizetype n) {
        quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
        for (; n > 0; p += 8, n -= 8) {
            quint64 block = 0;
            std::memcpy(&block, p, size_t(std::min<qsizetype>(n, 8)));
            h = (h ^ block) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    };
    std::vector<quint32> starts; // where each word starts in `words`
    std::vector<qint32> lastRecord;
    std::vector<std::pair<quint32, quint16>> pairs; // (word, record)
    for (qsizetype r = 0; r < records; ++r) {
        auto [i, end] = fields(r);
        while (i < end) {
            if (!isWordByte(uchar(data[i]))) {
                ++i;
                continue;
            }
            const qsizetype start = i;
            while (i < end && isWordByte(uchar(data[i])))
                ++i;
            const qsizetype length = i - start;
            if (starts.size() * 2 >= table.size()) {
                std::vector<qint32> grown(table.size() * 2, -1);
                for (quint32 w = 0; w < starts.size(); ++w) {
                    size_t slot = hashOf(words.constData() + starts[w], qsizetype(wordEnds[w] - starts[w]))
                                  & (grown.size() - 1);
                    while (grown[slot] >= 0)
                        slot = (slot + 1) & (grown.size() - 1);
                    grown[slot] = qint32(w);
                }
                table = std::move(grown);
            }
            size_t slot = hashOf(data + start, length) & (table.size() - 1);
            qint32 word;
            for (;;) {
                word = table[slot];
                if (word < 0) {
                    word = qint32(starts.size());
                    table[slot] = word;
                    starts.push_back(quint32(words.size()));
                    words.append(data + start, length);
                    wordEnds.push_back(quint32(words.size()));
                    words.append(char(0xFF));
                    lastRecord.push_back(-1);
                    break;
                }
                const quint32 wordStart = starts[size_t(word)];
                if (wordEnds[size_t(word)] - wordStart == quint32(length)
                    && std::memcmp(words.constData() + wordStart, data + start, size_t(length)) == 0)
                    break;
                slot = (slot + 1) & (table.size() - 1);
            }
            if (lastRecord[size_t(word)] != r) {
                lastRecord[size_t(word)] = qint32(r);
                pairs.emplace_back(quint32(word), quint16(r));
            }
        }
    }
    // The pairs grouped by word; each group keeps the records' order.
    postingStarts.assign(starts.size() + 1, 0);
    for (const auto& pair : pairs)
        ++postingStarts[pair.first + 1];
    for (size_t w = 1; w < postingStarts.size(); ++w)
        postingStarts[w] += postingStarts[w - 1];
    postings.resize(pairs.size());
    std::vector<quint32> next(postingStarts.begin(), postingStarts.end() - 1);
    for (const auto& pair : pairs)
        postings[next[pair.first]++] = pair.second;
    words.squeeze();
    wordEnds.shrink_to_fit();
}

qsizetype WordIndex::markHolders(const QByteArray& run, std::vector<quint64>& marks) const
{
    qsizetype marked = 0;
    qsizetype hit = 0;
    while ((hit = LinkSearch::find(words.constData(), words.size(), run, hit)) >= 0) {
        const auto word = size_t(std::upper_bound(wordEnds.begin(), wordEnds.end(), quint32(hit))
                                 - wordEnds.begin());
        for (quint32 k = postingStarts[word]; k < postingStarts[word + 1]; ++k)
            marks[postings[k] / 64] |= quint64(1) << (postings[k] % 64);
        marked += postingStarts[word + 1] - postingStarts[word];
        hit = qsizetype(wordEnds[word]) + 1;
    }
    return marked;
}

} // namespace

struct LinkSearchIndex::Chunk {
    QByteArray bytes; // the records back to back, in the compact form
    std::vector<LinkSearch::RecordLayout> layouts;
    std::vector<Source> sources;
    // The words of the title, tags, url and note, and those of the extra text: a term is
    // looked for among the words rather than in every record.
    WordIndex words;
    WordIndex extraWords;

    qsizetype size() const { return qsizetype(layouts.size()); }
    LinkSearch::RecordView record(qsizetype i) const
    {
        return LinkSearch::RecordView(bytes.constData(), layouts[size_t(i)]);
    }

    void indexWords()
    {
        words.build(bytes.constData(), size(), [this](qsizetype r) {
            return std::pair<qsizetype, qsizetype>(layouts[size_t(r)].start, layouts[size_t(r)].noteEnd);
        });
        extraWords.build(bytes.constData(), size(), [this](qsizetype r) {
            return std::pair<qsizetype, qsizetype>(layouts[size_t(r)].noteEnd + 1, layouts[size_t(r)].end);
        });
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
    chunk->indexWords();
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
    const QByteArray& anchor = query.anchor();
    const QList<LinkSearch::PreparedQuery::Term>& terms = query.compactTerms();
    const bool anchorDecides = terms.size() == 1 && !terms.front().isTag;
    // Each term's longest run of word bytes: a record that holds the term has a word that
    // holds the run.
    std::vector<QByteArray> runs;
    for (const LinkSearch::PreparedQuery::Term& term : terms) {
        const QByteArrayView run = longestWordRun(term.bytes);
        if (!run.isEmpty())
            runs.push_back(run.toByteArray());
    }
    // The longer runs first: they are held by fewer records.
    std::stable_sort(runs.begin(), runs.end(), [](const QByteArray& a, const QByteArray& b) { return a.size() > b.size(); });
    // When every term is plain and one run of word bytes, a record one of whose words holds
    // each term holds the query: it need not be looked at.
    bool runsDecide = runs.size() == size_t(terms.size());
    for (const LinkSearch::PreparedQuery::Term& term : terms)
        runsDecide = runsDecide && !term.isTag && longestWordRun(term.bytes).size() == term.bytes.size();
    std::vector<quint64> marks;
    std::vector<quint64> candidates;
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const Chunk& chunk = *m_chunks[c];
        if (!runs.empty()) {
            // The records whose words hold the run of every term.
            const size_t blocks = size_t(chunk.size() + 63) / 64;
            candidates.assign(blocks, ~quint64(0));
            if (chunk.size() % 64 != 0)
                candidates.back() = (quint64(1) << (chunk.size() % 64)) - 1;
            // Once few records are left, looking at each costs less than the other terms' words.
            size_t marked = 0;
            qsizetype left = chunk.size();
            while (marked < runs.size() && left > 16) {
                marks.assign(blocks, 0);
                chunk.words.markHolders(runs[marked], marks);
                if (useExtra)
                    chunk.extraWords.markHolders(runs[marked], marks);
                left = 0;
                for (size_t block = 0; block < blocks; ++block) {
                    candidates[block] &= marks[block];
                    left += __builtin_popcountll(candidates[block]);
                }
                ++marked;
            }
            const bool decided = runsDecide && marked == runs.size();
            for (size_t block = 0; block < blocks; ++block) {
                for (quint64 bits = candidates[block]; bits != 0; bits &= bits - 1) {
                    const qsizetype record = qsizetype(block * 64) + __builtin_ctzll(bits);
                    if (decided || chunk.record(record).matches(query, useExtra))
                        result.append(m_firstOfChunk[c] + record);
                }
            }
            continue;
        }
        // One pass over the chunk's bytes for the most telling term; only a link that holds it
        // is looked at term by term.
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
        bytes += chunk->bytes.capacity() + chunk->words.byteSize() + chunk->extraWords.byteSize()
                 + qsizetype(chunk->layouts.capacity() * sizeof(LinkSearch::RecordLayout)
                             + chunk->sources.capacity() * sizeof(Source));
    }
    return bytes;
}
