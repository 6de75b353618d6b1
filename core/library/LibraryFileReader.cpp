#include "library/LibraryFileReader.h"

#include "library/LibraryDocumentScanner.h"
#include "common/ParallelChunks.h"

#include <QStringDecoder>
#include <QStringList>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace LibraryFileReader {

namespace {

using Member = LibraryDocumentScanner::Member;

QString text(std::string_view bytes)
{
    // QString::fromUtf8 drops a U+FEFF that starts the text, taking it for a byte-order mark.
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        return decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    }
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// Values that repeat from link to link (browser and collection names, icon addresses, tags)
// share one text.
class Interned {
public:
    const QString& text(std::string_view bytes)
    {
        auto it = m_texts.find(bytes);
        if (it == m_texts.end()) {
            // The key is kept in its own buffer: the scanner's text lives only for the call.
            QByteArray key(bytes.data(), qsizetype(bytes.size()));
            const std::string_view view(key.constData(), std::size_t(key.size()));
            it = m_texts.emplace(view, Entry{std::move(key), LibraryFileReader::text(bytes)}).first;
        }
        return it->second.text;
    }

private:
    struct Entry {
        QByteArray key;
        QString text;
    };
    std::unordered_map<std::string_view, Entry> m_texts;
};


// Builds the records from the scanner's values: the collections, and each link into the
// record it is aimed at.
class Builder final : public LibraryDocumentScanner::Sink {
public:
    // The record the next link's values go to; it starts out as a default one.
    void aim(SavedLink* link) { m_link = link; }
    // Makes every link that begins a record of its own, appended to `links`.
    void appendTo(QList<SavedLink>* links) { m_links = links; }

    QStringList takeCollections() { return std::move(m_collections); }

    void collection(std::string_view name) override { m_collections.append(text(name)); }

    void beginLink() override
    {
        if (m_links)
            m_link = &m_links->emplaceBack();
        m_tags.clear();
        m_badValue = false;
    }

    void text(Member member, std::string_view value) override
    {
        SavedLink& link = *m_link;
        switch (member) {
        case Member::browser: link.browser = m_names.text(value); break;
        case Member::collection: link.collection = m_names.text(value); break;
        case Member::iconURL: link.iconURL = m_icons.text(value); break;
        case Member::id: {
            const std::optional<QUuid> id = parseUuid(value);
            if (id)
                link.id = *id;
            else
                m_badValue = true;
            break;
        }
        case Member::importance:
            if (value == "important")
                link.importance = LinkImportance::important;
            else if (value == "notNeeded")
                link.importance = LinkImportance::notNeeded;
            else
                m_badValue = true;
            break;
        case Member::note: link.note = LibraryFileReader::text(value); break;
        case Member::title: link.title = LibraryFileReader::text(value); break;
        case Member::url: link.url = LibraryFileReader::text(value); break;
        default: m_badValue = true; break;
        }
    }

    void createdAt(double seconds) override { m_link->createdAt = seconds; }

    void flag(Member member, bool value) override
    {
        (member == Member::isArchived ? m_link->isArchived : m_link->isFavorite) = value;
    }

    void tag(std::string_view tag) override { m_tags.append(m_tagTexts.text(tag)); }

    bool endLink() override
    {
        if (!m_tags.isEmpty())
            m_link->tags = SavedLink::normalizedTags(m_tags);
        return !m_badValue;
    }

private:
    static QString text(std::string_view bytes) { return LibraryFileReader::text(bytes); }

    QStringList m_collections;
    QList<SavedLink>* m_links = nullptr;
    SavedLink* m_link = nullptr;
    QStringList m_tags;
    bool m_badValue = false;
    Interned m_names;
    Interned m_icons;
    Interned m_tagTexts;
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

} // namespace

std::size_t padding()
{
    return LibraryDocumentScanner::kPadding;
}

std::optional<Library> read(const char* data, std::size_t size, std::size_t capacity)
{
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
        // Room made for links longer than guessed is not kept.
        if (links.capacity() > links.size() + links.size() / 8)
            links.squeeze();
        Library library;
        library.collections = outline.takeCollections();
        library.setLinks(std::move(links));
        return library;
    }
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

std::optional<QUuid> parseUuid(std::string_view bytes)
{
    return parseUuidText(bytes);
}

} // namespace LibraryFileReader
