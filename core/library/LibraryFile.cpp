#include "library/LibraryFile.h"

#include "library/AtomicFileWrite.h"
#include "library/LibraryFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QCborArray>
#include <QCborMap>
#include <QJsonObject>

#include <functional>
#include <string_view>
#include <vector>

#include <QScopeGuard>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// What a message names: the file when its name is known, else the library.
QString subject(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("The library")
                              : QStringLiteral("The file “%1”").arg(fileName);
}

LibraryFileError corrupt(const QString& fileName, const QString& detail)
{
    return {LibraryFileError::Kind::corrupt,
            QStringLiteral("%1 couldn’t be read because it isn’t in the correct format (%2).")
                .arg(subject(fileName), detail)};
}

// ---- writing ---------------------------------------------------------------------------------

// Appends to a byte buffer through a raw pointer; every write first makes room for its
// worst case, so the hot loops check no capacity per byte.
// With a sink, the buffer is handed to the sink whenever it fills, so a document of any size
// is written through one small buffer.
class Writer {
public:
    using Sink = std::function<bool(const char* data, qsizetype size)>;

    explicit Writer(qsizetype capacity, Sink sink = {}) : m_sink(std::move(sink))
    {
        m_out.resize(std::max<qsizetype>(capacity, 256));
    }

    // Without a sink: everything written.
    QByteArray take()
    {
        m_out.truncate(m_used);
        return std::move(m_out);
    }

    // With a sink: hands over the rest; false when the sink refused any part.
    bool finish()
    {
        flush();
        return !m_sinkFailed;
    }

    void indent(int level)
    {
        char* p = room(level * 2);
        std::memset(p, ' ', size_t(level) * 2);
        m_used += level * 2;
    }

    template <std::size_t N>
    void key(int level, const char (&name)[N])
    {
        indent(level);
        constexpr qsizetype length = N - 1;
        char* p = room(length + 5);
        *p++ = '"';
        std::memcpy(p, name, length);
        p += length;
        std::memcpy(p, "\" : ", 4);
        m_used += length + 5;
    }

    // A JSON string with the standard escapes, "/" and U+FEFF escaped as well; other characters
    // as UTF-8.
    void string(const QString& text)
    {
        const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype size = text.size();
        // At most 6 bytes per UTF-16 unit (an escaped control character), plus the quotes.
        char* const begin = room(size * 6 + 2);
        char* p = begin;
        *p++ = '"';
        static const char hex[] = "0123456789abcdef";
        qsizetype i = 0;
        while (i < size) {
#ifdef __SSE2__
            // Eight units at a time while they are plain ASCII that needs no escape.
            while (i + 8 <= size) {
                const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
                const __m128i nonAscii = _mm_and_si128(units, _mm_set1_epi16(short(0xFF80)));
                const __m128i control = _mm_cmplt_epi16(units, _mm_set1_epi16(0x20));
                const __m128i special = _mm_or_si128(
                    _mm_or_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('"')),
                                 _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'))),
                    _mm_cmpeq_epi16(units, _mm_set1_epi16('/')));
                const __m128i bad = _mm_or_si128(
                    _mm_or_si128(_mm_xor_si128(_mm_cmpeq_epi16(nonAscii, _mm_setzero_si128()),
                                               _mm_set1_epi16(-1)),
                                 control),
                    special);
                if (_mm_movemask_epi8(bad) != 0)
                    break;
                _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(units, units));
                p += 8;
                i += 8;
            }
#endif
            // One unit at a time through a block that needs escapes or encoding.
            const qsizetype blockEnd = std::min<qsizetype>(size, i + 8);
            while (i < blockEnd) {
                char32_t c = data[i++];
                if (c < 0x80) {
                    if (c >= 0x20 && c != '"' && c != '\\' && c != '/') {
                        *p++ = char(c);
                        continue;
                    }
                    *p++ = '\\';
                    switch (c) {
                    case '"': *p++ = '"'; break;
                    case '\\': *p++ = '\\'; break;
                    case '/': *p++ = '/'; break;
                    case '\b': *p++ = 'b'; break;
                    case '\f': *p++ = 'f'; break;
                    case '\n': *p++ = 'n'; break;
                    case '\r': *p++ = 'r'; break;
                    case '\t': *p++ = 't'; break;
                    default:
                        *p++ = 'u';
                        *p++ = '0';
                        *p++ = '0';
                        *p++ = hex[c >> 4];
                        *p++ = hex[c & 0xF];
                    }
                    continue;
                }
                if (c == 0xFEFF) {
                    // A reader may take this character for a byte-order mark and drop it.
                    std::memcpy(p, "\\ufeff", 6);
                    p += 6;
                    continue;
                }
                if (QChar::isHighSurrogate(c) && i < size && QChar::isLowSurrogate(data[i])) {
                    c = QChar::surrogateToUcs4(char16_t(c), data[i++]);
                } else if (QChar::isSurrogate(c)) {
                    c = 0xFFFD; // an unpaired surrogate cannot be written as UTF-8
                }
                if (c < 0x800) {
                    *p++ = char(0xC0 | (c >> 6));
                    *p++ = char(0x80 | (c & 0x3F));
                } else if (c < 0x10000) {
                    *p++ = char(0xE0 | (c >> 12));
                    *p++ = char(0x80 | ((c >> 6) & 0x3F));
                    *p++ = char(0x80 | (c & 0x3F));
                } else {
                    *p++ = char(0xF0 | (c >> 18));
                    *p++ = char(0x80 | ((c >> 12) & 0x3F));
                    *p++ = char(0x80 | ((c >> 6) & 0x3F));
                    *p++ = char(0x80 | (c & 0x3F));
                }
            }
        }
        *p++ = '"';
        m_used += p - begin;
    }

    // The 36-character form with upper-case digits, in quotes.
    void uuid(const QUuid& id)
    {
        static const char hex[] = "0123456789ABCDEF";
        const QByteArray bytes = id.toRfc4122();
        char* p = room(38);
        *p++ = '"';
        for (int i = 0; i < 16; ++i) {
            if (i == 4 || i == 6 || i == 8 || i == 10)
                *p++ = '-';
            *p++ = hex[uchar(bytes[i]) >> 4];
            *p++ = hex[uchar(bytes[i]) & 0xF];
        }
        *p++ = '"';
        m_used += 38;
    }

    // The shortest text that reads back to the same double.
    void number(double value)
    {
        char* p = room(32);
        const auto result = std::to_chars(p, p + 32, value);
        m_used += result.ptr - p;
    }

    void integer(int value)
    {
        char* p = room(16);
        m_used += std::to_chars(p, p + 16, value).ptr - p;
    }

    void boolean(bool value)
    {
        if (value)
            raw("true");
        else
            raw("false");
    }

    template <std::size_t N>
    void raw(const char (&text)[N])
    {
        std::memcpy(room(qsizetype(N - 1)), text, N - 1);
        m_used += qsizetype(N - 1);
    }

    void raw(char c)
    {
        *room(1) = c;
        ++m_used;
    }

    void bytes(const char* data, qsizetype size)
    {
        std::memcpy(room(size), data, std::size_t(size));
        m_used += size;
    }

    // How many bytes were written so far.
    quint64 position() const { return m_handedOver + quint64(m_used); }

    void stringArray(const QStringList& items, int level)
    {
        if (items.isEmpty()) {
            raw("[]");
            return;
        }
        raw("[\n");
        for (qsizetype i = 0; i < items.size(); ++i) {
            indent(level + 1);
            string(items[i]);
            if (i + 1 < items.size())
                raw(",\n");
            else
                raw("\n");
        }
        indent(level);
        raw(']');
    }

private:
    // A pointer to at least `bytes` writable bytes at the end of what is written.
    char* room(qsizetype bytes)
    {
        if (m_used + bytes > m_out.size()) {
            if (m_sink)
                flush();
            if (m_used + bytes > m_out.size())
                m_out.resize(std::max(m_out.size() * 2, m_used + bytes));
        }
        return m_out.data() + m_used;
    }

    void flush()
    {
        if (m_used > 0 && !m_sinkFailed)
            m_sinkFailed = !m_sink(m_out.constData(), m_used);
        m_handedOver += m_used;
        m_used = 0;
    }

    QByteArray m_out;
    qsizetype m_used = 0;
    quint64 m_handedOver = 0; // to the sink
    Sink m_sink;
    bool m_sinkFailed = false;
};

// The link's object, from its "{" (the line's indent is written before) to its "}".
void writeLink(Writer& w, const SavedLink& link)
{
    constexpr int level = 2;
    w.raw("{\n");
    w.key(level + 1, "browser");
    w.string(link.browser);
    w.raw(",\n");
    w.key(level + 1, "collection");
    w.string(link.collection);
    w.raw(",\n");
    w.key(level + 1, "createdAt");
    w.number(link.createdAt);
    w.raw(",\n");
    if (link.iconURL) {
        w.key(level + 1, "iconURL");
        w.string(*link.iconURL);
        w.raw(",\n");
    }
    w.key(level + 1, "id");
    w.uuid(link.id);
    w.raw(",\n");
    if (link.importance) {
        w.key(level + 1, "importance");
        w.string(link.importance->rawValue());
        w.raw(",\n");
    }
    w.key(level + 1, "isArchived");
    w.boolean(link.isArchived);
    w.raw(",\n");
    w.key(level + 1, "isFavorite");
    w.boolean(link.isFavorite);
    w.raw(",\n");
    w.key(level + 1, "note");
    w.string(link.note);
    w.raw(",\n");
    w.key(level + 1, "tags");
    w.stringArray(link.tags, level + 1);
    w.raw(",\n");
    w.key(level + 1, "title");
    w.string(link.title);
    w.raw(",\n");
    w.key(level + 1, "url");
    w.string(link.url);
    w.raw('\n');
    w.indent(level);
    w.raw('}');
}

// ---- reading ---------------------------------------------------------------------------------
//
// A document is read by LibraryFileReader (simdjson) when it is a valid library. Any other is
// parsed by QJsonDocument, which says what is wrong with it, and read through QCborMap /
// QCborArray views of the same data (QCborMap::fromJsonObject shares it).

// Reads the members of link objects; on failure `problem` says what was wrong.
class LinkReader {
public:
    QString problem;

    bool read(const QCborMap& object, SavedLink* link)
    {
        m_object = &object;
        return internedString(QLatin1StringView("browser"), &link->browser, &m_lastBrowser)
               && internedString(QLatin1StringView("collection"), &link->collection,
                                 &m_lastCollection)
               && number(QLatin1StringView("createdAt"), &link->createdAt)
               && optionalString(QLatin1StringView("iconURL"), &link->iconURL)
               && id(&link->id) && importance(&link->importance)
               && boolean(QLatin1StringView("isArchived"), &link->isArchived)
               && boolean(QLatin1StringView("isFavorite"), &link->isFavorite)
               && string(QLatin1StringView("note"), &link->note) && tags(&link->tags)
               && string(QLatin1StringView("title"), &link->title)
               && string(QLatin1StringView("url"), &link->url);
    }

private:
    // The member's value without copying it; nothing when the member is absent.
    std::optional<QCborValueConstRef> member(QLatin1StringView key) const
    {
        const QCborMap::ConstIterator it = m_object->constFind(key);
        if (it == m_object->constEnd())
            return std::nullopt;
        return it.value();
    }

    static bool isString(const std::optional<QCborValueConstRef>& value)
    {
        return value && value->isString();
    }

    static bool isAbsentOrNull(const std::optional<QCborValueConstRef>& value)
    {
        return !value || value->isNull() || value->isUndefined();
    }

    bool string(QLatin1StringView key, QString* out)
    {
        const auto value = member(key);
        if (!isString(value))
            return fail(key, "must be a string");
        *out = value->toString();
        return true;
    }

    // Browser and collection names repeat from link to link: share the text of the last one.
    bool internedString(QLatin1StringView key, QString* out, std::pair<QCborValue, QString>* last)
    {
        const auto value = member(key);
        if (!isString(value))
            return fail(key, "must be a string");
        const QCborValue concrete = *value;
        if (concrete != last->first) {
            last->first = concrete;
            last->second = concrete.toString();
        }
        *out = last->second;
        return true;
    }

    bool optionalString(QLatin1StringView key, std::optional<QString>* out)
    {
        const auto value = member(key);
        if (isAbsentOrNull(value))
            return true;
        if (!value->isString())
            return fail(key, "must be a string");
        *out = value->toString();
        return true;
    }

    bool boolean(QLatin1StringView key, bool* out)
    {
        const auto value = member(key);
        if (!value || !value->isBool())
            return fail(key, "must be true or false");
        *out = value->type() == QCborValue::True;
        return true;
    }

    bool number(QLatin1StringView key, double* out)
    {
        const auto value = member(key);
        // A zero written with a minus sign reads as +0, whatever its form.
        if (value && value->isInteger())
            *out = double(value->toInteger()) + 0.0;
        else if (value && value->isDouble())
            *out = value->toDouble() + 0.0;
        else
            return fail(key, "must be a number");
        return true;
    }

    bool id(QUuid* out)
    {
        QString text;
        if (!string(QLatin1StringView("id"), &text))
            return false;
        const std::optional<QUuid> uuid = LibraryFileReader::parseUuid(text);
        if (!uuid)
            return fail(QLatin1StringView("id"), "must be a UUID");
        *out = *uuid;
        return true;
    }

    bool importance(std::optional<LinkImportance>* out)
    {
        std::optional<QString> raw;
        if (!optionalString(QLatin1StringView("importance"), &raw))
            return false;
        if (!raw)
            return true;
        *out = LinkImportance::fromRawValue(*raw);
        if (!*out)
            return fail(QLatin1StringView("importance"), "must be “important” or “notNeeded”");
        return true;
    }

    bool tags(QStringList* out)
    {
        const auto value = member(QLatin1StringView("tags"));
        if (isAbsentOrNull(value))
            return true;
        if (!value->isArray())
            return fail(QLatin1StringView("tags"), "must be a list of strings");
        const QCborArray array = value->toArray();
        if (array.isEmpty())
            return true;
        QStringList tags;
        tags.reserve(array.size());
        for (const QCborValue& tag : array) {
            if (!tag.isString())
                return fail(QLatin1StringView("tags"), "must be a list of strings");
            tags.append(tag.toString());
        }
        *out = SavedLink::normalizedTags(tags);
        return true;
    }

    bool fail(QLatin1StringView key, const char* what)
    {
        problem = QStringLiteral("“%1” %2").arg(key, QString::fromUtf8(what));
        return false;
    }

    const QCborMap* m_object = nullptr;
    std::pair<QCborValue, QString> m_lastBrowser;
    std::pair<QCborValue, QString> m_lastCollection;
};

} // namespace

namespace {

// A library JSON cannot hold: a date that is not a finite number.
std::optional<LibraryFileError> encodingProblem(const QList<SavedLink>& links, const QString& fileName)
{
    for (const SavedLink& link : links) {
        if (!std::isfinite(link.createdAt)) {
            return LibraryFileError{
                LibraryFileError::Kind::notEncodable,
                QStringLiteral("%1 couldn’t be saved because the link “%2” has an invalid date.")
                    .arg(subject(fileName), link.title)};
        }
    }
    return std::nullopt;
}

// The document: the collections, `count` links (link(w, i) writes the i-th one's object) and
// the version. With `spans`, where each link's object is in it.
template <typename WriteLink>
void writeDocument(Writer& w, int version, const QStringList& collections, qsizetype count,
                   const WriteLink& link, std::vector<LinkSpan>* spans = nullptr)
{
    w.raw("{\n");
    w.key(1, "collections");
    w.stringArray(collections, 1);
    w.raw(",\n");
    w.key(1, "links");
    if (count == 0) {
        w.raw("[]");
    } else {
        w.raw("[\n");
        for (qsizetype i = 0; i < count; ++i) {
            w.indent(2);
            const quint64 begin = w.position();
            link(w, i);
            if (spans)
                spans->push_back(LinkSpan{begin, w.position()});
            if (i + 1 < count)
                w.raw(",\n");
            else
                w.raw("\n");
        }
        w.indent(1);
        w.raw(']');
    }
    w.raw(",\n");
    w.key(1, "version");
    w.integer(version);
    w.raw("\n}\n");
}

void writeDocument(Writer& w, const Library& library, std::vector<LinkSpan>* spans = nullptr)
{
    const QList<SavedLink>& links = library.links();
    writeDocument(
        w, library.version, library.collections, links.size(),
        [&links](Writer& out, qsizetype i) { writeLink(out, links[i]); }, spans);
}

} // namespace

Result<QByteArray, LibraryFileError> LibraryFile::encode(const Library& library,
                                                         const QString& fileName)
{
    if (const auto problem = encodingProblem(library.links(), fileName))
        return *problem;
    qsizetype expected = 64;
    for (const SavedLink& link : library.links()) {
        expected += 420 + (link.title.size() + link.url.size() + link.note.size()) * 11 / 10
                    + link.tags.size() * 24 + (link.iconURL ? link.iconURL->size() + 24 : 0);
    }
    Writer w(expected);
    writeDocument(w, library);
    return w.take();
}

namespace {

constexpr char kMark[] = "\xEF\xBB\xBF"; // U+FEFF in UTF-8

// The document with every U+FEFF written as it stands inside a text written as an escape
// instead. QJsonDocument keeps an escaped one, but drops one that starts a text written
// without escapes, taking it for a byte-order mark.
QByteArray escapeMarksInTexts(const QByteArray& bytes)
{
    QByteArray escaped;
    escaped.reserve(bytes.size() + 64);
    bool inText = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (inText) {
            if (c == '\\' && i + 1 < bytes.size()) {
                escaped += c;
                escaped += bytes[++i];
                continue;
            }
            if (c == '"') {
                inText = false;
            } else if (c == kMark[0] && QByteArrayView(bytes).sliced(i).startsWith(kMark)) {
                escaped += "\\ufeff";
                i += 2;
                continue;
            }
        } else if (c == '"') {
            inText = true;
        }
        escaped += c;
    }
    return escaped;
}

// The QtCore reading of a document, with its message for whatever is wrong.
Result<Library, LibraryFileError> decodeWithQt(const QByteArray& bytes, const QString& fileName)
{
    QJsonParseError parseError;
    QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return corrupt(fileName, QStringLiteral("it is not valid JSON: %1 at byte %2")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset));
    // A text keeps a U+FEFF it starts with. (Read anew only once the document is known to be
    // JSON, so that a message's byte offset is that of the file.)
    if (bytes.contains(kMark)) {
        const QJsonDocument marksKept = QJsonDocument::fromJson(escapeMarksInTexts(bytes));
        if (!marksKept.isNull())
            document = marksKept;
    }
    if (!document.isObject())
        return corrupt(fileName, QStringLiteral("the document is not an object"));
    const QJsonObject root = document.object();

    const QJsonValue collectionsValue = root.value(QLatin1StringView("collections"));
    if (!collectionsValue.isArray())
        return corrupt(fileName, QStringLiteral("“collections” must be a list of strings"));
    QStringList collections;
    for (const QJsonValue& name : collectionsValue.toArray()) {
        if (!name.isString())
            return corrupt(fileName, QStringLiteral("“collections” must be a list of strings"));
        collections.append(name.toString());
    }

    const QJsonValue linksValue = root.value(QLatin1StringView("links"));
    if (!linksValue.isArray())
        return corrupt(fileName, QStringLiteral("“links” must be a list"));
    const QCborArray linkArray = QCborArray::fromJsonArray(linksValue.toArray());
    QList<SavedLink> links;
    links.reserve(linkArray.size());
    qsizetype number = 0;
    LinkReader reader;
    for (const QCborValue& value : linkArray) {
        ++number;
        if (!value.isMap())
            return corrupt(fileName, QStringLiteral("link %1 is not an object").arg(number));
        links.emplaceBack();
        if (!reader.read(value.toMap(), &links.back()))
            return corrupt(fileName, QStringLiteral("link %1: %2").arg(number).arg(reader.problem));
    }

    const QJsonValue versionValue = root.value(QLatin1StringView("version"));
    const double version = versionValue.toDouble(-1);
    if (!versionValue.isDouble() || version != std::floor(version) || std::abs(version) > 1e9)
        return corrupt(fileName, QStringLiteral("“version” must be a whole number"));
    if (version != Library::currentVersion) {
        return LibraryFileError{
            LibraryFileError::Kind::unsupportedVersion,
            QStringLiteral("%1 couldn’t be opened because it was written in a format version "
                           "(%2) that this version of Tuckery doesn’t read.")
                .arg(subject(fileName))
                .arg(qint64(version))};
    }

    Library library;
    library.version = int(version);
    library.collections = std::move(collections);
    library.setLinks(std::move(links));
    return library;
}

// Reads the document at `data`, followed by readable bytes up to `capacity`.
Result<Library, LibraryFileError> decodeBytes(const char* data, qsizetype size, qsizetype capacity,
                                              const QString& fileName,
                                              std::vector<LinkSpan>* spans = nullptr)
{
    std::optional<Library> library;
    if (capacity >= size + qsizetype(LibraryFileReader::padding())) {
        library = LibraryFileReader::read(data, std::size_t(size), std::size_t(capacity), spans);
    } else {
        QByteArray padded(size + qsizetype(LibraryFileReader::padding()), '\0');
        std::memcpy(padded.data(), data, std::size_t(size));
        library = LibraryFileReader::read(padded.constData(), std::size_t(size),
                                          std::size_t(padded.size()));
    }
    if (library)
        return std::move(*library);
    return decodeWithQt(QByteArray::fromRawData(data, size), fileName);
}

} // namespace

Result<Library, LibraryFileError> LibraryFile::decode(const QByteArray& bytes,
                                                      const QString& fileName)
{
    return decodeBytes(bytes.constData(), bytes.size(), bytes.capacity(), fileName);
}

Result<Library, LibraryFileError> LibraryFile::decodeWithQtCore(const QByteArray& bytes,
                                                                const QString& fileName)
{
    return decodeWithQt(bytes, fileName);
}

namespace {

// Whether two looks at an open file see the same file with the same content.
bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size
           && a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec
           && a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

StoredLibrary::Stamp stampOf(const struct stat& status)
{
    StoredLibrary::Stamp stamp;
    stamp.device = quint64(status.st_dev);
    stamp.inode = quint64(status.st_ino);
    stamp.size = qint64(status.st_size);
    stamp.modified[0] = qint64(status.st_mtim.tv_sec);
    stamp.modified[1] = qint64(status.st_mtim.tv_nsec);
    stamp.changed[0] = qint64(status.st_ctim.tv_sec);
    stamp.changed[1] = qint64(status.st_ctim.tv_nsec);
    return stamp;
}

// Memory to read a file into. A large one is mapped on its own, in huge pages where the system
// gives them: a library of many megabytes is then read with a few dozen page faults instead of
// one for every 4 KiB, and its memory goes back to the system as soon as it is read.
class ReadBuffer {
public:
    ReadBuffer() = default;
    ReadBuffer(const ReadBuffer&) = delete;
    ReadBuffer& operator=(const ReadBuffer&) = delete;
    ~ReadBuffer() { release(); }

    char* data() const { return m_data; }
    qsizetype capacity() const { return m_capacity; }

    // Room for `capacity` bytes, keeping the first `kept` bytes; false when there is no memory.
    bool grow(qsizetype capacity, qsizetype kept)
    {
        constexpr qsizetype kHugePage = qsizetype(2) << 20;
        char* data = nullptr;
        bool mapped = false;
        if (capacity >= kHugePage) {
            capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
            void* memory = ::mmap(nullptr, std::size_t(capacity), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory != MAP_FAILED) {
#ifdef MADV_HUGEPAGE
                ::madvise(memory, std::size_t(capacity), MADV_HUGEPAGE);
#endif
                data = static_cast<char*>(memory);
                mapped = true;
            }
        }
        if (!data)
            data = static_cast<char*>(std::malloc(std::size_t(capacity)));
        if (!data)
            return false;
        if (kept > 0)
            std::memcpy(data, m_data, std::size_t(kept));
        release();
        m_data = data;
        m_capacity = capacity;
        m_mapped = mapped;
        return true;
    }

private:
    void release()
    {
        if (m_mapped)
            ::munmap(m_data, std::size_t(m_capacity));
        else
            std::free(m_data);
        m_data = nullptr;
        m_capacity = 0;
        m_mapped = false;
    }

    char* m_data = nullptr;
    qsizetype m_capacity = 0;
    bool m_mapped = false;
};

// Reads the whole file from its start into `buffer`, with the reader's padding after the text
// (the text itself is the first `size` bytes). False with errno set when a read fails.
bool readWhole(int fd, qint64 expected, ReadBuffer& buffer, qsizetype& size)
{
    const qsizetype padding = qsizetype(LibraryFileReader::padding());
    size = 0;
    // One byte more than expected, so that a file that grew is seen to have grown.
    if (buffer.capacity() < qsizetype(expected) + 1 + padding
        && !buffer.grow(qsizetype(expected) + 1 + padding, 0)) {
        errno = ENOMEM;
        return false;
    }
    for (;;) {
        if (size == buffer.capacity() - padding
            && !buffer.grow(buffer.capacity() + std::max<qsizetype>(buffer.capacity(), 1 << 16),
                            size)) {
            errno = ENOMEM;
            return false;
        }
        const std::size_t room = std::size_t(buffer.capacity() - padding - size);
        const ssize_t got = ::pread(fd, buffer.data() + size, room, off_t(size));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0) {
            std::memset(buffer.data() + size, 0, std::size_t(padding));
            return true;
        }
        size += got;
    }
}

} // namespace

namespace {

// From this size on, a file is looked at from its start before it is read whole.
constexpr qint64 kLookedAtFirst = qint64(1) << 20;

// Whether a byte can start a JSON value other than an object.
bool startsAnotherValue(char c)
{
    return c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f'
           || c == 'n';
}

// The refusal of a file that cannot be a library by its start: its first byte that is no blank
// (after a U+FEFF that opens the file) is anything but the "{" of an object, or there is none.
// It is read a little at a time, so a file of anything else (zero bytes, say) is refused at
// once, however large, with the message a reading of the whole gives; nothing when it may be a
// library, or cannot be read.
std::optional<LibraryFileError> refusalByItsStart(int fd, const QString& name)
{
    // What the QtCore reader says of `bytes` when they stand at `offset`.
    const auto refusal = [&name](const QByteArray& bytes, qint64 offset) {
        QJsonParseError parseError;
        QJsonDocument::fromJson(bytes, &parseError);
        return corrupt(name, QStringLiteral("it is not valid JSON: %1 at byte %2")
                                 .arg(parseError.errorString())
                                 .arg(offset + parseError.offset));
    };
    char chunk[16384];
    qint64 at = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, off_t(at));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0) // nothing but blanks
            return refusal(QByteArray(), at);
        std::string_view bytes(chunk, std::size_t(got));
        qint64 offset = at;
        if (at == 0 && bytes.starts_with(std::string_view(kMark, 3))) {
            bytes.remove_prefix(3);
            offset += 3;
        }
        for (const char c : bytes) {
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++offset;
                continue;
            }
            if (c == '{')
                return std::nullopt;
            if (startsAnotherValue(c))
                return corrupt(name, QStringLiteral("the document is not an object"));
            return refusal(QByteArray(1, c), offset);
        }
        at += got;
    }
}

// The ids of the links, in order.
std::vector<QUuid> idsOf(const QList<SavedLink>& links)
{
    std::vector<QUuid> ids;
    ids.reserve(std::size_t(links.size()));
    for (const SavedLink& link : links)
        ids.push_back(link.id);
    return ids;
}

// Reads the open file whole and decodes it. Read into memory rather than mapped: a file another
// program shrinks while it is read then gives a short read, not a fault. A file that changed
// while it was read (its size, times or identity differ afterwards) is read anew, a few times
// at most.
Result<Library, LibraryFileError> readLoaded(int fd, struct stat before, const QString& name,
                                             std::optional<StoredLibrary>* stored)
{
    ReadBuffer buffer;
    qsizetype size = 0;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!readWhole(fd, before.st_size, buffer, size)) {
            return LibraryFileError{LibraryFileError::Kind::unreadable,
                                    QStringLiteral("The file “%1” couldn’t be read: %2.")
                                        .arg(name, qt_error_string(errno))};
        }
        struct stat after {};
        if (::fstat(fd, &after) != 0) {
            return LibraryFileError{LibraryFileError::Kind::unreadable,
                                    QStringLiteral("The file “%1” couldn’t be read: %2.")
                                        .arg(name, qt_error_string(errno))};
        }
        if (sameFile(before, after) && size == after.st_size) {
            std::vector<LinkSpan> spans;
            Result<Library, LibraryFileError> library =
                decodeBytes(buffer.data(), size, buffer.capacity(), name, stored ? &spans : nullptr);
            if (stored && library.ok() && !spans.empty()
                && spans.size() == std::size_t(library.value().links().size()))
                *stored = StoredLibrary{stampOf(after), std::move(spans), idsOf(library.value().links())};
            return library;
        }
        before = after;
    }
    return LibraryFileError{LibraryFileError::Kind::unreadable,
                            QStringLiteral("The file “%1” couldn’t be read because another "
                                           "program kept changing it.")
                                .arg(name)};
}

} // namespace

Result<Library, LibraryFileError> LibraryFile::load(std::optional<StoredLibrary>* stored) const
{
    if (stored)
        stored->reset();
    const QString name = QFileInfo(m_path).fileName();
    const auto unreadable = [&name](const QString& because) {
        return LibraryFileError{
            LibraryFileError::Kind::unreadable,
            QStringLiteral("The file “%1” couldn’t be opened%2.").arg(name, because)};
    };
    // Opened without waiting (a FIFO would wait for a writer), and then checked through the
    // descriptor itself, so that nothing put in the file's place in between is read.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) // no file there (nor, maybe, its folder)
            return Library();
        if (errno == EACCES || errno == EPERM)
            return unreadable(QStringLiteral(" because you don’t have permission to view it"));
        return unreadable(QString());
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    struct stat before {};
    if (::fstat(fd, &before) != 0 || S_ISDIR(before.st_mode))
        return unreadable(QString());
    if (!S_ISREG(before.st_mode))
        return unreadable(QStringLiteral(" because it isn’t a regular file"));

    if (before.st_size >= kLookedAtFirst) {
        if (std::optional<LibraryFileError> refusal = refusalByItsStart(fd, name))
            return *refusal;
    }

    // Reading a file takes memory in proportion to it: when there is not enough, the load
    // says so.
    try {
        return readLoaded(fd, before, name, stored);
    } catch (const std::bad_alloc&) {
        if (stored)
            stored->reset();
        return LibraryFileError{LibraryFileError::Kind::unreadable,
                                QStringLiteral("The file “%1” couldn’t be read: %2.")
                                    .arg(name, qt_error_string(ENOMEM))};
    }
}

namespace {

// The first byte from `p` on (before `end`) that is one of `bytes`, or `end`; 16 bytes at a
// time are looked at where the processor can.
template <char... bytes>
const char* firstOf(const char* p, const char* end)
{
    static_assert(sizeof...(bytes) >= 1 && sizeof...(bytes) <= 8);
#ifdef __SSE2__
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int found =
            _mm_movemask_epi8((_mm_cmpeq_epi8(block, _mm_set1_epi8(bytes)) | ...));
        if (found != 0)
            return p + __builtin_ctz(unsigned(found));
        p += 16;
    }
#endif
    while (p < end && ((*p != bytes) && ...))
        ++p;
    return p;
}

// Where the text that opens at `p` (just after its opening quote) closes: its closing quote,
// or nothing when it runs past `end`.
const char* closingQuote(const char* p, const char* end)
{
    for (;;) {
        p = firstOf<'"', '\\'>(p, end);
        if (p == end)
            return nullptr;
        if (*p == '"')
            return p;
        p += 2; // an escape: the backslash and the byte it escapes
        if (p >= end)
            return nullptr;
    }
}

// Whether `text` is one whole JSON object, closed by its last byte and not before, that has
// every member a link must have, its own "id" member naming `id`. Its members are recognised
// as this program writes them (a key or id written with escapes is not recognised). The text
// comes out of a file read as JSON before, so brackets are only counted, not matched.
bool isObjectOfLink(std::string_view text, const QUuid& id)
{
    // A bit for each member a link must have.
    constexpr unsigned kBrowser = 1, kCollection = 2, kCreatedAt = 4, kIsArchived = 8,
                       kIsFavorite = 16, kNote = 32, kTitle = 64, kURL = 128, kID = 256,
                       kAll = 511;
    const auto bitOf = [](std::string_view name) -> unsigned {
        switch (name.size()) {
        case 2: return name == "id" ? kID : 0;
        case 3: return name == "url" ? kURL : 0;
        case 4: return name == "note" ? kNote : 0;
        case 5: return name == "title" ? kTitle : 0;
        case 7: return name == "browser" ? kBrowser : 0;
        case 9: return name == "createdAt" ? kCreatedAt : 0;
        case 10:
            return name == "collection"   ? kCollection
                   : name == "isArchived" ? kIsArchived
                   : name == "isFavorite" ? kIsFavorite
                                          : 0;
        default: return 0;
        }
    };
    const char* p = text.data();
    const char* const end = p + text.size();
    if (text.size() < 2 || *p != '{')
        return false;
    const auto skipBlanks = [end](const char* at) {
        while (at < end && (*at == ' ' || *at == '\t' || *at == '\n' || *at == '\r'))
            ++at;
        return at;
    };
    std::size_t depth = 0;
    bool key = false; // whether a text here is a key of the object's own
    unsigned seen = 0;
    for (; (p = firstOf<'"', '{', '}', '[', ']', ','>(p, end)) < end; ++p) {
        switch (*p) {
        case '"': {
            const char* close = closingQuote(p + 1, end);
            if (!close)
                return false;
            if (key) {
                const unsigned bit = bitOf(std::string_view(p + 1, std::size_t(close - p - 1)));
                if (seen & bit)
                    return false;
                seen |= bit;
                if (bit == kID) {
                    const char* value = skipBlanks(close + 1);
                    if (value == end || *value != ':')
                        return false;
                    value = skipBlanks(value + 1);
                    if (end - value < 38 || *value != '"' || value[37] != '"')
                        return false;
                    const std::optional<QUuid> written =
                        LibraryFileReader::parseUuid(std::string_view(value + 1, 36));
                    if (!written || *written != id)
                        return false;
                    close = value + 37;
                }
            }
            key = false;
            p = close;
            break;
        }
        case '{':
        case '[':
            ++depth;
            key = depth == 1;
            break;
        case '}':
        case ']':
            if (depth == 0 || --depth == 0)
                return depth == 0 && p + 1 == end && seen == kAll;
            key = false;
            break;
        default: // ','
            key = depth == 1;
            break;
        }
    }
    return false;
}

// Copies links out of a library file as an earlier save wrote it, reading it a window at a time
// through a descriptor checked to be that very file.
class EarlierFile {
public:
    explicit EarlierFile(const StoredLibrary& stored) : m_stored(stored) {}
    EarlierFile(const EarlierFile&) = delete;
    EarlierFile& operator=(const EarlierFile&) = delete;
    ~EarlierFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    // Opens the file at `path`; false when it is not the stored file any more.
    bool open(const QString& path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        return m_fd >= 0 && unchanged();
    }

    // Whether the file is still as stored: nothing wrote it since.
    bool unchanged() const
    {
        struct stat now {};
        return ::fstat(m_fd, &now) == 0 && S_ISREG(now.st_mode) && stampOf(now) == m_stored.stamp;
    }

    // The object of the file's link at `place`; empty when it cannot be read as it was stored.
    std::string_view link(qint64 place)
    {
        if (place < 0 || std::size_t(place) >= m_stored.links.size())
            return {};
        const LinkSpan span = m_stored.links[std::size_t(place)];
        if (span.end <= span.begin || span.end > quint64(m_stored.stamp.size))
            return {};
        const quint64 length = span.end - span.begin;
        if (span.begin < m_from || span.end > m_from + m_window.size()) {
            m_window.resize(std::max<std::size_t>(std::size_t(length), kWindow));
            const std::size_t wanted =
                std::min<std::size_t>(m_window.size(), std::size_t(quint64(m_stored.stamp.size) - span.begin));
            std::size_t got = 0;
            while (got < wanted) {
                const ssize_t n = ::pread(m_fd, m_window.data() + got, wanted - got, off_t(span.begin + got));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    return {};
                got += std::size_t(n);
            }
            m_window.resize(got);
            m_from = span.begin;
        }
        const std::string_view text(m_window.data() + (span.begin - m_from), std::size_t(length));
        // Anything but the whole object of that very link there means the place was not told
        // right (or the file is not what was stored).
        if (text.front() != '{' || text.back() != '}')
            return {};
        if (!m_stored.checked
            && (std::size_t(place) >= m_stored.ids.size()
                || !isObjectOfLink(text, m_stored.ids[std::size_t(place)])))
            return {};
        return text;
    }

private:
    static constexpr std::size_t kWindow = std::size_t(1) << 20;

    const StoredLibrary& m_stored;
    int m_fd = -1;
    std::vector<char> m_window;
    quint64 m_from = 0; // where in the file the window starts
};

// Writes a document through a temporary copy that takes the file's place at once when
// `write` succeeded; `write` answers whether the document could be written from what it has
// (false: nothing is saved, and nothing answered). With `stored`, the file written, with the
// spans `write` recorded: checked, since the save put each link's object there.
std::optional<Status<LibraryFileError>> writeFile(
    const QString& path, const std::function<bool(Writer&, std::vector<LinkSpan>*)>& write,
    std::optional<StoredLibrary>* stored)
{
    if (stored)
        stored->reset();
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = info.absolutePath();
    if (!QDir().mkpath(folder)) {
        return Status<LibraryFileError>(
            LibraryFileError{LibraryFileError::Kind::folderUnavailable,
                             QStringLiteral("The library couldn’t be saved because the folder "
                                            "“%1” couldn’t be created.")
                                 .arg(QDir::toNativeSeparators(folder))});
    }

    // The document goes to a temporary copy that takes the file's place only once everything
    // is written and on disk.
    AtomicFileWrite file(path);
    const auto writeFailed = [&](const QString& reason) {
        return Status<LibraryFileError>(
            LibraryFileError{LibraryFileError::Kind::writeFailed,
                             QStringLiteral("The file “%1” couldn’t be saved: %2.").arg(name, reason)});
    };
    AtomicFileWrite::removeStaleCopies(path);
    if (!file.open())
        return writeFailed(file.errorString());
    // The document goes to the file in pieces through one reused buffer. On Linux each piece
    // is also handed to the disk at once, so the flush at commit waits for little more than
    // the last piece instead of the whole file.
    qint64 written = 0;
    Writer w(1 << 20, [&file, &written](const char* data, qsizetype size) {
        if (!file.write(data, size))
            return false;
#ifdef Q_OS_LINUX
        ::sync_file_range(file.handle(), written, size, SYNC_FILE_RANGE_WRITE);
#endif
        written += size;
        return true;
    });
    std::vector<LinkSpan> spans;
    if (!write(w, stored ? &spans : nullptr)) {
        file.cancel();
        return std::nullopt;
    }
    if (!w.finish()) {
        const QString reason = file.errorString();
        file.cancel();
        return writeFailed(reason);
    }
    struct stat copy {};
    const bool copyKnown = stored && ::fstat(file.handle(), &copy) == 0;
    if (!file.commit())
        return writeFailed(file.errorString());
    // The file now at the path is the one written if it is the copy, unchanged: putting it in
    // place changed only its inode's change time.
    struct stat placed {};
    if (copyKnown && ::stat(QFile::encodeName(path).constData(), &placed) == 0
        && placed.st_dev == copy.st_dev && placed.st_ino == copy.st_ino
        && placed.st_size == copy.st_size && placed.st_mtim.tv_sec == copy.st_mtim.tv_sec
        && placed.st_mtim.tv_nsec == copy.st_mtim.tv_nsec)
        *stored = StoredLibrary{stampOf(placed), std::move(spans), {}, true};
    return Status<LibraryFileError>();
}

} // namespace

Status<LibraryFileError> LibraryFile::save(const Library& library,
                                           std::optional<StoredLibrary>* stored) const
{
    if (stored)
        stored->reset();
    if (const auto problem = encodingProblem(library.links(), QFileInfo(m_path).fileName()))
        return *problem;
    return *writeFile(
        m_path,
        [&library](Writer& w, std::vector<LinkSpan>* spans) {
            writeDocument(w, library, spans);
            return true;
        },
        stored);
}

std::optional<Status<LibraryFileError>> LibraryFile::save(const StoredLibrary& base,
                                                          const SplicedLibrary& library,
                                                          std::optional<StoredLibrary>* stored) const
{
    if (stored)
        stored->reset();
    if (const auto problem = encodingProblem(library.fresh, QFileInfo(m_path).fileName()))
        return Status<LibraryFileError>(*problem);
    EarlierFile earlier(base);
    if (!earlier.open(m_path))
        return std::nullopt;
    return writeFile(
        m_path,
        [&](Writer& w, std::vector<LinkSpan>* spans) {
            bool copied = true;
            writeDocument(
                w, library.version, library.collections, qsizetype(library.order.size()),
                [&](Writer& out, qsizetype i) {
                    const qint64 n = library.order[std::size_t(i)];
                    if (n < 0) {
                        writeLink(out, library.fresh.at(-1 - n));
                        return;
                    }
                    // Once one link cannot be copied the document is not saved: the rest
                    // need not be read.
                    const std::string_view text = copied ? earlier.link(n) : std::string_view();
                    copied = !text.empty();
                    if (copied)
                        out.bytes(text.data(), qsizetype(text.size()));
                },
                spans);
            // What was copied is what was stored only if nothing wrote the file meanwhile.
            return copied && earlier.unchanged();
        },
        stored);
}

void LibraryFile::removeStaleTemporaries() const
{
    AtomicFileWrite::removeStaleCopies(m_path);
}
