// Library changes through the model: commit and undo, link edits, archive, tags and backups.
#include "ModelFixture.h"

#include "usage/UsageEvent.h"

#include <QElapsedTimer>

#include <sys/stat.h>

namespace {
// Usage counts as recorded by the model's analytics accumulator. Counts from a pending write show
// only after flush().
int counted(AppModel& model, UsageEvent event)
{
    return model.analytics().accumulator().count(event);
}

// Exact message expected when a library that failed to load refuses a merge. Compared whole, so
// any wording change breaks the test.
const QString kRefusal = QStringLiteral("Your library couldn’t be opened. Restore a valid backup "
                                        "and restart Tuckery. Your original file is unchanged.");
} // namespace

// Each slot runs on its own ModelFixture. QtTest runs them in declaration order and feeds _data
// rows to the matching slot.
class ModelLibrary : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addValidatesAndRefusesDuplicates_data();
    void addValidatesAndRefusesDuplicates();
    void addWritesCountsAndUndoes();
    void updateKeepsStoredFieldsAndCountsChanges();
    void unchangedCommitKeepsTheUndoSnapshot();
    void favoriteAndImportanceRunAsTasks();
    void deleteClosesDetailAndUndoRestoresPlace();
    void openAndCopy();
    void duplicateCheckFollowsEveryChange();
    void failedWriteLeavesEverything();
    void noticesExpireOnlyThemselves();
    void archiveWithItsOwnUndo();
    void generalUndoOfArchiveClearsTheFooterOffer();
    void emptyArchiveCannotBeUndone();
    void renameAndRemoveTags();
    void tagEditsOnBrokenLibrary();
    void failedTagEditsLeaveTheRefinement_data();
    void failedTagEditsLeaveTheRefinement();
    void exportAndImportBackups();
    void importMergesCollectionsAndRefusesBadBackups();
    void showInFinderBeforeAndAfterTheFirstSave();
    void showInFinderSaysWhereTheLibraryIsWhenItCannot_data();
    void showInFinderSaysWhereTheLibraryIsWhenItCannot();
};

void ModelLibrary::addValidatesAndRefusesDuplicates_data()
{
    // Each row gives the address to add, add()'s expected return value, the expected model.error()
    // text (empty for none) and the expected notice title (empty for none).
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("notice");
    const QString webError =
        QStringLiteral("Enter a complete web address beginning with https:// or http://.");
    QTest::newRow("ftp") << "ftp://files.example/a" << false << webError << QString();
    QTest::newRow("words") << "read this later" << false << webError << QString();
    // Blanks around the address, upper-case host letters and a trailing lone slash all match a
    // stored link. add() still returns true but only reports "Already saved".
    QTest::newRow("spaces around") << "  https://stored.example/page  " << true << QString()
                                   << "Already saved";
    QTest::newRow("host case") << "https://STORED.example/page" << true << QString() << "Already saved";
    QTest::newRow("lone slash") << "https://root.example/" << true << QString() << "Already saved";
}

void ModelLibrary::addValidatesAndRefusesDuplicates()
{
    QFETCH(QString, url);
    QFETCH(bool, result);
    QFETCH(QString, error);
    QFETCH(QString, notice);
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://stored.example/page", "Stored"),
                    ModelFixture::link("https://root.example", "Root")});
    fixture.saveLibrary(library);
    const QByteArray before = fixture.libraryBytes();
    AppModel& model = fixture.start();

    QCOMPARE(model.add(url, QStringLiteral("T"), QStringLiteral("Inbox"), {}, {}), result);
    QCOMPARE(model.error().value_or(QString()), error);
    QCOMPARE(model.toast() ? model.toast()->title : QString(), notice);
    // In every row the file stays byte-identical, no undo step exists and nothing is counted.
    QCOMPARE(fixture.libraryBytes(), before);
    QVERIFY(!model.canUndo());
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);
}

void ModelLibrary::addWritesCountsAndUndoes()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Blank title, a new collection, a note, and two tag spellings that fold into one.
    QVERIFY(model.add(QStringLiteral("https://www.blog.example/post"), QString(),
                      QStringLiteral("Reading"), QStringLiteral("Worth it"), {QStringLiteral("#news"), QStringLiteral("News")}));
    model.flush(); // the file, the notice and the counts
    const SavedLink added = model.library().links().front();
    QCOMPARE(added.title, QStringLiteral("blog.example")); // blank title: the host
    QCOMPARE(added.browser, QStringLiteral("Manual"));
    // "#news" loses its hash, and "News", equal to it but for case, is not kept separately. One
    // tag remains.
    QCOMPARE(added.tags, QStringList{QStringLiteral("news")});
    // The creation stamp must equal this fixed value exactly, so any change in how add() stamps
    // time fails here.
    QCOMPARE(added.createdAt, 800000000.0);
    // A collection named in add() joins the library's collection list.
    QVERIFY(model.library().collections.contains(QStringLiteral("Reading")));
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    QCOMPARE(model.toast()->title, QStringLiteral("Tuckery"));
    QCOMPARE(model.toast()->message, QStringLiteral("Link saved"));
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
    QCOMPARE(counted(model, UsageEvent::tagsSaved), 1);

    // A link with no note and no tags leaves the note and tag counts at 1.
    QVERIFY(model.add(QStringLiteral("https://plain.example/"), QStringLiteral("Plain"),
                      QStringLiteral("Inbox"), {}, {}));
    model.flush();
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
    QCOMPARE(counted(model, UsageEvent::tagsSaved), 1);

    // Only the last add is undone, leaving the first link.
    model.undoLastAction();
    QCOMPARE(model.library().links().size(), 1);
    model.flush();
    QCOMPARE(model.toast()->title, QStringLiteral("Undone"));
    QCOMPARE(model.toast()->message, QStringLiteral("Save Link reverted."));
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    // After one undo nothing is left, so the model keeps only the latest undo step.
    QVERIFY(!model.canUndo());
    model.undoLastAction(); // a second undo does nothing
    QCOMPARE(model.library().links().size(), 1);
}

void ModelLibrary::updateKeepsStoredFieldsAndCountsChanges()
{
    ModelFixture fixture;
    Library library;
    SavedLink stored = ModelFixture::link("https://a.example/x", "Old", {"one", "two"});
    stored.note = QStringLiteral("note");
    stored.collection = QStringLiteral("Read later");
    library.insert({stored, ModelFixture::link("https://b.example/", "B")});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    // The stored link is read back from the model, so the edit starts from the loaded copy with
    // its real id.
    stored = model.library().links().at(0);

    SavedLink edited = stored;
    edited.title = QStringLiteral("New");
    edited.url = QStringLiteral("https://elsewhere.example/"); // never taken over
    // The collection change is dropped like the address: after the update it still reads "Read
    // later".
    edited.collection = QStringLiteral("Inbox");
    edited.isFavorite = true;
    // Same tags in another order. The tag count below still rises.
    edited.tags = {QStringLiteral("two"), QStringLiteral("one")};
    QVERIFY(model.update(edited));
    model.flush();
    const SavedLink after = model.library().links().at(0);
    QCOMPARE(after.title, QStringLiteral("New"));
    QCOMPARE(after.url, stored.url);
    QCOMPARE(after.collection, stored.collection);
    QVERIFY(after.isFavorite);
    QCOMPARE(model.undoTitle(), QStringLiteral("Edit Link"));
    QCOMPARE(counted(model, UsageEvent::tagsSaved), 1); // order counts
    QCOMPARE(counted(model, UsageEvent::noteSaved), 0);
    // An edit through update() shows no notice.
    QVERIFY(!model.toast());

    SavedLink gone = edited;
    // An id absent from the library makes update() return false.
    gone.id = QUuid::createUuid();
    QVERIFY(!model.update(gone));
}

void ModelLibrary::unchangedCommitKeepsTheUndoSnapshot()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://a.example/x"), QStringLiteral("A"), QStringLiteral("Inbox"), {}, {}));
    model.flush();
    // The file is removed, so the no-op update below can show it still writes.
    QFile::remove(fixture.libraryPath);
    QSignalSpy changes(&model, &AppModel::libraryChanged);
    QVERIFY(model.update(model.library().links().front())); // changes nothing
    model.flush();
    QVERIFY(QFile::exists(fixture.libraryPath));            // written all the same
    // Content equal to before emits no libraryChanged.
    QCOMPARE(changes.count(), 0);
    // The no-op keeps the add's undo step ("Save Link") instead of recording an edit.
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
}

void ModelLibrary::favoriteAndImportanceRunAsTasks()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/x", "A")});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    const SavedLink link = model.library().links().front();

    // Two toggles are queued as tasks. Nothing has changed when the second call returns.
    model.favorite(link);
    model.favorite(link);
    QVERIFY(!model.library().links().front().isFavorite); // not yet: tasks
    // Once both tasks have run, the latest step is "Remove Favorite" and the link is back to not
    // favorite.
    QVERIFY(QTest::qWaitFor([&] { return model.undoTitle() == u"Remove Favorite"; }, 30000));
    QVERIFY(!model.library().links().front().isFavorite);

    model.labelImportance(link, LinkImportance::important);
    QVERIFY(QTest::qWaitFor([&] { return model.library().links().front().importance.has_value(); }, 30000));
    QCOMPARE(model.undoTitle(), QStringLiteral("Change Importance"));
    model.flush();
    // Setting an importance counts once.
    QCOMPARE(counted(model, UsageEvent::importanceLabeled), 1);
    model.labelImportance(link, std::nullopt);
    QVERIFY(QTest::qWaitFor([&] { return !model.library().links().front().importance.has_value(); }, 30000));
    model.flush();
    // Clearing the importance again does not add to the count.
    QCOMPARE(counted(model, UsageEvent::importanceLabeled), 1);
    QCOMPARE(fixture.libraryOnDisk(), model.library());
}

void ModelLibrary::deleteClosesDetailAndUndoRestoresPlace()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A"), ModelFixture::link("https://b.example/", "B"),
                    ModelFixture::link("https://c.example/", "C")});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    const SavedLink middle = model.library().links().at(1);
    // The middle link is selected, so the delete can be checked for clearing the selection.
    model.setSelectedID(middle.id);
    QCOMPARE(model.selected(), std::optional(middle));

    // Deleting the selected link clears both the selected id and the selected link.
    model.deleteLink(middle);
    QVERIFY(!model.selectedID());
    QVERIFY(!model.selected());
    QCOMPARE(model.library().links().size(), 2);
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Link deleted"));
    model.undoLastAction();
    // Undo puts the link back at index 1, its old place, not at the front.
    QCOMPARE(model.library().links().at(1), middle);
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Delete Link reverted."));
}

void ModelLibrary::openAndCopy()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    SavedLink bad = ModelFixture::link("file:///etc/passwd", "Local");
    // A file: address is refused with an alert and is not counted as opened.
    model.open(bad);
    QCOMPARE(model.error(), std::optional(QStringLiteral("This link is not a valid web address.")));
    QCOMPARE(counted(model, UsageEvent::linkOpened), 0);

    const SavedLink link = ModelFixture::link("https://a.example/x?y=1", "A");
    // Copy puts the exact address, query included, on the pasteboard, shows a notice and counts
    // once.
    model.copy(link);
    QCOMPARE(fixture.pasteboard->string(), std::optional(link.url));
    QCOMPARE(model.toast()->message, QStringLiteral("Link copied"));
    QCOMPARE(counted(model, UsageEvent::linkCopied), 1);

    model.setSwipedLinkID(link.id);
    // Sharing clears the swiped row and records the link as the one being shared.
    model.share(link);
    QVERIFY(!model.swipedLinkID());
    QCOMPARE(model.sharingLink(), std::optional(link));
}

void ModelLibrary::duplicateCheckFollowsEveryChange()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Every add carries the tag "t", so the rename below has links to touch.
    const auto addURL = [&](const QString& url) {
        return model.add(url, QStringLiteral("T"), QStringLiteral("Inbox"), {}, {QStringLiteral("t")});
    };
    // The notice is cleared first, so only this call's "Already saved" counts. When the address is
    // new, the call really adds it.
    const auto isDuplicate = [&](const QString& url) {
        model.setToast(std::nullopt);
        addURL(url);
        return model.toast() && model.toast()->title == u"Already saved";
    };
    QVERIFY(addURL(QStringLiteral("https://a.example/1")));
    QVERIFY(addURL(QStringLiteral("https://b.example/2")));
    // Host letter case does not matter for duplicates.
    QVERIFY(isDuplicate(QStringLiteral("https://A.example/1")));
    const SavedLink b = model.library().links().front();
    QVERIFY(model.setArchived(true, {b.id}));
    QVERIFY(model.renameTag(QStringLiteral("t"), QStringLiteral("u")));
    // Neither archiving nor a tag rename takes the link out of the duplicate check.
    QVERIFY(isDuplicate(QStringLiteral("https://b.example/2")));
    model.deleteLink(b);
    QVERIFY(!isDuplicate(QStringLiteral("https://b.example/2"))); // added again
    // a plus the re-added b make two.
    QCOMPARE(model.library().links().size(), 2);
    model.undoLastAction(); // takes the new copy away
    // After the undo the address is new again. This check adds b once more.
    QVERIFY(!isDuplicate(QStringLiteral("https://b.example/2")));
    model.undoLastAction();
    // The second undo removes that latest b. Only a remains, since the deletion itself is never
    // undone.
    QCOMPARE(model.library().links().size(), 1);
    QVERIFY(isDuplicate(QStringLiteral("https://a.example/1")));
    // c is not stored, so this last check adds it.
    QVERIFY(!isDuplicate(QStringLiteral("https://c.example/")));
}

void ModelLibrary::failedWriteLeavesEverything()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QVERIFY(model.add(QStringLiteral("https://a.example/x"), QStringLiteral("A"), QStringLiteral("Inbox"), {}, {}));
    model.flush();
    const Library before = model.library();
    // A folder where the file should be: the atomic write cannot replace it.
    QFile::remove(fixture.libraryPath);
    // A directory now stands at the library file's path.
    QVERIFY(QDir().mkpath(fixture.libraryPath));
    // The change shows at once, and goes again when its write fails.
    QVERIFY(model.add(QStringLiteral("https://b.example/x"), QStringLiteral("B"), QStringLiteral("Inbox"), {}, {}));
    // The new link shows in the library before its write is tried.
    QCOMPARE(model.library().links().size(), 2);
    model.flush();
    // A failed add() reports through the alert text, not a notice.
    QVERIFY(model.error()->startsWith(QStringLiteral("Couldn’t write to your library. ")));
    QCOMPARE(model.library(), before);
    // The undo step and the count are still those of the first add.
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
}

void ModelLibrary::noticesExpireOnlyThemselves()
{
    ModelFixture fixture;
    AppModel& model = fixture.start(); // notices last 5% of their time here: 150 ms for 3 s
    QList<CaptureNotice> shown;
    model.showToast = [&](const CaptureNotice& notice) { shown.append(notice); };
    // Two notices that differ in title and in the third constructor argument. The second is the
    // error notice.
    const CaptureNotice first(QStringLiteral("One"), QStringLiteral("m"), false, false, std::nullopt);
    const CaptureNotice second(QStringLiteral("Two"), QStringLiteral("m"), true, false, std::nullopt);
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    // The second notify() replaces the first right away. Both timers are running from here.
    model.notify(first);
    model.notify(second); // an error: 400 ms
    // The first one's expiry (at 150 ms) leaves the second alone: it goes at its own time, which
    // a busy machine can only make later, never earlier.
    QVERIFY(QTest::qWaitFor([&] { return model.toast() != std::optional(second); }, 20000));
    // The 300 ms floor is well past the first notice's 150 ms expiry. If that expiry had cleared
    // the second notice, this check would fail.
    QVERIFY2(sinceFirst.elapsed() >= 300, qPrintable(QString::number(sinceFirst.elapsed())));
    // The notice went to none, not to some other notice.
    QVERIFY(!model.toast());
    QCOMPARE(shown.size(), 2);

    model.showToast = nullptr; // without the shell the notice still comes and goes
    model.notify(first);
    // A notice is set at once even with no shell callback.
    QCOMPARE(model.toast(), std::optional(first));
    QVERIFY(QTest::qWaitFor([&] { return !model.toast(); }, 20000));
}

void ModelLibrary::archiveWithItsOwnUndo()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A"), ModelFixture::link("https://b.example/", "B"),
                    ModelFixture::link("https://c.example/", "C")});
    // The third link starts archived. Archiving all three changes only two.
    library.mutableLinks()[2].isArchived = true;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    const QList<SavedLink> links = model.library().links();
    const QSet<QUuid> all{links[0].id, links[1].id, links[2].id};
    // A selected row and a swiped row, both among the links about to be archived.
    model.setSelectedID(links[0].id);
    model.setSwipedLinkID(links[1].id);

    QVERIFY(model.setArchived(true, all));
    model.flush();
    QCOMPARE(model.undoTitle(), QStringLiteral("Archive Links"));
    // The footer offer holds only the two links this call changed, so undoing it leaves the third
    // archived.
    QCOMPARE(model.archiveUndo()->ids, (QSet<QUuid>{links[0].id, links[1].id}));
    QCOMPARE(model.archiveUndo()->message(), QStringLiteral("2 links archived"));
    // Each newly archived link counts once: two.
    QCOMPARE(counted(model, UsageEvent::linksArchived), 2);
    QVERIFY(!model.selectedID());
    QVERIFY(!model.swipedLinkID());
    QCOMPARE(model.activeIDs(), QSet<QUuid>());
    QCOMPARE(model.archivedIDs(), all);

    const QByteArray written = fixture.libraryBytes();
    // Archiving already archived links returns false. The file is not rewritten and the footer
    // offer keeps its two ids.
    QVERIFY(!model.setArchived(true, all)); // nothing changes
    QCOMPARE(fixture.libraryBytes(), written);
    QCOMPARE(model.archiveUndo()->ids.size(), 2);

    model.undoArchive(); // the footer's undo flips exactly those back
    // Exactly the two recorded ids are restored. The third stays archived.
    QCOMPARE(model.archivedIDs(), QSet<QUuid>{links[2].id});
    QVERIFY(!model.archiveUndo());
    // Using the footer's undo also removes the general undo step.
    QVERIFY(!model.canUndo());
    model.flush();
    QCOMPARE(fixture.libraryOnDisk(), model.library());

    // Restoring names its own undo step and footer message, and does not raise the archive count.
    QVERIFY(model.setArchived(false, {links[2].id}));
    QCOMPARE(model.undoTitle(), QStringLiteral("Restore Link"));
    QCOMPARE(model.archiveUndo()->message(), QStringLiteral("1 link restored"));
    QCOMPARE(counted(model, UsageEvent::linksArchived), 2);
}

void ModelLibrary::generalUndoOfArchiveClearsTheFooterOffer()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A", {"t"})});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    const QUuid id = model.library().links().front().id;
    QVERIFY(model.setArchived(true, {id}));
    // General undo of an archive also withdraws the footer offer for it.
    model.undoLastAction();
    QVERIFY(!model.library().links().front().isArchived);
    QVERIFY(!model.archiveUndo());
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Archive Link reverted."));
    model.undoArchive(); // nothing left to undo
    QVERIFY(!model.library().links().front().isArchived);

    // A tag rename's undo leaves the footer offer alone.
    QVERIFY(model.setArchived(true, {id}));
    // A tag rename becomes the latest undo step. Undoing it leaves the archive's footer offer
    // standing.
    QVERIFY(model.renameTag(QStringLiteral("t"), QStringLiteral("u")));
    model.undoLastAction();
    QVERIFY(model.archiveUndo());
}

void ModelLibrary::emptyArchiveCannotBeUndone()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A"), ModelFixture::link("https://b.example/", "B")});
    library.mutableLinks()[0].isArchived = true;
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    const QList<SavedLink> links = model.library().links();
    // Emptying only affects archived links. An active id alone deletes nothing and shows nothing.
    model.emptyArchive({links[1].id}); // active only: nothing
    QCOMPARE(model.library().links().size(), 2);
    QVERIFY(!model.toast());

    // Archiving and restoring b leaves it active and leaves an undo step behind.
    QVERIFY(model.setArchived(true, {links[1].id}));
    QVERIFY(model.setArchived(false, {links[1].id}));
    // Only a is archived, so only a is deleted: "1 link" below.
    model.emptyArchive({links[0].id, links[1].id});
    QCOMPARE(model.library().links().size(), 1);
    model.flush();
    QCOMPARE(model.toast()->title, QStringLiteral("Archive emptied"));
    QCOMPARE(model.toast()->message, QStringLiteral("1 link permanently deleted."));
    // Permanent deletion leaves neither a general undo step nor a footer offer.
    QVERIFY(!model.canUndo());
    QVERIFY(!model.archiveUndo());
}

void ModelLibrary::renameAndRemoveTags()
{
    ModelFixture fixture;
    Library library;
    // "design" and "DESIGN" differ only in case. "dési gn" differs by an accent and a space. "ux"
    // is on two links.
    library.insert({ModelFixture::link("https://a.example/", "A", {"design"}),
                    ModelFixture::link("https://b.example/", "B", {"DESIGN", "ux"}),
                    ModelFixture::link("https://c.example/", "C", {"dési gn"}),
                    ModelFixture::link("https://d.example/", "D", {"ux"})});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    model.setSelectedTag(QStringLiteral("DESIGN"));
    model.setFilter(QStringLiteral("Favorites"));

    // The new name is cleaned to "Design", and both case variants of design are renamed: 2 links.
    // The selected tag follows the rename.
    QVERIFY(model.renameTag(QStringLiteral("design"), QStringLiteral("  #Design ")));
    QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("Design")));
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Tag updated on 2 links"));
    QCOMPARE(model.undoTitle(), QStringLiteral("Rename Tag"));
    QCOMPARE(model.filter(), QStringLiteral("Favorites")); // the scope is not touched

    // A tag no link has makes renameTag() return false and leaves the undo step as it was.
    QVERIFY(!model.renameTag(QStringLiteral("absent"), QStringLiteral("x")));
    QCOMPARE(model.undoTitle(), QStringLiteral("Rename Tag"));

    model.setSelectedTag(QStringLiteral("other"));
    // "UX" matches "ux" on links B and D. A selected tag that is not the removed one stays.
    QVERIFY(model.deleteTag(QStringLiteral("UX")));
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Tag removed from 2 links"));
    QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("other")));
    model.setSelectedTag(QStringLiteral("Design"));
    // Only link C carries "dési gn". It does not match the selected "Design", so the selection
    // survives.
    QVERIFY(model.deleteTag(QStringLiteral("dési gn")));
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Tag removed from 1 link"));
    QCOMPARE(model.selectedTag(), std::optional(QStringLiteral("Design"))); // folds differently

    model.setSelectedTag(QStringLiteral("design"));
    // Removing "Design" while "design" is selected clears the selection, since case does not keep
    // them apart.
    QVERIFY(model.deleteTag(QStringLiteral("Design")));
    QVERIFY(!model.selectedTag());
    model.undoLastAction();
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Remove Tag reverted."));
    // Undo restores only the last removal. "ux" and "dési gn" stay gone, leaving "Design".
    QCOMPARE(model.allTags(), QStringList{QStringLiteral("Design")});
    QCOMPARE(fixture.libraryOnDisk(), model.library());
}

void ModelLibrary::tagEditsOnBrokenLibrary()
{
    ModelFixture fixture;
    // The file holds bytes that are not a library, so the model starts on a library that failed to
    // load.
    fixture.writeLibraryBytes("garbage");
    AppModel& model = fixture.start();
    // The load error is cleared so the checks below see only errors raised by these edits.
    model.setError(std::nullopt);
    QVERIFY(!model.renameTag(QStringLiteral("a"), QStringLiteral("b"))); // nothing to change
    QVERIFY(!model.error());
    QVERIFY(!model.setArchived(true, {QUuid::createUuid()}));
    QVERIFY(!model.error());
    // Neither edit touched the file.
    QCOMPARE(fixture.libraryBytes(), QByteArray("garbage"));
}

void ModelLibrary::failedTagEditsLeaveTheRefinement_data()
{
    // Each edit is "old>new" (a rename) or "-name" (a removal); all are made while the file
    // cannot be written. `picked`, when not empty, is a tag the user chose afterwards.
    QTest::addColumn<QStringList>("edits");
    // The tag the user picked after the edits, or empty for none.
    QTest::addColumn<QString>("picked");
    // The tag the list must be refined by once the failed writes are rolled back.
    QTest::addColumn<QString>("expected");
    // With nothing picked, every row expects the selection "design" back, even after a rename or
    // removal of another tag.
    QTest::newRow("rename of the selected tag") << QStringList{"design>craft"} << QString() << "design";
    QTest::newRow("rename in letter case") << QStringList{"design>Design"} << QString() << "design";
    QTest::newRow("removal of the selected tag") << QStringList{"-DESIGN"} << QString() << "design";
    QTest::newRow("two renames in a row") << QStringList{"design>craft", "craft>art"} << QString() << "design";
    QTest::newRow("a rename, then a removal") << QStringList{"design>craft", "-craft"} << QString() << "design";
    QTest::newRow("another tag's rename") << QStringList{"ux>ui"} << QString() << "design";
    // A tag picked after the edits is kept instead of being reset.
    QTest::newRow("a tag chosen since") << QStringList{"design>craft"} << "ux" << "ux";
}

// A tag edit whose write fails is taken back whole: the library, the tag the list is refined
// by and the undo offers are again those of the file.
void ModelLibrary::failedTagEditsLeaveTheRefinement()
{
    QFETCH(QStringList, edits);
    QFETCH(QString, picked);
    QFETCH(QString, expected);
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A", {"design"}),
                    ModelFixture::link("https://b.example/", "B", {"design", "ux"}),
                    ModelFixture::link("https://c.example/", "C", {"ux"})});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();
    // D is added with "design" and then archived, so there is a footer offer that the failed edits
    // must not disturb.
    QVERIFY(model.add(QStringLiteral("https://d.example/"), QStringLiteral("D"), QStringLiteral("Inbox"), {},
                      {QStringLiteral("design")}));
    model.flush();
    QVERIFY(model.setArchived(true, {model.library().links().front().id}));
    model.flush();
    const Library before = model.library();
    const QString undoTitle = model.undoTitle();
    const auto archiveUndo = model.archiveUndo();
    QVERIFY(archiveUndo);
    // With "design" selected, A and B are visible. D carries the tag but is archived, so it is not
    // shown.
    model.setSelectedTag(QStringLiteral("design"));
    const QList<SavedLink> shown = model.visibleLinks();
    QCOMPARE(shown.size(), 2);
    // The notice is cleared so the check at the end proves no "Tag updated" notice came.
    model.setToast(std::nullopt);

    // A folder where the file should be: the atomic write cannot replace it.
    QFile::remove(fixture.libraryPath);
    // A directory now stands at the library file's path, so every write below fails.
    QVERIFY(QDir().mkpath(fixture.libraryPath));
    // "-x" removes tag x, and "a>b" renames a to b. For example, "design>craft" becomes
    // renameTag("design", "craft").
    for (const QString& edit : edits) {
        if (edit.startsWith(u'-'))
            QVERIFY(model.deleteTag(edit.mid(1)));
        else
            QVERIFY(model.renameTag(edit.section(u'>', 0, 0), edit.section(u'>', 1)));
    }
    if (!picked.isEmpty())
        model.setSelectedTag(picked);
    // flush() runs the failing writes, and the rollback follows them.
    model.flush();

    QVERIFY(model.error() && model.error()->startsWith(QStringLiteral("Couldn’t write to your library. ")));
    QCOMPARE(model.library(), before);
    QCOMPARE(model.selectedTag(), std::optional(expected));
    QCOMPARE(model.undoTitle(), undoTitle);
    // The footer offer compares equal to the one held before the edits.
    QCOMPARE(model.archiveUndo(), archiveUndo);
    QVERIFY(!model.toast()); // no "Tag updated" notice
    // With nothing picked, the visible list is exactly the one shown before the edits.
    if (picked.isEmpty())
        QCOMPARE(model.visibleLinks(), shown);
}

void ModelLibrary::exportAndImportBackups()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://a.example/", "A", {"t"}), ModelFixture::link("https://b.example/", "B")});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();

    // Cancelling either panel changes nothing and shows nothing.
    model.exportLibrary();
    // No choice is set on the fixture, and the test expects no notice and no error from either
    // call.
    model.importLibrary();
    // A short wait lets anything queued by the two calls run before the checks.
    QTest::qWait(20);
    QVERIFY(!model.toast());
    QVERIFY(!model.error());

    // A backup folder that cannot exist: the write fails with the reason.
    QFile blocker(fixture.dir.filePath(QStringLiteral("blocker")));
    // A plain file named "blocker" means "blocker/…" cannot be a folder, so the export write
    // fails.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    fixture.exportChoice = fixture.dir.filePath(QStringLiteral("blocker/Tuckery-backup.json"));
    model.exportLibrary();
    QVERIFY(model.error() && model.error()->startsWith(QStringLiteral("Export failed: ")));
    // "Export failed: " is 15 characters, so a longer message carries a reason after the prefix.
    QVERIFY(model.error()->size() > 15);
    QVERIFY(!model.toast());

    // The "out" folder is not created by the test, so the export must succeed into a missing
    // folder.
    const QString backup = fixture.dir.filePath(QStringLiteral("out/Tuckery-backup.json"));
    fixture.exportChoice = backup;
    model.exportLibrary();
    QCOMPARE(model.toast()->message, QStringLiteral("Library exported"));
    // The backup loads back equal to the library.
    QCOMPARE(LibraryFile(backup).load().value(), model.library());

    // The same backup again: nothing added, no undo step.
    fixture.importChoice = backup;
    // Importing the just-exported backup adds nothing, makes no undo step and counts nothing.
    model.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return model.toast() && model.toast()->message.startsWith(u"Imported"); }, 30000));
    QCOMPARE(model.toast()->message, QStringLiteral("Imported 0 links"));
    QVERIFY(!model.canUndo());
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);

    // Three new links (one twice in the backup, one a stored address in other letter case).
    Library other;
    other.insert({ModelFixture::link("https://new1.example/", "N1"), ModelFixture::link("https://new2.example/", "N2"),
                  ModelFixture::link("https://new3.example/", "N3"), ModelFixture::link("https://A.EXAMPLE/", "A again")});
    // The extra N1 is appended directly (no trailing slash), so the backup holds the same address
    // twice.
    other.mutableLinks().append(ModelFixture::link("https://new1.example", "N1 twice"));
    const QString second = fixture.dir.filePath(QStringLiteral("other.json"));
    QVERIFY(LibraryFile(second).save(other).ok());
    fixture.importChoice = second;
    const Library before = model.library();
    model.importLibrary();
    // Three links are imported, with the stored match and the second N1 skipped.
    QVERIFY(QTest::qWaitFor([&] { return model.toast() && model.toast()->message == u"Imported 3 links"; }, 30000));
    const QList<SavedLink> links = model.library().links();
    QCOMPARE(links.size(), 5);
    // Imported links go to the front in backup order: N1 first, N3 at index 2.
    QCOMPARE(links[0].title, QStringLiteral("N1"));
    QCOMPARE(links[2].title, QStringLiteral("N3"));
    // Imported links get new ids, not the backup's.
    QVERIFY(links[0].id != other.links()[0].id); // fresh ids
    QCOMPARE(model.undoTitle(), QStringLiteral("Import Links"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 3);
    // One undo removes the whole import.
    model.undoLastAction();
    QCOMPARE(model.library(), before);
    model.flush();
    QCOMPARE(model.toast()->message, QStringLiteral("Import Links reverted."));
}

void ModelLibrary::importMergesCollectionsAndRefusesBadBackups()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    Library backup;
    // The backup names "Favorites" and "Archive" as collections alongside real ones.
    backup.collections = {QStringLiteral("Favorites"), QStringLiteral("Archive"), QStringLiteral("Work"),
                          QStringLiteral("Inbox"), QStringLiteral("Trips")};
    SavedLink trip = ModelFixture::link("https://trip.example/", "Trip");
    trip.collection = QStringLiteral("Trips");
    backup.mutableLinks().append(trip);
    const QString path = fixture.dir.filePath(QStringLiteral("backup.json"));
    QVERIFY(LibraryFile(path).save(backup).ok());
    fixture.importChoice = path;
    model.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return model.toast().has_value(); }, 30000));
    // "Favorites" and "Archive" are not kept. "Trips" and "Work" join the library's existing
    // collections, and the expected list is alphabetical.
    QCOMPARE(model.library().collections,
             (QStringList{"Inbox", "Inspiration", "Read later", "Trips", "Work"}));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file claiming version 2 is refused with the import error prefix.
    file.write("{\"collections\": [], \"links\": [], \"version\": 2}");
    file.close();
    model.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return model.error().has_value(); }, 30000));
    QVERIFY(model.error()->startsWith(QStringLiteral("This backup couldn’t be imported. ")));

    // Nor is a backup nested deeper than the reader takes, or one that is no regular file (a
    // FIFO would keep the import waiting for a writer).
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One hundred thousand nested brackets must be refused with "too deeply nested" in the
    // message.
    file.write("{\"collections\": [], \"links\": [], \"version\": 1, \"x\": " + QByteArray(100000, '[')
               + QByteArray(100000, ']') + "}");
    file.close();
    model.setError(std::nullopt);
    model.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return model.error().has_value(); }, 30000));
    QVERIFY(model.error()->startsWith(QStringLiteral("This backup couldn’t be imported. ")));
    QVERIFY2(model.error()->contains(u"too deeply nested"), qPrintable(*model.error()));
    const QString fifo = fixture.dir.filePath(QStringLiteral("pipe.json"));
    // mkfifo returns 0 on success, so the pipe exists before it is chosen.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    fixture.importChoice = fifo;
    model.setError(std::nullopt);
    model.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return model.error().has_value(); }, 30000));
    QCOMPARE(*model.error(), QStringLiteral("This backup couldn’t be imported. The file “pipe.json” "
                                            "couldn’t be opened because it isn’t a regular file."));
    // The three refused imports left the collections as the first import made them.
    QCOMPARE(model.library().collections,
             (QStringList{"Inbox", "Inspiration", "Read later", "Trips", "Work"}));

    // On a library that failed to load the merge is refused after reading the backup.
    ModelFixture broken;
    // "[]" is not a library, so this second model starts on a library that failed to load.
    broken.writeLibraryBytes("[]");
    AppModel& readOnly = broken.start();
    readOnly.setError(std::nullopt);
    QVERIFY(LibraryFile(broken.dir.filePath("b.json")).save(backup).ok());
    broken.importChoice = broken.dir.filePath("b.json");
    readOnly.importLibrary();
    QVERIFY(QTest::qWaitFor([&] { return readOnly.error().has_value(); }, 30000));
    QCOMPARE(readOnly.error(), std::optional(kRefusal));
    // The refused merge leaves the broken file byte for byte as it was.
    QCOMPARE(broken.libraryBytes(), QByteArray("[]"));
}

void ModelLibrary::showInFinderBeforeAndAfterTheFirstSave()
{
    ModelFixture fixture;
    AppEnvironment environment = fixture.environment();
    // The workspace records each path it is asked to reveal.
    auto workspace = std::make_shared<RevealingWorkspace>(fixture.desktopPath);
    environment.workspace = workspace;
    // The model is built by hand rather than through start(), so that this workspace is used.
    fixture.model = std::make_unique<AppModel>(environment);
    AppModel& model = *fixture.model;

    // No file yet: the folder it will be written to.
    const QString folder = QFileInfo(fixture.libraryPath).absolutePath();
    QVERIFY(!QFileInfo::exists(fixture.libraryPath));
    model.revealLibrary();
    QCOMPARE(workspace->revealed, QStringList{folder});
    // The folder is a directory by the time it has been revealed.
    QVERIFY(QFileInfo(folder).isDir());

    // Once saved: the file itself.
    QVERIFY(model.add(QStringLiteral("https://a.example/"), QStringLiteral("A"), QStringLiteral("Inbox"), {}, {}));
    // QTRY_VERIFY waits for the add's write to create the file.
    QTRY_VERIFY(QFileInfo::exists(fixture.libraryPath));
    model.revealLibrary();
    // After the first save, the file itself is revealed rather than its folder.
    QCOMPARE(workspace->revealed, QStringList({folder, fixture.libraryPath}));
}

void ModelLibrary::showInFinderSaysWhereTheLibraryIsWhenItCannot_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("before the first save") << false;
    QTest::newRow("once saved") << true;
}

void ModelLibrary::showInFinderSaysWhereTheLibraryIsWhenItCannot()
{
    QFETCH(bool, saved);
    ModelFixture fixture;
    // The "once saved" row writes an empty library first, so the file exists.
    if (saved)
        fixture.saveLibrary(Library());
    AppEnvironment environment = fixture.environment();
    auto workspace = std::make_shared<RevealingWorkspace>(fixture.desktopPath);
    // shows = false makes the workspace fail to reveal.
    workspace->shows = false;
    environment.workspace = workspace;
    fixture.model = std::make_unique<AppModel>(environment);
    AppModel& model = *fixture.model;
    QVERIFY(!model.error());

    model.revealLibrary();
    // One attempt is made in both rows, and the alert then names the library file's full path.
    QCOMPARE(workspace->revealed.size(), 1);
    QCOMPARE(model.error(), std::optional(QStringLiteral("Your library’s folder couldn’t be shown. The library "
                                                         "file is “")
                                          + fixture.libraryPath + QStringLiteral("”.")));
}

// QTEST_MAIN builds a main() that runs all slots of ModelLibrary.
QTEST_MAIN(ModelLibrary)
#include "tst_ModelLibrary.moc"
