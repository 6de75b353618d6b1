/*
 * Tests LibraryFile, which turns a Library into JSON bytes, reads them back and saves them to a
 * path. It checks the exact byte format against a fixture, round trips, and that a missing file
 * reads as the empty library. Optional members are accepted and tags normalised, malformed or
 * unsupported documents are rejected with an error kind, and failed or interrupted saves leave the
 * previous file whole. For interruption, the test starts this same test binary again, runs only
 * writerProcess, and kills it at spread-out moments. Helpers build deterministic JSON documents
 * and large libraries so the parent and child produce identical bytes.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "LibraryFile.h"
#include "Unprivileged.h"

#include <cmath>
#include <unistd.h>

using Kind = LibraryFileError::Kind;
// Lets Kind be a QTest data column in badInput_data.
Q_DECLARE_METATYPE(LibraryFileError::Kind)

namespace {

// Gives an empty array when the file cannot be opened. Callers compare contents, so a failed read
// shows up as a mismatch.
QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY here returns only from this helper, so a failed open does not stop the calling test by
// itself.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Holds the nine members badInput_data treats as required, plus tags. Tests remove or retype one
// member at a time.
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

// version defaults to 1. Passing QJsonValue::Undefined leaves the member out entirely, which the
// "no version" row relies on. The three collection names make document({}) equal to the empty
// Library.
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
    // The output depends only on variant and count, so the writer child rebuilds the same library
    // the parent encoded.
    QList<SavedLink> links;
    links.reserve(count);
    for (int i = 0; i < count; ++i) {
        SavedLink link;
        // Ids are unique within a library through i and differ between variants through the second
        // field.
        link.id = QUuid(uint(i), ushort(variant), 7, 1, 2, 3, 4, 5, 6, 7, 8);
        link.url = QStringLiteral("https://site%1.example/path/%2/item?id=%3")
                       .arg(i % 97)
                       .arg(i)
                       .arg(variant);
        link.title = QStringLiteral("Saved page number %1 of version %2").arg(i).arg(variant);
        link.browser = QStringLiteral("Firefox");
        link.collection = QStringLiteral("Inbox");
        // The variant shifts every date, so the two variants encode to different bytes even where
        // other fields match.
        link.createdAt = 800000000.0 + i * 1.5 + variant;
        link.note = i % 5 == 0 ? QStringLiteral("A note about link %1").arg(i) : QString();
        link.tags = {QStringLiteral("tag%1").arg(i % 300)};
        links.append(link);
    }
    Library library;
    library.setLinks(links);
    return library;
}

// True when the process has a file inside `folder` open (Linux: its /proc fd links).
bool holdsFileIn(qint64 pid, const QString& folder)
{
    // Each entry under /proc/<pid>/fd is a symlink to an open file. If that folder cannot be
    // listed, the result is false.
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    // The canonical path resolves symlinks in the temp folder so it matches the fd link targets.
    // The trailing slash keeps a sibling folder with the same prefix from matching.
    const QString prefix = QFileInfo(folder).canonicalFilePath() + u'/';
    for (const QFileInfo& fd : fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget().startsWith(prefix))
            return true;
    }
    return false;
}

// Shared by the parent and the writer child. Both must build the same size for the byte
// comparisons to hold.
constexpr int kLargeLibrarySize = 20000;

} // namespace

class LibraryFileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void writesTheDocumentFormat()
    {
        SavedLink plain;
        plain.id = QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"));
        plain.url = "https://example.com/a?b=c";
        // The title covers a quote, a backslash, a tab, a control character, a non-ASCII letter
        // and an emoji outside the BMP, so the fixture fixes how each is escaped.
        plain.title = "Quote \" backslash \\ tab\t bell\x07 é 😀";
        plain.browser = "Safari";
        plain.createdAt = 818953899.25;
        plain.collection = "Inbox";
        // full starts as a copy of plain and then adds every optional member and a negative,
        // fractional date.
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
            readBytes(QStringLiteral(TUCKERY_SOURCE_DIR "/tests/core/fixtures/library-format.json"));
        QVERIFY(!expected.isEmpty());
        const auto bytes = LibraryFile::encode(library);
        QVERIFY(bytes.ok());
        // A byte-for-byte match, so any change to member order, spacing, escaping or number format
        // fails here.
        QCOMPARE(bytes.value(), expected);
        // Any JSON reader sees the same values.
        const QJsonObject first =
            QJsonDocument::fromJson(bytes.value()).object()["links"].toArray()[0].toObject();
        QCOMPARE(first["title"].toString(), plain.title);
    }

    void roundTrip()
    {
        QTemporaryDir dir;
        // The nested folders do not exist yet, so save must create them.
        const LibraryFile file(dir.filePath("nested/folders/library.json"));
        Library library;
        library.collections.append("Zürich / notes");
        QList<SavedLink> links;
        // Dates cover zero, sub-second fractions, a negative value, a tiny value and one past the
        // 32-bit seconds range.
        const double dates[] = {0, 818953899.123456, -31536000.000001, 1e-7, 4e9 + 0.1};
        int i = 0;
        for (double date : dates) {
            SavedLink link(QStringLiteral("https://example.com/%1").arg(i), "Title \u2028 “quoted”",
                           "Arc", "Zürich / notes", date);
            link.note = QString::fromUtf16(u"Control \u0001 and lone \U0001F600 emoji");
            link.tags = {"one", QString::fromUtf16(u"Café")};
            // Favourite alternates, importance is absent for i of 0 and 3, and only i of 2 has an
            // icon, so present and absent forms both round trip.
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
        // Saving the loaded library must give the same bytes again.
        QCOMPARE(readBytes(file.path()), first);
    }

    void missingFileIsTheEmptyLibrary()
    {
        QTemporaryDir dir;
        // The parent folder Tuckery does not exist. load must not create it, and save must.
        const LibraryFile file(dir.filePath("Tuckery/library.json"));
        const auto loaded = file.load();
        QVERIFY(loaded.ok());
        QCOMPARE(loaded.value(), Library());
        QVERIFY(!QFileInfo::exists(dir.filePath("Tuckery")));
        QVERIFY(file.save(Library()).ok());
        QVERIFY(QFileInfo::exists(file.path()));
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
        // These normalise to News, x and Y: news is a case duplicate of News, and the empty tag is
        // dropped.
        messy["tags"] = QJsonArray{"#News", "news", "", "  #x# ", "Y"};
        messy["importance"] = "important";
        // An upper-case hex digit is accepted and gives the same QUuid as the lower-case form.
        messy["id"] = "0f8fad5b-d9cb-469f-a165-70867728950E";
        messy["unknown member"] = 42;
        QJsonObject root = QJsonDocument::fromJson(document({bare, nulls, messy})).object();
        root["extra"] = "ignored";
        const auto library = LibraryFile::decode(QJsonDocument(root).toJson());
        // error() is read only when the result is not ok.
        QVERIFY2(library.ok(), qPrintable(library.ok() ? QString() : library.error().message));
        const QList<SavedLink>& links = library->links();
        QCOMPARE(links.size(), 3);
        QVERIFY(links[0].tags.isEmpty());
        QVERIFY(links[1].tags.isEmpty() && !links[1].iconURL && !links[1].importance);
        QCOMPARE(links[2].tags, (QStringList{"News", "x", "Y"}));
        QCOMPARE(links[2].importance, std::optional<LinkImportance>(LinkImportance::important));
        QCOMPARE(links[2].id, QUuid::fromString(QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e")));
        // Unknown members are dropped on reading, so encoding the result never writes them back.
        QVERIFY(!LibraryFile::encode(library.value()).value().contains("unknown"));
        // A document with version 1, no links and the default collections is the empty library.
        QCOMPARE(LibraryFile::decode(document({})).value(), Library());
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
        // A non-integer version is corrupt, while integers other than 1 (rows below) are
        // unsupportedVersion.
        QTest::newRow("fractional version") << document({}, 1.5) << Kind::corrupt;
        QTest::newRow("version 2") << document({validLinkObject()}, 2) << Kind::unsupportedVersion;
        QTest::newRow("version 0") << document({}, 0) << Kind::unsupportedVersion;
        QJsonObject malformed = validLinkObject();
        malformed.remove("id");
        // A malformed link wins over an unsupported version: the kind is corrupt, not
        // unsupportedVersion.
        QTest::newRow("version 2 and malformed") << document({malformed}, 2) << Kind::corrupt;
        QTest::newRow("collections not a list")
            << QByteArray(R"({"collections": "Inbox", "links": [], "version": 1})") << Kind::corrupt;
        QTest::newRow("collection name a number")
            << QByteArray(R"({"collections": [1], "links": [], "version": 1})") << Kind::corrupt;
        QTest::newRow("links missing") << QByteArray(R"({"collections": [], "version": 1})")
                                       << Kind::corrupt;
        QTest::newRow("link not an object") << document({QJsonValue("x")}) << Kind::corrupt;
        // Each required member, missing or null, is corrupt. tags, iconURL and importance are not
        // listed because they may be absent or null.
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
            // The value is wrapped in an array because QJsonDocument serialises only arrays and
            // objects. For example, {"id", 7} names the row "id is [7]".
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
        // Every load error names the file and ends with a full stop.
        QVERIFY(loaded.error().message.contains("library.json"));
        QVERIFY(loaded.error().message.endsWith(u'.'));
        QCOMPARE(readBytes(path), bytes); // nothing on disk changed
        // A failed load creates no other files beside the library file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"library.json"});
    }

    void unreadableFile()
    {
        QTemporaryDir dir;
        // A folder stands where the file should be, which must report unreadable rather than a
        // missing file.
        QVERIFY(QDir(dir.path()).mkdir("library.json"));
        const auto loaded = LibraryFile(dir.filePath("library.json")).load();
        QVERIFY(!loaded.ok());
        QCOMPARE(loaded.error().kind, Kind::unreadable);
    }

    void failedSavesLeaveThePreviousFile()
    {
        QTemporaryDir dir;
        // A name so long that the temporary file beside it cannot be created: the write fails
        // even for a user whom permissions do not stop.
        const QString path = dir.filePath(QString(250, u'n'));
        const LibraryFile file(path);
        Library library = largeLibrary(0, 3);
        QVERIFY(file.save(library).ok());
        const QByteArray before = readBytes(path);

        Library changed = largeLibrary(1, 5);
        const auto failed = file.save(changed);
        QVERIFY(!failed.ok());
        // The earlier save to the same path succeeded, so readBytes has real previous contents to
        // compare against.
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

    void readOnlyFolder()
    {
        if (Unprivileged::rerun())
            return;
        QTemporaryDir dir;
        const LibraryFile file(dir.filePath("library.json"));
        QVERIFY(file.save(largeLibrary(0, 2)).ok());
        const QByteArray before = readBytes(file.path());
        // Only read and search are left on the folder, so a new file cannot be created in it.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const auto failed = file.save(largeLibrary(1, 2));
        // Write permission is restored before any check, so QTemporaryDir can still delete the
        // folder when a check fails.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(!failed.ok());
        QCOMPARE(readBytes(file.path()), before);
    }

    // Kills a process that is saving a large library at many points of the save; the file on
    // disk must always be exactly the complete old library or the complete new one.
    void interruptedSaveLeavesACompleteFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("library.json");
        const LibraryFile file(path);
        const Library libraries[2] = {largeLibrary(0, kLargeLibrarySize),
                                      largeLibrary(1, kLargeLibrarySize)};
        const QByteArray bytes[2] = {LibraryFile::encode(libraries[0]).value(),
                                     LibraryFile::encode(libraries[1]).value()};
        QVERIFY(bytes[0] != bytes[1]);

        // How long one save takes here decides where the kills land.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(file.save(libraries[1]).ok());
        QVERIFY(file.save(libraries[0]).ok());
        // The average of the two saves, with a floor of 1 ms so the sleeps below are never all
        // zero.
        const qint64 saveNanos = std::max<qint64>(timer.nsecsElapsed() / 2, 1000000);

        int onDisk = 0;
        int interruptedMidWrite = 0;
        int replaced = 0;
        constexpr int rounds = 18;
        for (int round = 0; round < rounds; ++round) {
            // The child always writes the library not currently on disk, so a completed save shows
            // as a change.
            const int wanted = 1 - onDisk;
            QProcess writer;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TUCKERY_WRITER_TARGET", path);
            env.insert("TUCKERY_WRITER_VARIANT", QString::number(wanted));
            writer.setProcessEnvironment(env);
            writer.setProcessChannelMode(QProcess::SeparateChannels);
            // Runs this same test binary with only the writerProcess slot selected.
            writer.start(QCoreApplication::applicationFilePath(), {"-silent", "writerProcess"});
            QVERIFY(writer.waitForStarted());
            QByteArray output;
            // The child prints ready after building its library, so the sleep below times the save
            // alone.
            while (!output.contains("ready\n")) {
                QVERIFY2(writer.waitForReadyRead(20000), "the writer never got ready");
                output += writer.readAllStandardOutput();
            }
            // The last rounds let the save finish; the others stop it somewhere along the way.
            const bool letFinish = round >= rounds - 2;
            if (letFinish) {
                QVERIFY(writer.waitForFinished(30000));
                QCOMPARE(writer.exitCode(), 0);
            } else {
                // The sleep grows linearly from 0 in round 0 to 1.125 times a save in round 15.
                // With a 40 ms save, round 8 sleeps 40e6 × 1.2 × 8 / 16 ns, which is 24 ms.
                // Dividing by 1000 converts to microseconds.
                QThread::usleep(qint64(saveNanos * 1.2 * round / (rounds - 2)) / 1000);
                // The writer holds a file in the library's folder open only while it writes.
                if (holdsFileIn(writer.processId(), dir.path()))
                    ++interruptedMidWrite;
                writer.kill();
                QVERIFY(writer.waitForFinished(10000));
            }

            const QByteArray now = readBytes(path);
            // The file must equal one of the two encodings byte for byte, never a mix or a
            // truncation.
            QVERIFY2(now == bytes[0] || now == bytes[1],
                     qPrintable(QStringLiteral("round %1 left %2 bytes that are neither library")
                                    .arg(round)
                                    .arg(now.size())));
            const int found = now == bytes[0] ? 0 : 1;
            const auto loaded = file.load();
            QVERIFY(loaded.ok());
            QVERIFY(loaded.value() == libraries[found]);
            // Temporary files a killed writer left behind (if the system names them) go.
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden)) {
                if (name != u"library.json")
                    QFile::remove(dir.filePath(name));
            }
            // Counts rounds whose save completed, whether killed or let finish.
            if (found != onDisk)
                ++replaced;
            onDisk = found;
        }
        // Without at least one kill during writing, the rounds would say nothing about
        // interruption.
        QVERIFY2(interruptedMidWrite > 0, "no kill landed while the file was being written");
        QVERIFY(replaced > 0);
        qInfo("%d of %d saves stopped mid-write, %d completed", interruptedMidWrite, rounds,
              replaced);
    }

    // Runs only as the child process of interruptedSaveLeavesACompleteFile.
    void writerProcess()
    {
        const QString target = qEnvironmentVariable("TUCKERY_WRITER_TARGET");
        // The variable is set only by the parent test, so an ordinary full run skips this slot.
        if (target.isEmpty())
            QSKIP("runs only as the writer process of interruptedSaveLeavesACompleteFile");
        const Library library =
            largeLibrary(qEnvironmentVariableIntValue("TUCKERY_WRITER_VARIANT"), kLargeLibrarySize);
        // The marker is written to stdout and flushed at once, because the parent blocks until it
        // sees it.
        fputs("ready\n", stdout);
        fflush(stdout);
        QVERIFY(LibraryFile(target).save(library).ok());
    }
};

QTEST_GUILESS_MAIN(LibraryFileTest)
#include "tst_LibraryFile.moc"
