#include "library/LibraryFileReader.h"

#include "library/LibraryDocumentScanner.h"
#include "common/ParallelChunks.h"

#include <QHash>
#include <QStringList>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <bit>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace LibraryFileReader {

namespace {

using Member = LibraryDocumentScanner::Member;

// A hash of a text as written, for the tables below. The bytes after the text are readable
// (see LibraryDocumentScanner::Sink), so its last word is read whole and cut to the text.
std::uint64_t hashWritten(std::string_view written)
{
    const char* p = written.data();
    std::size_t left = written.size();
    std::uint64_t hash = 0x9E3779B97F4A7C15ull * (left + 1);
    for (; left >= 8; left -= 8, p += 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    if (left > 0) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        if constexpr (std::endian::native == std::endian::little)
            word &= ~std::uint64_t(0) >> (64 - 8 * left);
        else
            word &= ~std::uint64_t(0) << (64 - 8 * left);
        hash = (hash ^ word) * 0xC4CEB9FE1A85EC53ull;
        hash ^= hash >> 29;
    }
    return hash;
}

// Turns written texts (see LibraryDocumentScanner::toUtf16) into QStrings of just their length,
// through one buffer reused from text to text.
class Decoder {
public:
    // False for a text the QtCore reader must read.
    bool decode(std::string_view written, QString* out)
    {
        if (written.empty()) {
            *out = QString::fromUtf8(written.data(), 0);
            return true;
        }
        const std::size_t needed = written.size() + LibraryDocumentScanner::kUtf16Slack;
        if (needed > m_capacity) {
            m_capacity = std::max(needed, m_capacity * 2);
            m_units = std::make_unique<char16_t[]>(m_capacity);
        }
        const std::ptrdiff_t size = LibraryDocumentScanner::toUtf16(written, m_units.get());
        if (size < 0)
            return false;
        *out = QString(reinterpret_cast<const QChar*>(m_units.get()), qsizetype(size));
        return true;
    }

private:
    std::unique_ptr<char16_t[]> m_units;
    std::size_t m_capacity = 0;
};

// A link's own texts (its note, title and URL), decoded side by side and then made into
// strings that share one block of memory: one allocation for the link instead of one for each
// text. Each string holds the block (its reference count counts them), so the block lives as
// long as any of them; a string that is changed gets a block of its own, as a shared one would.
// Each text is followed by a terminating zero in the block, as every string's is.
class LinkTexts {
public:
    // Decodes a text for `out`, which is set by finish(); false for a text the QtCore reader
    // must read.
    bool add(QString* out, std::string_view written)
    {
        if (written.empty()) {
            *out = QString::fromUtf8(written.data(), 0);
            return true;
        }
        if (m_count == std::size(m_parts)) // a member given twice; the scanner never hands one
            return false;
        const std::size_t needed = m_used + written.size() + LibraryDocumentScanner::kUtf16Slack + 1;
        if (needed > m_capacity) {
            const std::size_t capacity = std::max(needed, m_capacity * 2);
            auto units = std::make_unique<char16_t[]>(capacity);
            std::copy_n(m_units.get(), m_used, units.get());
            m_units = std::move(units);
            m_capacity = capacity;
        }
        const std::ptrdiff_t size = LibraryDocumentScanner::toUtf16(written, m_units.get() + m_used);
        if (size < 0)
            return false;
        m_parts[m_count++] = Part{out, m_used, std::size_t(size)};
        m_used += std::size_t(size);
        m_units[m_used++] = u'\0';
        return true;
    }

    // Makes the strings of the texts added since the last call.
    void finish()
    {
        if (m_count == 0)
            return;
        // The block's own room for a terminating zero holds the last text's.
        auto [header, units] = QTypedArrayData<char16_t>::allocate(qsizetype(m_used - 1));
        Q_CHECK_PTR(header);
        std::copy_n(m_units.get(), m_used, units);
        // No other thread sees the block yet: its count is set, not raised step by step.
        header->ref_.storeRelaxed(int(m_count));
        for (std::size_t i = 0; i < m_count; ++i) {
            const Part& part = m_parts[i];
            *part.out = QString(QStringPrivate(header, units + part.offset, qsizetype(part.size)));
        }
        clear();
    }

    void clear()
    {
        m_count = 0;
        m_used = 0;
    }

private:
    struct Part {
        QString* out = nullptr;
        std::size_t offset = 0;
        std::size_t size = 0;
    };
    std::unique_ptr<char16_t[]> m_units;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
    Part m_parts[3];
    std::size_t m_count = 0;
};

// Finds each text as written among those seen before, in a table of open addressing: the
// index under which it was first added, or -1.
class WrittenTexts {
public:
    WrittenTexts() : m_slots(16) {}

    int find(std::string_view written, std::uint64_t hash) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = std::size_t(hash) & mask;; i = (i + 1) & mask) {
            const Slot& slot = m_slots[i];
            if (slot.index < 0)
                return -1;
            if (slot.hash == hash && slot.length == written.size() && same(slot, written))
                return slot.index;
        }
    }

    // Adds a text find() did not find, under the next index.
    int add(std::string_view written, std::uint64_t hash)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        const int index = int(m_count++);
        Slot slot{hash, m_bytes.size(), written.size(), index};
        if (written.size() <= 16) {
            char bytes[16] = {};
            std::memcpy(bytes, written.data(), written.size());
            std::memcpy(slot.words, bytes, 16);
        } else {
            m_bytes.append(written);
        }
        place(slot);
        return index;
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        std::size_t offset = 0; // of a text longer than 16 bytes in m_bytes
        std::size_t length = 0;
        int index = -1;
        std::uint64_t words[2] = {}; // a text of up to 16 bytes, zeros after it
    };

    // Whether the slot holds the text, of the slot's length. A short text is compared as two
    // words, read whole (readable bytes follow it) and cut to its length.
    bool same(const Slot& slot, std::string_view written) const
    {
        const std::size_t size = written.size();
        if (size > 16)
            return std::memcmp(m_bytes.data() + slot.offset, written.data(), size) == 0;
        if constexpr (std::endian::native != std::endian::little) {
            char bytes[16] = {};
            std::memcpy(bytes, written.data(), size);
            return std::memcmp(bytes, slot.words, 16) == 0;
        } else {
            std::uint64_t low;
            std::uint64_t high;
            std::memcpy(&low, written.data(), 8);
            std::memcpy(&high, written.data() + 8, 8);
            if (size < 8) {
                low &= (std::uint64_t(1) << (8 * size)) - 1;
                high = 0;
            } else if (size < 16) {
                high &= (std::uint64_t(1) << (8 * (size - 8))) - 1;
            }
            return low == slot.words[0] && high == slot.words[1];
        }
    }

    void place(const Slot& slot)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = std::size_t(slot.hash) & mask;
        while (m_slots[i].index >= 0)
            i = (i + 1) & mask;
        m_slots[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.index >= 0)
                place(slot);
        }
    }

    std::vector<Slot> m_slots;
    std::string m_bytes;
    std::size_t m_count = 0;
};

// Values that repeat from link to link (browser and collection names, icon addresses) share
// one text, decoded once.
class Interned {
public:
    const QString* text(std::string_view written, Decoder& decoder)
    {
        const std::uint64_t hash = hashWritten(written);
        const int found = m_written.find(written, hash);
        if (found >= 0)
            return &m_texts[std::size_t(found)];
        QString text;
        if (!decoder.decode(written, &text))
            return nullptr;
        m_written.add(written, hash);
        m_texts.push_back(std::move(text));
        return &m_texts.back();
    }

private:
    WrittenTexts m_written;
    std::vector<QString> m_texts;
};

// Tag lists under a number that names their tags, in a table of open addressing.
class Lists {
public:
    Lists() : m_slots(64) {}

    // Where the list of that number is, or is to go.
    std::size_t slotOf(std::uint64_t number) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = std::size_t((number * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        while (m_slots[i].used && m_slots[i].number != number)
            i = (i + 1) & mask;
        return i;
    }

    // The list in the slot; none when it is free.
    const QStringList* at(std::size_t slot) const
    {
        return m_slots[slot].used ? &m_slots[slot].list : nullptr;
    }

    // Puts a list in the free slot slotOf gave.
    void put(std::size_t slot, std::uint64_t number, const QStringList& list)
    {
        m_slots[slot] = Slot{number, list, true};
        if (2 * ++m_count > m_slots.size()) {
            std::vector<Slot> old(m_slots.size() * 2);
            old.swap(m_slots);
            for (Slot& entry : old) {
                if (entry.used)
                    m_slots[slotOf(entry.number)] = std::move(entry);
            }
        }
    }

private:
    struct Slot {
        std::uint64_t number = 0;
        QStringList list;
        bool used = false;
    };
    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
};

// The tags of links, normalised as SavedLink::normalizedTags does, with the work done once
// for each tag as written: its normal form and the identity of its key. Lists of the same
// normal tags are one shared list.
class Tags {
public:
    // Notes a tag of the link being read; false for a text the QtCore reader must read.
    bool add(std::string_view written, Decoder& decoder)
    {
        const std::uint64_t hash = hashWritten(written);
        int index = m_written.find(written, hash);
        if (index < 0) {
            QString text;
            if (!decoder.decode(written, &text))
                return false;
            index = m_written.add(written, hash);
            Tag tag;
            tag.normal = SavedLink::normalizedTag(text);
            if (!tag.normal.isEmpty()) {
                const QString key = SavedLink::tagKey(tag.normal);
                auto found = m_keys.constFind(key);
                if (found == m_keys.constEnd())
                    found = m_keys.insert(key, int(m_keys.size()));
                tag.key = *found;
                if (m_seen.size() <= std::size_t(tag.key))
                    m_seen.resize(std::size_t(tag.key) + 1, 0);
            }
            m_tags.push_back(std::move(tag));
        }
        m_link.push_back(index);
        return true;
    }

    // The normalised tags of the link being read, and a start on the next one.
    QStringList take()
    {
        // The first tag of each key, in order; tags that normalise to nothing are dropped.
        ++m_stamp;
        std::size_t kept = 0;
        std::uint64_t packed = 0;
        for (const int index : m_link) {
            const Tag& tag = m_tags[std::size_t(index)];
            if (tag.key < 0 || m_seen[std::size_t(tag.key)] == m_stamp)
                continue;
            m_seen[std::size_t(tag.key)] = m_stamp;
            m_link[kept++] = index;
            packed = (packed << 16) | std::uint64_t(index + 1);
        }
        m_link.resize(kept);
        // Up to four tags (of the first 65,535 tags met) name their list in one number.
        const bool shared = kept <= 4
                            && std::all_of(m_link.begin(), m_link.end(),
                                           [](int index) { return index < 0xFFFF; });
        std::size_t slot = 0;
        if (shared) {
            slot = m_lists.slotOf(packed);
            if (const QStringList* list = m_lists.at(slot)) {
                m_link.clear();
                return *list;
            }
        }
        QStringList list(static_cast<qsizetype>(kept));
        QString* tags = list.data();
        // Each tag copied, then moved in: both are done in place, where assigning a copy calls
        // into Qt.
        for (std::size_t i = 0; i < kept; ++i)
            tags[i] = QString(m_tags[std::size_t(m_link[i])].normal);
        m_link.clear();
        if (shared)
            m_lists.put(slot, packed, list);
        return list;
    }

    void clearLink() { m_link.clear(); }
    bool linkHasTags() const { return !m_link.empty(); }

private:
    struct Tag {
        QString normal;
        int key = -1; // none when the tag normalises to nothing
    };
    WrittenTexts m_written;
    std::vector<Tag> m_tags;
    QHash<QString, int> m_keys;
    std::vector<unsigned> m_seen; // for each key, the stamp of the last list it was kept in
    unsigned m_stamp = 0;
    std::vector<int> m_link; // the tags of the link being read
    Lists m_lists;
};

// Builds the records from the scanner's values: the collections, and each link into the
// record it is aimed at.
class Builder final : public LibraryDocumentScanner::Sink {
public:
    // The record the next link's values go to; it starts out as a default one.
    void aim(SavedLink* link) { m_link = link; }
    // Makes every link that begins a record of its own, appended to `links`.
    void appendTo(QList<SavedLink>* links) { m_links = links; }
    // Reads the links that begin into the records from `first` up to `end`, in order; a link
    // beyond them cannot be read (see filled).
    void fill(SavedLink* first, SavedLink* end)
    {
        m_next = first;
        m_end = end;
        m_overflow = false;
    }
    // Whether every record fill() was given was read, and no more links.
    bool filled() const { return m_next == m_end && !m_overflow; }

    QStringList takeCollections() { return std::move(m_collections); }

    bool collection(std::string_view written) override
    {
        QString name;
        if (!m_decoder.decode(written, &name))
            return false;
        m_collections.append(std::move(name));
        return true;
    }

    void beginLink() override
    {
        if (m_links) {
            m_link = &m_links->emplaceBack();
        } else if (m_end) {
            if (m_next == m_end) {
                m_overflow = true;
                m_spare = SavedLink();
                m_link = &m_spare;
            } else {
                m_link = m_next++;
            }
        }
        m_tags.clearLink();
        m_texts.clear();
        m_badValue = false;
    }

    bool text(Member member, std::string_view written) override
    {
        SavedLink& link = *m_link;
        switch (member) {
        case Member::browser: return intern(m_names, written, &link.browser);
        case Member::collection: return intern(m_names, written, &link.collection);
        case Member::iconURL: {
            const QString* icon = m_icons.text(written, m_decoder);
            if (!icon)
                return false;
            link.iconURL = *icon;
            return true;
        }
        case Member::id: {
            std::optional<QUuid> id = parseUuid(written);
            if (!id && written.find('\\') != std::string_view::npos) {
                QString text;
                if (!m_decoder.decode(written, &text))
                    return false;
                id = parseUuid(QStringView(text));
            }
            if (id)
                link.id = *id;
            else
                m_badValue = true;
            return true;
        }
        case Member::importance: {
            QString text;
            if (written.find('\\') != std::string_view::npos) {
                if (!m_decoder.decode(written, &text))
                    return false;
            }
            const auto is = [&](const char* name) {
                return text.isNull() ? written == name : text == QLatin1StringView(name);
            };
            if (is("important"))
                link.importance = LinkImportance::important;
            else if (is("notNeeded"))
                link.importance = LinkImportance::notNeeded;
            else
                m_badValue = true;
            return true;
        }
        case Member::note: return m_texts.add(&link.note, written);
        case Member::title: return m_texts.add(&link.title, written);
        case Member::url: return m_texts.add(&link.url, written);
        default: m_badValue = true; return true;
        }
    }

    void createdAt(double seconds) override { m_link->createdAt = seconds; }

    void flag(Member member, bool value) override
    {
        (member == Member::isArchived ? m_link->isArchived : m_link->isFavorite) = value;
    }

    bool tag(std::string_view written) override { return m_tags.add(written, m_decoder); }

    bool endLink() override
    {
        m_texts.finish();
        if (m_tags.linkHasTags())
            m_link->tags = m_tags.take();
        return !m_badValue && !m_overflow;
    }

private:
    bool intern(Interned& table, std::string_view written, QString* out)
    {
        const QString* text = table.text(written, m_decoder);
        if (!text)
            return false;
        *out = QString(*text); // copied, then moved in (see Tags::take)
        return true;
    }

    QStringList m_collections;
    QList<SavedLink>* m_links = nullptr;
    SavedLink* m_link = nullptr;
    SavedLink* m_next = nullptr;
    SavedLink* m_end = nullptr;
    bool m_overflow = false;
    SavedLink m_spare;
    bool m_badValue = false;
    Decoder m_decoder;
    LinkTexts m_texts;
    Interned m_names;
    Interned m_icons;
    Tags m_tags;
};

// Links read by one thread at a time, and the fewest links that are read by several threads.
constexpr qsizetype kTaskLinks = 1024;
constexpr qsizetype kParallelLinks = 4 * kTaskLinks;
// The fewest bytes a link takes in a document (its required members, written compactly), and
// about as many as one takes as this program writes it.
constexpr std::size_t kSmallestLinkBytes = 160;
constexpr std::size_t kTypicalLinkBytes = 400;

// True when this processor runs the scanner as it is built.
bool scannerRuns()
{
#if defined(__x86_64__) && defined(TUCKERY_SCANNER_NEEDS_AVX2)
    static const bool avx2 = [] {
        // LZCNT is asked of the processor itself: not every compiler's __builtin_cpu_supports
        // knows the name.
        constexpr unsigned kLzcnt = 1u << 5; // leaf 0x80000001, ECX
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool lzcnt = __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) && (ecx & kLzcnt);
        return lzcnt && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
               && __builtin_cpu_supports("pclmul");
    }();
    return avx2;
#else
    return true;
#endif
}

// Where two links meet as this program writes them: the end of one, a comma, and the start of
// the next on a line of its own, indented by four blanks. In a document the scanner takes, a
// line break is never inside a text, so this is always a "}" and a "{" outside texts, of two
// neighbouring objects in a list: most often two links, but not always (a member this version
// does not know can hold such a list), so it is used to count links and cut runs, never to tell
// where a link lies.
constexpr std::string_view kLinkBreak = "},\n    {";
// How far from a break its "{" stands.
constexpr std::size_t kBreakToLink = kLinkBreak.size() - 1;
// About how many bytes of links one thread reads at a time.
constexpr std::size_t kRunBytes = std::size_t(1) << 18;

// Where the last break is (see kLinkBreak); npos when there is none. Searched from the end for
// its "}", which is rare, rather than byte by byte.
std::size_t lastLinkBreak(std::string_view document)
{
    std::size_t end = document.size();
    while (const void* found = ::memrchr(document.data(), '}', end)) {
        const std::size_t at = std::size_t(static_cast<const char*>(found) - document.data());
        if (document.substr(at, kLinkBreak.size()) == kLinkBreak)
            return at;
        end = at;
    }
    return std::string_view::npos;
}

// A copy of text, with readable padding after it, in memory kept from copy to copy.
class PaddedCopy {
public:
    std::string_view make(std::initializer_list<std::string_view> parts)
    {
        std::size_t size = 0;
        for (const std::string_view part : parts)
            size += part.size();
        const std::size_t needed = size + LibraryDocumentScanner::kPadding;
        if (needed > m_capacity) {
            m_capacity = std::max(needed, m_capacity * 2);
            m_bytes = std::make_unique<char[]>(m_capacity);
        }
        char* p = m_bytes.get();
        for (const std::string_view part : parts) {
            std::memcpy(p, part.data(), part.size());
            p += part.size();
        }
        std::memset(p, 0, LibraryDocumentScanner::kPadding);
        return std::string_view(m_bytes.get(), size);
    }
    std::size_t capacity(std::string_view copy) const
    {
        return m_capacity - std::size_t(copy.data() - m_bytes.get());
    }

private:
    std::unique_ptr<char[]> m_bytes;
    std::size_t m_capacity = 0;
};

// Where a link read from `text` (its "{" up to the next token) lies, `offset` being where text
// starts in the document.
LinkSpan spanOf(std::string_view text, std::size_t offset)
{
    return LinkSpan{offset, offset + text.rfind('}') + 1};
}

// Reads a document laid out as this program writes it without an outline of the whole: its
// links are cut at the breaks between them into runs of about kRunBytes, which threads read
// side by side, each as a list of its own; the document without the runs (its head and tail,
// with the first and the last link) is read as a document of its own, which finds where its
// links list is and checks everything but the runs. Nothing when the document is laid out in
// another way, or anything in it is not as a valid library has it: the caller then reads it in
// another way.
std::optional<Library> readInRuns(const char* data, std::size_t size, std::vector<LinkSpan>* spans)
{
    const std::string_view document(data, size);
    const std::size_t firstBreak = document.find(kLinkBreak);
    if (firstBreak == std::string_view::npos)
        return std::nullopt;
    const std::size_t lastBreak = lastLinkBreak(document);
    if (lastBreak == firstBreak)
        return std::nullopt;
    // Each run goes from the "{" after a break up to the "}" of a later break.
    std::vector<std::size_t> breaks{firstBreak};
    for (;;) {
        const std::size_t next = document.find(kLinkBreak, breaks.back() + kRunBytes);
        if (next >= lastBreak)
            break;
        breaks.push_back(next);
    }
    breaks.push_back(lastBreak);
    const std::size_t runs = breaks.size() - 1;
    const auto runText = [&](std::size_t run) {
        const std::size_t begin = breaks[run] + kBreakToLink;
        return document.substr(begin, breaks[run + 1] + 1 - begin);
    };

    // The head and tail: the document up to the comma of the first break, then from the link
    // after the last one.
    PaddedCopy ends;
    const std::string_view outer =
        ends.make({document.substr(0, firstBreak + 2), document.substr(lastBreak + kBreakToLink)});
    Builder outline;
    std::vector<std::string_view> texts;
    if (!LibraryDocumentScanner::scanOutline(outer.data(), outer.size(), ends.capacity(outer),
                                             outline, &texts))
        return std::nullopt;
    // The runs lie in the links list only if the links on either side of them are two
    // neighbouring links of it.
    const char* const junction = outer.data() + firstBreak + 2;
    const auto tail = std::find_if(texts.begin(), texts.end(), [junction](std::string_view text) {
        return text.data() == junction;
    });
    if (tail == texts.end() || tail == texts.begin())
        return std::nullopt;
    const std::size_t headLinks = std::size_t(tail - texts.begin());

    // How many links each run holds, by its breaks (reading it checks the number). A break
    // can also stand inside a link, and two links can meet without one, so where each link lies
    // is taken from the reading itself.
    std::vector<qsizetype> firsts(runs + 1, 0);
    std::vector<std::vector<LinkSpan>> inner(spans ? runs : 0);
    const bool counted = runInChunks<char>(qsizetype(runs), 1, 2, [&](char&, qsizetype run, qsizetype) {
        const std::string_view text = runText(std::size_t(run));
        qsizetype links = 1;
        for (std::size_t at = text.find(kLinkBreak); at != std::string_view::npos;
             at = text.find(kLinkBreak, at + 1))
            ++links;
        firsts[std::size_t(run) + 1] = links;
        return true;
    });
    if (!counted)
        return std::nullopt;
    firsts[0] = qsizetype(headLinks);
    for (std::size_t run = 1; run <= runs; ++run)
        firsts[run] += firsts[run - 1];
    const qsizetype count = firsts[runs] + qsizetype(texts.size() - headLinks);

    QList<SavedLink> links(count);
    SavedLink* const records = links.data();
    struct Reader {
        Builder builder;
        LibraryDocumentScanner::LinkScanner scanner;
        PaddedCopy copy;
        std::vector<std::string_view> objects;
    };
    const bool read = runInChunks<Reader>(qsizetype(runs) + 1, 1, 2,
                                          [&](Reader& reader, qsizetype run, qsizetype) {
        if (std::size_t(run) == runs) {
            // The links of the head and the tail, before and after the runs'.
            qsizetype record = 0;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                if (i == headLinks)
                    record = firsts[runs];
                reader.builder.aim(records + record++);
                const std::string_view text = texts[i];
                if (!reader.scanner.read(text, ends.capacity(text), reader.builder))
                    return false;
            }
            return true;
        }
        const std::string_view runBytes = runText(std::size_t(run));
        const std::string_view text = reader.copy.make({"[", runBytes, "]"});
        reader.builder.fill(records + firsts[std::size_t(run)], records + firsts[std::size_t(run) + 1]);
        reader.objects.clear();
        const bool ok = reader.scanner.readArray(text, reader.copy.capacity(text), reader.builder,
                                                 spans ? &reader.objects : nullptr)
                        && reader.builder.filled();
        reader.builder.fill(nullptr, nullptr);
        if (ok && spans) {
            // The copy holds the run after its "[".
            const std::size_t offset = std::size_t(runBytes.data() - data);
            std::vector<LinkSpan>& places = inner[std::size_t(run)];
            places.reserve(reader.objects.size());
            for (const std::string_view object : reader.objects) {
                const std::size_t begin = offset + std::size_t(object.data() - text.data()) - 1;
                places.push_back(LinkSpan{begin, begin + object.size()});
            }
        }
        return ok;
    });
    if (!read)
        return std::nullopt;
    if (spans) {
        // The head's texts lie where they lie in the document; the tail's follow the head in
        // the copy.
        const auto inDocument = [&](std::string_view text) {
            const std::size_t at = std::size_t(text.data() - outer.data());
            return at < firstBreak + 2 ? at : at - (firstBreak + 2) + lastBreak + kBreakToLink;
        };
        spans->clear();
        spans->reserve(std::size_t(count));
        for (std::size_t i = 0; i < headLinks; ++i)
            spans->push_back(spanOf(texts[i], inDocument(texts[i])));
        for (const std::vector<LinkSpan>& places : inner)
            spans->insert(spans->end(), places.begin(), places.end());
        for (std::size_t i = headLinks; i < texts.size(); ++i)
            spans->push_back(spanOf(texts[i], inDocument(texts[i])));
    }
    Library library;
    library.collections = outline.takeCollections();
    library.setLinks(std::move(links));
    return library;
}

} // namespace

std::size_t padding()
{
    return LibraryDocumentScanner::kPadding;
}

std::optional<Library> read(const char* data, std::size_t size, std::size_t capacity,
                            std::vector<LinkSpan>* spans)
{
    if (spans)
        spans->clear();
    if (capacity < size + padding() || !scannerRuns())
        return std::nullopt;
    Builder outline;
    // A document too small to be read on several threads (or any on a processor that runs one)
    // is read in one pass, its links with the rest.
    if (ParallelChunks::helpersFor(qsizetype(size / kSmallestLinkBytes), kTaskLinks, kParallelLinks)
        == 0) {
        QList<SavedLink> links;
        links.reserve(qsizetype(size / kTypicalLinkBytes));
        outline.appendTo(&links);
        if (!LibraryDocumentScanner::scanOutline(data, size, capacity, outline, nullptr))
            return std::nullopt;
        // Room made for links longer than guessed is not kept, unless it is little: moving the
        // list elsewhere would then cost more than the room holds.
        constexpr qsizetype kKeptRoomBytes = qsizetype(256) << 10;
        const qsizetype room = links.capacity() - links.size();
        if (room > links.size() / 8 && room * qsizetype(sizeof(SavedLink)) > kKeptRoomBytes)
            links.squeeze();
        Library library;
        library.collections = outline.takeCollections();
        library.setLinks(std::move(links));
        return library;
    }
    if (std::optional<Library> library = readInRuns(data, size, spans))
        return library;
    std::vector<std::string_view> texts;
    if (!LibraryDocumentScanner::scanOutline(data, size, capacity, outline, &texts))
        return std::nullopt;

    // Every record is made at once, in its place; the links are then read into them in runs
    // of consecutive links, by as many threads as the processor runs side by side.
    const qsizetype count = qsizetype(texts.size());
    QList<SavedLink> links(count);
    SavedLink* const records = links.data();
    const char* const end = data + capacity;
    // Each thread has its own parser and builder (so a repeated text is shared within its
    // links only).
    struct Reader {
        Builder builder;
        LibraryDocumentScanner::LinkScanner scanner;
    };
    const bool read = runInChunks<Reader>(count, kTaskLinks, kParallelLinks,
                                          [&](Reader& reader, qsizetype first, qsizetype last) {
        for (qsizetype i = first; i < last; ++i) {
            const std::string_view text = texts[std::size_t(i)];
            reader.builder.aim(records + i);
            if (!reader.scanner.read(text, std::size_t(end - text.data()), reader.builder))
                return false;
        }
        return true;
    });
    if (!read)
        return std::nullopt;
    if (spans) {
        spans->reserve(texts.size());
        for (const std::string_view text : texts)
            spans->push_back(spanOf(text, std::size_t(text.data() - data)));
    }

    Library library;
    library.collections = outline.takeCollections();
    library.setLinks(std::move(links));
    return library;
}

namespace {

// The value of each hexadecimal digit among the first 128 characters; -1 for the others.
constexpr std::array<signed char, 128> kHexDigits = [] {
    std::array<signed char, 128> digits{};
    for (int c = 0; c < 128; ++c) {
        digits[std::size_t(c)] = c >= '0' && c <= '9'   ? char(c - '0')
                                 : c >= 'a' && c <= 'f' ? char(c - 'a' + 10)
                                 : c >= 'A' && c <= 'F' ? char(c - 'A' + 10)
                                                        : char(-1);
    }
    return digits;
}();

// The 36-character form in units of any width.
template <typename Text>
std::optional<QUuid> parseUuidText(const Text& text)
{
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return std::nullopt;
    // Where each byte's two digits start.
    static constexpr std::array<std::uint8_t, 16> kStarts = {0,  2,  4,  6,  9,  11, 14, 16,
                                                             19, 21, 24, 26, 28, 30, 32, 34};
    const auto digit = [&text](std::size_t i) {
        const auto c = std::make_unsigned_t<typename Text::value_type>(text[i]);
        return c < 128 ? int(kHexDigits[c]) : -1;
    };
    uchar bytes[16];
    int invalid = 0;
    for (std::size_t i = 0; i < 16; ++i) {
        const int high = digit(kStarts[i]);
        const int low = digit(kStarts[i] + 1);
        invalid |= high | low;
        bytes[i] = uchar((high << 4) | (low & 0xF));
    }
    if (invalid < 0)
        return std::nullopt;
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace

std::optional<QUuid> parseUuid(QStringView text)
{
    return parseUuidText(std::u16string_view(text.utf16(), std::size_t(text.size())));
}

namespace {

// Eight hexadecimal digits in a word, the first in its lowest byte, as the number they write;
// false when one of them is no such digit. Each byte is worked on in its own lane of the word.
bool hexWord(std::uint64_t word, std::uint32_t* out)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHigh = kOnes * 0x80;
    if (word & kHigh)
        return false;
    // The high bit of each byte from `low` to `high`.
    const auto within = [](std::uint64_t x, std::uint64_t low, std::uint64_t high) {
        return (x + kOnes * (0x80 - low)) & ~(x + kOnes * (0x7F - high)) & kHigh;
    };
    const std::uint64_t digits = within(word, '0', '9');
    const std::uint64_t letters = within(word | kOnes * 0x20, 'a', 'f');
    if ((digits | letters) != kHigh)
        return false;
    std::uint64_t value = (word & kOnes * 0x0F) + (letters >> 7) * 9;
    // Two digits to a byte, then the four bytes side by side, the first lowest.
    value = ((value & 0x000F000F000F000Full) << 4) | ((value >> 8) & 0x000F000F000F000Full);
    value = (value | (value >> 8)) & 0x0000FFFF0000FFFFull;
    value = (value | (value >> 16)) & 0xFFFFFFFFull;
    *out = __builtin_bswap32(std::uint32_t(value));
    return true;
}

std::uint64_t twoHalves(const char* first, const char* second)
{
    std::uint32_t low;
    std::uint32_t high;
    std::memcpy(&low, first, 4);
    std::memcpy(&high, second, 4);
    return std::uint64_t(low) | (std::uint64_t(high) << 32);
}

} // namespace

std::optional<QUuid> parseUuid(std::string_view bytes)
{
    if constexpr (std::endian::native != std::endian::little) {
        return parseUuidText(bytes);
    } else {
        if (bytes.size() != 36 || bytes[8] != '-' || bytes[13] != '-' || bytes[18] != '-'
            || bytes[23] != '-')
            return std::nullopt;
        const char* p = bytes.data();
        std::uint64_t first;
        std::uint64_t last;
        std::memcpy(&first, p, 8);
        std::memcpy(&last, p + 28, 8);
        std::uint32_t a, b, c, d;
        if (!hexWord(first, &a) || !hexWord(twoHalves(p + 9, p + 14), &b)
            || !hexWord(twoHalves(p + 19, p + 24), &c) || !hexWord(last, &d))
            return std::nullopt;
        return QUuid(a, ushort(b >> 16), ushort(b), uchar(c >> 24), uchar(c >> 16), uchar(c >> 8),
                     uchar(c), uchar(d >> 24), uchar(d >> 16), uchar(d >> 8), uchar(d));
    }
}

} // namespace LibraryFileReader
