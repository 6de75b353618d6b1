// Writing the library file off the main thread: what the user sees of a change stays as if
// the file were written at once (a notice that something was saved only once the file holds
// it, a failed write taking the change back, undo staying one level), and nothing is lost at
// quit.
#include "ModelFixture.h"
#include "StoppedSave.h"

#include "model/LibraryWriter.h"
#include "usage/UsageEvent.h"

#include <cstdio>

namespace {

int counted(AppModel& model, UsageEvent event)
{
    return model.analytics().accumulator().count(event);
}

bool holds(const Library& library, const QString& url)
{
    return std::any_of(library.links().begin(), library.links().end(),
                       [&](const SavedLink& link) { return link.url == url; });
}

// The library file cannot be written while a folder stands in its place.
void blockWrites(const ModelFixture& fixture)
{
    QFile::remove(fixture.libraryPath);
    QVERIFY(QDir().mkpath(fixture.libraryPath));
}

void unblockWrites(const ModelFixture& fixture)
{
    QVERIFY(QDir(fixture.libraryPath).removeRecursively());
}

} // namespace

class ModelWriting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aChangeShowsAtOnceAndItsNoticeOnceOnDisk();
    void changesInARowAllReachTheFile();
    void flushAndQuittingWaitForTheFile();
    void aFailedWriteTakesBackEveryChangeSinceTheFile();
    void aFailedUndoKeepsItsSnapshot();
    void aFailedEditorSaveKeepsTheEditorOpen();
    void aCapturedTabClosesOnlyOnceOnDisk();
    void aStoppedSavesCopyGoesAtStart();
    void theListViewsFollowEveryChangeAsAFreshStartSeesIt();
    void aLargeLibraryIsWrittenAsAWholeSaveWritesIt();
    void anotherProgramsFileGivesWayToTheWholeLibrary_data();
    void anotherProgramsFileGivesWayToTheWholeLibrary();
    void aChangeTheWholeLibraryHeldAlreadyIsWrittenOnce();
    void aLibraryInAnyLayoutIsWrittenIntact();
    void aPlaceNotHoldingItsLinkIsWrittenWhole();
};

void ModelWriting::aChangeShowsAtOnceAndItsNoticeOnceOnDisk()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    const QString url = QStringLiteral("https://a.example/one");
    // When the notice comes, the file holds the link.
    bool onDiskAtNotice = false;
    model.showToast = [&](const CaptureNotice& notice) {
        if (notice.message == u"Link saved")
            onDiskAtNotice = holds(fixture.libraryOnDisk(), url);
    };
    QVERIFY(model.add(url, QStringLiteral("One"), QStringLiteral("Inbox"), QStringLiteral("note"), {}));
    // The library and its views show the link the moment the call returns; nothing is said yet.
    QVERIFY(holds(model.library(), url));
    QCOMPARE(model.visibleLinks().size(), 1);
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QVERIFY(!model.toast());
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);
    QTRY_VERIFY(model.toast() && model.toast()->message == u"Link saved");
    QVERIFY(onDiskAtNotice);
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
    QCOMPARE(fixture.libraryOnDisk(), model.library());
}

void ModelWriting::changesInARowAllReachTheFile()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QList<QString> notices;
    model.showToast = [&](const CaptureNotice& notice) { notices.append(notice.message); };
    for (int i = 0; i < 30; ++i) {
        QVERIFY(model.add(QStringLiteral("https://a.example/%1").arg(i), QStringLiteral("Link %1").arg(i),
                          QStringLiteral("Inbox"), {}, {}));
    }
    const SavedLink edited = model.library().links().at(10);
    SavedLink changed = edited;
    changed.title = QStringLiteral("Edited");
    QVERIFY(model.update(changed));
    model.deleteLink(model.library().links().at(3));
    QTRY_COMPARE(notices.size(), 31);
    QCOMPARE(notices.count(QStringLiteral("Link saved")), 30);
    QCOMPARE(notices.last(), QStringLiteral("Link deleted"));
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    QCOMPARE(model.library().links().size(), 29);
    QCOMPARE(counted(model, UsageEvent::linksSaved), 30);
    // One level of undo: the deletion.
    QCOMPARE(model.undoTitle(), QStringLiteral("Delete Link"));
    model.undoLastAction();
    QTRY_COMPARE(notices.last(), QStringLiteral("Delete Link reverted."));
    QCOMPARE(fixture.libraryOnDisk().links().size(), 30);
    QVERIFY(!model.canUndo());
}

void ModelWriting::flushAndQuittingWaitForTheFile()
{
    ModelFixture fixture;
    {
        AppModel& model = fixture.start();
        QVERIFY(model.add(QStringLiteral("https://a.example/flushed"), QStringLiteral("Flushed"),
                          QStringLiteral("Inbox"), {}, {}));
        model.flush();
        // Once flush returns, the file holds the change and its notice has come.
        QVERIFY(holds(fixture.libraryOnDisk(), QStringLiteral("https://a.example/flushed")));
        QCOMPARE(model.toast()->message, QStringLiteral("Link saved"));
        for (int i = 0; i < 5; ++i) {
            QVERIFY(model.add(QStringLiteral("https://a.example/quit%1").arg(i), QStringLiteral("Quit"),
                              QStringLiteral("Inbox"), {}, {}));
        }
    }
    // The model goes at once, with no event handled: it waits for its last write.
    fixture.model.reset();
    const Library onDisk = fixture.libraryOnDisk();
    QCOMPARE(onDisk.links().size(), 6);
    QVERIFY(holds(onDisk, QStringLiteral("https://a.example/quit4")));
}

void ModelWriting::aFailedWriteTakesBackEveryChangeSinceTheFile()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://a.example/kept"), QStringLiteral("Kept"), QStringLiteral("Inbox"), {}, {}));
    model.flush();
    const Library onDisk = model.library();
    QVERIFY(model.setArchived(true, {onDisk.links().front().id}));
    model.flush();
    const Library archived = model.library();
    QCOMPARE(model.undoTitle(), QStringLiteral("Archive Link"));
    QVERIFY(model.archiveUndo());

    blockWrites(fixture);
    QList<CaptureNotice> notices;
    model.showToast = [&](const CaptureNotice& notice) { notices.append(notice); };
    QVERIFY(model.add(QStringLiteral("https://a.example/lost1"), QStringLiteral("Lost"), QStringLiteral("Inbox"), {}, {}));
    model.saveClipboard(QStringLiteral("https://a.example/lost2"), false);
    QTRY_VERIFY(holds(model.library(), QStringLiteral("https://a.example/lost2")) || model.error());
    model.flush();
    QTRY_VERIFY(model.error());
    // Both changes are taken back: the library, the undo offers and the footer's archive undo
    // are those of the file.
    QCOMPARE(model.library(), archived);
    QVERIFY(model.error()->startsWith(QStringLiteral("Couldn’t write to your library. ")));
    QCOMPARE(model.undoTitle(), QStringLiteral("Archive Link"));
    QVERIFY(model.archiveUndo());
    QCOMPARE(model.visibleLinks().size(), 0); // the one link is archived
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 0);
    // The clipboard save went the capture way: its failure is a notice too, and nothing said
    // anything was saved.
    QVERIFY(std::any_of(notices.begin(), notices.end(), [](const CaptureNotice& notice) {
        return notice.title == u"Couldn’t save your tab" && notice.isError;
    }));
    QVERIFY(std::none_of(notices.begin(), notices.end(), [](const CaptureNotice& notice) {
        return notice.message == u"Link saved" || notice.title == u"Tab saved";
    }));

    // Once the file can be written again, changes reach it.
    unblockWrites(fixture);
    model.setError(std::nullopt);
    QVERIFY(model.add(QStringLiteral("https://a.example/after"), QStringLiteral("After"), QStringLiteral("Inbox"), {}, {}));
    model.flush();
    QVERIFY(!model.error());
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    QCOMPARE(model.library().links().size(), 2);
}

void ModelWriting::aFailedUndoKeepsItsSnapshot()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://a.example/one"), QStringLiteral("One"), QStringLiteral("Inbox"), {}, {}));
    model.flush();
    const Library withLink = model.library();
    blockWrites(fixture);
    model.undoLastAction();
    QVERIFY(model.library().links().isEmpty()); // shown at once
    model.flush();
    QVERIFY(model.error()->startsWith(QStringLiteral("Couldn’t write to your library. ")));
    QCOMPARE(model.library(), withLink);
    QVERIFY(model.canUndo());
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    unblockWrites(fixture);
    model.undoLastAction();
    model.flush();
    QVERIFY(model.library().links().isEmpty());
    QVERIFY(fixture.libraryOnDisk().links().isEmpty());
    QCOMPARE(model.toast()->message, QStringLiteral("Save Link reverted."));
}

void ModelWriting::aFailedEditorSaveKeepsTheEditorOpen()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    int shownEditor = 0;
    int closedEditor = 0;
    model.showCaptureEditor = [&](const CaptureDraft&) { ++shownEditor; };
    model.closeCaptureEditor = [&] { ++closedEditor; };
    SavedLink link = ModelFixture::link(QStringLiteral("https://a.example/draft"), QStringLiteral("Draft"));
    model.beginDraft(link, CaptureAction::note, std::nullopt);
    QCOMPARE(shownEditor, 1);
    blockWrites(fixture);
    link.note = QStringLiteral("a note the user typed");
    std::optional<bool> finished;
    QVERIFY(model.saveDraft(link, [&](bool saved) { finished = saved; }));
    // The editor waits for the file.
    QCOMPARE(closedEditor, 0);
    QVERIFY(model.draft());
    QVERIFY(!finished);
    model.flush();
    QCOMPARE(finished, std::optional(false));
    QVERIFY(model.library().links().isEmpty());
    QVERIFY(model.draft());
    QCOMPARE(closedEditor, 0);
    QCOMPARE(shownEditor, 1);
    QCOMPARE(model.toast()->title, QStringLiteral("Couldn’t save your tab"));
    QCOMPARE(counted(model, UsageEvent::noteSaved), 0);

    // Saved again once the file can be written: the editor closes with the link on disk.
    unblockWrites(fixture);
    bool onDiskAtClose = false;
    model.closeCaptureEditor = [&] {
        ++closedEditor;
        onDiskAtClose = holds(fixture.libraryOnDisk(), QStringLiteral("https://a.example/draft"));
    };
    QVERIFY(model.saveDraft(link, [&](bool saved) { finished = saved; }));
    QTRY_COMPARE(closedEditor, 1);
    QVERIFY(onDiskAtClose);
    QCOMPARE(finished, std::optional(true));
    QVERIFY(!model.draft());
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
}

void ModelWriting::aCapturedTabClosesOnlyOnceOnDisk()
{
    const QString safari = QStringLiteral("com.apple.Safari");
    const QJsonArray tabs{ModelFixture::tab(QStringLiteral("https://a.example/tab"), QStringLiteral("Tab"),
                                            QStringLiteral("<html><head><title>Tab</title></head></html>")),
                          ModelFixture::tab(QStringLiteral("https://a.example/other"), QStringLiteral("Other"))};
    ModelFixture fixture;
    fixture.writeDesktop(QJsonObject{
        {QStringLiteral("frontmost"), safari},
        {QStringLiteral("applications"),
         QJsonArray{QJsonObject{{QStringLiteral("bundleID"), safari}, {QStringLiteral("name"), QStringLiteral("Safari")},
                                {QStringLiteral("pid"), 501}}}},
        {QStringLiteral("windowServer"),
         QJsonArray{QJsonObject{{QStringLiteral("layer"), 0}, {QStringLiteral("ownerPID"), 501}}}},
        {QStringLiteral("browsers"),
         QJsonObject{{safari, QJsonObject{{QStringLiteral("windows"),
                                           QJsonArray{QJsonObject{{QStringLiteral("id"), 4101},
                                                                  {QStringLiteral("activeTab"), 1},
                                                                  {QStringLiteral("tabs"), tabs}}}}}}}}});
    const auto frontTabs = [&] {
        return fixture.readDesktop()[QStringLiteral("browsers")][safari][QStringLiteral("windows")][0]
            [QStringLiteral("tabs")]
                .toArray();
    };
    AppModel& model = fixture.start();
    model.setCloseAfterQuickSave(true);
    blockWrites(fixture);
    model.capture(CaptureAction::quick);
    QVERIFY(waitUntilIdle(model));
    // The write failed: the link is gone again and its tab stays open.
    QVERIFY(model.library().links().isEmpty());
    QCOMPARE(model.toast()->title, QStringLiteral("Couldn’t save your tab"));
    QCOMPARE(frontTabs().size(), 2);
    // Once the file can be written, the tab closes after its link is on disk.
    unblockWrites(fixture);
    model.capture(CaptureAction::quick);
    QVERIFY(waitUntilIdle(model));
    QVERIFY(holds(fixture.libraryOnDisk(), QStringLiteral("https://a.example/tab")));
    QCOMPARE(frontTabs().size(), 1);
    QCOMPARE(model.toast()->title, QStringLiteral("Saved & closed"));
}

// A save stopped before it replaced the file (the app killed, the machine off) leaves its
// temporary copy beside the library; the next start removes it, and only it: the user's own
// files stay, whatever their names.
void ModelWriting::aStoppedSavesCopyGoesAtStart()
{
    ModelFixture fixture;
    fixture.saveLibrary(Library());
    const QString folder = QFileInfo(fixture.libraryPath).absolutePath();
    const QStringList users{"library.json.Xy12Zw", "library.json.backup", "library.json.bak",
                            "notes.txt"};
    for (const QString& name : users) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"collections\"");
    }
    QVERIFY(StoppedSave::leaveCopy(fixture.libraryPath));
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), users.size() + 3);
    AppModel& model = fixture.start();
    QVERIFY(!model.loadFailed());
    QVERIFY(model.library().links().isEmpty());
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    left.sort();
    QStringList expected = users + QStringList{"library.json"};
    expected.sort();
    QCOMPARE(left, expected);
}

// What the list views derive from the library follows each change where the links lie (links
// put in, edited, taken out): after every change it is what a model started afresh from the
// file derives.
void ModelWriting::theListViewsFollowEveryChangeAsAFreshStartSeesIt()
{
    ModelFixture fixture;
    Library library;
    QList<SavedLink> links;
    for (int i = 0; i < 12; ++i) {
        SavedLink link = ModelFixture::link(QStringLiteral("https://site%1.example/page%2").arg(i % 3).arg(i),
                                            QStringLiteral("Page %1").arg(i),
                                            {i % 2 ? "Design" : "design", i % 3 ? "ux" : "Café"});
        if (i % 4 == 0)
            link.note = QStringLiteral("note %1").arg(i);
        links.append(link);
    }
    library.insert(links);
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    model.prepareDerivedState();

    struct Seen {
        QStringList allTags;
        QList<TagSummary> summaries;
        QStringList domains;
        QList<qsizetype> tagged;
        QList<qsizetype> noted;
        QList<qsizetype> onSite;
        bool operator==(const Seen&) const = default;
    };
    const auto seen = [](AppModel& m) {
        Seen s;
        s.allTags = m.allTags();
        s.summaries = m.tagSummaries();
        s.domains = m.domainOptions();
        m.setSelectedTag(QStringLiteral("UX"));
        s.tagged = m.visibleLinkPositions();
        m.setSelectedTag(std::nullopt);
        m.setNotesOnly(true);
        s.noted = m.visibleLinkPositions();
        m.setNotesOnly(false);
        m.setSelectedDomain(QStringLiteral("site1.example"));
        s.onSite = m.visibleLinkPositions();
        m.setSelectedDomain(std::nullopt);
        return s;
    };
    const auto expectAsFresh = [&](const char* step) {
        model.flush();
        ModelFixture again;
        again.saveLibrary(fixture.libraryOnDisk());
        AppModel& fresh = again.start();
        QVERIFY2(seen(model) == seen(fresh), step);
    };
    QVERIFY(model.add(QStringLiteral("https://site1.example/new"), QStringLiteral("New"), QStringLiteral("Inbox"),
                      QStringLiteral("a note"), {QStringLiteral("UX"), QStringLiteral("fresh")}));
    expectAsFresh("a link put in");
    SavedLink edited = model.library().links().at(5);
    edited.tags = {QStringLiteral("cafe"), QStringLiteral("Other")};
    edited.note.clear();
    QVERIFY(model.update(edited));
    expectAsFresh("a link edited");
    model.deleteLink(model.library().links().at(2));
    expectAsFresh("a link taken out");
    QVERIFY(model.setArchived(true, {model.library().links().at(7).id}));
    expectAsFresh("a link archived");
    model.undoLastAction();
    expectAsFresh("the archiving undone");
    QVERIFY(model.renameTag(QStringLiteral("ux"), QStringLiteral("UI")));
    expectAsFresh("a tag renamed");
}

namespace {

// A library large enough to be read on several threads, which tells where its links lie.
Library manyLinks(int count)
{
    QList<SavedLink> links;
    for (int i = 0; i < count; ++i) {
        links.append(ModelFixture::link(QStringLiteral("https://site%1.example/page/%2").arg(i % 40).arg(i),
                                        QStringLiteral("Page “%1” / part").arg(i),
                                        {QStringLiteral("tag%1").arg(i % 7)}, 790000000.0 - i));
    }
    Library library;
    library.insert(links);
    return library;
}

void expectFileAsSavedWhole(ModelFixture& fixture, AppModel& model, const char* step)
{
    model.flush();
    QFile file(fixture.libraryPath);
    QVERIFY2(file.open(QIODevice::ReadOnly), step);
    QVERIFY2(file.readAll() == LibraryFile::encode(model.library()).value(), step);
}

} // namespace

// The writer writes the links a change leaves alone by copying them out of the file it read
// or wrote last: after every kind of change the file is byte for byte what saving the whole
// library writes.
void ModelWriting::aLargeLibraryIsWrittenAsAWholeSaveWritesIt()
{
    ModelFixture fixture;
    fixture.saveLibrary(manyLinks(3000));
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://new.example/one"), QStringLiteral("New one"),
                      QStringLiteral("Inbox"), QStringLiteral("a note"), {QStringLiteral("fresh")}));
    expectFileAsSavedWhole(fixture, model, "a link put in");
    SavedLink edited = model.library().links().at(1500);
    edited.title = QStringLiteral("Edited “title”");
    edited.tags.append(QStringLiteral("more"));
    QVERIFY(model.update(edited));
    expectFileAsSavedWhole(fixture, model, "a link edited");
    model.deleteLink(model.library().links().at(2999));
    model.deleteLink(model.library().links().at(0));
    expectFileAsSavedWhole(fixture, model, "the first and last links deleted");
    QVERIFY(model.setArchived(true, {model.library().links().at(7).id, model.library().links().at(2000).id}));
    // Changes in a row, written together.
    for (int i = 0; i < 5; ++i) {
        QVERIFY(model.add(QStringLiteral("https://row.example/%1").arg(i), QStringLiteral("Row %1").arg(i),
                          QStringLiteral("Inbox"), {}, {}));
    }
    expectFileAsSavedWhole(fixture, model, "links archived, then put in one after another");
    QVERIFY(model.renameTag(QStringLiteral("tag3"), QStringLiteral("renamed")));
    expectFileAsSavedWhole(fixture, model, "a tag renamed");
    model.undoLastAction();
    expectFileAsSavedWhole(fixture, model, "the renaming undone");
}

// When another program writes the file, or puts another in its place, the next change writes
// the whole library as the model has it; nothing of the other file is mixed in.
void ModelWriting::anotherProgramsFileGivesWayToTheWholeLibrary_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("small library, file replaced") << 20 << false;
    QTest::newRow("small library, file rewritten in place") << 20 << true;
    QTest::newRow("large library, file replaced") << 3000 << false;
    QTest::newRow("large library, file rewritten in place") << 3000 << true;
}
void ModelWriting::anotherProgramsFileGivesWayToTheWholeLibrary()
{
    QFETCH(int, size);
    QFETCH(bool, inPlace);
    ModelFixture fixture;
    fixture.saveLibrary(manyLinks(size));
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://new.example/one"), QStringLiteral("New one"),
                      QStringLiteral("Inbox"), {}, {}));
    model.flush();

    // Another program's library: other links, as long a file as can be.
    Library other = manyLinks(size);
    other.mutableLinks().removeFirst();
    const QByteArray otherBytes = LibraryFile::encode(other).value();
    if (inPlace) {
        QFile file(fixture.libraryPath);
        QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
        QCOMPARE(file.write(otherBytes), otherBytes.size());
    } else {
        const QString elsewhere = fixture.libraryPath + QStringLiteral(".other");
        QFile file(elsewhere);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(otherBytes), otherBytes.size());
        file.close();
        QCOMPARE(::rename(QFile::encodeName(elsewhere).constData(),
                          QFile::encodeName(fixture.libraryPath).constData()), 0);
    }

    SavedLink edited = model.library().links().at(size / 2);
    edited.title = QStringLiteral("Edited after the other program");
    QVERIFY(model.update(edited));
    model.deleteLink(model.library().links().at(3));
    expectFileAsSavedWhole(fixture, model, "the change after the other program's write");
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    // And the writer builds on its own file again.
    QVERIFY(model.add(QStringLiteral("https://new.example/two"), QStringLiteral("New two"),
                      QStringLiteral("Inbox"), {}, {}));
    expectFileAsSavedWhole(fixture, model, "the next change");
}

// After another program wrote the file, the writer takes the model's whole library from the
// event loop. Should the loop run while the model is making a change (a dialog opened on the
// way, say), that library holds the change before it is handed in: the change must not be made
// on it a second time.
void ModelWriting::aChangeTheWholeLibraryHeldAlreadyIsWrittenOnce()
{
    QTemporaryDir dir;
    const LibraryFile file(dir.filePath(QStringLiteral("library.json")));
    Library library = manyLinks(50);
    std::optional<StoredLibrary> stored;
    QVERIFY(file.save(library, &stored).ok());
    QVERIFY(stored);
    LibraryWriter writer(file, library, stored, [&library]() -> const Library& { return library; });
    QSignalSpy written(&writer, &LibraryWriter::written);

    QFile other(file.path());
    QVERIFY(other.open(QIODevice::ReadWrite | QIODevice::Truncate));
    other.write(LibraryFile::encode(manyLinks(3)).value());
    other.close();

    const auto change = [&library](const QString& url) {
        LibraryChange made;
        made.insertedAtFront = {ModelFixture::link(url, QStringLiteral("Fresh"))};
        made.applyTo(library);
        return made;
    };
    writer.write(change(QStringLiteral("https://first.example/")));
    // The next change is made; the event loop runs before it is handed in.
    LibraryChange second = change(QStringLiteral("https://second.example/"));
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
    writer.write(std::move(second));
    writer.flush();
    QCOMPARE(written.size(), 2);
    QVERIFY(!written.last().first().value<LibraryWriter::Outcome>().error);
    QFile result(file.path());
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), LibraryFile::encode(library).value());
}

// A large library file in a layout of its own (a link holding a list of objects, two links on
// one line) is read and then written back as it was changed: every link that did not change is
// copied from where it lies, and the file reads back as the library the model has.
void ModelWriting::aLibraryInAnyLayoutIsWrittenIntact()
{
    ModelFixture fixture;
    const Library library = manyLinks(3000);
    QByteArray bytes = LibraryFile::encode(library).value();
    const auto titleOf = [&bytes, &library](int i) {
        const QByteArray title = "\"title\" : \"" + library.links()[i].title.toUtf8().replace("/", "\\/") + "\"";
        const qsizetype at = bytes.indexOf(title);
        if (at < 0)
            qFatal("no title of link %d", i);
        return at + title.size();
    };
    bytes.insert(titleOf(1500), ", \"x\" : [\n    {\"a\" : 1},\n    {\"b\" : 2}\n  ]");
    bytes.replace(bytes.lastIndexOf("},\n    {", titleOf(1502)), 8, "}, {");
    fixture.writeLibraryBytes(bytes);
    AppModel& model = fixture.start();
    QCOMPARE(model.library(), library);

    model.deleteLink(model.library().links().at(1501));
    model.flush();
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    SavedLink edited = model.library().links().at(1501);
    edited.title = QStringLiteral("Edited after the links on one line");
    QVERIFY(model.update(edited));
    model.flush();
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    // A fresh start reads it as well.
    const Library saved = model.library();
    fixture.model.reset();
    QCOMPARE(fixture.start().library(), saved);
}

// Told a place in the file it loaded that does not hold the link the writer means to copy from
// there, the writer writes the whole library instead.
void ModelWriting::aPlaceNotHoldingItsLinkIsWrittenWhole()
{
    QTemporaryDir dir;
    const LibraryFile file(dir.filePath(QStringLiteral("library.json")));
    Library library = manyLinks(50);
    std::optional<StoredLibrary> stored;
    QVERIFY(file.save(library, &stored).ok());
    QVERIFY(stored);
    // As a load tells the places: with their links' ids, unchecked.
    stored->links[20] = stored->links[21];
    stored->checked = false;
    for (const SavedLink& link : library.links())
        stored->ids.push_back(link.id);
    LibraryWriter writer(file, library, stored, [&library]() -> const Library& { return library; });
    QSignalSpy written(&writer, &LibraryWriter::written);

    LibraryChange change;
    change.insertedAtFront = {ModelFixture::link(QStringLiteral("https://first.example/"), QStringLiteral("Fresh"))};
    change.applyTo(library);
    writer.write(std::move(change));
    QTRY_COMPARE_WITH_TIMEOUT(written.size(), 1, 30000);
    writer.flush();
    QVERIFY(!written.last().first().value<LibraryWriter::Outcome>().error);
    QFile result(file.path());
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), LibraryFile::encode(library).value());
}

QTEST_MAIN(ModelWriting)
#include "tst_ModelWriting.moc"
