#include "LibraryFileReader.h"

#include "LibraryDocumentScanner.h"

#include <QStringDecoder>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_map>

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


// Builds the library from the scanner's values.
class Builder final : public LibraryDocumentScanner::Sink {
public:
    void reserve(qsizetype links) { m_links.reserve(links); }

    Library take()
    {
        // A bound far above the count (many "{" inside texts) would leave the room held.
        if (m_links.capacity() - m_links.size() > m_links.size() / 8 + 64)
            m_links.squeeze();
        Library library;
        library.collections = std::move(m_collections);
        library.setLinks(std::move(m_links));
        return library;
    }

    void collection(std::string_view name) override { m_collections.append(text(name)); }

    void beginLink() override
    {
        m_links.emplaceBack();
        m_tags.clear();
        m_badValue = false;
    }

    void text(Member member, std::string_view value) override
    {
        SavedLink& link = m_links.back();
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

    void createdAt(double seconds) override { m_links.back().createdAt = seconds; }

    void flag(Member member, bool value) override
    {
        (member == Member::isArchived ? m_links.back().isArchived : m_links.back().isFavorite) = value;
    }

    void tag(std::string_view tag) override { m_tags.append(m_tagTexts.text(tag)); }

    bool endLink() override
    {
        if (!m_tags.isEmpty())
            m_links.back().tags = SavedLink::normalizedTags(m_tags);
        return !m_badValue;
    }

private:
    static QString text(std::string_view bytes) { return LibraryFileReader::text(bytes); }

    QStringList m_collections;
    QList<SavedLink> m_links;
    QStringList m_tags;
    bool m_badValue = false;
    Interned m_names;
    Interned m_icons;
    Interned m_tagTexts;
};

// At least the number of links a document of these bytes can hold: each link is an object of
// its own, opened by a "{", and takes at least 155 bytes (the names of its nine required
// members with empty texts, a date of one digit and an id).
qsizetype linkBound(const char* data, std::size_t size)
{
    const std::size_t smallestLink = 155;
    const std::size_t limit = size / smallestLink + 1;
    std::size_t count = 0;
    const char* p = data;
    const char* const end = data + size;
    while (count < limit
           && (p = static_cast<const char*>(std::memchr(p, '{', std::size_t(end - p)))) != nullptr) {
        ++count;
        ++p;
    }
    return qsizetype(count);
}

// True when this processor runs the scanner as it is built.
bool scannerRuns()
{
#if defined(__x86_64__) && defined(TUCKERY_SCANNER_NEEDS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")
                             && __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("lzcnt");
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
    Builder builder;
    // Room for every link at once, so that the list is never moved while it fills.
    builder.reserve(linkBound(data, size));
    if (!LibraryDocumentScanner::scan(data, size, capacity, builder))
        return std::nullopt;
    return builder.take();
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
