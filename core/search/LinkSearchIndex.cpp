#include "search/LinkSearchIndex.h"

#include "library/EarlierLinks.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <numeric>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// Links per chunk: large enough that a scan runs through long stretches of bytes, small enough
// that a change copies little.
constexpr qsizetype kChunkSize = 1024;

constexpr char kFieldEnd = char(0xFF);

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

// A growing buffer of bytes that keeps its room from one use to the next, with a few spare
// bytes after its end so that words may be read eight bytes at a time.
class Bytes {
public:
    static constexpr qsizetype kSpare = 16;


    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    qsizetype size() const { return m_size; }
    void clear() { m_size = 0; }
    // Room for `more` bytes after the end; answers where they go.
    char* reserveMore(qsizetype more)
    {
        if (m_size + more + kSpare > m_capacity) {
            const qsizetype capacity = std::max<qsizetype>(2 * m_capacity, m_size + more + kSpare + 4096);
            std::unique_ptr<char[]> grown(new char[size_t(capacity)]);
            if (m_size > 0)
                std::memcpy(grown.get(), m_data.get(), size_t(m_size));
            m_data = std::move(grown);
            m_capacity = capacity;
        }
        return m_data.get() + m_size;
    }
    void setEnd(const char* end) { m_size = end - m_data.get(); }
    void append(const char* bytes, qsizetype n)
    {
        std::memcpy(reserveMore(n), bytes, size_t(n));
        m_size += n;
    }
    void append(char byte) { *reserveMore(1) = byte, ++m_size; }
    // The spare bytes after the end zeroed, so that reading beyond a word reads defined bytes.
    void seal() { std::memset(reserveMore(0), 0, size_t(kSpare)); }

private:
    std::unique_ptr<char[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// What building the word index of a chunk works in, kept by each thread from chunk to chunk.
struct WordScratch {
    std::vector<quint64> table; // per slot: the word's hash (high half) and its number + 1
    std::vector<quint32> starts;
    std::vector<quint32> ends;
    std::vector<quint64> heads; // each word's first eight bytes (fewer for a shorter word)
    std::vector<quint64> bits;  // a bit per byte: a word byte
    std::vector<qint32> lastRecord;
    std::vector<quint32> pairWords; // (word, record) once per word a record holds
    std::vector<quint16> pairRecords;
    std::vector<quint32> counts;
    std::vector<quint16> sorted;
    Bytes words;
    qsizetype lastDistinct = 0;
};

// The hash of a word of at most eight bytes, given as its bytes.
inline quint64 hashOfHead(quint64 head, qsizetype n)
{
    quint64 h = (quint64(n) * 0x9E3779B97F4A7C15ull ^ head) * 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 31);
}

// The hash of a word longer than eight bytes; reads up to seven bytes beyond it.
inline quint64 hashOfWord(const char* p, qsizetype n)
{
    quint64 h = quint64(n) * 0x9E3779B97F4A7C15ull;
    for (; n > 0; p += 8, n -= 8) {
        quint64 block;
        std::memcpy(&block, p, 8);
        if (n < 8)
            block &= (quint64(1) << (8 * n)) - 1;
        h = (h ^ block) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    return h;
}

// The distinct words of some records, each word followed by the byte that ends a field, and for
// each word the records that hold it, ascending.
struct WordIndex {
    QByteArray words;
    std::vector<quint32> wordEnds;      // where each word's closing byte lies in `words`
    // Per word, where its records start in `postings` (then the end of the last); the top bit
    // marks records kept as a bitmap of a bit per record rather than as their distances.
    std::vector<quint32> postingStarts;
    // A word's records as the distance of each from the one before (the first from -1): one
    // byte below 128, else two (the high bits with the top bit set, then the low byte).
    std::vector<quint8> postings;

    static constexpr quint32 kBitmap = 0x80000000u;

    // Indexes the words of the bytes [first, end) that `span(record)` gives, for each record.
    // Indexes the words of data[0, size), which holds `records` records back to back, the
    // record r starting at startOf(r); the bytes beyond `size` are none that make words.
    template <typename StartOf>
    void build(const char* data, qsizetype size, qsizetype records, StartOf startOf, WordScratch& scratch);

    // Marks in `marks` (a bit per record) the records one of whose words holds `run`; answers
    // whether it marked any.
    bool markHolders(const QByteArray& run, quint64* marks) const;

    qsizetype byteSize() const
    {
        return words.capacity()
               + qsizetype((wordEnds.capacity() + postingStarts.capacity()) * sizeof(quint32)
                           + postings.capacity());
    }
};

// Marks in `bits` (a bit per byte) the word bytes of data[0, size); reads up to 15 bytes beyond,
// which must not be word bytes.
void markWordBytes(const char* data, qsizetype size, std::vector<quint64>& bits)
{
    bits.assign(size_t(size + 63) / 64 + 1, 0);
#ifdef __SSE2__
    const __m128i caseBit = _mm_set1_epi8(0x20);
    const __m128i shift = _mm_set1_epi8(char(128 - 'a'));
    const __m128i letterLimit = _mm_set1_epi8(char(-128 + 26));
    const __m128i fieldEnd = _mm_set1_epi8(kFieldEnd);
    const __m128i zero = _mm_setzero_si128();
    auto* bitBytes = reinterpret_cast<char*>(bits.data());
    for (qsizetype p = 0; p < size; p += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p));
        const __m128i letter = _mm_cmplt_epi8(_mm_add_epi8(_mm_or_si128(b, caseBit), shift), letterLimit);
        const __m128i beyondAscii = _mm_andnot_si128(_mm_cmpeq_epi8(b, fieldEnd), _mm_cmplt_epi8(b, zero));
        const auto marks = quint16(_mm_movemask_epi8(_mm_or_si128(letter, beyondAscii)));
        std::memcpy(bitBytes + p / 8, &marks, sizeof(marks));
    }
#else
    for (qsizetype p = 0; p < size; ++p) {
        if (isWordByte(uchar(data[p])))
            bits[size_t(p) / 64] |= quint64(1) << (p % 64);
    }
#endif
}

template <typename StartOf>
void WordIndex::build(const char* data, qsizetype size, qsizetype records, StartOf startOf, WordScratch& s)
{
    size_t tableSize = 256;
    while (tableSize < size_t(4 * s.lastDistinct))
        tableSize *= 2;
    s.table.assign(tableSize, 0);
    size_t mask = tableSize - 1;
    s.starts.clear();
    s.ends.clear();
    s.heads.clear();
    s.lastRecord.clear();
    s.pairWords.clear();
    s.pairRecords.clear();
    s.words.clear();
    markWordBytes(data, size, s.bits);
    // The runs of word bytes, in order: each lies in one record, as the byte that ends a
    // record is no word byte.
    const quint64* bits = s.bits.data();
    const size_t blocks = size_t(size + 63) / 64;
    qsizetype record = 0;
    qsizetype nextStart = records > 1 ? qsizetype(startOf(1)) : size;
    size_t block = 0;
    quint64 current = blocks > 0 ? bits[0] : 0;
    while (block < blocks) {
        if (current == 0) {
            if (++block < blocks)
                current = bits[block];
            continue;
        }
        const qsizetype start = qsizetype(block * 64) + __builtin_ctzll(current);
        // The run's end: the first byte after it that is no word byte.
        quint64 rest = ~current & (~quint64(0) << (start % 64));
        while (rest == 0) {
            ++block; // the bits array ends with a block of none
            rest = ~bits[block];
        }
        const qsizetype end = qsizetype(block * 64) + __builtin_ctzll(rest);
        current = bits[block] & (~quint64(0) << (end % 64));
        while (start >= nextStart) {
            ++record;
            nextStart = record + 1 < records ? qsizetype(startOf(record + 1)) : size;
        }
        const qsizetype length = end - start;
        quint64 head;
        std::memcpy(&head, data + start, 8);
        if (length < 8)
            head &= (quint64(1) << (8 * length)) - 1;
        const quint64 hash = length <= 8 ? hashOfHead(head, length) : hashOfWord(data + start, length);
        const quint64 tag = hash & ~quint64(0xFFFFFFFF);
        size_t slot = size_t(hash) & mask;
        quint32 word;
        for (;;) {
            const quint64 entry = s.table[slot];
            if (entry == 0) {
                word = quint32(s.starts.size());
                s.table[slot] = tag | (word + 1);
                s.starts.push_back(quint32(s.words.size()));
                s.words.append(data + start, length);
                s.ends.push_back(quint32(s.words.size()));
                s.heads.push_back(head);
                s.words.append(kFieldEnd);
                s.lastRecord.push_back(-1);
                break;
            }
            if ((entry & ~quint64(0xFFFFFFFF)) == tag) {
                const quint32 known = quint32(entry) - 1;
                const quint32 knownStart = s.starts[known];
                if (s.heads[known] == head && s.ends[known] - knownStart == quint32(length)
                    && (length <= 8
                        || std::memcmp(s.words.data() + knownStart + 8, data + start + 8, size_t(length - 8)) == 0)) {
                    word = known;
                    break;
                }
            }
            slot = (slot + 1) & mask;
        }
        if (s.lastRecord[word] != record) {
            s.lastRecord[word] = qint32(record);
            s.pairWords.push_back(word);
            s.pairRecords.push_back(quint16(record));
        }
        if (s.starts.size() * 2 > tableSize) {
            // Grown to keep the table at most half full.
            tableSize *= 2;
            mask = tableSize - 1;
            s.table.assign(tableSize, 0);
            for (quint32 w = 0; w < s.starts.size(); ++w) {
                const qsizetype n = qsizetype(s.ends[w] - s.starts[w]);
                const quint64 h = n <= 8 ? hashOfHead(s.heads[w], n) : hashOfWord(s.words.data() + s.starts[w], n);
                size_t at = size_t(h) & mask;
                while (s.table[at] != 0)
                    at = (at + 1) & mask;
                s.table[at] = (h & ~quint64(0xFFFFFFFF)) | (w + 1);
            }
        }
    }
    const size_t wordCount = s.starts.size();
    s.lastDistinct = qsizetype(wordCount);
    words = QByteArray(s.words.data(), s.words.size());
    wordEnds.assign(s.ends.begin(), s.ends.end());

    // The pairs grouped by word; each group keeps the records' order.
    s.counts.assign(wordCount + 1, 0);
    for (const quint32 w : s.pairWords)
        ++s.counts[w + 1];
    for (size_t w = 1; w <= wordCount; ++w)
        s.counts[w] += s.counts[w - 1];
    s.sorted.resize(s.pairWords.size());
    {
        std::vector<quint32>& next = s.ends; // no longer needed as the word ends
        next.assign(s.counts.begin(), s.counts.end() - 1);
        for (size_t k = 0; k < s.pairWords.size(); ++k)
            s.sorted[next[s.pairWords[k]]++] = s.pairRecords[k];
    }
    // Each word's records as distances, or as a bitmap where that takes no more bytes.
    const quint32 bitmapBytes = quint32((records + 7) / 8);
    postingStarts.resize(wordCount + 1);
    quint32 total = 0;
    for (size_t w = 0; w < wordCount; ++w) {
        quint32 bytes = 0;
        int previous = -1;
        for (quint32 k = s.counts[w]; k < s.counts[w + 1]; ++k) {
            bytes += s.sorted[k] - previous < 128 ? 1 : 2;
            previous = s.sorted[k];
        }
        postingStarts[w] = total | (bytes >= bitmapBytes ? kBitmap : 0);
        total += std::min(bytes, bitmapBytes);
    }
    postingStarts[wordCount] = total;
    postings.assign(total, 0);
    for (size_t w = 0; w < wordCount; ++w) {
        quint8* out = postings.data() + (postingStarts[w] & ~kBitmap);
        if (postingStarts[w] & kBitmap) {
            for (quint32 k = s.counts[w]; k < s.counts[w + 1]; ++k)
                out[s.sorted[k] / 8] |= quint8(1u << (s.sorted[k] % 8));
            continue;
        }
        int previous = -1;
        for (quint32 k = s.counts[w]; k < s.counts[w + 1]; ++k) {
            const int distance = s.sorted[k] - previous;
            if (distance < 128) {
                *out++ = quint8(distance);
            } else {
                *out++ = quint8(0x80 | (distance >> 8));
                *out++ = quint8(distance & 0xFF);
            }
            previous = s.sorted[k];
        }
    }
}

bool WordIndex::markHolders(const QByteArray& run, quint64* marks) const
{
    bool marked = false;
    qsizetype hit = 0;
    auto* markBytes = reinterpret_cast<quint8*>(marks);
    while ((hit = LinkSearch::find(words.constData(), words.size(), run, hit)) >= 0) {
        const auto word = size_t(std::upper_bound(wordEnds.begin(), wordEnds.end(), quint32(hit))
                                 - wordEnds.begin());
        const quint32 first = postingStarts[word] & ~kBitmap;
        const quint32 last = postingStarts[word + 1] & ~kBitmap;
        const quint8* p = postings.data() + first;
        if (postingStarts[word] & kBitmap) {
            for (quint32 k = 0; k < last - first; ++k)
                markBytes[k] |= p[k];
        } else {
            const quint8* const end = postings.data() + last;
            int record = -1;
            while (p < end) {
                const quint8 b = *p++;
                record += b < 128 ? b : ((b & 0x7F) << 8) | *p++;
                marks[record / 64] |= quint64(1) << (record % 64);
            }
        }
        marked = true;
        hit = qsizetype(wordEnds[word]) + 1;
    }
    return marked;
}

// The key under which a link's id is kept: finding a link's earlier place by it only saves
// work, as the texts themselves tell whether the link is unchanged.
quint32 keyOfID(const QUuid& id)
{
    const quint64 hash = quint64(qHash(id, 0));
    return quint32(hash ^ (hash >> 32));
}

QUuid idOfKey(quint32 key)
{
    return QUuid(uint(key), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// The shared data of a text, or null when it has none (a text that is static or raw data).
QArrayData* sharedDataOf(const QString& text)
{
    return const_cast<QString&>(text).data_ptr().d_ptr();
}

void release(QArrayData* data)
{
    if (!data->deref())
        QTypedArrayData<char16_t>::deallocate(data);
}

} // namespace

// The records of up to kChunkSize links, folded.
//
// Each record is kept as the text of its title, url, note and tags, folded, and a number for its
// extra text, which the chunk keeps once for all the links that have it (most share a few).
//
// An unchanged link is told by its texts: the chunk holds a reference to the shared data of
// every text it folded (title, url, note and each tag), and notes where in that data the text
// starts (several texts may share one allocation: the library reader puts a link's note, title
// and url in one). While the chunk holds it, no one can change that data in place (any change
// to a shared text, cutting it included, makes a copy first) nor free it for another text to
// take its place, so a text of a later list that starts at the same place of the same data is
// the very text folded. A text without shared data (static or raw), or too far into it, is
// kept whole and compared as EarlierLinks does; an empty text folds to nothing whatever its
// data. The extra text's collection and browser are compared by their characters with those of
// the extra texts kept.
struct LinkSearchIndex::Chunk {
    struct Layout {
        quint32 start = 0; // the note's closing FF lies just before the next record's start
        quint32 titleEnd = 0;
        quint32 tagsEnd = 0;
        quint32 urlEnd = 0;
    };

    // The records back to back: title (FF tag)* FF url FF note FF.
    QByteArray bytes;
    std::vector<Layout> layouts; // one per record, then one whose start is the end of the last
    // The distinct extra texts, each followed by FF, and the collection and browser of each.
    QByteArray extraBytes;
    std::vector<quint32> extraStarts; // one per extra text, then the end of the last
    std::vector<std::pair<QString, QString>> extraSources;
    // Per record the number of its extra text, and kHasNote when `texts` holds its note.
    std::vector<quint16> extraOf;
    static constexpr quint16 kHasNote = 0x8000;
    std::vector<quint32> idKeys;  // per record
    // Per record its title, url, note (unless empty) and each tag: 0 for an empty text, the
    // text's shared data (referenced), or (the place of the text in `rawTexts`) * 2 + 1.
    std::vector<quintptr> texts;
    // For each of `texts` that is shared data, how far into it (in bytes) the text starts.
    std::vector<quint32> textOffsets;
    std::vector<quint32> textStarts; // one per record, then the end of the last
    std::vector<QString> rawTexts;
    // The words of the title, tags, url and note of each record, and those of each extra text.
    WordIndex words;
    WordIndex extraWords;

    Chunk() = default;
    Chunk(const Chunk&) = delete;
    Chunk& operator=(const Chunk&) = delete;
    ~Chunk()
    {
        for (const quintptr text : texts) {
            if (text != 0 && (text & 1) == 0)
                release(reinterpret_cast<QArrayData*>(text));
        }
    }

    qsizetype size() const { return qsizetype(idKeys.size()); }

    LinkSearch::RecordLayout layoutOf(qsizetype i) const
    {
        const Layout& layout = layouts[size_t(i)];
        LinkSearch::RecordLayout record;
        record.start = layout.start;
        record.titleEnd = layout.titleEnd;
        record.tagsEnd = layout.tagsEnd;
        record.urlEnd = layout.urlEnd;
        record.noteEnd = layouts[size_t(i) + 1].start - 1;
        record.end = record.noteEnd;
        return record;
    }
    LinkSearch::RecordView record(qsizetype i) const
    {
        const size_t extra = extraOf[size_t(i)] & ~kHasNote;
        return LinkSearch::RecordView(bytes.constData(), layoutOf(i),
                                      extraBytes.constData() + extraStarts[extra],
                                      qsizetype(extraStarts[extra + 1] - 1 - extraStarts[extra]));
    }
    qsizetype extraCount() const { return qsizetype(extraSources.size()); }

    // Adds the entry of `texts` for a text, referencing its data.
    void keep(const QString& text)
    {
        quint32 offset = 0;
        if (text.isEmpty()) {
            texts.push_back(0);
        } else if (QArrayData* data = sharedDataOf(text); data && offsetIn(data, text, &offset)) {
            data->ref();
            texts.push_back(quintptr(data));
        } else {
            rawTexts.push_back(text);
            texts.push_back((quintptr(rawTexts.size() - 1) << 1) | 1);
        }
        textOffsets.push_back(offset);
    }
    // Adds the entry `k` of an earlier chunk's `texts`, for this one.
    void keep(std::size_t k, const Chunk& from)
    {
        const quintptr text = from.texts[k];
        if ((text & 1) != 0) {
            keep(from.rawTexts[text >> 1]);
            return;
        }
        if (text != 0)
            reinterpret_cast<QArrayData*>(text)->ref();
        texts.push_back(text);
        textOffsets.push_back(from.textOffsets[k]);
    }
    // How far into its shared data a text starts; false when that is too far to note.
    static bool offsetIn(const QArrayData* data, const QString& text, quint32* offset)
    {
        const quintptr distance = quintptr(text.constData()) - quintptr(data);
        *offset = quint32(distance);
        return distance == *offset;
    }
    static bool isEqualText(const QString& a, const QString& b)
    {
        return a.size() == b.size()
               && (a.constData() == b.constData()
                   || std::memcmp(a.constData(), b.constData(), size_t(a.size()) * sizeof(QChar)) == 0);
    }
    // Whether the entry `k` of `texts` was kept from this very text.
    bool isSameText(std::size_t k, const QString& text) const
    {
        const quintptr kept = texts[k];
        if (text.isEmpty())
            return kept == 0;
        if ((kept & 1) != 0)
            return EarlierLinks::sameData(rawTexts[kept >> 1], text);
        quint32 offset = 0;
        const QArrayData* data = sharedDataOf(text);
        return data && kept == quintptr(data) && offsetIn(data, text, &offset)
               && offset == textOffsets[k];
    }

    // True when the record at `i` was folded from texts that the link's are (or, for the extra
    // text, equal): its folded text is the link's.
    bool isSameAs(qsizetype i, const SavedLink& link) const
    {
        const std::size_t first = textStarts[size_t(i)];
        const qsizetype count = qsizetype(textStarts[size_t(i) + 1] - first);
        const bool hasNote = (extraOf[size_t(i)] & kHasNote) != 0;
        if (hasNote == link.note.isEmpty() || count != 2 + hasNote + link.tags.size()
            || !isSameText(first, link.title) || !isSameText(first + 1, link.url)
            || (hasNote && !isSameText(first + 2, link.note)))
            return false;
        const std::size_t tags = first + 2 + std::size_t(hasNote);
        for (qsizetype k = 0; k < link.tags.size(); ++k) {
            if (!isSameText(tags + std::size_t(k), link.tags[k]))
                return false;
        }
        const auto& [collection, browser] = extraSources[extraOf[size_t(i)] & ~kHasNote];
        return isEqualText(collection, link.collection) && isEqualText(browser, link.browser);
    }
};

// What goes into a chunk being built: a record copied from an earlier chunk, or a link folded.
struct LinkSearchIndex::Piece {
    const Chunk* chunk = nullptr; // the earlier chunk, when copied
    qsizetype index = 0;
    const SavedLink* link = nullptr;
};

// What building chunks works in, kept from one chunk to the next by the one thread that builds
// them.
struct LinkSearchIndex::Scratch {
    Bytes bytes;
    Bytes extraBytes;
    WordScratch words;
    WordScratch extraWords;
    std::vector<qint32> extraTable; // the number of an extra text by slot, or -1
};

LinkSearchIndex::LinkSearchIndex() = default;
LinkSearchIndex::~LinkSearchIndex() = default;
LinkSearchIndex::LinkSearchIndex(const LinkSearchIndex&) = default;
LinkSearchIndex& LinkSearchIndex::operator=(const LinkSearchIndex&) = default;
LinkSearchIndex::LinkSearchIndex(LinkSearchIndex&&) noexcept = default;
LinkSearchIndex& LinkSearchIndex::operator=(LinkSearchIndex&&) noexcept = default;

std::shared_ptr<const LinkSearchIndex::Chunk> LinkSearchIndex::makeChunk(const std::vector<Piece>& pieces,
                                                                          bool turkic, Scratch& scratch)
{
    Bytes& bytes = scratch.bytes;
    bytes.clear();
    auto chunk = std::make_shared<Chunk>();
    const size_t count = pieces.size();
    chunk->layouts.reserve(count + 1);
    chunk->extraOf.reserve(count);
    chunk->idKeys.reserve(count);
    chunk->textStarts.reserve(count + 1);
    size_t textCount = 0;
    for (const Piece& piece : pieces) {
        if (piece.chunk) {
            const Chunk& from = *piece.chunk;
            textCount += from.textStarts[size_t(piece.index) + 1] - from.textStarts[size_t(piece.index)];
        } else {
            textCount += 2 + !piece.link->note.isEmpty() + size_t(piece.link->tags.size());
        }
    }
    chunk->texts.reserve(textCount);
    chunk->textOffsets.reserve(textCount);

    // The number of the extra text of a collection and browser, kept anew when not yet kept:
    // looked up in an open-addressing table keyed by a few of their characters.
    scratch.extraTable.assign(size_t(2 * kChunkSize), -1);
    const auto extraNumber = [&](const QString& collection, const QString& browser) -> quint16 {
        quint32 h = quint32(collection.size()) * 0x9E3779B1u ^ quint32(browser.size()) * 0x85EBCA77u;
        for (const QString* text : {&collection, &browser}) {
            const char16_t* units = reinterpret_cast<const char16_t*>(text->constData());
            for (qsizetype k = 0, n = std::min<qsizetype>(text->size(), 6); k < n; ++k)
                h = (h ^ units[k]) * 0x01000193u;
            if (!text->isEmpty())
                h = (h ^ units[text->size() - 1]) * 0x01000193u;
        }
        auto& sources = chunk->extraSources;
        const size_t mask = scratch.extraTable.size() - 1;
        for (size_t slot = (h ^ (h >> 15)) & mask;; slot = (slot + 1) & mask) {
            const qint32 e = scratch.extraTable[slot];
            if (e < 0) {
                scratch.extraTable[slot] = qint32(sources.size());
                sources.emplace_back(collection, browser);
                return quint16(sources.size() - 1);
            }
            if (sources[size_t(e)].first == collection && sources[size_t(e)].second == browser)
                return quint16(e);
        }
    };

    for (const Piece& piece : pieces) {
        if (piece.chunk) {
            const Chunk& from = *piece.chunk;
            const size_t i = size_t(piece.index);
            const Chunk::Layout& layout = from.layouts[i];
            const quint32 end = from.layouts[i + 1].start;
            const quint32 shift = quint32(bytes.size()) - layout.start;
            bytes.append(from.bytes.constData() + layout.start, qsizetype(end - layout.start));
            chunk->layouts.push_back({layout.start + shift, layout.titleEnd + shift,
                                      layout.tagsEnd + shift, layout.urlEnd + shift});
            const auto& [collection, browser] = from.extraSources[from.extraOf[i] & ~Chunk::kHasNote];
            chunk->extraOf.push_back(quint16(extraNumber(collection, browser) | (from.extraOf[i] & Chunk::kHasNote)));
            chunk->idKeys.push_back(from.idKeys[i]);
            chunk->textStarts.push_back(quint32(chunk->texts.size()));
            for (quint32 k = from.textStarts[i]; k < from.textStarts[i + 1]; ++k)
                chunk->keep(k, from);
        } else {
            const SavedLink& link = *piece.link;
            Chunk::Layout layout;
            layout.start = quint32(bytes.size());
            bytes.setEnd(LinkSearch::appendFolded(
                bytes.reserveMore(link.title.size() * LinkSearch::kMostFoldedBytesPerUnit), link.title, turkic));
            layout.titleEnd = quint32(bytes.size());
            for (const QString& tag : link.tags) {
                bytes.append(kFieldEnd);
                bytes.setEnd(LinkSearch::appendFolded(
                    bytes.reserveMore(tag.size() * LinkSearch::kMostFoldedBytesPerUnit), tag, turkic));
            }
            layout.tagsEnd = quint32(bytes.size());
            bytes.append(kFieldEnd);
            bytes.setEnd(LinkSearch::appendFolded(
                bytes.reserveMore(link.url.size() * LinkSearch::kMostFoldedBytesPerUnit), link.url, turkic));
            layout.urlEnd = quint32(bytes.size());
            bytes.append(kFieldEnd);
            bytes.setEnd(LinkSearch::appendFolded(
                bytes.reserveMore(link.note.size() * LinkSearch::kMostFoldedBytesPerUnit), link.note, turkic));
            bytes.append(kFieldEnd);
            chunk->layouts.push_back(layout);
            chunk->extraOf.push_back(quint16(extraNumber(link.collection, link.browser)
                                             | (link.note.isEmpty() ? 0 : Chunk::kHasNote)));
            chunk->idKeys.push_back(keyOfID(link.id));
            chunk->textStarts.push_back(quint32(chunk->texts.size()));
            chunk->keep(link.title);
            chunk->keep(link.url);
            if (!link.note.isEmpty())
                chunk->keep(link.note);
            for (const QString& tag : link.tags)
                chunk->keep(tag);
        }
    }
    chunk->layouts.push_back({quint32(bytes.size()), 0, 0, 0});
    chunk->textStarts.push_back(quint32(chunk->texts.size()));
    bytes.seal();

    // The extra texts, each folded once.
    Bytes& extraBytes = scratch.extraBytes;
    extraBytes.clear();
    chunk->extraStarts.reserve(chunk->extraSources.size() + 1);
    for (const auto& [collection, browser] : chunk->extraSources) {
        chunk->extraStarts.push_back(quint32(extraBytes.size()));
        const QString extra = collection + u' ' + browser;
        extraBytes.setEnd(LinkSearch::appendFolded(
            extraBytes.reserveMore(extra.size() * LinkSearch::kMostFoldedBytesPerUnit), extra, turkic));
        extraBytes.append(kFieldEnd);
    }
    chunk->extraStarts.push_back(quint32(extraBytes.size()));
    extraBytes.seal();

    const Chunk& built = *chunk;
    chunk->words.build(bytes.data(), bytes.size(), qsizetype(count),
                       [&built](qsizetype r) { return built.layouts[size_t(r)].start; }, scratch.words);
    chunk->extraWords.build(extraBytes.data(), extraBytes.size(), chunk->extraCount(),
                            [&built](qsizetype e) { return built.extraStarts[size_t(e)]; },
                            scratch.extraWords);
    chunk->bytes = QByteArray(bytes.data(), bytes.size());
    chunk->extraBytes = QByteArray(extraBytes.data(), extraBytes.size());
    return chunk;
}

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
    Scratch scratch;
    std::vector<Piece> pieces;
    for (qsizetype begin = 0; begin < links.size(); begin += kChunkSize) {
        pieces.clear();
        for (qsizetype i = begin; i < std::min(links.size(), begin + kChunkSize); ++i)
            pieces.push_back(Piece{nullptr, 0, &links[i]});
        append(makeChunk(pieces, turkic, scratch));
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
            Scratch scratch;
            std::vector<Piece> pieces;
            while ((c = next.fetch_add(1)) < qsizetype(chunks.size())) {
                pieces.clear();
                for (qsizetype i = c * kChunkSize; i < std::min(links.size(), (c + 1) * kChunkSize); ++i)
                    // Read only: several threads read the list, which the model's may share.
                    pieces.push_back(Piece{nullptr, 0, &std::as_const(links)[i]});
                std::shared_ptr<const Chunk> chunk = makeChunk(pieces, turkic, scratch);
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
    // Where every chunk before it is full, as in an index built at once, the chunk is known.
    size_t chunk = std::min(size_t(index / kChunkSize), m_chunks.size() - 1);
    if (m_firstOfChunk[chunk] > index
        || (chunk + 1 < m_chunks.size() && m_firstOfChunk[chunk + 1] <= index)) {
        const auto after = std::upper_bound(m_firstOfChunk.begin(), m_firstOfChunk.end(), index);
        chunk = size_t(after - m_firstOfChunk.begin()) - 1;
    }
    return {m_chunks[chunk].get(), index - m_firstOfChunk[chunk]};
}

LinkSearchIndex LinkSearchIndex::updated(const QList<SavedLink>& links) const
{
    const bool turkic = LinkSearch::usesTurkicCaseRules();
    LinkSearchIndex index;
    EarlierLinks earlier(m_size, links.size(), [this](qsizetype k) {
        const auto [chunk, i] = locate(k);
        return idOfKey(chunk->idKeys[size_t(i)]);
    });
    Scratch scratch;
    std::vector<Piece> pending;
    const auto flush = [&] {
        if (!pending.empty())
            index.append(makeChunk(pending, turkic, scratch));
        pending.clear();
    };
    qsizetype i = 0;
    while (i < links.size()) {
        const SavedLink& link = links[i];
        const qsizetype old = earlier.positionOf(i, idOfKey(keyOfID(link.id)));
        const Chunk* chunk = nullptr;
        qsizetype local = 0;
        if (old >= 0) {
            std::tie(chunk, local) = locate(old);
            if (!chunk->isSameAs(local, link))
                chunk = nullptr;
        }
        if (chunk && local == 0 && i + chunk->size() <= links.size()) {
            // A whole earlier chunk whose links all come in order, unchanged, is shared.
            bool whole = true;
            for (qsizetype k = 1; k < chunk->size() && whole; ++k)
                whole = chunk->isSameAs(k, links[i + k]);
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
    std::vector<quint64> extraMarks;
    // Marks in `marks` the records whose extra text is marked in `extraMarks`.
    const auto markByExtra = [&](const Chunk& chunk) {
        qsizetype marked = 0;
        for (const quint64 block : extraMarks)
            marked += __builtin_popcountll(block);
        if (marked == chunk.extraCount()) {
            std::fill(marks.begin(), marks.end(), ~quint64(0));
            if (chunk.size() % 64 != 0)
                marks.back() = (quint64(1) << (chunk.size() % 64)) - 1;
            return;
        }
        for (qsizetype r = 0; r < chunk.size(); ++r) {
            const quint16 e = chunk.extraOf[size_t(r)] & ~Chunk::kHasNote;
            if (extraMarks[e / 64] & (quint64(1) << (e % 64)))
                marks[size_t(r) / 64] |= quint64(1) << (r % 64);
        }
    };
    for (size_t c = 0; c < m_chunks.size(); ++c) {
        const Chunk& chunk = *m_chunks[c];
        const size_t blocks = size_t(chunk.size() + 63) / 64;
        if (!runs.empty()) {
            // The records whose words hold the run of every term.
            candidates.assign(blocks, ~quint64(0));
            if (chunk.size() % 64 != 0)
                candidates.back() = (quint64(1) << (chunk.size() % 64)) - 1;
            // Once few records are left, looking at each costs less than the other terms' words.
            size_t marked = 0;
            qsizetype left = chunk.size();
            while (marked < runs.size() && left > 16) {
                marks.assign(blocks, 0);
                chunk.words.markHolders(runs[marked], marks.data());
                if (useExtra) {
                    extraMarks.assign(size_t(chunk.extraCount() + 63) / 64, 0);
                    if (chunk.extraWords.markHolders(runs[marked], extraMarks.data()))
                        markByExtra(chunk);
                }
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
        // One pass over the chunk's bytes for the most telling term, and one over its extra
        // texts; only a link that holds it is looked at term by term.
        marks.assign(blocks, 0);
        const char* data = chunk.bytes.constData();
        const qsizetype size = chunk.bytes.size();
        qsizetype record = 0;
        qsizetype hit = 0;
        while ((hit = LinkSearch::find(data, size, anchor, hit)) >= 0) {
            while (qsizetype(chunk.layouts[size_t(record) + 1].start) <= hit)
                ++record;
            marks[size_t(record) / 64] |= quint64(1) << (record % 64);
            ++record;
            if (record >= chunk.size())
                break;
            hit = qsizetype(chunk.layouts[size_t(record)].start);
        }
        if (useExtra) {
            extraMarks.assign(size_t(chunk.extraCount() + 63) / 64, 0);
            bool any = false;
            for (qsizetype e = 0; e < chunk.extraCount(); ++e) {
                const quint32 start = chunk.extraStarts[size_t(e)];
                if (LinkSearch::find(chunk.extraBytes.constData() + start,
                                     qsizetype(chunk.extraStarts[size_t(e) + 1] - start - 1), anchor) >= 0) {
                    extraMarks[size_t(e) / 64] |= quint64(1) << (e % 64);
                    any = true;
                }
            }
            if (any)
                markByExtra(chunk);
        }
        for (size_t block = 0; block < blocks; ++block) {
            for (quint64 bits = marks[block]; bits != 0; bits &= bits - 1) {
                const qsizetype at = qsizetype(block * 64) + __builtin_ctzll(bits);
                if (anchorDecides || chunk.record(at).matches(query, useExtra))
                    result.append(m_firstOfChunk[c] + at);
            }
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
        bytes += qsizetype(sizeof(Chunk)) + chunk->bytes.capacity() + chunk->extraBytes.capacity()
                 + chunk->words.byteSize() + chunk->extraWords.byteSize()
                 + qsizetype(chunk->layouts.capacity() * sizeof(Chunk::Layout)
                             + chunk->extraStarts.capacity() * sizeof(quint32)
                             + chunk->extraSources.capacity() * sizeof(std::pair<QString, QString>)
                             + chunk->extraOf.capacity() * sizeof(quint16)
                             + chunk->idKeys.capacity() * sizeof(quint32)
                             + chunk->texts.capacity() * sizeof(quintptr)
                             + chunk->textOffsets.capacity() * sizeof(quint32)
                             + chunk->textStarts.capacity() * sizeof(quint32)
                             + chunk->rawTexts.capacity() * sizeof(QString));
    }
    return bytes;
}
