#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "library/LibraryFile.h"
#include "StoppedSave.h"
#include "Unprivileged.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <tuple>
#include <vector>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Kind = LibraryFileError::Kind;
Q_DECLARE_METATYPE(LibraryFileError::Kind)

namespace {

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The library LibraryFile::load reads from a file named "library.json" holding `bytes`; with
// `stored`, where it says the links lie.
Result<Library, LibraryFileError> loadWritten(const QByteArray& bytes,
                                              std::optional<StoredLibrary>* stored = nullptr)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("library.json");
    writeBytes(path, bytes);
    return LibraryFile(path).load(stored);
}

QJsonObject validLinkObject()
{
    return QJsonObject{{"browser", "Safari"},
                       {"collection", "Inbox"},
                       {"createdAt", 818953899.25},
                       {"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                       {"isArchived", false},
                       {"isFavorite", true},
                       {"note", ""},
                       {"tags", QJsonArray{"a"}},
                       {"title", "Example"},
                       {"url", "https://example.com/"}};
}

QByteArray document(const QJsonArray& links, const QJsonValue& version = 1)
{
    QJsonObject root{{"collections", QJsonArray{"Inbox", "Inspiration", "Read later"}},
                     {"links", links}};
    if (!version.isUndefined())
        root.insert("version", version);
    return QJsonDocument(root).toJson();
}

// A large library made the same way in this process and in the writer child process.
Library largeLibrary(int variant, int count)
{
    QList<SavedLink> links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        SavedLink link;
        link.id = QUuid(uint(i), ushort(variant), 7, 1, 2, 3, 4, 5, 6, 7, 8);
        link.url = QStringLiteral("https://site%1.example/path/%2/item?id=%3")
                       .arg(i % 97)
                       .arg(i)
                       .arg(variant);
        link.title = QStringLiteral("Saved page number %1 of version %2").arg(i).arg(variant);
        link.browser = QStringLiteral("Firefox");
        link.collection = QStringLiteral("Inbox");
        link.createdAt = 800000000.0 + i * 1.5 + variant;
        link.note = i % 5 == 0 ? QStringLiteral("A note about link %1").arg(i) : QString();
        link.tags = {QStringLiteral("tag%1").arg(i % 300)};
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    return library;
}

// Whether a large library is read on several threads here, in runs of its links.
bool readsInRuns()
{
    return std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount()) > 1;
}

// The library a writer child process saves while it is killed: large enough for several writes.
constexpr int kKillLibrarySize = 4000;

// `levels` arrays, each inside the one before.
QByteArray nestedArrays(int levels, bool closed = true)
{
    return QByteArray(levels, '[') + (closed ? QByteArray(levels, ']') : QByteArray());
}

// A document of one link, written out: `createdAt` and `title` as JSON text, and members the
// format does not know, in the document's object and in the link object, as "name": value text.
QByteArray oneLinkDocument(const QByteArray& createdAt, const QByteArray& title,
                           const QByteArray& rootExtra = {}, const QByteArray& linkExtra = {},
                           const QByteArray& collections = "\"Inbox\"")
{
    return "{\"collections\": [" + collections + "], \"links\": [{\"browser\": \"Arc\", "
           "\"collection\": \"Inbox\", \"createdAt\": " + createdAt + ", "
           "\"id\": \"0f8fad5b-d9cb-469f-a165-70867728950e\", \"isArchived\": false, "
           "\"isFavorite\": true, \"note\": \"\", \"tags\": [\"a\"], \"title\": " + title + ", "
           "\"url\": \"https://example.com/\"" + (linkExtra.isEmpty() ? QByteArray() : ", " + linkExtra)
           + "}], " + (rootExtra.isEmpty() ? QByteArray() : rootExtra + ", ") + "\"version\": 1}";
}

// Both readings of a document agree: the same library, each date to the bit (the sign of a
// zero included), or the same error.
void compareReadings(const Result<Library, LibraryFileError>& read,
                     const Result<Library, LibraryFileError>& qtCore)
{
    QCOMPARE(read.ok(), qtCore.ok());
    if (!read.ok()) {
        QCOMPARE(read.error(), qtCore.error());
        return;
    }
    QCOMPARE(read.value(), qtCore.value());
    for (qsizetype i = 0; i < read->links().size(); ++i) {
        const double a = read->links()[i].createdAt;
        const double b = qtCore->links()[i].createdAt;
        QVERIFY2(std::memcmp(&a, &b, sizeof a) == 0, qPrintable(QStringLiteral("link %1").arg(i)));
    }
}

// Where the load says the links lie in `bytes`: each place holds the object of that very link.
void compareSpans(const QByteArray& bytes, const Library& library, const StoredLibrary& stored)
{
    QCOMPARE(stored.links.size(), std::size_t(library.links().size()));
    for (std::size_t i = 0; i < stored.links.size(); ++i) {
        const LinkSpan span = stored.links[i];
        QVERIFY(span.begin < span.end && span.end <= quint64(bytes.size()));
        const QByteArray one = "{\"collections\" : [], \"links\" : ["
                               + bytes.mid(qsizetype(span.begin), qsizetype(span.end - span.begin))
                               + "], \"version\" : 1}";
        const auto read = LibraryFile::decodeWithQtCore(one);
        QVERIFY2(read.ok() && read->links().size() == 1, qPrintable(QStringLiteral("link %1").arg(i)));
        QVERIFY2(read->links().front() == library.links()[qsizetype(i)],
                 qPrintable(QStringLiteral("link %1").arg(i)));
    }
}

// The temporary copies of saves of "library.json" in the folder.
QStringList temporaryCopies(const QString& folder)
{
    QStringList copies;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(u"library.json.") && name.size() == 19)
            copies.append(name);
    }
    return copies;
}

} // namespace

class LibraryFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheDocumentFormat()
    {
        SavedLink plain;
        plain.id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        plain.url = "https://example.com/a?b=c";
        plain.title = "Quote \" backslash \\ tab\t bell\x07 é 😀";
        plain.browser = "Safari";
        plain.createdAt = 818953899.25;
        plain.collection = "Inbox";
        SavedLink full = plain;
        full.id = QUuid::fromString(QStringLiteral("00000000-0000-0000-0000-0000000000ab"));
        full.iconURL = "https://example.com/i.png";
        full.importance = LinkImportance::notNeeded;
        full.tags = {"x", "y"};
        full.isArchived = true;
        full.note = "line\nbreak";
        full.createdAt = -1.5;
        Library library;
        library.setLinks({plain, full});

        const QByteArray expected =
            readBytes(QStringLiteral(TUCKERY_SOURCE_DIR "/tests/core/library/fixtures/library-format.json"));
        QVERIFY(!expected.isEmpty());
        const auto bytes = LibraryFile::encode(library);
        QVERIFY(bytes.ok());
        QCOMPARE(bytes.value(), expected);
        // Any JSON reader sees the same values.
        const QJsonObject first =
            QJsonDocument::fromJson(bytes.value()).object()["links"].toArray()[0].toObject();
        QCOMPARE(first["title"].toString(), plain.title);
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("nested/folders/library.json"));
        Library library;
        library.collections.append("Zürich / notes");
        QList<SavedLink> links;
        const double dates[] = {0, 818953899.123456, -31536000.000001, 1e-7, 4e9 + 0.1};
        int i = 0;
        for (double date : dates) {
            SavedLink link(QStringLiteral("https://example.com/%1").arg(i), "Title \u2028 “quoted”",
                           "Arc", "Zürich / notes", date);
            link.note = QString::fromUtf16(u"Control \u0001 and lone \U0001F600 emoji");
            link.tags = {"one", QString::fromUtf16(u"Café")};
            link.isFavorite = i % 2;
            link.importance = i % 3 == 0 ? std::optional<LinkImportance>()
                                         : std::optional<LinkImportance>(LinkImportance::important);
            if (i == 2)
                link.iconURL = "https://example.com/favicon.ico";
            links.append(link);
            ++i;
        }
        library.setLinks(links);
        QVERIFY(file.save(library).ok());
        const auto loaded = file.load();
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), library);
        for (qsizetype k = 0; k < links.size(); ++k)
            QCOMPARE(loaded->links()[k].createdAt, links[k].createdAt);
        // The same library written twice gives the same bytes.
        const QByteArray first = readBytes(file.path());
        QVERIFY(file.save(loaded.value()).ok());
        QCOMPARE(readBytes(file.path()), first);
    }

    void missingFileIsTheEmptyLibrary()
    {
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("Tuckery/library.json"));
        const auto loaded = file.load();
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), Library());
        QVERIFY(!QFileInfo::exists(dir.filePath("Tuckery")));
        QVERIFY(file.save(Library()).ok());
        QVERIFY(QFileInfo::exists(file.path()));
        // A file where its folder would be: no library file either.
        writeBytes(dir.filePath("blocker"), "x");
        QCOMPARE(LibraryFile(dir.filePath("blocker/library.json")).load().value(), Library());
    }

    void readsOptionalMembersAndNormalisesTags()
    {
        QJsonObject bare = validLinkObject();
        bare.remove("tags");
        QJsonObject nulls = validLinkObject();
        nulls["tags"] = QJsonValue::Null;
        nulls["iconURL"] = QJsonValue::Null;
        nulls["importance"] = QJsonValue::Null;
        QJsonObject messy = validLinkObject();
        messy["tags"] = QJsonArray{"#News", "news", "", "  #x# ", "Y"};
        messy["importance"] = "important";
        messy["id"] = "0f8fad5b-d9cb-469f-a165-70867728950E";
        messy["unknown member"] = 42;
        QJsonObject root = QJsonDocument::fromJson(document({bare, nulls, messy})).object();
        root["extra"] = "ignored";
        const auto library = LibraryFile::decode(QJsonDocument(root).toJson());
        QVERIFY2(library.ok(), qPrintable(library.ok() ? QString() : library.error().message));
        const QList<SavedLink>& links = library->links();
        QCOMPARE(links.size(), 3);
        QVERIFY(links[0].tags.isEmpty());
        QVERIFY(links[1].tags.isEmpty() && !links[1].iconURL && !links[1].importance);
        QCOMPARE(links[2].tags, (QStringList{"News", "x", "Y"}));
        QCOMPARE(links[2].importance, std::optional<LinkImportance>(LinkImportance::important));
        QCOMPARE(links[2].id, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
        QVERIFY(!LibraryFile::encode(library.value()).value().contains("unknown"));
        // A document with version 1, no links and the default collections is the empty library.
        QCOMPARE(LibraryFile::decode(document({})).value(), Library());
    }

    // Documents written by hand or by other programs read exactly as a JSON reader of the
    // standard reads them: escapes anywhere, a repeated member (the last one counts), members
    // the format does not know holding any JSON, numbers in any form.
    void readsAnyLayoutOfValidJson()
    {
        // Written with ' for " so that the escapes stand out.
        const QByteArray text = QByteArray(
            "{ 'version' : 1.0,"
            "  'extra' : {'deep' : [1, -2.5e3, true, false, null, {'x' : '\\u00e9'}], '': []},"
            "  'collections' : ['Inbox', 'Caf\\u00e9 \\/ \\'quoted\\''],"
            "  'links' : [ {"
            "    '\\u0062rowser' : 'Arc', 'collection' : 'Inbox', 'createdAt' : 8.1895389925E8,"
            "    'id' : '0F8FAD5B-D9CB-469F-A165-70867728950E', 'isArchived' : false,"
            "    'isFavorite' : true, 'note' : 'tab\\there\\nline \\ud83d\\ude00.',"
            "    'tags' : ['b', '#a', 'B'], 'title' : 'T\\u00edtulo',"
            "    'url' : 'https:\\/\\/example.com\\/', 'iconURL' : null, 'importance' : 'notNeeded',"
            "    'unknown' : [[[]]]"
            "  }, {"
            "    'browser' : 'Arc', 'collection' : 'Inbox', 'createdAt' : -3,"
            "    'id' : '0f8fad5b-d9cb-469f-a165-70867728950f', 'isArchived' : true,"
            "    'isFavorite' : false, 'note' : '', 'title' : '', 'url' : ''"
            "  } ]"
            "}").replace('\'', '"');
        const auto decoded = LibraryFile::decode(text);
        QVERIFY2(decoded.ok(), qPrintable(decoded.ok() ? QString() : decoded.error().message));
        const Library& library = decoded.value();
        QCOMPARE(library.collections, (QStringList{"Inbox", QString::fromUtf16(u"Café / \"quoted\"")}));
        QCOMPARE(library.links().size(), 2);
        const SavedLink& first = library.links()[0];
        QCOMPARE(first.browser, "Arc");
        QCOMPARE(first.createdAt, 818953899.25);
        QCOMPARE(first.id, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
        QCOMPARE(first.note, QString::fromUtf16(u"tab\there\nline \U0001F600."));
        QCOMPARE(first.tags, (QStringList{"b", "a"}));
        QCOMPARE(first.title, QString::fromUtf16(u"Título"));
        QCOMPARE(first.url, "https://example.com/");
        QVERIFY(!first.iconURL);
        QCOMPARE(first.importance, std::optional<LinkImportance>(LinkImportance::notNeeded));
        QVERIFY(first.isFavorite && !first.isArchived);
        const SavedLink& second = library.links()[1];
        QCOMPARE(second.createdAt, -3.0);
        QVERIFY(second.tags.isEmpty() && second.note.isEmpty() && second.isArchived);

        // A member given twice counts with its last value; a lone half of a surrogate pair
        // stays as it was written.
        QByteArray repeated = text;
        repeated.replace("\"title\" : \"T\\u00edtulo\"", "\"title\" : 7, \"title\" : \"Second\"");
        repeated.replace("\\ud83d\\ude00", "\\udc00");
        const auto repeatedRead = LibraryFile::decode(repeated);
        QVERIFY(repeatedRead.ok());
        QCOMPARE(repeatedRead->links()[0].title, "Second");
        QCOMPARE(repeatedRead->links()[0].note, QString::fromUtf16(u"tab\there\nline \xDC00."));

        // Not JSON somewhere the format does not look, or after the document: refused.
        for (const QByteArray& broken :
             {QByteArray(R"({"collections": [], "links": [], "version": 1, "x": [1, }])"),
              QByteArray(R"({"collections": [], "links": [], "version": 1, "x": [1 2]})"),
              QByteArray(R"({"collections": [], "links": [], "version": 1, "x": 01})"),
              QByteArray(R"({"collections": [], "links": [], "version": 1, "x": nul})"),
              QByteArray(R"({"collections": [], "links": [], "version": 1} {})"),
              QByteArray("{\"collections\": [\"\xC3\"], \"links\": [], \"version\": 1}")}) {
            const auto refused = LibraryFile::decode(broken);
            QVERIFY2(!refused.ok(), broken.constData());
            QCOMPARE(refused.error().kind, Kind::corrupt);
            QVERIFY(refused.error().message.contains(u"not valid JSON"));
        }
    }

    // A text that starts with U+FEFF keeps it: some JSON readers take it for a byte-order mark
    // at the start of a string and drop it, so it is written escaped.
    void byteOrderMarkInTextsSurvives()
    {
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        // (QString::fromUtf16 itself drops a leading U+FEFF.)
        const QString mark(QChar(0xFEFF));
        SavedLink link("https://example.com/" + mark, mark + "Title", "Arc", "Inbox", 1);
        link.note = mark + mark + "note " + mark;
        Library library;
        library.setLinks({link});
        QVERIFY(file.save(library).ok());
        const QByteArray bytes = readBytes(file.path());
        QVERIFY(!bytes.contains("\xEF\xBB\xBF"));
        QVERIFY2(bytes.contains("\"\\ufeffTitle\""), bytes.constData());
        QCOMPARE(file.load().value(), library);
        const QJsonObject read =
            QJsonDocument::fromJson(bytes).object()["links"].toArray()[0].toObject();
        QCOMPARE(read["title"].toString(), link.title);
        QCOMPARE(read["note"].toString(), link.note);
    }

    // Every text of a document reads as the text it stands for, whether it is written as it
    // stands or with escapes, side by side in one link and one list. What the QtCore reader
    // takes beyond the standard (a control character as written, an unknown escape, half of a
    // surrogate pair) reads as it reads it; what it refuses (bytes that are not UTF-8 inside a
    // text, a broken escape) is refused with its message. `expected` is the text the literal
    // stands for; a null one marks a document that must be refused.
    void textsReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("literal");
        QTest::addColumn<QString>("expected");
        const QString mark(QChar(0xFEFF));
        QTest::newRow("plain") << QByteArray("Plain title") << QStringLiteral("Plain title");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("");
        QTest::newRow("escaped slashes") << QByteArray(R"(https:\/\/example.com\/a?b=c)")
                                         << QStringLiteral("https://example.com/a?b=c");
        QTest::newRow("every short escape")
            << QByteArray(R"(q\"b\\s\/b\bf\fn\nr\rt\t.)")
            << QStringLiteral("q\"b\\s/b\bf\fn\nr\rt\t.");
        QTest::newRow("u escapes") << QByteArray(R"(caf\u00e9 \u20AC \u0041)")
                                   << QString::fromUtf16(u"café € A");
        QTest::newRow("u escape of nul") << QByteArray(R"(a\u0000b)") << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("surrogate pair") << QByteArray(R"(\ud83d\ude00 and \uD83D\uDE00)")
                                        << QString::fromUtf16(u"\U0001F600 and \U0001F600");
        QTest::newRow("lone low surrogate") << QByteArray(R"(x\udc00y)")
                                            << QString::fromUtf16(u"x\xDC00y");
        QTest::newRow("UTF-8 as written") << QByteArray("Z\xC3\xBCrich \xF0\x9F\x98\x80 \xE2\x80\xA8")
                                          << QString::fromUtf16(u"Zürich \U0001F600 \u2028");
        QTest::newRow("UTF-8 beside escapes")
            << QByteArray("\xC3\xBC\\/\xF0\x9F\x98\x80\\n\xE2\x82\xAC")
            << QString::fromUtf16(u"ü/\U0001F600\n€");
        QTest::newRow("leading U+FEFF as written") << QByteArray("\xEF\xBB\xBFTitle")
                                                   << mark + QStringLiteral("Title");
        QTest::newRow("leading U+FEFF escaped") << QByteArray(R"(\ufeffTitle)")
                                                << mark + QStringLiteral("Title");
        QTest::newRow("U+FEFF after an escape") << QByteArray("\\/\xEF\xBB\xBF")
                                                << QStringLiteral("/") + mark;
        QTest::newRow("long, escape at the end")
            << QByteArray(300, 'a') + R"(\u00e9)" << QString(300, u'a') + QChar(0xE9);
        QTest::newRow("long, no escape") << QByteArray(5000, 'b') << QString(5000, u'b');
        // Where the reader's blocks of 32 bytes end.
        QTest::newRow("escape at a block's end") << QByteArray(31, 'a') + R"(\/b)"
                                                  << QString(31, u'a') + QStringLiteral("/b");
        QTest::newRow("u escape across a block's end") << QByteArray(30, 'a') + R"(\u00C9z)"
                                                        << QString(30, u'a') + QChar(0xC9) + u'z';
        QTest::newRow("UTF-8 across a block's end")
            << QByteArray(31, 'a') + "\xC3\xA9" + QByteArray(40, 'c')
            << QString(31, u'a') + QChar(0xE9) + QString(40, u'c');
        QTest::newRow("4-byte UTF-8 across a block's end")
            << QByteArray(30, 'a') + "\xF0\x9F\x98\x80z" << QString(30, u'a') + QString::fromUtf16(u"\U0001F600z");
        QTest::newRow("escaped pair across a block's end")
            << QByteArray(28, 'a') + R"(\ud83d\ude00)" << QString(28, u'a') + QString::fromUtf16(u"\U0001F600");
        QTest::newRow("escapes in a row") << QByteArray("\\/\\/\\/\\n\\t\\\\\\\"\\u0041\\u00e9\\uffff")
                                          << QString::fromUtf16(u"///\n\t\\\"A\u00e9\uffff");
        QTest::newRow("escaped pair, then half of one") << QByteArray(R"(\ud83d\ude00\ud83d)")
                                                        << QString::fromUtf16(u"\U0001F600\xD83D");
        QTest::newRow("lone high surrogate") << QByteArray(R"(x\ud83d y)")
                                             << QString::fromUtf16(u"x\xD83D y");
        QTest::newRow("control character") << QByteArray("a\x01z") << QStringLiteral("a\x01z");
        QTest::newRow("line break as written") << QByteArray("a\nz") << QStringLiteral("a\nz");
        QTest::newRow("unknown escape") << QByteArray(R"(a\xz)") << QStringLiteral("axz");
        QTest::newRow("cut UTF-8") << QByteArray("a\xC3z") << QString();
        QTest::newRow("overlong UTF-8") << QByteArray("a\xC0\xAFz") << QString();
        QTest::newRow("surrogate as UTF-8") << QByteArray("a\xED\xA0\x80z") << QString();
        QTest::newRow("short u escape") << QByteArray(R"(a\u12G4z)") << QString();
    }
    void textsReadAsWritten()
    {
        QFETCH(QByteArray, literal);
        QFETCH(QString, expected);
        const QByteArray text = '"' + literal + '"';
        const QByteArray other = R"("\/other")";
        // The text in every string member of one link, and beside other texts in another link
        // and in the lists.
        const QByteArray bytes =
            "{\"collections\": [" + text + ", " + other + ", " + text + "], \"links\": [{"
            "\"browser\": " + text + ", \"collection\": " + text + ", \"createdAt\": 1, "
            "\"iconURL\": " + text + ", \"id\": \"0f8fad5b-d9cb-469f-a165-70867728950e\", "
            "\"isArchived\": false, \"isFavorite\": false, \"note\": " + text + ", "
            "\"tags\": [" + text + "], \"title\": " + text + ", \"url\": " + text + "}, {"
            "\"browser\": \"Arc\", \"collection\": " + other + ", \"createdAt\": 2, "
            "\"iconURL\": " + other + ", \"id\": \"0f8fad5b-d9cb-469f-a165-70867728950f\", "
            "\"isArchived\": true, \"isFavorite\": true, \"note\": " + text + ", "
            "\"tags\": [" + other + ", " + text + ", \"plain\"], \"title\": \"plain\", "
            "\"url\": " + text + "}], \"version\": 1}";

        QJsonParseError parseError;
        QJsonDocument::fromJson(bytes, &parseError);
        QCOMPARE(parseError.error == QJsonParseError::NoError, !expected.isNull());

        for (const auto& read : {LibraryFile::decode(bytes, "library.json"), loadWritten(bytes)}) {
            if (expected.isNull()) {
                QVERIFY(!read.ok());
                QCOMPARE(read.error().kind, Kind::corrupt);
                QVERIFY2(read.error().message.contains(
                             QStringLiteral("it is not valid JSON: %1 at byte %2")
                                 .arg(parseError.errorString())
                                 .arg(parseError.offset)),
                         qPrintable(read.error().message));
                continue;
            }
            QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().message));
            const QString otherText = QStringLiteral("/other");
            QCOMPARE(read->collections, (QStringList{expected, otherText, expected}));
            QCOMPARE(read->links().size(), 2);
            const SavedLink& first = read->links()[0];
            for (const QString& value : {first.browser, first.collection, *first.iconURL,
                                         first.note, first.title, first.url})
                QCOMPARE(value, expected);
            QCOMPARE(first.tags, SavedLink::normalizedTags({expected}));
            const SavedLink& second = read->links()[1];
            QCOMPARE(second.collection, otherText);
            QCOMPARE(*second.iconURL, otherText);
            QCOMPARE(second.note, expected);
            QCOMPARE(second.title, "plain");
            QCOMPARE(second.url, expected);
            QCOMPARE(second.tags, SavedLink::normalizedTags({otherText, expected, "plain"}));
        }
    }

    // A link's note, title and URL read from a file are three values: changing one, or letting
    // the others go first, leaves the rest as they were read.
    void aLinksTextsAreIndependentValues_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("change");
        for (const char* member : {"note", "title", "url"}) {
            for (const char* change : {"append", "write in place", "chop", "append alone"})
                QTest::addRow("%s, %s", member, change) << QString::fromLatin1(member)
                                                         << QString::fromLatin1(change);
        }
    }
    void aLinksTextsAreIndependentValues()
    {
        QFETCH(QString, member);
        QFETCH(QString, change);
        const QString note = QString::fromUtf16(u"A note \u00e9 with \U0001F600");
        const QString title = QStringLiteral("Title");
        const QString url = QStringLiteral("https://example.com/a/long/path?query=value");
        QByteArray bytes = oneLinkDocument("1", "\"" + title.toUtf8() + "\"");
        bytes.replace("\"note\": \"\"", "\"note\": \"" + note.toUtf8() + "\"");
        bytes.replace("https://example.com/", url.toUtf8());
        std::optional<Library> read;
        {
            auto loaded = loadWritten(bytes);
            QVERIFY2(loaded.ok(), qPrintable(loaded.ok() ? QString() : loaded.error().message));
            read = std::move(loaded.value());
        }
        QCOMPARE(read->links().size(), 1);
        const auto field = [](SavedLink& link, QStringView name) -> QString& {
            return name == u"note" ? link.note : name == u"title" ? link.title : link.url;
        };
        SavedLink link = read->links().front();
        QCOMPARE(link.note, note);
        QCOMPARE(link.title, title);
        QCOMPARE(link.url, url);
        // Each ends as a text must, for those who read it as a terminated string.
        for (const QString* text : {&link.note, &link.title, &link.url})
            QCOMPARE(text->utf16()[text->size()], ushort(0));

        QString& changed = field(link, member);
        const QString before = QString::fromStdU16String(changed.toStdU16String()); // its own copy
        if (change == u"append alone") {
            // Every other holder of the texts let go first: the one left grows on its own.
            QString alone = std::move(changed);
            link = SavedLink();
            read.reset();
            alone.append(QStringLiteral("-tail"));
            QCOMPARE(alone, before + QStringLiteral("-tail"));
            QCOMPARE(alone.utf16()[alone.size()], ushort(0));
            return;
        }
        const SavedLink asRead = link;
        QString expected;
        if (change == u"append") {
            changed.append(QStringLiteral(" and more than the room after it holds"));
            expected = before + QStringLiteral(" and more than the room after it holds");
        } else if (change == u"write in place") {
            changed.data()[0] = u'#';
            expected = u'#' + before.mid(1);
        } else {
            changed.chop(2);
            expected = before.chopped(2);
        }
        QCOMPARE(changed, expected);
        QCOMPARE(changed.utf16()[changed.size()], ushort(0));
        SavedLink original = asRead;
        for (const QStringView other : {u"note", u"title", u"url"}) {
            if (other != member)
                QCOMPARE(field(link, other), field(original, other));
        }
        QCOMPARE(field(original, member), before);
        QCOMPARE(read->links().front(), asRead);
    }

    // A library large enough that its links are read on several threads reads as a small one:
    // the same records in the same order, and a fault in any link (or in two far apart) is
    // reported as the QtCore reader reports it, for the first link it meets.
    void largeLibrariesReadAsSmallOnes()
    {
        const QString mark(QChar(0xFEFF));
        QList<SavedLink> links;
        constexpr int count = 12000;
        for (int i = 0; i < count; ++i) {
            SavedLink link;
            link.id = QUuid(uint(i), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
            link.url = QStringLiteral("https://site%1.example/a/%2").arg(i % 31).arg(i);
            link.title = QStringLiteral("Link %1 title").arg(i);
            link.browser = i % 3 ? QStringLiteral("Arc") : QString::fromUtf16(u"Br\u00f6wser \"q\"");
            link.collection = i % 2 ? QStringLiteral("Inbox") : QStringLiteral("Read / later");
            link.createdAt = 800000000.0 + i * 0.25;
            link.note = i % 7 == 0 ? mark + QString::fromUtf16(u"note\n\U0001F600 ") + QString::number(i)
                                   : QString();
            link.tags = {QStringLiteral("tag%1").arg(i % 50), QString::fromUtf16(u"caf\u00e9")};
            if (i % 5 == 0)
                link.iconURL = QStringLiteral("https://site%1.example/favicon.ico").arg(i % 31);
            if (i % 4 == 0)
                link.importance = LinkImportance::important;
            link.isFavorite = i % 2;
            link.isArchived = i % 9 == 0;
            links.append(link);
        }
        Library library;
        library.collections = {QStringLiteral("Read / later")};
        library.setLinks(links);

        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        QVERIFY(file.save(library).ok());
        const auto loaded = file.load();
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), library);
        const QByteArray bytes = readBytes(file.path());
        QCOMPARE(LibraryFile::decode(bytes).value(), library);

        // A member of the wrong type in one link, then in two far apart.
        const auto titleOf = [](int i) {
            return QStringLiteral("\"title\" : \"Link %1 title\"").arg(i).toUtf8();
        };
        QByteArray wrong = bytes;
        wrong.replace(titleOf(9001), "\"title\" : 9001");
        writeBytes(file.path(), wrong);
        QVERIFY(!file.load().ok());
        QVERIFY2(file.load().error().message.contains(u"(link 9002: “title” must be a string)."),
                 qPrintable(file.load().error().message));
        wrong.replace(titleOf(20), "\"title\" : null");
        writeBytes(file.path(), wrong);
        QVERIFY2(file.load().error().message.contains(u"(link 21: “title” must be a string)."),
                 qPrintable(file.load().error().message));

        // Bytes that are not UTF-8 in a late link: the QtCore reader's message.
        QByteArray broken = bytes;
        broken.replace(titleOf(11000), "\"title\" : \"Link \xC3 title\"");
        QJsonParseError parseError;
        QJsonDocument::fromJson(broken, &parseError);
        QVERIFY(parseError.error != QJsonParseError::NoError);
        writeBytes(file.path(), broken);
        QCOMPARE(file.load().error().message,
                 QStringLiteral("The file “library.json” couldn’t be read because it isn’t in the "
                                "correct format (it is not valid JSON: %1 at byte %2).")
                     .arg(parseError.errorString())
                     .arg(parseError.offset));

        // What only the QtCore reader takes (a repeated member, half of a surrogate pair) in a
        // late link reads as it reads it.
        QByteArray lenient = bytes;
        lenient.replace(titleOf(8000), "\"title\" : 1, \"title\" : \"Second \\ud83d\"");
        writeBytes(file.path(), lenient);
        const auto read = file.load();
        QVERIFY(read.ok());
        QCOMPARE(read->links()[8000].title, QString::fromUtf16(u"Second \xD83D"));
        QCOMPARE(read->links().size(), count);
        QCOMPARE(read->links()[7999], library.links()[7999]);
        QCOMPARE(read->links()[8001], library.links()[8001]);
    }

    // A document nested deeper than the QtCore reader takes (1024 levels) is refused as it
    // refuses it, wherever the nesting is: in a member the format does not know, unclosed,
    // in a link, in a link far enough into a large library to be read on another thread. No
    // depth, however large, uses up a thread's stack.
    void deepNestingIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray deep = nestedArrays(100000);
        QTest::newRow("in the document") << oneLinkDocument("1", "\"T\"", "\"x\": " + deep);
        QTest::newRow("objects in the document")
            << oneLinkDocument("1", "\"T\"", "\"x\": " + QByteArray("{\"a\":").repeated(100000) + "1"
                                             + QByteArray(100000, '}'));
        QTest::newRow("unclosed")
            << QByteArray("{\"collections\": [], \"links\": [], \"version\": 1, \"x\": ")
                   + nestedArrays(100000, false);
        QTest::newRow("in a link") << oneLinkDocument("1", "\"T\"", {}, "\"x\": " + deep);
        QTest::newRow("unclosed in a link")
            << oneLinkDocument("1", "\"T\"", {}, "\"x\": " + nestedArrays(100000, false));
        // Far enough in to be read on a helper thread, whose stack is smaller.
        QByteArray large = LibraryFile::encode(largeLibrary(0, 12000)).value();
        const QByteArray title = "\"title\" : \"Saved page number 11000 of version 0\"";
        QVERIFY(large.contains(title));
        large.replace(title, title + ", \"x\": " + deep);
        QTest::newRow("in a late link of a large library") << large;
    }
    void deepNestingIsRefused()
    {
        QFETCH(QByteArray, bytes);
        const auto qtCore = LibraryFile::decodeWithQtCore(bytes, "library.json");
        QVERIFY(!qtCore.ok());
        QCOMPARE(qtCore.error().kind, Kind::corrupt);
        QVERIFY2(qtCore.error().message.contains(u"not valid JSON"), qPrintable(qtCore.error().message));
        compareReadings(LibraryFile::decode(bytes, "library.json"), qtCore);
        compareReadings(loadWritten(bytes), qtCore);
    }

    // The fast reader and the QtCore reader give one answer for the same bytes, where they
    // could differ: a U+FEFF written as it stands at the start of a text is kept; a zero
    // written with a minus sign is +0; a number too small for a double (that is not zero) or
    // too large for one is refused; nesting is taken to 1024 levels and refused beyond.
    // `createdAt` and `title` are what the one link holds; a refused document has no title.
    void readersAgree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<double>("createdAt");
        QTest::addColumn<QString>("title");
        const QString mark(QChar(0xFEFF));
        const QString refused;
        const auto row = [](const char* name, const QByteArray& bytes, double createdAt,
                            const QString& title) {
            QTest::newRow(name) << bytes << createdAt << title;
        };
        row("plain", oneLinkDocument("2.5", "\"T\""), 2.5, "T");
        row("U+FEFF starting a title", oneLinkDocument("1", "\"\xEF\xBB\xBFT\""), 1, mark + "T");
        row("U+FEFF starting a title, a member given twice",
            oneLinkDocument("1", "\"\xEF\xBB\xBFT\"", {}, "\"note\": \"x\", \"note\": \"\""), 1,
            mark + "T");
        row("U+FEFF twice, and after an escape", oneLinkDocument("1", "\"\xEF\xBB\xBF\xEF\xBB\xBF\\n\xEF\xBB\xBF\""),
            1, mark + mark + "\n" + mark);
        row("U+FEFF starting a collection name",
            oneLinkDocument("1", "\"T\"", {}, {}, "\"\xEF\xBB\xBFInbox\", \"\\\"\xEF\xBB\xBF\""), 1, "T");
        row("U+FEFF starting the document", "\xEF\xBB\xBF" + oneLinkDocument("1", "\"T\""), 1, "T");
        row("zero", oneLinkDocument("0", "\"T\""), 0.0, "T");
        row("-0", oneLinkDocument("-0", "\"T\""), 0.0, "T");
        row("-0.0", oneLinkDocument("-0.0", "\"T\""), 0.0, "T");
        row("-0e5", oneLinkDocument("-0E+5", "\"T\""), 0.0, "T");
        row("zero with a tiny exponent", oneLinkDocument("0.000e-999", "\"T\""), 0.0, "T");
        row("1e-400", oneLinkDocument("1e-400", "\"T\""), 0.0, refused);
        row("-1e-400", oneLinkDocument("-1e-400", "\"T\""), 0.0, refused);
        row("2e-324", oneLinkDocument("2e-324", "\"T\""), 0.0, refused);
        row("3e-324", oneLinkDocument("3e-324", "\"T\""), 4.9406564584124654e-324, "T");
        row("1e-320", oneLinkDocument("1e-320", "\"T\""), 1e-320, "T");
        row("1e-400 in an unknown member", oneLinkDocument("1", "\"T\"", "\"x\": [0.1e-399]"), 0.0,
            refused);
        row("1e-400 in a link's unknown member",
            oneLinkDocument("1", "\"T\"", {}, "\"x\": {\"y\": 1E-400}"), 0.0, refused);
        row("1e400", oneLinkDocument("1e400", "\"T\""), 0.0, refused);
        row("400 digits", oneLinkDocument("1" + QByteArray(400, '0'), "\"T\""), 0.0, refused);
        row("2^53 + 1", oneLinkDocument("9007199254740993", "\"T\""), 9007199254740992.0, "T");
        row("a whole number with a fraction", oneLinkDocument("-12.000", "\"T\""), -12.0, "T");
        // The document's object is level 1.
        row("1024 levels", oneLinkDocument("1", "\"T\"", "\"x\": " + nestedArrays(1023)), 1, "T");
        row("1025 levels", oneLinkDocument("1", "\"T\"", "\"x\": " + nestedArrays(1024)), 1, refused);
        row("1024 levels through a link", oneLinkDocument("1", "\"T\"", {}, "\"x\": " + nestedArrays(1021)), 1,
            "T");
        row("1025 levels through a link",
            oneLinkDocument("1", "\"T\"", {}, "\"x\": [{\"y\": " + nestedArrays(1020) + "}]"), 1, refused);
        row("lone half of a surrogate pair", oneLinkDocument("1", "\"\\ud83dT\""), 1,
            QString::fromUtf16(u"\xD83DT"));
        // Values with escapes where the reader compares or parses them rather than keeping them.
        const QByteArray plainId = R"("id": "0f8fad5b-d9cb-469f-a165-70867728950e")";
        row("escaped id",
            oneLinkDocument("1", "\"T\"").replace(plainId, R"("id": "0f8fad5b\u002dd9cb-469f-a165-70867728950\u0045")"),
            1, "T");
        row("escaped id that is no UUID",
            oneLinkDocument("1", "\"T\"").replace(plainId, R"("id": "0f8fad5b\u002dd9cb")"), 1, refused);
        row("importance as written", oneLinkDocument("1", "\"T\"", {}, R"("importance": "notNeeded")"), 1,
            "T");
        row("escaped importance", oneLinkDocument("1", "\"T\"", {}, R"("importance": "imp\u006frtant")"),
            1, "T");
        row("escaped importance of no known value",
            oneLinkDocument("1", "\"T\"", {}, R"("importance": "imp\u006frtan")"), 1, refused);
        row("escaped icon address",
            oneLinkDocument("1", "\"T\"", {}, R"("iconURL": "https:\/\/example.com\/favicon.ico")"), 1, "T");
        row("escaped name of a known member",
            oneLinkDocument("1", "\"T\"", {}, R"("\u0069conURL": "https:\/\/example.com\/i.png")"), 1, "T");
        // Unknown members whose names are near the known ones, up to and past 16 bytes.
        row("names near the known ones",
            oneLinkDocument("1", "\"T\"", {},
                            R"("titles": 1, "ur": "x", "isFavoriteX": true, "collectio": [], )"
                            R"("browser ": 2, "isArchive": 0, "i": null, "0123456789abcdef": 1, )"
                            R"("0123456789abcdefg": {}, "collection\u0058": 3, "": 4)"),
            1, "T");
    }
    void readersAgree()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(double, createdAt);
        QFETCH(QString, title);
        const auto qtCore = LibraryFile::decodeWithQtCore(bytes);
        QCOMPARE(qtCore.ok(), !title.isNull());
        if (qtCore.ok()) {
            QCOMPARE(qtCore->links().size(), 1);
            QCOMPARE(qtCore->links()[0].title, title);
            const double read = qtCore->links()[0].createdAt;
            QVERIFY2(std::memcmp(&read, &createdAt, sizeof read) == 0,
                     qPrintable(QString::number(read, 'g', 17)));
        } else {
            QCOMPARE(qtCore.error().kind, Kind::corrupt);
        }
        compareReadings(LibraryFile::decode(bytes), qtCore);
        compareReadings(loadWritten(bytes), LibraryFile::decodeWithQtCore(bytes, "library.json"));
    }

    // A large library laid out as this program writes it is read in runs of links cut where
    // one link ends and the next starts; whatever else in it looks like such a place (objects
    // in a list of a member the format does not know, written the same way), or a link
    // written in another way, or no link at all, reads as the QtCore reader reads it.
    void largeLibrariesReadInRuns_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray large = LibraryFile::encode(largeLibrary(0, 6000)).value();
        const QByteArray objects = "[\n    {\"a\" : 1},\n    {\"b\" : 2},\n    {\"c\" : 3}\n  ]";
        const auto titleOf = [](int i) {
            return QStringLiteral("\"title\" : \"Saved page number %1 of version 0\"").arg(i).toUtf8();
        };
        const auto withTitle = [&](int i, const QByteArray& replacement) {
            QByteArray bytes = large;
            const qsizetype at = bytes.indexOf(titleOf(i));
            if (at < 0)
                qFatal("no link %d", i);
            bytes.replace(at, titleOf(i).size(), replacement);
            return bytes;
        };
        QTest::newRow("as written") << large;
        QTest::newRow("objects in a member before the links")
            << QByteArray(large).replace("\"links\" :", "\"x\" : " + objects + ",\n  \"links\" :");
        QTest::newRow("objects in a member after the links")
            << QByteArray(large).replace("\"version\" :", "\"x\" : " + objects + ",\n  \"version\" :");
        for (const int i : {1, 3000, 5998}) {
            QTest::addRow("objects in link %d", i) << withTitle(i, titleOf(i) + ", \"x\" : " + objects);
            QTest::addRow("objects in link %d, its own members missing", i)
                << withTitle(i, "\"x\" : " + objects);
        }
        // Two links on one line in the middle: fewer places to cut than links.
        QByteArray joined = large;
        const qsizetype middle = joined.indexOf(titleOf(3000));
        const qsizetype link = joined.lastIndexOf("},\n    {", middle);
        joined.replace(link, 8, "}, {");
        QTest::newRow("two links on one line") << joined;
        QTest::newRow("two links on one line, one with objects")
            << withTitle(4000, titleOf(4000) + ", \"x\" : " + objects).replace(link, 8, "}, {");
        // A break inside a link and two links on one line in the same run: as many breaks as
        // links, but not where the links meet.
        const QByteArray twoObjects = "[\n    {\"a\" : 1},\n    {\"b\" : 2}\n  ]";
        for (const auto& [inside, joinedAt, name] :
             {std::tuple(3000, 3002, "a break inside a link, then two links on one line"),
              std::tuple(3002, 3000, "two links on one line, then a break inside a link")}) {
            QByteArray bytes = withTitle(inside, titleOf(inside) + ", \"x\" : " + twoObjects);
            const qsizetype at = bytes.lastIndexOf("},\n    {", bytes.indexOf(titleOf(joinedAt)));
            bytes.replace(at, 8, "}, {");
            QTest::addRow("%s: as many breaks as links", name) << bytes;
        }
        QTest::newRow("a list element that is no object")
            << QByteArray(large).replace(",\n    {\n      \"browser\"", ",\n    7,\n    {\n      \"browser\"");
        QTest::newRow("no links at all")
            << QByteArray(R"({"collections" : [], "links" : [], "version" : 1, "x" : )") + QByteArray(900000, ' ')
                   + "[\n    {},\n    {},\n    {}\n  ]}";
    }
    void largeLibrariesReadInRuns()
    {
        QFETCH(QByteArray, bytes);
        const auto qtCore = LibraryFile::decodeWithQtCore(bytes);
        compareReadings(LibraryFile::decode(bytes), qtCore);
        std::optional<StoredLibrary> stored;
        const auto loaded = loadWritten(bytes, &stored);
        compareReadings(loaded, LibraryFile::decodeWithQtCore(bytes, "library.json"));
        // Where the links lie is told only as the reader found them, each link's own object.
        const QByteArrayView tag(QTest::currentDataTag());
        if (tag == "as written" || (tag.contains("as many breaks as links") && readsInRuns()))
            QVERIFY(stored);
        if (stored)
            compareSpans(bytes, loaded.value(), *stored);
    }

    // Tags read as SavedLink::normalizedTags makes them of what is written, whatever other
    // links hold the same tags or lists: in the same list, in another order, in part, again.
    // `tags` is the list as written in the document.
    void tagListsRead_data()
    {
        QTest::addColumn<QByteArray>("tags");
        QTest::newRow("plain") << QByteArray("\"a\", \"b\"");
        QTest::newRow("letter case") << QByteArray("\"News\", \"news\", \"NEWS\", \"nEws2\"");
        QTest::newRow("accents") << QByteArray("\"Caf\\u00e9\", \"CAF\\u00c9\", \"Cafe\\u0301\", \"caf\\u00c9s\"");
        QTest::newRow("nothing left") << QByteArray("\"\", \"  \", \"#\", \"# #\", \"\\t\"");
        QTest::newRow("edges") << QByteArray("\"#a\", \" a \", \"a#\", \"b\", \" #b# \", \"c\"");
        QTest::newRow("long") << "\"" + QByteArray(60, 'x') + "\", \"" + QByteArray(49, 'y')
                                     + "\\ud83d\\ude00\\ud83d\\ude00\", \"" + QByteArray(60, 'X') + "\"";
        QTest::newRow("many") << QByteArray("\"1\", \"2\", \"3\", \"4\", \"5\", \"6\", \"7\", \"8\", \"9\", \"10\", \"3\", \"11\"");
        QTest::newRow("escaped") << QByteArray("\"a\\/b\", \"a/b\", \"\\ufeffx\", \"\\u00e9t\\u00e9\", \"\\u00c9T\\u00c9\"");
    }
    void tagListsRead()
    {
        QFETCH(QByteArray, tags);
        QStringList written;
        for (const QJsonValue& tag : QJsonDocument::fromJson("[" + tags + "]").array())
            written.append(tag.toString());
        QVERIFY(!written.isEmpty());
        QStringList reversed = written;
        std::reverse(reversed.begin(), reversed.end());
        const QByteArray reversedText =
            QJsonDocument(QJsonArray::fromStringList(reversed)).toJson(QJsonDocument::Compact);
        const QByteArray firstText =
            QJsonDocument(QJsonArray::fromStringList({written.front()})).toJson(QJsonDocument::Compact);
        // One document of five links, each with a list made of the written one.
        const QList<QByteArray> lists{"[" + tags + "]", "[" + tags + "]", reversedText, firstText,
                                      "[" + tags + "]"};
        const QByteArray single = oneLinkDocument("1", "\"T\"");
        const QByteArray linkText = single.mid(single.indexOf("[{") + 1,
                                               single.lastIndexOf("}]") - single.indexOf("[{"));
        QByteArray bytes = "{\"collections\": [\"Inbox\"], \"links\": [";
        for (qsizetype i = 0; i < lists.size(); ++i) {
            QByteArray link = linkText;
            link.replace("[\"a\"]", lists[i]);
            link.replace("70867728950e", QByteArray::number(700000000000 + i));
            bytes += (i > 0 ? ", " : "") + link;
        }
        bytes += "], \"version\": 1}";
        const auto qtCore = LibraryFile::decodeWithQtCore(bytes);
        QVERIFY2(qtCore.ok(), qPrintable(qtCore.ok() ? QString() : qtCore.error().message));
        QCOMPARE(qtCore->links().size(), lists.size());
        QCOMPARE(qtCore->links()[0].tags, SavedLink::normalizedTags(written));
        QCOMPARE(qtCore->links()[2].tags, SavedLink::normalizedTags(reversed));
        compareReadings(LibraryFile::decode(bytes), qtCore);
        // A change to one link's tags leaves the links that had the same tags as they were.
        Library changed = LibraryFile::decode(bytes).value();
        changed.mutableLinks()[1].tags.append(QStringLiteral("added"));
        QCOMPARE(changed.links()[0].tags, qtCore->links()[0].tags);
        QCOMPARE(changed.links()[4].tags, qtCore->links()[4].tags);
    }

    // Tag lists stay apart however many distinct tags a document holds (more than one thread's
    // reader numbers in 16 bits), read on one thread or on several.
    void manyDistinctTagsRead_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("all threads") << QThread::idealThreadCount();
    }
    void manyDistinctTagsRead()
    {
        QFETCH(int, threads);
        const int maxThreads = QThreadPool::globalInstance()->maxThreadCount();
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        const auto restore = qScopeGuard([maxThreads] {
            QThreadPool::globalInstance()->setMaxThreadCount(maxThreads);
        });
        // Tags t0 … t65599 meet in order, eight to a link; then lists of the first tags and
        // of the last ones side by side, such as (t0, t65536) and (t1, t0), whose numbers would
        // be the same if a tag's number could run past its 16 bits.
        constexpr int kTags = 65600;
        QList<SavedLink> links;
        const auto link = [&links](const QStringList& tags) {
            SavedLink saved;
            saved.id = QUuid(uint(links.size()), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10);
            saved.url = QStringLiteral("https://example.com/");
            saved.tags = tags;
            links.append(saved);
        };
        for (int first = 0; first < kTags; first += 8) {
            QStringList tags;
            for (int t = first; t < first + 8 && t < kTags; ++t)
                tags.append(QStringLiteral("t%1").arg(t));
            link(tags);
        }
        for (int late = 65530; late < kTags; ++late) {
            link({QStringLiteral("t0"), QStringLiteral("t%1").arg(late)});
            if (late >= 65536 && late != 65537)
                link({QStringLiteral("t1"), QStringLiteral("t%1").arg(late - 65536)});
            link({QStringLiteral("t%1").arg(late)});
            link({QStringLiteral("t%1").arg(late), QStringLiteral("t1"), QStringLiteral("t2")});
            link({QStringLiteral("t1"), QStringLiteral("t0")});
        }
        Library library;
        library.setLinks(links);
        const QByteArray bytes = LibraryFile::encode(library).value();
        const auto read = LibraryFile::decode(bytes);
        QVERIFY(read.ok());
        QCOMPARE(read.value(), library);
        compareReadings(read, LibraryFile::decodeWithQtCore(bytes));
    }

    // Libraries of every kind of text, written as this program writes them and compactly by
    // another writer, read the same through the fast reader (on one thread and on several)
    // and through the QtCore reader.
    void generatedLibrariesRead_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("compact");
        QTest::newRow("small") << 300 << false;
        QTest::newRow("small, compact") << 300 << true;
        QTest::newRow("large") << 9000 << false;
        QTest::newRow("large, compact") << 9000 << true;
    }
    void generatedLibrariesRead()
    {
        QFETCH(int, count);
        QFETCH(bool, compact);
        QRandomGenerator random(count + compact);
        const QStringList pieces{
            QStringLiteral("plain words "), QStringLiteral("https://example.com/a?b=c&d"),
            QStringLiteral("/"), QStringLiteral("\""), QStringLiteral("\\"), QStringLiteral("\n"),
            QStringLiteral("\t"), QString(QChar(1)), QString(QChar(0x1F)),
            QString::fromUtf16(u"é"), QString::fromUtf16(u"Zürich "), QString::fromUtf16(u"日本語"),
            QString::fromUtf16(u"\U0001F600"), QString(QChar(0xFEFF)), QString::fromUtf16(u"\u2028"),
            QString::fromUtf16(u"e\u0301"), QStringLiteral("#"), QStringLiteral("  "),
            QString(40, u'x'), QStringLiteral("Tag"), QStringLiteral("tag"), QString(QChar(0x7F))};
        const auto text = [&](int most) {
            QString result;
            const int parts = int(random.bounded(most + 1));
            for (int i = 0; i < parts; ++i)
                result += pieces[random.bounded(int(pieces.size()))];
            return result;
        };
        QList<SavedLink> links;
        for (int i = 0; i < count; ++i) {
            SavedLink link;
            link.id = QUuid(uint(i), ushort(random.bounded(65536)), 3, 4, 5, 6, 7, 8, 9, 10, 11);
            link.url = text(6);
            link.title = text(8);
            link.note = random.bounded(4) == 0 ? text(12) : QString();
            link.browser = random.bounded(2) ? QStringLiteral("Arc") : text(2);
            link.collection = random.bounded(3) ? QStringLiteral("Inbox") : text(2);
            link.createdAt = random.bounded(1e9) - 2e8;
            if (random.bounded(2))
                link.iconURL = random.bounded(2) ? QStringLiteral("https://example.com/i.png") : text(3);
            if (random.bounded(3) == 0)
                link.importance = random.bounded(2) ? LinkImportance::important : LinkImportance::notNeeded;
            link.isFavorite = random.bounded(2);
            link.isArchived = random.bounded(5) == 0;
            const int tags = int(random.bounded(7));
            for (int t = 0; t < tags; ++t)
                link.tags.append(text(2));
            links.append(link);
        }
        Library library;
        library.collections.append(text(3));
        library.setLinks(links);
        QByteArray bytes = LibraryFile::encode(library).value();
        if (compact)
            bytes = QJsonDocument::fromJson(bytes).toJson(QJsonDocument::Compact);
        const auto qtCore = LibraryFile::decodeWithQtCore(bytes);
        QVERIFY(qtCore.ok());
        QCOMPARE(qtCore->links().size(), count);
        compareReadings(LibraryFile::decode(bytes), qtCore);
        std::optional<StoredLibrary> stored;
        const auto loaded = loadWritten(bytes, &stored);
        compareReadings(loaded, qtCore);
        // A large library read on several threads tells where each link lies, in either layout.
        const bool severalThreads =
            std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount()) > 1;
        QCOMPARE(stored.has_value(), count > 1000 && severalThreads);
        if (stored)
            compareSpans(bytes, qtCore.value(), *stored);
    }

    // Anything but a regular file is refused at once: a FIFO would otherwise keep the read
    // waiting for a writer, a device would be read forever or as nothing.
    void onlyRegularFilesAreRead()
    {
        QTemporaryDir dir;
        const QString fifo = dir.filePath("library.json");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QVERIFY(QFile::link(fifo, dir.filePath("backup.json")));
        for (const QString& path : {fifo, dir.filePath("backup.json"), QStringLiteral("/dev/zero")}) {
            std::atomic<bool> done = false;
            std::optional<Result<Library, LibraryFileError>> loaded;
            std::thread reader([&] {
                loaded = LibraryFile(path).load();
                done = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
            if (!done) {
                // Lets a read that waits for a writer end, so that the thread can be joined.
                const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    ::close(writer);
            }
            reader.join();
            QVERIFY(loaded && !loaded->ok());
            QCOMPARE(loaded->error().kind, Kind::unreadable);
            QCOMPARE(loaded->error().message,
                     QStringLiteral("The file “%1” couldn’t be opened because it isn’t a regular "
                                    "file.")
                         .arg(QFileInfo(path).fileName()));
        }
        QVERIFY(QFileInfo(fifo).exists() && !QFileInfo(fifo).isFile());
    }

    // Another program rewriting the file in place, shrinking and growing it, while it is read
    // over and over: every read gives one of the libraries written, or an error, and never
    // stops the process.
    void fileChangingWhileReadNeverCrashes()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const Library libraries[2] = {largeLibrary(0, 20000), largeLibrary(1, 2)};
        const QByteArray bytes[2] = {LibraryFile::encode(libraries[0]).value(),
                                     LibraryFile::encode(libraries[1]).value()};
        writeBytes(path, bytes[0]);
        std::atomic<bool> stop = false;
        std::atomic<int> rewrites = 0;
        std::thread writer([&] {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY);
            for (int i = 0; fd >= 0 && !stop; ++i) {
                const QByteArray& now = bytes[i % 2];
                if (::ftruncate(fd, 0) != 0
                    || ::pwrite(fd, now.constData(), size_t(now.size()), 0) != now.size())
                    break;
                ++rewrites;
            }
            if (fd >= 0)
                ::close(fd);
        });
        int read[2] = {0, 0};
        int errors = 0;
        for (int i = 0; i < 150; ++i) {
            const auto loaded = LibraryFile(path).load();
            if (!loaded.ok()) {
                QVERIFY(loaded.error().kind == Kind::unreadable || loaded.error().kind == Kind::corrupt);
                ++errors;
            } else if (loaded.value() == libraries[0]) {
                ++read[0];
            } else {
                QCOMPARE(loaded.value(), libraries[1]);
                ++read[1];
            }
        }
        stop = true;
        writer.join();
        QVERIFY(rewrites > 0);
        // Once the file stays as it is, it reads as what was written last.
        QCOMPARE(LibraryFile(path).load().value(), libraries[(rewrites - 1) % 2]);
        qInfo("%d rewrites; read: %d large, %d small, %d errors", rewrites.load(), read[0], read[1],
              errors);
    }

    // An id is the 36-character form with hexadecimal digits of either case and nothing else.
    void idsRead_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("lower case") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e") << true;
        QTest::newRow("upper case") << QStringLiteral("0F8FAD5B-D9CB-469F-A165-70867728950E") << true;
        QTest::newRow("mixed case") << QStringLiteral("0f8FAD5b-d9Cb-469f-A165-70867728950e") << true;
        QTest::newRow("every digit") << QStringLiteral("01234567-89ab-cdef-ABCD-EF0123456789") << true;
        QTest::newRow("g") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950g") << false;
        QTest::newRow("blank") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950 ") << false;
        QTest::newRow("dash moved") << QStringLiteral("0f8fad5bd-9cb-469f-a165-70867728950e") << false;
        QTest::newRow("dash as digit") << QStringLiteral("0f8fad5b-d9cb-469f-a165-7086772895-e") << false;
        QTest::newRow("letter beyond ASCII") << QString::fromUtf16(u"0f8fad5b-d9cb-469f-a165-7086772895\u00e9e")
                                             << false;
        QTest::newRow("full-width digit") << QString::fromUtf16(u"0f8fad5b-d9cb-469f-a165-70867728950\uFF11")
                                          << false;
        // Characters beside the digits and the letters, in each group.
        const QString valid = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
        const char16_t near[] = {u'/', u':', u'@', u'G', u'`', u'g', u'F' + 0x80, u'0' - 0x20,
                                 u'\x7f', u'\0', u'-'};
        for (const int position : {0, 7, 9, 12, 14, 17, 19, 22, 24, 27, 28, 35}) {
            for (const char16_t c : near) {
                QString id = valid;
                id[position] = QChar(c);
                QTest::addRow("0x%x at %d", unsigned(c), position) << id << false;
            }
        }
        QTest::newRow("all F") << QStringLiteral("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF") << true;
        QTest::newRow("all 0") << QStringLiteral("00000000-0000-0000-0000-000000000000") << true;
        QTest::newRow("short") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950") << false;
        QTest::newRow("long") << QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950ee") << false;
    }
    void idsRead()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QJsonObject link = validLinkObject();
        link["id"] = text;
        const auto read = LibraryFile::decode(document({link}));
        QCOMPARE(read.ok(), valid);
        if (valid)
            QCOMPARE(read->links()[0].id, QUuid::fromString(text));
        else
            QVERIFY(read.error().message.contains(u"“id” must be a UUID"));
    }

    void badInput_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("empty file") << QByteArray() << Kind::corrupt;
        QTest::newRow("not json") << QByteArray("{\"links\": [") << Kind::corrupt;
        QTest::newRow("an array") << QByteArray("[]") << Kind::corrupt;
        QTest::newRow("no version") << document({}, QJsonValue::Undefined) << Kind::corrupt;
        QTest::newRow("version as text") << document({}, "1") << Kind::corrupt;
        QTest::newRow("fractional version") << document({}, 1.5) << Kind::corrupt;
        QTest::newRow("version 2") << document({validLinkObject()}, 2) << Kind::unsupportedVersion;
        QTest::newRow("version 0") << document({}, 0) << Kind::unsupportedVersion;
        QJsonObject malformed = validLinkObject();
        malformed.remove("id");
        QTest::newRow("version 2 and malformed") << document({malformed}, 2) << Kind::corrupt;
        QTest::newRow("collections not a list")
            << QByteArray(R"({"collections": "Inbox", "links": [], "version": 1})") << Kind::corrupt;
        QTest::newRow("collection name a number")
            << QByteArray(R"({"collections": [1], "links": [], "version": 1})") << Kind::corrupt;
        QTest::newRow("links missing") << QByteArray(R"({"collections": [], "version": 1})")
                                       << Kind::corrupt;
        QTest::newRow("link not an object") << document({QJsonValue("x")}) << Kind::corrupt;
        for (const char* key : {"browser", "collection", "createdAt", "id", "isArchived",
                                "isFavorite", "note", "title", "url"}) {
            QJsonObject missing = validLinkObject();
            missing.remove(key);
            QTest::addRow("%s missing", key) << document({missing}) << Kind::corrupt;
            QJsonObject null = validLinkObject();
            null[key] = QJsonValue::Null;
            QTest::addRow("%s null", key) << document({null}) << Kind::corrupt;
        }
        const QList<std::pair<const char*, QJsonValue>> wrongTypes{
            {"browser", 1},          {"title", true},      {"url", QJsonArray{}},
            {"note", 0},             {"createdAt", "now"}, {"isArchived", 0},
            {"isFavorite", "true"},  {"id", 7},            {"id", "not-a-uuid"},
            {"id", "{0f8fad5b-d9cb-469f-a165-70867728950e}"},
            {"id", "0f8fad5bd9cb469fa16570867728950e"},
            {"importance", "Important"}, {"importance", "not_needed"}, {"importance", 1},
            {"iconURL", 5},          {"tags", "a,b"},      {"tags", QJsonArray{"a", 1}},
        };
        for (const auto& [key, value] : wrongTypes) {
            QJsonObject wrong = validLinkObject();
            wrong[key] = value;
            QTest::addRow("%s is %s", key,
                          QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).constData())
                << document({wrong}) << Kind::corrupt;
        }
    }
    void badInput()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Kind, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        writeBytes(path, bytes);
        const auto loaded = LibraryFile(path).load();
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error().kind, kind);
        QVERIFY(loaded.error().message.contains("library.json"));
        QVERIFY(loaded.error().message.endsWith(u'.'));
        QCOMPARE(readBytes(path), bytes); // nothing on disk changed
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"library.json"});
    }

    // A large file that cannot be a library by how it starts is refused without being read
    // whole, with what a reading of it says. The load runs in a process that may take far less
    // memory than the file holds, where reading it whole fails. A file that does start as a
    // library but needs more memory than there is to read is refused as well, and says so.
    void aFileThatCannotBeALibraryIsNotReadWhole_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("detail"); // the message's, or empty for the QtCore reader's
        constexpr qint64 huge = qint64(4) << 30;
        QTest::newRow("zero bytes") << QByteArray() << huge << QString();
        QTest::newRow("blank lines, then zero bytes") << QByteArray("\n\n  \r\n\t") << huge << QString();
        QTest::newRow("a byte order mark, then zero bytes") << QByteArray("\xEF\xBB\xBF") << huge << QString();
        QTest::newRow("a letter after a megabyte of blanks")
            << QByteArray(1 << 20, ' ') + "x" << huge << QString();
        QTest::newRow("nothing but blanks") << QByteArray(" ").repeated(3 << 20) << qint64(3 << 20) << QString();
        QTest::newRow("a list") << QByteArray(" [") << huge << QStringLiteral("the document is not an object");
        QTest::newRow("a text") << QByteArray("\"") << huge << QStringLiteral("the document is not an object");
        QTest::newRow("an object larger than the memory") << QByteArray("{") << huge
                                                          << QStringLiteral("Cannot allocate memory");
        // Read whole into the memory there is, but too large for the QtCore reader's document.
        QByteArray numbers = R"({"version" : 1, "version" : 1, "x" : [)";
        numbers += QByteArray(40 << 20, '0').replace("00", "0,") + "0]}";
        QTest::newRow("a document too large to read") << numbers << qint64(numbers.size())
                                                       << QStringLiteral("Cannot allocate memory");
    }
    void aFileThatCannotBeALibraryIsNotReadWhole()
    {
        QFETCH(QByteArray, start);
        QFETCH(qint64, size);
        QFETCH(QString, detail);
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer cannot run with a limit on the process's memory");
#endif
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        writeBytes(path, start);
        // The rest of the file is a hole: zero bytes that take no room on the disk.
        QCOMPARE(::truncate(QFile::encodeName(path).constData(), off_t(size)), 0);

        QProcess loader;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TUCKERY_LOAD_TARGET", path);
        env.insert("TUCKERY_LOAD_MEMORY", QString::number(qint64(size < (1 << 30) ? 160 : 512) << 20));
        loader.setProcessEnvironment(env);
        loader.start(QCoreApplication::applicationFilePath(), {"-silent", "loadProcess"});
        QVERIFY(loader.waitForFinished(120000));
        const QByteArray output = loader.readAllStandardOutput();
        QVERIFY2(loader.exitStatus() == QProcess::NormalExit && loader.exitCode() == 0,
                 qPrintable(QString::fromUtf8(output + loader.readAllStandardError())));
        QString expected;
        if (detail == u"Cannot allocate memory") {
            expected = QStringLiteral("The file “library.json” couldn’t be read: %1.").arg(qt_error_string(ENOMEM));
        } else if (!detail.isEmpty()) {
            expected = QStringLiteral("The file “library.json” couldn’t be read because it isn’t in "
                                      "the correct format (%1).").arg(detail);
        } else {
            // What the QtCore reader says of the same start followed by zero bytes.
            expected = LibraryFile::decodeWithQtCore(start + QByteArray(size > start.size() ? 64 : 0, '\0'),
                                                     "library.json")
                           .error().message;
        }
        const qsizetype line = output.indexOf("refused: ");
        QVERIFY2(line >= 0, output.constData());
        QCOMPARE(QString::fromUtf8(output.mid(line, output.indexOf('\n', line) - line)),
                 QStringLiteral("refused: ") + expected);
    }

    // Runs only as the child process of aFileThatCannotBeALibraryIsNotReadWhole: loads the file
    // with its memory limited to what it uses now and TUCKERY_LOAD_MEMORY bytes more.
    void loadProcess()
    {
        const QString target = qEnvironmentVariable("TUCKERY_LOAD_TARGET");
        if (target.isEmpty())
            QSKIP("runs only as the child process of aFileThatCannotBeALibraryIsNotReadWhole");
        QFile status(QStringLiteral("/proc/self/statm"));
        QVERIFY(status.open(QIODevice::ReadOnly));
        const qint64 pages = status.readAll().split(' ').first().toLongLong();
        const rlim_t limit = rlim_t(pages * ::sysconf(_SC_PAGESIZE)
                                    + qEnvironmentVariable("TUCKERY_LOAD_MEMORY").toLongLong());
        const rlimit memory{limit, limit};
        QVERIFY(setrlimit(RLIMIT_AS, &memory) == 0);
        const auto loaded = LibraryFile(target).load();
        if (loaded.ok())
            printf("read: %lld links\n", static_cast<long long>(loaded->links().size()));
        else
            printf("refused: %s\n", loaded.error().message.toUtf8().constData());
        fflush(stdout);
    }

    void unreadableFile()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("library.json"));
        const auto loaded = LibraryFile(dir.filePath("library.json")).load();
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error().kind, Kind::unreadable);
    }

    // A save over the file an earlier save wrote copies the links it keeps out of that file and
    // writes the document a whole save writes, telling where each link now lies.
    void savesOverTheEarlierFile_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<qsizetype>>("removed");
        QTest::addColumn<int>("added");
        QTest::addColumn<QList<qsizetype>>("replaced");
        QTest::addColumn<bool>("collections");
        QTest::newRow("nothing changed") << 40 << QList<qsizetype>{} << 0 << QList<qsizetype>{} << false;
        QTest::newRow("links added at the front") << 40 << QList<qsizetype>{} << 3 << QList<qsizetype>{} << false;
        QTest::newRow("first, middle and last removed")
            << 40 << QList<qsizetype>{0, 17, 39} << 0 << QList<qsizetype>{} << false;
        QTest::newRow("links replaced") << 40 << QList<qsizetype>{} << 0 << QList<qsizetype>{0, 5, 39} << false;
        QTest::newRow("all of it, and the collections")
            << 40 << QList<qsizetype>{1, 2, 30} << 2 << QList<qsizetype>{0, 1, 10, 38} << true;
        QTest::newRow("every link removed") << 5 << QList<qsizetype>{0, 1, 2, 3, 4} << 0 << QList<qsizetype>{} << false;
        QTest::newRow("links put in an empty library") << 0 << QList<qsizetype>{} << 4 << QList<qsizetype>{} << false;
        QTest::newRow("a library larger than one read") << 6000 << QList<qsizetype>{4000} << 1 << QList<qsizetype>{2999} << false;
    }
    void savesOverTheEarlierFile()
    {
        QFETCH(int, count);
        QFETCH(QList<qsizetype>, removed);
        QFETCH(int, added);
        QFETCH(QList<qsizetype>, replaced);
        QFETCH(bool, collections);
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        Library library = largeLibrary(0, count);
        std::optional<StoredLibrary> base;
        QVERIFY(file.save(library, &base).ok());
        QVERIFY(base);
        compareSpans(readBytes(file.path()), library, *base);

        // The change, made on the library and told in terms of the file.
        SplicedLibrary spliced;
        spliced.collections = library.collections;
        for (int i = 0; i < count; ++i) {
            if (!removed.contains(i))
                spliced.order.push_back(i);
        }
        library.remove(removed);
        const QList<SavedLink> fresh = largeLibrary(1, count + added).links().mid(count);
        library.prepend(fresh);
        for (qsizetype i = 0; i < added; ++i) {
            spliced.fresh.append(fresh[i]);
            spliced.order.insert(spliced.order.begin() + i, -1 - i);
        }
        for (const qsizetype position : replaced) {
            SavedLink link = library.links()[position];
            link.title = QStringLiteral("Replaced “%1” \\ / ✓").arg(position);
            link.tags.append(QStringLiteral("new"));
            link.iconURL = QStringLiteral("https://example.com/icon.png");
            library.replace(position, link);
            spliced.fresh.append(link);
            spliced.order[std::size_t(position)] = -qint64(spliced.fresh.size());
        }
        if (collections) {
            library.collections = {QStringLiteral("Inbox"), QStringLiteral("Énigmes")};
            spliced.collections = library.collections;
        }

        std::optional<StoredLibrary> after;
        const auto saved = file.save(*base, spliced, &after);
        QVERIFY(saved);
        QVERIFY(saved->ok());
        const QByteArray bytes = readBytes(file.path());
        QCOMPARE(bytes, LibraryFile::encode(library).value());
        QVERIFY(after);
        compareSpans(bytes, library, *after);

        // And again over the file just written: a chain of saves stays whole.
        SplicedLibrary again;
        again.collections = library.collections;
        for (std::size_t i = 0; i < after->links.size(); i += 2)
            again.order.push_back(qint64(i));
        QList<SavedLink> kept;
        for (qsizetype i = 0; i < library.links().size(); i += 2)
            kept.append(library.links()[i]);
        library.setLinks(kept);
        QVERIFY(file.save(*after, again)->ok());
        QCOMPARE(readBytes(file.path()), LibraryFile::encode(library).value());
    }

    // Once another program wrote the file or put another in its place, a save over the earlier
    // file writes nothing and leaves the other program's file as it is.
    void aSaveOverAFileChangedSinceWritesNothing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("rewritten in place, as long as before") << "in place";
        QTest::newRow("rewritten in place, its times put back") << "times back";
        QTest::newRow("replaced by another file") << "replaced";
        QTest::newRow("removed") << "removed";
        QTest::newRow("a folder in its place") << "folder";
    }
    void aSaveOverAFileChangedSinceWritesNothing()
    {
        QFETCH(QString, how);
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        const Library library = largeLibrary(0, 20);
        std::optional<StoredLibrary> base;
        QVERIFY(file.save(library, &base).ok());
        QVERIFY(base);
        const QByteArray path = QFile::encodeName(file.path());
        struct stat written {};
        QCOMPARE(::stat(path.constData(), &written), 0);

        QByteArray other = readBytes(file.path());
        other.replace("Saved page number 3 ", "Other page number 3 ");
        if (how == u"in place" || how == u"times back") {
            QFile f(file.path());
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(other), other.size());
            f.close();
            if (how == u"times back") {
                const struct timespec times[2] = {written.st_atim, written.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
            }
        } else if (how == u"replaced") {
            writeBytes(dir.filePath("other.json"), other);
            QVERIFY(::rename(QFile::encodeName(dir.filePath("other.json")).constData(), path.constData()) == 0);
        } else {
            QVERIFY(QFile::remove(file.path()));
            if (how == u"folder")
                QVERIFY(QDir().mkpath(file.path()));
            other.clear();
        }

        SplicedLibrary spliced;
        spliced.collections = library.collections;
        for (int i = 1; i < 20; ++i)
            spliced.order.push_back(i);
        QVERIFY(!file.save(*base, spliced).has_value());
        if (how == u"folder")
            QVERIFY(QFileInfo(file.path()).isDir());
        else
            QCOMPARE(readBytes(file.path()), other);
        QVERIFY(temporaryCopies(dir.path()).isEmpty());
    }

    // A save after a load of a library in another layout copies each link it keeps from where
    // the reading found it: the file written reads back as the library saved. The documents
    // have as many places where links seem to meet as links, but not all where links meet.
    void aSaveAfterALoadOfAnyLayoutKeepsTheLibrary_data()
    {
        QTest::addColumn<int>("inside");   // the link with a list of objects of its own
        QTest::addColumn<int>("joinedAt"); // the link on one line with the one before it
        QTest::addColumn<bool>("remove");  // the link after `inside` removed, else edited
        for (const bool remove : {true, false}) {
            const char* change = remove ? "the next link removed" : "the next link edited";
            QTest::addRow("a break inside a link, then two links on one line; %s", change)
                << 3000 << 3002 << remove;
            QTest::addRow("two links on one line, then a break inside a link; %s", change)
                << 3002 << 3000 << remove;
        }
    }
    void aSaveAfterALoadOfAnyLayoutKeepsTheLibrary()
    {
        QFETCH(int, inside);
        QFETCH(int, joinedAt);
        QFETCH(bool, remove);
        if (!readsInRuns())
            QSKIP("a large library is read in one pass here, and saved whole");
        QByteArray bytes = LibraryFile::encode(largeLibrary(0, 6000)).value();
        const auto titleOf = [](int i) {
            return QStringLiteral("\"title\" : \"Saved page number %1 of version 0\"").arg(i).toUtf8();
        };
        const qsizetype title = bytes.indexOf(titleOf(inside));
        bytes.insert(title + titleOf(inside).size(),
                     ", \"x\" : [\n    {\"a\" : 1},\n    {\"b\" : 2}\n  ]");
        bytes.replace(bytes.lastIndexOf("},\n    {", bytes.indexOf(titleOf(joinedAt))), 8, "}, {");
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        writeBytes(file.path(), bytes);
        std::optional<StoredLibrary> base;
        const auto loaded = file.load(&base);
        QVERIFY(loaded.ok());
        QVERIFY(base);

        Library library = loaded.value();
        SplicedLibrary spliced;
        spliced.collections = library.collections;
        for (qsizetype i = 0; i < library.links().size(); ++i)
            spliced.order.push_back(i);
        const qsizetype next = inside + 1;
        QCOMPARE(library.links()[next].title, QStringLiteral("Saved page number %1 of version 0").arg(next));
        if (remove) {
            library.remove({next});
            spliced.order.erase(spliced.order.begin() + next);
        } else {
            SavedLink link = library.links()[next];
            link.title = QStringLiteral("Edited");
            library.replace(next, link);
            spliced.fresh.append(link);
            spliced.order[std::size_t(next)] = -1;
        }
        std::optional<StoredLibrary> after;
        const auto saved = file.save(*base, spliced, &after);
        QVERIFY(saved);
        QVERIFY(saved->ok());
        const auto again = file.load();
        QVERIFY2(again.ok(), qPrintable(again.ok() ? QString() : again.error().message));
        QCOMPARE(again.value(), library);
        QVERIFY(after);
        compareSpans(readBytes(file.path()), library, *after);
    }

    // A save copies a link only from a place that holds that very link's whole object. Told
    // another place by a load, it writes nothing and leaves the file as it was, so that the
    // library is then saved whole.
    void aPlaceNotHoldingItsLinkIsNotCopiedFrom_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("saved");
        QTest::newRow("the link's own object") << "own" << true;
        QTest::newRow("an object inside the link") << "inner" << false;
        QTest::newRow("an object inside the link, with the link's id") << "inner with id" << false;
        QTest::newRow("the link and the next one") << "two" << false;
        QTest::newRow("the next link") << "next" << false;
        QTest::newRow("the link up to an object inside it") << "cut" << false;
        QTest::newRow("from an object inside the link to its end") << "from inside" << false;
    }
    void aPlaceNotHoldingItsLinkIsNotCopiedFrom()
    {
        QFETCH(QString, place);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        Library library = largeLibrary(0, 20);
        std::optional<StoredLibrary> base;
        QVERIFY(file.save(library, &base).ok());
        QVERIFY(base);

        // Link 5 gets a member this version does not know, holding objects: the first like no
        // link, the second with the link's own id.
        QByteArray bytes = readBytes(file.path());
        const QByteArray id = library.links()[5].id.toByteArray(QUuid::WithoutBraces).toUpper();
        const QByteArray inner = "{\"a\" : 1}";
        const QByteArray withID = "{\"id\" : \"" + id + "\"}";
        const QByteArray member = ",\n      \"x\" : [" + inner + ", " + withID + "]";
        const LinkSpan five = base->links[5];
        const qsizetype end = qsizetype(five.end) - 1; // its "}"
        const qsizetype insertAt = bytes.lastIndexOf('"', end) + 1;
        bytes.insert(insertAt, member);
        for (std::size_t i = 5; i < base->links.size(); ++i) {
            if (i > 5)
                base->links[i].begin += quint64(member.size());
            base->links[i].end += quint64(member.size());
        }
        const quint64 innerAt = quint64(bytes.indexOf(inner, insertAt));
        const quint64 withIDAt = quint64(bytes.indexOf(withID, insertAt));
        LinkSpan& span = base->links[5];
        if (place == u"inner")
            span = LinkSpan{innerAt, innerAt + quint64(inner.size())};
        else if (place == u"inner with id")
            span = LinkSpan{withIDAt, withIDAt + quint64(withID.size())};
        else if (place == u"two")
            span.end = base->links[6].end;
        else if (place == u"next")
            span = base->links[6];
        else if (place == u"cut")
            span.end = innerAt + quint64(inner.size());
        else if (place == u"from inside")
            span.begin = innerAt;
        // The file as a load of it tells it: its places with their links' ids, not checked yet.
        base->checked = false;
        for (const SavedLink& link : library.links())
            base->ids.push_back(link.id);
        writeBytes(file.path(), bytes);
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(file.path()).constData(), &status), 0);
        base->stamp = StoredLibrary::Stamp{quint64(status.st_dev), quint64(status.st_ino),
                                           qint64(status.st_size),
                                           {qint64(status.st_mtim.tv_sec), qint64(status.st_mtim.tv_nsec)},
                                           {qint64(status.st_ctim.tv_sec), qint64(status.st_ctim.tv_nsec)}};

        // The first link removed: every other one is copied.
        SplicedLibrary spliced;
        spliced.collections = library.collections;
        for (qint64 i = 1; i < 20; ++i)
            spliced.order.push_back(i);
        library.remove({0});
        const auto written = file.save(*base, spliced);
        QCOMPARE(written.has_value(), saved);
        if (saved) {
            QVERIFY(written->ok());
            QCOMPARE(file.load().value(), library);
        } else {
            QCOMPARE(readBytes(file.path()), bytes);
            QVERIFY(temporaryCopies(dir.path()).isEmpty());
        }
    }

    void failedSavesLeaveThePreviousFile()
    {
        QTemporaryDir dir;
        // A name so long that the temporary file beside it cannot be created: the write fails
        // even for a user whom permissions do not stop.
        const QString path = dir.filePath(QString(250, u'n'));
        const LibraryFile file(path);
        Library library = largeLibrary(0, 3);
        writeBytes(path, LibraryFile::encode(library).value());
        const QByteArray before = readBytes(path);

        Library changed = largeLibrary(1, 5);
        const auto failed = file.save(changed);
        QVERIFY(!failed.ok());
        QCOMPARE(failed.error().kind, Kind::writeFailed);
        QCOMPARE(readBytes(path), before);

        // A date JSON cannot hold: nothing is written at all.
        changed.mutableLinks()[0].createdAt = std::nan("");
        const LibraryFile normal(dir.filePath("library.json"));
        QVERIFY(normal.save(library).ok());
        const QByteArray normalBefore = readBytes(normal.path());
        const auto notEncodable = normal.save(changed);
        QVERIFY(!notEncodable.ok());
        QCOMPARE(notEncodable.error().kind, Kind::notEncodable);
        QCOMPARE(readBytes(normal.path()), normalBefore);

        // The folder cannot be made when a file stands in its place.
        writeBytes(dir.filePath("blocker"), "x");
        const auto noFolder = LibraryFile(dir.filePath("blocker/library.json")).save(library);
        QVERIFY(!noFolder.ok());
        QCOMPARE(noFolder.error().kind, Kind::folderUnavailable);
    }

    // A save replaces the file's content, not what the user made of the file: a library
    // reached through a symbolic link is written where the link leads, and the file keeps its
    // permissions.
    void savingKeepsTheLinkAndThePermissions()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("real"));
        const QString real = dir.filePath("real/kept.json");
        const QString link = dir.filePath("library.json");
        QVERIFY(QFile::link("real/kept.json", link));
        const LibraryFile file(link);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        const QFile::Permissions chosen = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(real, chosen));

        QVERIFY(file.save(largeLibrary(1, 3)).ok());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(LibraryFile(real).load().value(), largeLibrary(1, 3));
        QCOMPARE(QFile::permissions(real) & ~(QFile::ReadUser | QFile::WriteUser), chosen);
        QCOMPARE(QDir(dir.filePath("real")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"kept.json"});
    }

    void readOnlyFolder()
    {
        if (Unprivileged::rerun())
            return;
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        QVERIFY(file.save(largeLibrary(0, 2)).ok());
        const QByteArray before = readBytes(file.path());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto failed = file.save(largeLibrary(1, 2));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!failed.ok());
        QCOMPARE(readBytes(file.path()), before);
    }

    // Kills a process that is saving a library at more than two hundred points spread over the
    // whole save: at byte offsets spread over the whole document (the system stops the process
    // as it writes past its file size limit) and at moments spread over the whole time a save
    // takes, its last steps included. After each kill the file is exactly the complete old
    // library (or, for a save that got through, the complete new one), and at most the killed
    // save's own temporary copy is left: every save first removes the stale ones.
    void interruptedSaveLeavesACompleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const LibraryFile file(path);
        const Library libraries[2] = {largeLibrary(0, kKillLibrarySize),
                                      largeLibrary(1, kKillLibrarySize)};
        const QByteArray bytes[2] = {LibraryFile::encode(libraries[0]).value(),
                                     LibraryFile::encode(libraries[1]).value()};
        QVERIFY(bytes[0] != bytes[1]);

        QVERIFY(file.save(libraries[0]).ok());
        // How long a save takes in the writer process decides where the timed kills land: a
        // fresh process saves more slowly than this one, warmed up, does. The slowest of three
        // saves, each of the library already on disk.
        qint64 saveNanos = 1000000;
        for (int run = 0; run < 3; ++run) {
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TUCKERY_WRITER_TARGET", path);
            env.insert("TUCKERY_WRITER_VARIANT", "0");
            writer.setProcessEnvironment(env);
            writer.start(QCoreApplication::applicationFilePath(), {"-silent", "writerProcess"});
            QVERIFY(writer.waitForFinished(30000));
            const QByteArray output = writer.readAllStandardOutput();
            const qsizetype at = output.indexOf("saved in ");
            QVERIFY2(at >= 0, output.constData());
            const qint64 nanos = output.mid(at + 9).split(' ').first().toLongLong();
            QVERIFY(nanos > 0);
            saveNanos = std::max(saveNanos, nanos);
        }

        constexpr int byteKills = 200;
        constexpr int timedKills = 40;
        int onDisk = 0;
        int leftTemporaries = 0;
        int replaced = 0;
        for (int round = 0; round < byteKills + timedKills + 1; ++round) {
            const int wanted = 1 - onDisk;
            const bool byBytes = round < byteKills;
            const bool letFinish = round == byteKills + timedKills;
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TUCKERY_WRITER_TARGET", path);
            env.insert("TUCKERY_WRITER_VARIANT", QString::number(wanted));
            const qint64 limit = qint64(bytes[wanted].size()) * round / byteKills;
            if (byBytes)
                env.insert("TUCKERY_WRITER_BYTES", QString::number(limit));
            writer.setProcessEnvironment(env);
            writer.setProcessChannelMode(QProcess::SeparateChannels);
            writer.start(QCoreApplication::applicationFilePath(), {"-silent", "writerProcess"});
            QVERIFY(writer.waitForStarted());
            QByteArray output;
            while (!output.contains("ready\n")) {
                QVERIFY2(writer.waitForReadyRead(20000), "the writer never got ready");
                output += writer.readAllStandardOutput();
            }
            bool finished = false;
            if (byBytes) {
                // Stopped by the system at `limit` bytes of its temporary copy.
                QVERIFY(writer.waitForFinished(30000));
                QCOMPARE(writer.exitStatus(), QProcess::CrashExit);
            } else if (letFinish) {
                QVERIFY(writer.waitForFinished(30000));
                QCOMPARE(writer.exitCode(), 0);
                finished = true;
            } else {
                const int k = round - byteKills;
                QThread::usleep(qint64(saveNanos * 1.3 * k / timedKills) / 1000);
                finished = writer.state() == QProcess::NotRunning
                           && writer.exitStatus() == QProcess::NormalExit;
                writer.kill();
                QVERIFY(writer.waitForFinished(10000));
                finished = finished || writer.exitStatus() == QProcess::NormalExit;
            }

            const QByteArray now = readBytes(path);
            const int found = now == bytes[0] ? 0 : now == bytes[1] ? 1 : -1;
            QVERIFY2(found >= 0, qPrintable(QStringLiteral("round %1 left %2 bytes that are "
                                                           "neither library")
                                                .arg(round)
                                                .arg(now.size())));
            if (byBytes || !finished) {
                // A save stopped before its end leaves the old library; one stopped at its very
                // last step may have put the new one in place.
                QVERIFY2(found == onDisk || !byBytes,
                         qPrintable(QStringLiteral("round %1: a save stopped at byte %2 replaced "
                                                   "the library")
                                        .arg(round)
                                        .arg(limit)));
            } else {
                QCOMPARE(found, wanted);
            }
            const auto loaded = file.load();
            QVERIFY(loaded.ok());
            QVERIFY(loaded.value() == libraries[found]);
            const QStringList temporaries = temporaryCopies(dir.path());
            QVERIFY2(temporaries.size() <= 1, qPrintable(temporaries.join(u' ')));
            leftTemporaries += int(temporaries.size());
            if (found != onDisk)
                ++replaced;
            onDisk = found;
        }
        QVERIFY(replaced > 0);
        // The next save removes what the last killed save left.
        QVERIFY(file.save(libraries[onDisk]).ok());
        QCOMPARE(temporaryCopies(dir.path()), QStringList());
        qInfo("%d kills, %d temporary copies left behind and removed by the next save, "
              "%d saves completed",
              byteKills + timedKills, leftTemporaries, replaced);
    }

    // Runs only as the child process of interruptedSaveLeavesACompleteFile.
    void writerProcess()
    {
        const QString target = qEnvironmentVariable("TUCKERY_WRITER_TARGET");
        if (target.isEmpty())
            QSKIP("runs only as the writer process of interruptedSaveLeavesACompleteFile");
        const Library library =
            largeLibrary(qEnvironmentVariableIntValue("TUCKERY_WRITER_VARIANT"), kKillLibrarySize);
        if (qEnvironmentVariableIsSet("TUCKERY_WRITER_BYTES")) {
            // Writing past the limit stops the process (SIGXFSZ), without a core file.
            const rlim_t limit = rlim_t(qEnvironmentVariable("TUCKERY_WRITER_BYTES").toLongLong());
            const rlimit fileSize{limit, limit};
            const rlimit core{0, 0};
            QVERIFY(setrlimit(RLIMIT_CORE, &core) == 0);
            QVERIFY(setrlimit(RLIMIT_FSIZE, &fileSize) == 0);
        }
        fputs("ready\n", stdout);
        fflush(stdout);
        QElapsedTimer timer;
        timer.start();
        QVERIFY(LibraryFile(target).save(library).ok());
        printf("saved in %lld ns\n", static_cast<long long>(timer.nsecsElapsed()));
        fflush(stdout);
    }

    // A save removes the temporary copies stopped saves of the same file left behind, and
    // nothing else: not the copy of a save still running, not a user's own files, however
    // much their names look like a copy's.
    void staleTemporaryCopiesGo()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const LibraryFile file(path);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        const QStringList users{"library.json.backup", "library.json.Backup", "library.json.Ab12Cd",
                                "library.json.zzzzzz", "library.json.bak", "other.json.Ab12Cd"};
        for (const QString& name : users)
            writeBytes(dir.filePath(name), "{\"partial");
        QVERIFY(QDir(dir.path()).mkdir("library.json.Folder"));
        const QStringList before = temporaryCopies(dir.path());

        // Each save starts by removing the stale copies: of the killed saves' copies the last
        // one is left, beside the running save's.
        StoppedSave::Held running(path);
        QVERIFY(running.isHeld());
        QVERIFY(StoppedSave::leaveCopy(path));
        QVERIFY(StoppedSave::leaveCopy(path));
        QStringList made = temporaryCopies(dir.path());
        for (const QString& name : before)
            made.removeOne(name);
        QCOMPARE(made.size(), 2);
        QCOMPARE(file.load().value(), largeLibrary(0, 3));

        // The two killed saves' copies go; the running save's copy stays.
        QVERIFY(file.save(largeLibrary(1, 3)).ok());
        QCOMPARE(file.load().value(), largeLibrary(1, 3));
        const auto remaining = [&dir] {
            QStringList names =
                QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            names.sort();
            return names;
        };
        QStringList left = remaining();
        const QStringList copiesLeft = [&] {
            QStringList copies;
            for (const QString& name : made) {
                if (left.contains(name))
                    copies.append(name);
            }
            return copies;
        }();
        QCOMPARE(copiesLeft.size(), 1);
        for (const QString& name : users)
            QVERIFY2(left.contains(name), qPrintable(name));
        QCOMPARE(readBytes(dir.filePath("library.json.backup")), QByteArray("{\"partial"));

        // Once that save is gone, its copy is stale too, and the next start (or save) removes it.
        running.end();
        file.removeStaleTemporaries();
        QStringList expected = users + QStringList{"library.json", "library.json.Folder"};
        expected.sort();
        QCOMPARE(remaining(), expected);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        QCOMPARE(remaining(), expected);
    }

    // Saves of one file running side by side, each also clearing stale copies: every save
    // gets through, the file ends as one of the libraries, and nothing is left beside it.
    void savesSideBySide()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        constexpr int kThreads = 4;
        constexpr int kSaves = 30;
        std::atomic<int> failed = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const Library library = largeLibrary(t, 200);
                for (int i = 0; i < kSaves; ++i) {
                    if (!LibraryFile(path).save(library).ok())
                        ++failed;
                }
            });
        }
        for (std::thread& thread : threads)
            thread.join();
        QCOMPARE(failed.load(), 0);
        const Library loaded = LibraryFile(path).load().value();
        bool known = false;
        for (int t = 0; t < kThreads; ++t)
            known = known || loaded == largeLibrary(t, 200);
        QVERIFY(known);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"library.json"});
    }

    // A record is trusted only to name files a save made, as they were when it made them: a
    // line in the form records had before they held the copy's identity, a line whose copy was
    // never made, and a line whose identity is another file's remove nothing, though each
    // names a user's file beside the library in the form of a copy's name.
    void recordsRemoveOnlyTheCopiesSavesMade()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const LibraryFile file(path);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        const QString record = path + ".pending";
        const QStringList users{"library.json.backup", "library.json.Ab12Cd", "library.json.zzzzzz"};
        for (const QString& name : users)
            writeBytes(dir.filePath(name), "mine");
        struct stat library {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &library), 0);
        const QByteArray otherFile = " " + QByteArray::number(quint64(library.st_dev), 16).rightJustified(16, '0')
                                     + " " + QByteArray::number(quint64(library.st_ino), 16).rightJustified(16, '0');
        // A stopped save's copy beside them, which goes.
        QVERIFY(StoppedSave::leaveCopy(path));
        QByteArray lines = readBytes(record);
        QVERIFY(lines.startsWith("Temporary copies of saves in progress\n"));
        lines += "library.json.backup\n"
                 "library.json.Ab12Cd ---------------- ----------------\n"
                 "library.json.zzzzzz" + otherFile + "\n";
        writeBytes(record, lines);
        QCOMPARE(temporaryCopies(dir.path()).size(), 4);

        file.removeStaleTemporaries();
        QStringList expected = users;
        expected.sort();
        QCOMPARE(temporaryCopies(dir.path()), expected);
        for (const QString& name : users)
            QCOMPARE(readBytes(dir.filePath(name)), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(file.load().value(), largeLibrary(0, 3));
    }

    // However large a record grows, one cleanup reads it once and looks at a bounded number of
    // its copies: a record of nearly 1 MB of names of the old form is dropped in one pass, and
    // of a hundred lines with identities, the first 64 are looked at, the rest at the next
    // cleanup.
    void cleanupWorkIsBounded()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const LibraryFile file(path);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        const QString record = path + ".pending";
        const QByteArray header = "Temporary copies of saves in progress\n";
        QByteArray huge = header;
        for (int i = 0; huge.size() < 1000000; ++i)
            huge += "library.json." + QByteArray::number(100000 + i) + "\n";
        writeBytes(record, huge);
        writeBytes(dir.filePath("library.json.100007"), "mine");
        QVERIFY(file.save(largeLibrary(1, 3)).ok());
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(readBytes(dir.filePath("library.json.100007")), QByteArray("mine"));

        // A stopped save's line after a hundred lines of copies that are gone.
        QVERIFY(StoppedSave::leaveCopy(path));
        const QByteArray stopped = readBytes(record).sliced(header.size());
        const QString copy = dir.filePath(QString::fromLatin1(stopped.first(19)));
        QVERIFY(QFileInfo::exists(copy));
        QByteArray lines = header;
        for (int i = 0; i < 100; ++i)
            lines += "library.json." + QByteArray::number(200000 + i) + stopped.sliced(19);
        writeBytes(record, lines + stopped);
        file.removeStaleTemporaries();
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(readBytes(record).count('\n'), 1 + 100 - 64 + 1);
        QVERIFY(readBytes(record).endsWith(stopped));
        file.removeStaleTemporaries();
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(!QFileInfo::exists(record));
        QCOMPARE(file.load().value(), largeLibrary(1, 3));
    }

    // The record of the copies saves make is trusted only for names of copies beside the
    // file, and a file of its name that is not such a record is left alone.
    void onlyRecordedCopiesGo()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("data"));
        const QString path = dir.filePath("data/library.json");
        const LibraryFile file(path);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        const QString record = path + ".pending";
        const QStringList others{dir.filePath("data/library.json.backup"),
                                 dir.filePath("data/other.json.Ab12Cd"),
                                 dir.filePath("data/library.json.Ab12Cd7"),
                                 dir.filePath("library.json.Ab12Cd")};
        for (const QString& other : others)
            writeBytes(other, "mine");

        // A running save's record, with lines added that name other files.
        StoppedSave::Held running(path);
        QVERIFY(running.isHeld());
        QVERIFY(QFileInfo::exists(record));
        {
            QFile lines(record);
            QVERIFY(lines.open(QIODevice::Append));
            lines.write("other.json.Ab12Cd\n../library.json.Ab12Cd\n/library.json.Ab12Cd\n"
                        "library.json.Ab12Cd7\n\n");
        }
        running.end();
        QCOMPARE(temporaryCopies(dir.filePath("data")).size(), 2); // its copy and the backup
        QVERIFY(file.save(largeLibrary(1, 3)).ok());
        QCOMPARE(temporaryCopies(dir.filePath("data")), QStringList{"library.json.backup"});
        QVERIFY(!QFileInfo::exists(record));
        for (const QString& other : others)
            QCOMPARE(readBytes(other), QByteArray("mine"));

        // A user's file that happens to have the record's name.
        const QByteArray notARecord = "library.json.Ab12Cd\n";
        writeBytes(record, notARecord);
        writeBytes(dir.filePath("data/library.json.Ab12Cd"), "mine");
        QVERIFY(StoppedSave::leaveCopy(path));
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        file.removeStaleTemporaries();
        QCOMPARE(readBytes(record), notARecord);
        QCOMPARE(readBytes(dir.filePath("data/library.json.Ab12Cd")), QByteArray("mine"));
        QCOMPARE(file.load().value(), largeLibrary(0, 3));

        // Nor does a record that something else keeps locked stop a save for long.
        QFile::remove(record);
        QVERIFY(file.save(largeLibrary(1, 3)).ok());
        QFile locked(record);
        QVERIFY(locked.open(QIODevice::WriteOnly));
        QCOMPARE(::flock(locked.handle(), LOCK_EX | LOCK_NB), 0);
        QVERIFY(file.save(largeLibrary(0, 3)).ok());
        QCOMPARE(file.load().value(), largeLibrary(0, 3));
        QCOMPARE(locked.size(), 0);
    }
};

QTEST_GUILESS_MAIN(LibraryFileTest)
#include "tst_LibraryFile.moc"
