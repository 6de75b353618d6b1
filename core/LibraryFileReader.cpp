#include "LibraryFileReader.h"

#include "LibraryDocumentScanner.h"

#include <QStringDecoder>
#include <QStringList>

#include <string_view>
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
            std::optional<QUuid> id;
            if (value.size() == 36) {
                char16_t units[36];
                for (int i = 0; i < 36; ++i)
                    units[i] = char16_t(static_cast<unsigned char>(value[std::size_t(i)]));
                id = parseUuid(QStringView(units, 36));
            }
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
    // A link takes some 500 bytes in the written form: room for nearly all of them at once.
    builder.reserve(qsizetype(size / 600));
    if (!LibraryDocumentScanner::scan(data, size, capacity, builder))
        return std::nullopt;
    return builder.take();
}

std::optional<QUuid> parseUuid(QStringView text)
{
    if (text.size() != 36)
        return std::nullopt;
    uchar bytes[16];
    int nibble = 0;
    for (qsizetype i = 0; i < 36; ++i) {
        const char16_t c = text[i].unicode();
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != u'-')
                return std::nullopt;
            continue;
        }
        int value;
        if (c >= u'0' && c <= u'9')
            value = c - u'0';
        else if (c >= u'a' && c <= u'f')
            value = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            value = c - u'A' + 10;
        else
            return std::nullopt;
        if (nibble % 2 == 0)
            bytes[nibble / 2] = uchar(value << 4);
        else
            bytes[nibble / 2] |= uchar(value);
        ++nibble;
    }
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace LibraryFileReader
