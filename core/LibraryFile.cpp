/*
 * Converts a Library to and from its JSON file and reads and writes that file on disk. encode
 * estimates the output size, then a Writer appends pretty-printed JSON through a raw pointer with
 * keys in a fixed order; decode parses with QJsonDocument, checks the root keys and reads each
 * link with LinkReader, turning the first problem into a corrupt-file error. load and save add
 * file access: a missing file loads as an empty library, and save goes through QSaveFile so the
 * old file stays intact until the new one is complete.
 */
#include "LibraryFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Messages name the file, or say "library file" when the name is empty.
QString displayName(const QString& fileName)
{
    return fileName.isEmpty() ? QStringLiteral("library file") : fileName;
}

// Wraps a detail clause in the common corrupt-format message, e.g. "…format (“links” must be a
// list)."
LibraryFileError corrupt(const QString& fileName, const QString& detail)
{
    return {LibraryFileError::Kind::corrupt,
            QStringLiteral("The file “%1” couldn’t be read because it isn’t in the correct "
                           "format (%2).")
                .arg(displayName(fileName), detail)};
}

// ---- writing ---------------------------------------------------------------------------------

// Appends to a byte buffer through a raw pointer; every write first makes room for its
// worst case, so the hot loops check no capacity per byte.
class Writer {
public:
    // The estimate (at least 256 bytes) becomes the buffer's size, not just its capacity: room()
    // treats the size as the writable end and take() cuts off the unused tail.
    explicit Writer(qsizetype expectedSize) { m_out.resize(std::max<qsizetype>(expectedSize, 256)); }

    QByteArray take()
    {
        m_out.truncate(m_used);
        return std::move(m_out);
    }

    void indent(int level)
    {
        char* p = room(level * 2);
        std::memset(p, ' ', size_t(level) * 2);
        m_used += level * 2;
    }

    // Writes the indented `"name" : ` prefix; the 5 extra bytes are the opening quote plus the
    // four of `" : `.
    void key(int level, const char* name)
    {
        indent(level);
        const size_t length = std::strlen(name);
        char* p = room(qsizetype(length) + 5);
        *p++ = '"';
        std::memcpy(p, name, length);
        p += length;
        std::memcpy(p, "\" : ", 4);
        m_used += qsizetype(length) + 5;
    }

    // A JSON string with the standard escapes, "/" escaped as well; other characters as UTF-8.
    void string(const QString& text)
    {
        // Works on raw UTF-16 units; room is reserved once up front, so p stays valid for the
        // whole loop, where another room() call could reallocate and leave it dangling.
        const char16_t* data = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype size = text.size();
        // At most 6 bytes per UTF-16 unit (an escaped control character), plus the quotes.
        char* const begin = room(size * 6 + 2);
        char* p = begin;
        *p++ = '"';
        static const char hex[] = "0123456789abcdef";
        for (qsizetype i = 0; i < size; ++i) {
            char32_t c = data[i];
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
            // A valid high/low pair is combined into one code point and both units are consumed,
            // so the pair comes out as one 4-byte sequence.
            if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), data[++i]);
            } else if (QChar::isSurrogate(c)) {
                c = 0xFFFD; // an unpaired surrogate cannot be written as UTF-8
            }
            // Standard UTF-8 by code point range, e.g. é (U+00E9) → C3 A9 and 😀 (U+1F600) → F0 9F
            // 98 80; no case exceeds the budget of 6 bytes per unit.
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
        *p++ = '"';
        // Only the bytes actually written count as used; the rest of the reservation is reused by
        // the next write.
        m_used += p - begin;
    }

    // The shortest text that reads back to the same double.
    void number(double value)
    {
        // to_chars without a format gives the shortest round-trip form, which fits well within 32
        // bytes.
        char* p = room(32);
        const auto result = std::to_chars(p, p + 32, value);
        m_used += result.ptr - p;
    }

    void integer(int value) { raw(QByteArray::number(value).constData()); }
    void boolean(bool value) { raw(value ? "true" : "false"); }

    void raw(const char* text)
    {
        const size_t length = std::strlen(text);
        std::memcpy(room(qsizetype(length)), text, length);
        m_used += qsizetype(length);
    }

    void raw(char c)
    {
        *room(1) = c;
        ++m_used;
    }

    // Empty lists are written inline as []; otherwise one item per line at level + 1, commas only
    // between items, and the closing bracket at `level`.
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
            raw(i + 1 < items.size() ? ",\n" : "\n");
        }
        indent(level);
        raw(']');
    }

private:
    // A pointer to at least `bytes` writable bytes at the end of what is written.
    char* room(qsizetype bytes)
    {
        // Grows to at least double the current size so a long run of small writes stays amortized
        // linear; the returned pointer is invalid after any later call.
        if (m_used + bytes > m_out.size())
            m_out.resize(std::max(m_out.size() * 2, m_used + bytes));
        return m_out.data() + m_used;
    }

    QByteArray m_out;
    qsizetype m_used = 0;
};

// Writes one link at nesting level 2 with keys in alphabetical order; iconURL and importance are
// left out when unset, while note and tags are always written. url comes last, so it alone has no
// trailing comma.
void writeLink(Writer& w, const SavedLink& link)
{
    constexpr int level = 2;
    w.indent(level);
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
    // Ids are written upper-case with no braces, a form isUuidText accepts on reading.
    w.string(link.id.toString(QUuid::WithoutBraces).toUpper());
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

// Reads one link object; on failure sets `problem` to a short description.
class LinkReader {
public:
    explicit LinkReader(const QJsonObject& object) : m_object(object) {}

    // Message of the last failure, as the quoted key followed by what was wrong; empty until
    // something fails.
    QString problem;

    bool requiredString(QLatin1StringView key, QString* out)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isString())
            return fail(key, "must be a string");
        *out = value.toString();
        return true;
    }

    // A missing or null value succeeds and leaves *out untouched, so an absent key keeps whatever
    // the caller set.
    bool optionalString(QLatin1StringView key, std::optional<QString>* out)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isString())
            return fail(key, "must be a string");
        *out = value.toString();
        return true;
    }

    bool requiredBool(QLatin1StringView key, bool* out)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isBool())
            return fail(key, "must be true or false");
        *out = value.toBool();
        return true;
    }

    bool requiredNumber(QLatin1StringView key, double* out)
    {
        const QJsonValue value = m_object.value(key);
        if (!value.isDouble())
            return fail(key, "must be a number");
        *out = value.toDouble();
        return true;
    }

    // Only the 36-character hyphenated form passes, so braced or padded UUIDs are rejected before
    // QUuid::fromString sees them.
    bool id(QUuid* out)
    {
        QString text;
        if (!requiredString(QLatin1StringView("id"), &text))
            return false;
        if (!isUuidText(text))
            return fail(QLatin1StringView("id"), "must be a UUID");
        *out = QUuid::fromString(text);
        return true;
    }

    // Absent is allowed; present text that fromRawValue does not recognize is an error rather than
    // being ignored.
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

    // A missing or null list leaves *out as it was; a present list must hold only strings and is
    // stored normalized.
    bool tags(QStringList* out)
    {
        const QJsonValue value = m_object.value(QLatin1StringView("tags"));
        if (value.isUndefined() || value.isNull())
            return true;
        if (!value.isArray())
            return fail(QLatin1StringView("tags"), "must be a list of strings");
        const QJsonArray array = value.toArray();
        QStringList tags;
        tags.reserve(array.size());
        for (const QJsonValue& tag : array) {
            if (!tag.isString())
                return fail(QLatin1StringView("tags"), "must be a list of strings");
            tags.append(tag.toString());
        }
        *out = SavedLink::normalizedTags(tags);
        return true;
    }

private:
    // Checks the 8-4-4-4-12 layout: hyphens at indexes 8, 13, 18 and 23, hex digits of either case
    // everywhere else.
    static bool isUuidText(const QString& text)
    {
        if (text.size() != 36)
            return false;
        for (qsizetype i = 0; i < 36; ++i) {
            const char16_t c = text[i].unicode();
            if (i == 8 || i == 13 || i == 18 || i == 23) {
                if (c != u'-')
                    return false;
            } else if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
                         || (c >= u'A' && c <= u'F'))) {
                return false;
            }
        }
        return true;
    }

    bool fail(QLatin1StringView key, const char* what)
    {
        problem = QStringLiteral("“%1” %2").arg(key, QString::fromUtf8(what));
        return false;
    }

    QJsonObject m_object;
};

// Reads fields in the order the writer emits them, and && stops at the first failure, so the
// message names the first bad key; the link may be partly filled when this returns false.
bool readLink(const QJsonObject& object, SavedLink* link, QString* problem)
{
    LinkReader r(object);
    const bool ok = r.requiredString(QLatin1StringView("browser"), &link->browser)
                    && r.requiredString(QLatin1StringView("collection"), &link->collection)
                    && r.requiredNumber(QLatin1StringView("createdAt"), &link->createdAt)
                    && r.optionalString(QLatin1StringView("iconURL"), &link->iconURL)
                    && r.id(&link->id) && r.importance(&link->importance)
                    && r.requiredBool(QLatin1StringView("isArchived"), &link->isArchived)
                    && r.requiredBool(QLatin1StringView("isFavorite"), &link->isFavorite)
                    && r.requiredString(QLatin1StringView("note"), &link->note)
                    && r.tags(&link->tags)
                    && r.requiredString(QLatin1StringView("title"), &link->title)
                    && r.requiredString(QLatin1StringView("url"), &link->url);
    if (!ok)
        *problem = r.problem;
    return ok;
}

} // namespace

Result<QByteArray, LibraryFileError> LibraryFile::encode(const Library& library,
                                                         const QString& fileName)
{
    // Rough output size: 64 for the wrapper, a fixed 420 per link, text lengths plus 10% for
    // escapes and multi-byte characters, and 24 per tag and per icon. A link with a 40-unit title,
    // a 60-unit url and no note adds 420 + 100 × 11 / 10 = 530. An underestimate only costs a
    // regrowth in the Writer.
    qsizetype expected = 64;
    for (const SavedLink& link : library.links()) {
        // Non-finite dates are refused before anything is written, since JSON has no NaN or
        // infinity and to_chars would write text such as "inf".
        if (!std::isfinite(link.createdAt)) {
            return LibraryFileError{
                LibraryFileError::Kind::notEncodable,
                QStringLiteral("The library couldn’t be saved to “%1” because the link “%2” "
                               "has an invalid date.")
                    .arg(displayName(fileName), link.title)};
        }
        expected += 420 + (link.title.size() + link.url.size() + link.note.size()) * 11 / 10
                    + link.tags.size() * 24 + (link.iconURL ? link.iconURL->size() + 24 : 0);
    }
    Writer w(expected);
    // Top-level keys go in the order collections, links, version, each link as writeLink formats
    // it, and the file ends with a newline.
    w.raw("{\n");
    w.key(1, "collections");
    w.stringArray(library.collections, 1);
    w.raw(",\n");
    w.key(1, "links");
    const QList<SavedLink>& links = library.links();
    if (links.isEmpty()) {
        w.raw("[]");
    } else {
        w.raw("[\n");
        for (qsizetype i = 0; i < links.size(); ++i) {
            writeLink(w, links[i]);
            w.raw(i + 1 < links.size() ? ",\n" : "\n");
        }
        w.indent(1);
        w.raw(']');
    }
    w.raw(",\n");
    w.key(1, "version");
    w.integer(library.version);
    w.raw("\n}\n");
    return w.take();
}

Result<Library, LibraryFileError> LibraryFile::decode(const QByteArray& bytes,
                                                      const QString& fileName)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return corrupt(fileName, QStringLiteral("it is not valid JSON: %1 at byte %2")
                                     .arg(parseError.errorString())
                                     .arg(parseError.offset));
    if (!document.isObject())
        return corrupt(fileName, QStringLiteral("the document is not an object"));
    const QJsonObject root = document.object();

    // Both lists must be present as arrays; a single non-string collection name fails the whole
    // file.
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
    const QJsonArray linkArray = linksValue.toArray();
    QList<SavedLink> links;
    links.reserve(linkArray.size());
    qsizetype number = 0;
    // Links are numbered from 1 in messages, e.g. "link 3: “title” must be a string".
    for (const QJsonValue& value : linkArray) {
        ++number;
        if (!value.isObject())
            return corrupt(fileName, QStringLiteral("link %1 is not an object").arg(number));
        SavedLink link;
        QString problem;
        if (!readLink(value.toObject(), &link, &problem))
            return corrupt(fileName, QStringLiteral("link %1: %2").arg(number).arg(problem));
        links.append(std::move(link));
    }

    const QJsonValue versionValue = root.value(QLatin1StringView("version"));
    const double version = versionValue.toDouble(-1);
    if (!versionValue.isDouble() || version != std::floor(version) || std::abs(version) > 1e9)
        return corrupt(fileName, QStringLiteral("“version” must be a whole number"));
    // Checked after the links are read, so a file of another version whose links don't parse is
    // reported as corrupt rather than unsupported.
    if (version != Library::currentVersion) {
        return LibraryFileError{
            LibraryFileError::Kind::unsupportedVersion,
            QStringLiteral("The file “%1” couldn’t be opened because it was written in a format "
                           "version (%2) this version of Tuckery doesn’t read.")
                .arg(displayName(fileName))
                .arg(qint64(version))};
    }

    Library library;
    library.version = int(version);
    library.collections = std::move(collections);
    library.setLinks(std::move(links));
    return library;
}

Result<Library, LibraryFileError> LibraryFile::load() const
{
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    // A missing file is not an error: it loads as an empty, default Library.
    if (!info.exists())
        return Library();
    QFile file(m_path);
    // A folder at the path, or any open failure, is reported as unreadable, with its own message
    // when the error is a permissions error.
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        const bool denied = file.error() == QFileDevice::PermissionsError;
        return LibraryFileError{
            LibraryFileError::Kind::unreadable,
            denied ? QStringLiteral("The file “%1” couldn’t be opened because you don’t have "
                                    "permission to view it.")
                         .arg(name)
                   : QStringLiteral("The file “%1” couldn’t be opened.").arg(name)};
    }
    const QByteArray bytes = file.readAll();
    // A failed read is caught here rather than passed on as truncated bytes that decode would call
    // corrupt.
    if (file.error() != QFileDevice::NoError) {
        return LibraryFileError{LibraryFileError::Kind::unreadable,
                                QStringLiteral("The file “%1” couldn’t be read: %2.")
                                    .arg(name, file.errorString())};
    }
    // Only the file name, not the full path, goes into messages.
    return decode(bytes, name);
}

Status<LibraryFileError> LibraryFile::save(const Library& library) const
{
    const QFileInfo info(m_path);
    const QString name = info.fileName();
    // Encoding happens first, so a library that can't be encoded never touches the disk or creates
    // folders.
    Result<QByteArray, LibraryFileError> bytes = encode(library, name);
    if (!bytes)
        return bytes.error();

    const QString folder = info.absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return LibraryFileError{LibraryFileError::Kind::folderUnavailable,
                                QStringLiteral("The library couldn’t be saved because the folder "
                                               "“%1” couldn’t be created.")
                                    .arg(QDir::toNativeSeparators(folder))};
    }

    // QSaveFile writes a temporary file beside the target and renames it over the target
    // only once everything is written and flushed; it never falls back to writing in place.
    QSaveFile file(m_path);
    file.setDirectWriteFallback(false);
    const auto writeFailed = [&](const QString& reason) {
        return LibraryFileError{LibraryFileError::Kind::writeFailed,
                                QStringLiteral("The file “%1” couldn’t be saved: %2.")
                                    .arg(name, reason)};
    };
    if (!file.open(QIODevice::WriteOnly))
        return writeFailed(file.errorString());
    // The reason is read before cancelWriting, which sets an error of its own; cancelling keeps
    // the temporary file from ever replacing the target.
    if (file.write(bytes.value()) != bytes.value().size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return writeFailed(reason);
    }
    // commit flushes and renames; when it fails the target keeps its old contents.
    if (!file.commit())
        return writeFailed(file.errorString());
    return {};
}
