// The Library tab: archiving every active link after the confirmation, a backup exported and
// imported again through the file-dialog stand-in, and showing the library file.
#include "SettingsTesting.h"

#include "theme/ErrorLine.h"

#include "FileDialogs.h"

#include <QMessageBox>
#include <QPushButton>

using Tab = SettingsView::Tab;

namespace {
Library threeLinks()
{
    Library library;
    library.insert({ModelFixture::link(QStringLiteral("https://one.example/"), QStringLiteral("One"), {"news"})});
    library.insert({ModelFixture::link(QStringLiteral("https://two.example/"), QStringLiteral("Two"))});
    library.insert({ModelFixture::link(QStringLiteral("https://three.example/"), QStringLiteral("Three"))});
    return library;
}

QAbstractButton* button(const SettingsScreen& screen, const char* name)
{
    return screen.inTab<QAbstractButton>(QString::fromLatin1(name));
}
} // namespace

class LibrarySettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void archiveNeedsActiveLinks();
    void archiveTakesTheLinksActiveAtTheClick();
    void escapeArchivesNothing();
    void exportThenImportThroughTheFileDialogs();
    void cancelledPanelsDoNothing();
    void failedImportShowsUnderTheHeading();
    void showInFinder();
};

void LibrarySettingsTest::archiveNeedsActiveLinks()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::library);
    QVERIFY(visibleTexts(screen.view->tabPage()).contains(QStringLiteral("YOUR LIBRARY")));
    QAbstractButton* archive = button(screen, "archiveAllLinksButton");
    QCOMPARE(archive->text(), QStringLiteral("Archive all links…"));
    QVERIFY(!archive->isEnabled()); // an empty library
    for (const char* name : {"exportBackupButton", "importBackupButton", "showInFinderButton"})
        QVERIFY(button(screen, name)->isEnabled());

    QVERIFY(model.add(QStringLiteral("https://new.example/"), QStringLiteral("New"), QStringLiteral("Inbox"), {}, {}));
    QVERIFY(archive->isEnabled());
    QVERIFY(model.setArchived(true, model.activeIDs()));
    QVERIFY(!archive->isEnabled()); // everything archived
}

// The confirmation counts and takes the ids that are active across the whole library at the moment
// of the click, whatever the list shows. With three links, one archived first and a tag filter on,
// the alert still asks about 2 links. A link restored while the alert is open is left out of the
// taken set.
void LibrarySettingsTest::archiveTakesTheLinksActiveAtTheClick()
{
    ModelFixture fixture;
    fixture.saveLibrary(threeLinks());
    AppModel& model = fixture.start();
    // One link archived already, and the list filtered down to one tag: the hidden links count too.
    const QUuid archivedBefore = model.library().links()[2].id;
    QVERIFY(model.setArchived(true, {archivedBefore}));
    model.setSelectedTag(QStringLiteral("news"));
    // The section is moved to settings here so that the switch back to the library section after
    // confirming can be observed.
    model.setSection(AppSection::settings);
    SettingsScreen screen(model);
    screen.open(Tab::library);

    button(screen, "archiveAllLinksButton")->click();
    QMessageBox* alert = screen.view->archiveAlert();
    QVERIFY(alert);
    QCOMPARE(alert->text(), QStringLiteral("Archive 2 links?"));
    // Dereferencing copies the set taken at the click, so it can still be compared after the alert
    // and the view's own copy are gone.
    const QSet<QUuid> taken = *screen.view->archiveIDs();
    QCOMPARE(taken.size(), 2);

    // A link restored while the alert is open is not archived with them.
    QVERIFY(model.setArchived(false, {archivedBefore}));
    alert->findChild<QPushButton*>(QStringLiteral("archiveAllButton"))->click();
    // Confirming returns the model to the library section; QTRY polls because the change may land
    // after the click returns.
    QTRY_COMPARE(model.section(), AppSection::library);
    QCOMPARE(model.archivedIDs(), taken);
    QCOMPARE(model.activeIDs(), QSet<QUuid>{archivedBefore});
    // The whole archive is one undo entry, and its ids are exactly the taken set.
    QVERIFY(model.archiveUndo());
    QCOMPARE(model.archiveUndo()->ids, taken);
}

// Escape closes the alert without archiving anything, and the view drops both the alert and the
// taken ids. A later click therefore counts again from the library: 3 links, 3 ids.
void LibrarySettingsTest::escapeArchivesNothing()
{
    ModelFixture fixture;
    fixture.saveLibrary(threeLinks());
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::library);
    button(screen, "archiveAllLinksButton")->click();
    QMessageBox* alert = screen.view->archiveAlert();
    QCOMPARE(alert->text(), QStringLiteral("Archive 3 links?"));
    QTest::keyClick(alert, Qt::Key_Escape);
    QTRY_VERIFY(!screen.view->archiveAlert());
    QVERIFY(!screen.view->archiveIDs());
    QVERIFY(model.archivedIDs().isEmpty());

    // The next click raises it again with fresh ids.
    button(screen, "archiveAllLinksButton")->click();
    QVERIFY(screen.view->archiveAlert());
    QCOMPARE(screen.view->archiveIDs()->size(), 3);
}

// The scripted dialogs hand back queued answers in order and record every request. Export asks
// with a save request, a suggested name and a JSON filter, and writes a file that loads back with
// 3 links. Importing that file into a library holding one link of its own gives 1 + 3 = 4 links, a
// single "Import Links" undo entry, and a notice.
void LibrarySettingsTest::exportThenImportThroughTheFileDialogs()
{
    ModelFixture fixture;
    fixture.saveLibrary(threeLinks());
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    AppModel& model = startWith(fixture, [&](AppEnvironment& environment) { environment.useFileDialogs(dialogs); });
    QList<CaptureNotice> notices;
    model.showToast = [&](const CaptureNotice& notice) { notices.append(notice); };
    SettingsScreen screen(model);
    screen.open(Tab::library);

    const QString backup = fixture.dir.filePath(QStringLiteral("chosen/backup.json"));
    // The chosen path sits in a subfolder, which is made here so the export has somewhere to
    // write.
    QDir().mkpath(QFileInfo(backup).absolutePath());
    dialogs->answerNext(backup);
    button(screen, "exportBackupButton")->click();
    QCOMPARE(dialogs->requests().size(), 1);
    // A save request carries the suggested file name and a single JSON filter.
    QCOMPARE(dialogs->requests()[0], (ScriptedFileDialogs::Request{ScriptedFileDialogs::Request::Kind::save,
                                                                   "Tuckery-backup.json", {"JSON (*.json)"}}));
    QTRY_VERIFY(QFileInfo::exists(backup));
    QCOMPARE(LibraryFile(backup).load().value().links().size(), 3);
    QCOMPARE(notices.last().title, QStringLiteral("Tuckery"));
    QCOMPARE(notices.last().message, QStringLiteral("Library exported"));

    // Into a second library, empty but for one link of its own.
    ModelFixture second;
    Library own;
    own.insert({ModelFixture::link(QStringLiteral("https://own.example/"), QStringLiteral("Own"))});
    second.saveLibrary(own);
    // The same dialogs object serves both models, so its requests pile up: the import is request
    // index 1.
    startWith(second, [&](AppEnvironment& environment) { environment.useFileDialogs(dialogs); });
    second.model->showToast = [&](const CaptureNotice& notice) { notices.append(notice); };
    SettingsScreen secondScreen(*second.model);
    secondScreen.open(Tab::library);
    dialogs->answerNext(backup);
    button(secondScreen, "importBackupButton")->click();
    // The library holds 4 links: its own one plus the three from the backup, whose addresses all
    // differ from it.
    QTRY_COMPARE(second.model->library().links().size(), 4);
    QCOMPARE(dialogs->requests().size(), 2);
    QCOMPARE(dialogs->requests()[1],
             (ScriptedFileDialogs::Request{ScriptedFileDialogs::Request::Kind::open, QString(), {"JSON (*.json)"}}));
    QCOMPARE(second.model->undoTitle(), QStringLiteral("Import Links"));
    second.model->flush(); // the notice comes once the file holds the links
    QCOMPARE(notices.last().message, QStringLiteral("Imported 3 links"));
    // The file on disk catches up to the model's four links, so the import is saved and not only
    // shown.
    QTRY_COMPARE(second.libraryOnDisk().links().size(), 4);
}

// No answers are queued, so both dialogs come back with nothing chosen. Neither a notice nor an
// error appears, the three links stay as they were, and nothing is added to undo.
void LibrarySettingsTest::cancelledPanelsDoNothing()
{
    ModelFixture fixture;
    fixture.saveLibrary(threeLinks());
    auto dialogs = std::make_shared<ScriptedFileDialogs>();
    AppModel& model = startWith(fixture, [&](AppEnvironment& environment) { environment.useFileDialogs(dialogs); });
    int notices = 0;
    model.showToast = [&](const CaptureNotice&) { ++notices; };
    SettingsScreen screen(model);
    screen.open(Tab::library);
    button(screen, "exportBackupButton")->click();
    button(screen, "importBackupButton")->click();
    // Both buttons must have asked their dialog before the absence of any effect is checked.
    QTRY_COMPARE(dialogs->requests().size(), 2);
    // Events queued by the two clicks run here, so a late notice or error would still be counted.
    QCoreApplication::processEvents();
    QCOMPARE(notices, 0);
    QVERIFY(!model.error());
    QCOMPARE(model.library().links().size(), 3);
    QVERIFY(!model.canUndo());
}

// The file choice comes from fixture.importChoice rather than scripted dialogs and points at
// invalid JSON. The failure shows on the tab's error line, and the library stays empty.
void LibrarySettingsTest::failedImportShowsUnderTheHeading()
{
    ModelFixture fixture;
    const QString broken = fixture.dir.filePath(QStringLiteral("broken.json"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    fixture.importChoice = broken;
    AppModel& model = fixture.start();
    SettingsScreen screen(model);
    screen.open(Tab::library);
    button(screen, "importBackupButton")->click();
    auto* line = screen.view->findChild<ErrorLine*>(QStringLiteral("settingsErrorLabel"));
    QTRY_VERIFY(line->isVisibleTo(screen.view));
    // Only the fixed lead sentence is checked; the rest of the message follows it unchecked.
    QVERIFY(line->text().startsWith(QStringLiteral("This backup couldn’t be imported. ")));
    QVERIFY(model.library().links().isEmpty());
}

// The workspace records every path it is asked to reveal. When revealing works, the error line
// stays hidden. With shows set to false, the path is still recorded, making 2 entries, and the
// error line names the library file.
void LibrarySettingsTest::showInFinder()
{
    ModelFixture fixture;
    fixture.saveLibrary(threeLinks());
    auto workspace = std::make_shared<RevealingWorkspace>(fixture.desktopPath);
    startWith(fixture, [&](AppEnvironment& environment) { environment.workspace = workspace; });
    SettingsScreen screen(*fixture.model);
    screen.open(Tab::library);
    QAbstractButton* reveal = button(screen, "showInFinderButton");
    QCOMPARE(reveal->text(), QStringLiteral("Show in Finder"));
    reveal->click();
    QCOMPARE(workspace->revealed, QStringList{fixture.libraryPath});
    auto* line = screen.view->findChild<ErrorLine*>(QStringLiteral("settingsErrorLabel"));
    QVERIFY(!line->isVisibleTo(screen.view));

    // Nothing could show the folder: the screen says so, and where the file is.
    workspace->shows = false;
    reveal->click();
    QCOMPARE(workspace->revealed.size(), 2);
    QTRY_VERIFY(line->isVisibleTo(screen.view));
    QCOMPARE(line->text(), QStringLiteral("Your library’s folder couldn’t be shown. The library file is “")
                               + fixture.libraryPath + QStringLiteral("”."));
}

QTEST_MAIN(LibrarySettingsTest)
#include "tst_LibrarySettings.moc"
