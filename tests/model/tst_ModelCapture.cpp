// The capture road end to end: a hot-key press, the stand-in script host running the capture
// program against a simulated desktop, the library file, undo, usage counts and the notice.
#include "ModelFixture.h"

#include "usage/UsageEvent.h"

namespace {

// Bundle identifier of the browser that desktop() puts in front by default. The function compares
// against it to choose the display name and pid, so any other value is described as Chrome.
const QString kSafari = QStringLiteral("com.apple.Safari");
const QString kChrome = QStringLiteral("com.google.Chrome");

// Builds the smallest page the capture reads, with the title both in <title> and in <h1>.
// extraHead lands inside <head>, which is how tests add an icon link. For example, page("One")
// gives "<html><head><title>One</title></head><body><h1>One</h1></body></html>".
QString page(const QString& title, const QString& extraHead = {})
{
    return QStringLiteral("<html><head><title>") + title + QStringLiteral("</title>") + extraHead
           + QStringLiteral("</head><body><h1>") + title + QStringLiteral("</h1></body></html>");
}

// A desktop with one running browser (Safari or Chrome) in front, its front window holding
// these tabs with the first one current.
QJsonObject desktop(const QJsonArray& tabs, const QString& browser = kSafari,
                    const QJsonObject& extra = {})
{
    // Only an exact match with kSafari counts as Safari. Every other bundle id gets the name
    // "Google Chrome" and pid 502.
    const bool safari = browser == kSafari;
    // The browser entry has a single window, id 4101, which holds all the given tabs. frontTabs()
    // reads this window back as index 0 of "windows".
    QJsonObject browserEntry{
        {QStringLiteral("windows"),
         QJsonArray{QJsonObject{{QStringLiteral("id"), 4101}, {QStringLiteral("activeTab"), 1},
                                {QStringLiteral("tabs"), tabs}}}}};
    // Extra keys are copied into the browser entry, and a key of the same name replaces the one
    // built above. Tests use this for "automation" and "delayMs".
    for (auto it = extra.begin(); it != extra.end(); ++it)
        browserEntry.insert(it.key(), it.value());
    // The window-server entry's ownerPID is chosen by the same flag as the application's pid (501
    // or 502). This keeps the front application and its window on the same process.
    return QJsonObject{
        {QStringLiteral("frontmost"), browser},
        {QStringLiteral("applications"),
         QJsonArray{QJsonObject{{QStringLiteral("bundleID"), browser},
                                {QStringLiteral("name"), safari ? QStringLiteral("Safari") : QStringLiteral("Google Chrome")},
                                {QStringLiteral("pid"), safari ? 501 : 502}}}},
        {QStringLiteral("windowServer"),
         QJsonArray{QJsonObject{{QStringLiteral("layer"), 0}, {QStringLiteral("ownerPID"), safari ? 501 : 502}}}},
        {QStringLiteral("browsers"), QJsonObject{{browser, browserEntry}}}};
}

// Reads the desktop file back after the capture program may have rewritten it. If the browser or
// window is gone, the chained lookups yield an undefined value and toArray() gives an empty array,
// so the result counts as zero tabs.
QJsonArray frontTabs(const ModelFixture& fixture, const QString& browser = kSafari)
{
    return fixture.readDesktop()[QStringLiteral("browsers")][browser][QStringLiteral("windows")][0]
        [QStringLiteral("tabs")]
            .toArray();
}

// Usage counts come from the model's analytics accumulator, so a check here sees only what the
// model has recorded so far. Several tests call flush() first for that reason.
int counted(AppModel& model, UsageEvent event)
{
    return model.analytics().accumulator().count(event);
}

// Links the suggestions can learn from: three saved pages of the same site tagged "baking".
Library bakingLibrary()
{
    // Later tests reach these links by index: 1 is the spelt page and 2 is the wheat page.
    // Reordering this list changes which stored link they edit.
    Library library;
    library.insert({ModelFixture::link("https://bread.example/rye", "Rye loaf", {"baking"}),
                    ModelFixture::link("https://bread.example/spelt", "Spelt loaf", {"baking"}),
                    ModelFixture::link("https://bread.example/wheat", "Wheat loaf", {"baking", "wheat"})});
    return library;
}

// QVERIFY in this void helper returns only from the helper. On failure the calling test goes on,
// and its later wait times out.
void pressQuick(ModelFixture& fixture)
{
    QVERIFY(fixture.hotKeys->press(40, 0x300)); // ⇧⌘K
}

} // namespace

// QtTest runs these private slots in declaration order, each on a fresh ModelFixture. Each _data
// slot feeds rows to the slot of the same name without the suffix.
class ModelCapture : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void quickRoadFromHotKeyToFile();
    void quickCaptureOfSavedPage();
    void failedSaveLeavesLibraryAsItWas();
    void closeAfterSave();
    void closeAfterSaveLeavesMovedTabOpen();
    void noteDraftThenSave();
    void noteCaptureOfSavedPageWithGenericTitle();
    void selectedTabsThenSave();
    void windowCapture();
    void captureErrorsBecomeNotices();
    void oneCaptureAtATime();
    void clipboardOfferSaveAndAddNote();
    void editorSaveOfStoredLinkUnderNewAddress();
    void editorSaveOfKnownAddressWithBlanks_data();
    void editorSaveOfKnownAddressWithBlanks();
    void editorSaveEndsTheDraftItSaved_data();
    void editorSaveEndsTheDraftItSaved();
};

void ModelCapture::quickRoadFromHotKeyToFile()
{
    ModelFixture fixture;
    // The three baking links on bread.example are what the suggestion step draws the "baking" tag
    // from for a new page on the same host.
    fixture.saveLibrary(bakingLibrary());
    fixture.writeDesktop(desktop({ModelFixture::tab("https://bread.example/rye-sourdough",
                                                    "Rye sourdough",
                                                    page("Rye sourdough",
                                                         "<link rel=\"icon\" href=\"/favicon.png\">"))}));
    AppModel& model = fixture.start();
    QList<CaptureNotice> toasts;
    // Every notice the model hands to the shell is collected, so the test can assert that exactly
    // one was shown.
    model.showToast = [&](const CaptureNotice& notice) { toasts.append(notice); };

    pressQuick(fixture);
    // The hot key press does not finish the capture on the spot, so the test first waits (up to 30
    // s) for capturing to start. A bare idle wait could pass before anything had begun.
    QVERIFY(QTest::qWaitFor([&] { return model.isCapturing(); }, 30000));
    QVERIFY(waitUntilIdle(model));

    // Three seeded links plus the captured one make four. The new link sits at the front of the
    // list.
    QCOMPARE(model.library().links().size(), 4);
    const SavedLink saved = model.library().links().front();
    QCOMPARE(saved.url, QStringLiteral("https://bread.example/rye-sourdough"));
    QCOMPARE(saved.title, QStringLiteral("Rye sourdough"));
    QCOMPARE(saved.browser, QStringLiteral("Safari"));
    QCOMPARE(saved.collection, QStringLiteral("Inbox"));
    QCOMPARE(saved.iconURL, std::optional(QStringLiteral("https://bread.example/favicon.png")));
    // "baking" must come from the suggestions, and the size check caps suggested tags at three
    // whatever else is proposed.
    QVERIFY(saved.tags.contains(QStringLiteral("baking")));
    QVERIFY(saved.tags.size() <= 3);
    // The file already equals the model after waitUntilIdle, so a capture's write has finished by
    // the time the model is idle.
    QCOMPARE(fixture.libraryOnDisk(), model.library());
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(toasts.size(), 1);
    QCOMPARE(toasts.front().title, QStringLiteral("Tab saved"));
    QCOMPARE(toasts.front().message, QStringLiteral("Ready in your library whenever you need it."));
    QCOMPARE(frontTabs(fixture).size(), 1); // closing was not asked for

    // Undo shrinks the library in memory at once. The file only matches again after flush() lets
    // the write complete.
    model.undoLastAction();
    QCOMPARE(model.library().links().size(), 3);
    model.flush();
    QCOMPARE(fixture.libraryOnDisk(), model.library());
}

void ModelCapture::quickCaptureOfSavedPage()
{
    ModelFixture fixture;
    Library library = bakingLibrary();
    // The stored copy of the wheat page gets a generic title and keeps no icon. The capture of the
    // same address then has something to replace.
    library.mutableLinks()[2].title = QStringLiteral("Instagram"); // the wheat page, generic
    fixture.saveLibrary(library);
    // The tab's address is exactly the stored wheat address. The capture must therefore update the
    // stored link rather than add a second one.
    fixture.writeDesktop(desktop({ModelFixture::tab("https://bread.example/wheat", "Wheat loaf, revised",
                                                    page("Wheat loaf, revised",
                                                         "<link rel=\"icon\" href=\"/new.png\">"))}));
    AppModel& model = fixture.start();
    model.setCloseAfterQuickSave(true);
    pressQuick(fixture);
    QVERIFY(QTest::qWaitFor([&] { return model.isCapturing(); }, 30000));
    QVERIFY(waitUntilIdle(model));
    // Still three links, because a capture of a stored address refreshes that link in place.
    QCOMPARE(model.library().links().size(), 3);
    const SavedLink stored = model.library().links().at(2);
    QCOMPARE(stored.iconURL, std::optional(QStringLiteral("https://bread.example/new.png")));
    QCOMPARE(stored.title, QStringLiteral("Wheat loaf, revised")); // the generic title is replaced
    QCOMPARE(stored.tags, (QStringList{"baking", "wheat"}));       // nothing else changes
    // Refreshing a stored link is not counted as a new saved link.
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);
    // The save answered true, so the tab is closed after "Already saved".
    QCOMPARE(model.toast()->title, QStringLiteral("Saved & closed"));
    // Closing the tab empties the only window, so frontTabs() reads zero.
    QCOMPARE(frontTabs(fixture).size(), 0);

    // Undo brings the stored copy back as it was.
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Links"));
    // Undo restores the generic title and the absent icon. flush() is needed before comparing with
    // the file, since the undo's write runs later.
    model.undoLastAction();
    model.flush();
    QCOMPARE(model.library(), fixture.libraryOnDisk());
    QCOMPARE(model.library().links().at(2).title, QStringLiteral("Instagram"));
    QVERIFY(!model.library().links().at(2).iconURL);
}

void ModelCapture::failedSaveLeavesLibraryAsItWas()
{
    ModelFixture fixture;
    fixture.saveLibrary(bakingLibrary());
    AppModel& model = fixture.start();
    // The second argument false saves directly without opening the editor. The wait then watches
    // for the fourth link to appear.
    model.saveClipboard(QStringLiteral("https://first.example/"), false);
    QVERIFY(QTest::qWaitFor([&] { return model.library().links().size() == 4; }, 30000));
    // Snapshot after the first save; each later rollback is measured against it.
    const Library before = model.library();
    // flush() makes sure the first save is on disk before the file is taken away. Otherwise its
    // own write could fail against the folder created next.
    model.flush();
    // The file is removed so that a folder can be created at the same path.
    QFile::remove(fixture.libraryPath);
    QVERIFY(QDir().mkpath(fixture.libraryPath)); // the write cannot replace a folder
    // The spy starts counting only here, so its two signals belong to the failing save alone.
    QSignalSpy changes(&model, &AppModel::libraryChanged);
    model.saveClipboard(QStringLiteral("https://second.example/"), false);
    // The failure reaches the user as a notice, not through model.error(). The wait compares the
    // notice title until it appears.
    QVERIFY(QTest::qWaitFor([&] { return model.toast() && model.toast()->title == u"Couldn’t save your tab"; }, 30000));
    QVERIFY(model.toast()->message.startsWith(QStringLiteral("Couldn’t write to your library. ")));
    QVERIFY(model.toast()->isError);
    QCOMPARE(model.library(), before);
    // The link showed at once and went again with the failure.
    QCOMPARE(changes.count(), 2);
    // The undo title and both counts still describe the first save. The failed save's undo step
    // and usage counts are dropped with it.
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 1);
    // The visible list is back at four links too, not only the library.
    QVERIFY(model.visibleLinks().size() == 4);

    // Once the file can be written again, the same address is new, and undo still works.
    QVERIFY(QDir(fixture.libraryPath).removeRecursively());
    // Because the failed save was fully rolled back, this address is not treated as already saved.
    // Five links follow.
    model.saveClipboard(QStringLiteral("https://second.example/"), false);
    QVERIFY(QTest::qWaitFor([&] { return model.library().links().size() == 5; }, 30000));
    // Undo now refers to the retried save, taking the library back to the snapshot from before the
    // failure.
    model.undoLastAction();
    QCOMPARE(model.library(), before);
    model.flush();
    QCOMPARE(fixture.libraryOnDisk(), before);
}

void ModelCapture::closeAfterSave()
{
    ModelFixture fixture;
    fixture.writeDesktop(desktop({ModelFixture::tab("https://a.example/one", "One", page("One")),
                                  ModelFixture::tab("https://a.example/two", "Two", page("Two"))},
                                 kChrome));
    AppModel& model = fixture.start();
    model.setCloseAfterQuickSave(true);
    QList<QString> titles;
    model.showToast = [&](const CaptureNotice& notice) { titles.append(notice.title); };
    // Calling capture() directly skips the hot key, so there is no need to wait for capturing to
    // start.
    model.capture(CaptureAction::quick);
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(model.library().links().front().url, QStringLiteral("https://a.example/one"));
    // Two notices in order: one when the link is saved and a second once the tab is closed.
    QCOMPARE(titles, (QList<QString>{"Tab saved", "Saved & closed"}));
    const QJsonArray tabs = frontTabs(fixture, kChrome);
    QCOMPARE(tabs.size(), 1);
    // Only the current tab (the first) was closed; the second tab is still there.
    QCOMPARE(tabs[0][QStringLiteral("url")].toString(), QStringLiteral("https://a.example/two"));

    // A window capture never closes tabs, whatever the setting.
    model.capture(CaptureAction::window);
    // The window now holds one unsaved tab, "two". It is saved and the notice is the single-tab
    // "Tab saved", but the tab count stays at one.
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(frontTabs(fixture, kChrome).size(), 1);
    QCOMPARE(model.toast()->title, QStringLiteral("Tab saved"));
}

void ModelCapture::closeAfterSaveLeavesMovedTabOpen()
{
    ModelFixture fixture;
    fixture.writeDesktop(desktop({ModelFixture::tab("https://a.example/one", "One", page("One"))}));
    AppModel& model = fixture.start();
    model.setCloseAfterQuickSave(true);
    // Between the save and the close the user navigates the tab elsewhere.
    QObject::connect(&model, &AppModel::libraryChanged, &model, [&] {
        // The model emits libraryChanged when the save shows. The test relies on this happening
        // before the close step, so the close step then finds the tab at another address.
        fixture.writeDesktop(desktop({ModelFixture::tab("https://b.example/", "Elsewhere", page("Elsewhere"))}));
    });
    model.capture(CaptureAction::quick);
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(model.library().links().size(), 1);
    // The link is kept and the notice is not an error. It tells the user the tab was left open on
    // purpose.
    QCOMPARE(model.toast()->title, QStringLiteral("Saved · tab left open"));
    QCOMPARE(model.toast()->message,
             QStringLiteral("The tab changed or couldn’t be closed safely. Your link is saved."));
    QVERIFY(!model.toast()->isError);
    QCOMPARE(frontTabs(fixture).size(), 1);
}

void ModelCapture::noteDraftThenSave()
{
    ModelFixture fixture;
    fixture.saveLibrary(bakingLibrary());
    fixture.writeDesktop(desktop({ModelFixture::tab("https://bread.example/focaccia", "Focaccia", page("Focaccia"))},
                                 kChrome));
    AppModel& model = fixture.start();
    model.setCloseAfterQuickSave(true);
    QList<QUuid> shownDrafts;
    int editorClosed = 0;
    // Both editor callbacks are recorded. The test can then check which draft was shown and how
    // often the editor was closed.
    model.showCaptureEditor = [&](const CaptureDraft& draft) { shownDrafts.append(draft.id()); };
    model.closeCaptureEditor = [&] { ++editorClosed; };
    // Raw file bytes are kept, so "nothing written" can be checked byte for byte.
    const QByteArray before = fixture.libraryBytes();

    // A note capture prepares a draft and opens the editor instead of writing.
    model.capture(CaptureAction::note);
    QVERIFY(waitUntilIdle(model));
    QVERIFY(model.draft());
    QCOMPARE(shownDrafts, QList<QUuid>{model.draft()->id()});
    QCOMPARE(model.draft()->action, CaptureAction::note);
    // Close-after-save is on and a tab was captured, so the draft remembers a tab to close once it
    // is saved.
    QVERIFY(model.draft()->closeTarget);
    QVERIFY(model.draft()->link.tags.contains(QStringLiteral("baking"))); // suggested
    QCOMPARE(fixture.libraryBytes(), before);                               // nothing written yet

    // A second press only brings the editor forward.
    model.capture(CaptureAction::quick);
    // capture() returns without starting the capture program. Instead it shows the existing draft
    // again, which makes the second entry in shownDrafts.
    QVERIFY(!model.isCapturing());
    QCOMPARE(shownDrafts.size(), 2);

    // Edits start from the draft's own link, so the id stays the draft's.
    SavedLink edited = model.draft()->link;
    edited.note = QStringLiteral("Try with rosemary");
    edited.tags = {QStringLiteral("baking"), QStringLiteral("italian")};
    // saveDraft() returns true when the link is accepted. flush() waits for its write, and the
    // draft and editor end after that.
    QVERIFY(model.saveDraft(edited));
    model.flush();
    QVERIFY(!model.draft());
    QCOMPARE(editorClosed, 1);
    const SavedLink saved = model.library().links().front();
    QCOMPARE(saved.note, QStringLiteral("Try with rosemary"));
    QCOMPARE(saved.tags, (QStringList{"baking", "italian"}));
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    // A new link saved with a note and with tags counts once in each of the three counts.
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
    QCOMPARE(counted(model, UsageEvent::tagsSaved), 1);
    // The close notice comes after the tab is closed, which can trail the write. A separate wait
    // covers it.
    QVERIFY(QTest::qWaitFor([&] { return model.toast() && model.toast()->title == u"Saved & closed"; }, 20000));
    QCOMPARE(model.toast()->message, QStringLiteral("Your note and tags are safely in your library."));
    QCOMPARE(frontTabs(fixture, kChrome).size(), 0);
    QCOMPARE(fixture.libraryOnDisk(), model.library());

    // An editor link the user broke is refused and the editor stays.
    model.capture(CaptureAction::note); // no tab left: nothing to save
    QVERIFY(waitUntilIdle(model));
    // The only tab was closed above, so this capture finds nothing to save.
    QCOMPARE(model.toast()->title, QStringLiteral("No tabs to save"));
    // beginDraft() opens an editor with no capture behind it and no tab to close.
    model.beginDraft(ModelFixture::link("https://x.example/", "X"), CaptureAction::note, std::nullopt);
    SavedLink broken = model.draft()->link;
    broken.url = QStringLiteral("not a web address");
    // An invalid address makes saveDraft() return false and show a notice. The draft stays open so
    // the user can correct it.
    QVERIFY(!model.saveDraft(broken));
    QCOMPARE(model.toast()->title, QStringLiteral("Couldn’t save this link"));
    QCOMPARE(model.toast()->message, QStringLiteral("The web address is invalid."));
    QVERIFY(model.draft());
}

void ModelCapture::noteCaptureOfSavedPageWithGenericTitle()
{
    ModelFixture fixture;
    Library library = bakingLibrary();
    // The spelt page gets a generic title and a note. The test can then check which fields a note
    // capture keeps from the stored copy.
    library.mutableLinks()[1].title = QStringLiteral("Instagram");
    library.mutableLinks()[1].note = QStringLiteral("old note");
    fixture.saveLibrary(library);
    fixture.writeDesktop(desktop({ModelFixture::tab("https://bread.example/spelt", "X", page("X"))}));
    AppModel& model = fixture.start();
    model.capture(CaptureAction::note);
    QVERIFY(waitUntilIdle(model));
    const SavedLink stored = model.library().links().at(1);
    QVERIFY(model.draft());
    // A note capture of a stored address edits that stored link: same id, and its stored note is
    // prefilled.
    QCOMPARE(model.draft()->link.id, stored.id);
    QCOMPARE(model.draft()->link.note, QStringLiteral("old note"));
    // The stored generic title gives way to the captured one, whatever that is.
    QVERIFY(model.draft()->link.title != u"Instagram");
    QVERIFY(!model.draft()->link.title.isEmpty());
    // setCloseAfterQuickSave is not called in this test, and the draft carries no tab to close.
    QVERIFY(!model.draft()->closeTarget);

    SavedLink edited = model.draft()->link;
    // Clearing note and tags on a stored link is an edit, not a removal of the link.
    edited.note.clear();
    edited.tags.clear();
    QVERIFY(model.saveDraft(edited));
    model.flush();
    QCOMPARE(model.library().links().size(), 3);
    QCOMPARE(model.library().links().at(1).id, stored.id);
    QCOMPARE(model.library().links().at(1).note, QString());
    // The undo step is named as an edit, and neither saved-link nor note counts rise for it.
    QCOMPARE(model.undoTitle(), QStringLiteral("Edit Link"));
    QCOMPARE(model.toast()->title, QStringLiteral("Link saved"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);
    QCOMPARE(counted(model, UsageEvent::noteSaved), 0);
}

void ModelCapture::selectedTabsThenSave()
{
    ModelFixture fixture;
    fixture.saveLibrary(bakingLibrary());
    fixture.writeDesktop(desktop({ModelFixture::tab("https://bread.example/a", "Bread A", page("Bread A")),
                                  ModelFixture::tab("https://bread.example/b", "Bread B", page("Bread B")),
                                  ModelFixture::tab("https://bread.example/c", "Bread C", page("Bread C"))}));
    AppModel& model = fixture.start();
    QList<QUuid> shown;
    int closed = 0;
    // Selection callbacks record each sheet's id and count how often it is closed.
    model.showTabSelection = [&](const TabSelectionDraft& draft) { shown.append(draft.id); };
    model.closeTabSelection = [&] { ++closed; };

    // A selected-tabs capture lists every tab of the front window with all of them ticked, and
    // writes nothing yet.
    model.capture(CaptureAction::selected);
    QVERIFY(waitUntilIdle(model));
    QVERIFY(model.tabSelection());
    QCOMPARE(model.tabSelection()->links.size(), 3);
    QCOMPARE(model.tabSelection()->selected.size(), 3);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(model.library().links().size(), 3); // nothing written

    // A second selection replaces the first with a new id.
    model.capture(CaptureAction::selected);
    // A second selection capture shows a new sheet, and the check below requires a different id
    // from the first.
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(shown.size(), 2);
    QVERIFY(shown[0] != shown[1]);

    // An empty set unticks every tab.
    model.updateTabSelection({});
    model.saveTabSelection(); // nothing ticked: nothing happens
    QVERIFY(model.tabSelection());
    QCOMPARE(closed, 0);

    const QList<SavedLink> links = model.tabSelection()->links;
    // Only the first and third tabs are ticked. Their ids come from the selection's own link list,
    // not from the tabs.
    model.updateTabSelection({links[0].id, links[2].id});
    model.saveTabSelection();
    model.flush();
    QVERIFY(!model.tabSelection());
    QCOMPARE(closed, 1);
    // Three stored links plus two selected make five. The saved pair comes first, in tab order.
    QCOMPARE(model.library().links().size(), 5);
    QCOMPARE(model.library().links().at(0).url, QStringLiteral("https://bread.example/a"));
    QCOMPARE(model.library().links().at(1).url, QStringLiteral("https://bread.example/c"));
    QVERIFY(model.library().links().at(0).tags.isEmpty()); // no suggestions for several tabs
    QCOMPARE(model.toast()->title, QStringLiteral("2 tabs saved"));
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Links"));
    // Close-after-save is off here, so all three tabs stay open.
    QCOMPARE(frontTabs(fixture).size(), 3);

    model.updateTabSelection({links[1].id}); // no selection open: nothing
    QVERIFY(!model.tabSelection());
}

void ModelCapture::windowCapture()
{
    ModelFixture fixture;
    Library library;
    // Two plain known addresses and one tagged bread.example page. A window capture of
    // bread.example tabs could learn "baking" from that page, but must not.
    library.insert({ModelFixture::link("https://known.example/1", "Known 1"),
                    ModelFixture::link("https://known.example/2", "Known 2"),
                    ModelFixture::link("https://bread.example/x", "Tagged", {"baking"})});
    fixture.saveLibrary(library);
    QJsonArray tabs;
    // Five new bread.example addresses, new1 to new5, each saved.
    for (int i = 1; i <= 5; ++i)
        tabs.append(ModelFixture::tab(QStringLiteral("https://bread.example/new%1").arg(i),
                                      QStringLiteral("New %1").arg(i)));
    // An exact stored address, a stored address with its host in upper case, and a blank page.
    // None of these three may be saved.
    tabs.append(ModelFixture::tab("https://known.example/1", "Known 1"));
    tabs.append(ModelFixture::tab("https://KNOWN.example/2", "Known 2"));
    tabs.append(ModelFixture::tab("about:blank", "New Tab"));
    fixture.writeDesktop(desktop(tabs, kChrome));
    AppModel& model = fixture.start();
    QVERIFY(fixture.hotKeys->press(40, 0xB00)); // ⌥⇧⌘K
    QVERIFY(QTest::qWaitFor([&] { return model.isCapturing(); }, 30000));
    QVERIFY(waitUntilIdle(model));
    // Three stored links plus the five new ones make eight. Both duplicates and the blank page
    // were skipped.
    QCOMPARE(model.library().links().size(), 8);
    QCOMPARE(model.library().links().front().url, QStringLiteral("https://bread.example/new1"));
    // The stored browser name is "Chrome", while the desktop's application name is "Google
    // Chrome".
    QCOMPARE(model.library().links().front().browser, QStringLiteral("Chrome"));
    QVERIFY(model.library().links().front().tags.isEmpty());
    QCOMPARE(model.toast()->title, QStringLiteral("5 tabs saved"));
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Links"));
    // Each saved tab counts as one saved link, so the five new tabs count five.
    QCOMPARE(counted(model, UsageEvent::linksSaved), 5);
}

void ModelCapture::captureErrorsBecomeNotices()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // No desktop file has been written, so the capture finds no browser.
    model.capture(CaptureAction::quick); // nothing runs
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(model.toast()->title, QStringLiteral("No browser found"));
    QVERIFY(model.toast()->isError);

    // The browser entry is marked "automation": "denied" through desktop()'s extra keys.
    fixture.writeDesktop(desktop({ModelFixture::tab("https://a.example/", "A")}, kChrome,
                                 QJsonObject{{QStringLiteral("automation"), QStringLiteral("denied")}}));
    model.capture(CaptureAction::quick);
    QVERIFY(waitUntilIdle(model));
    QCOMPARE(model.toast()->title, QStringLiteral("Browser access needed"));
    // The notice carries the option to open the automation settings instead of only reporting the
    // failure.
    QVERIFY(model.toast()->opensAutomationSettings);
    QVERIFY(model.library().links().isEmpty());
    QVERIFY(!model.error()); // browser errors never reach the alert
}

void ModelCapture::oneCaptureAtATime()
{
    ModelFixture fixture;
    // "delayMs": 700 keeps the capture program busy long enough for the presses below to land
    // while it runs.
    fixture.writeDesktop(desktop({ModelFixture::tab("https://slow.example/", "Slow", page("Slow"))}, kSafari,
                                 QJsonObject{{QStringLiteral("delayMs"), 700}}));
    const QString log = fixture.dir.filePath(QStringLiteral("calls.log"));
    // The log variable is set before start(). The program run is then recorded in calls.log as one
    // line per run.
    qputenv("TUCKERY_DESKTOP_LOG", log.toUtf8());
    AppModel& model = fixture.start();
    int searches = 0;
    model.showTabSearch = [&] { ++searches; };
    model.capture(CaptureAction::quick);
    // capture() marks the model as capturing before it returns, so the next calls see the busy
    // state.
    QVERIFY(model.isCapturing());
    model.capture(CaptureAction::quick);  // ignored
    model.capture(CaptureAction::window); // ignored
    // A search press does not start the capture program. It only calls the shell's callback, so it
    // goes through while a capture runs.
    model.capture(CaptureAction::search); // still works
    QCOMPARE(searches, 1);
    QVERIFY(waitUntilIdle(model));
    // The variable is removed so it cannot affect later tests in the same process.
    qunsetenv("TUCKERY_DESKTOP_LOG");
    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    QCOMPARE(calls.readAll().count('\n'), 1); // one program ran
    QCOMPARE(model.library().links().size(), 1);

    // Without the shell's callbacks a search press does nothing and raises nothing.
    model.showTabSearch = nullptr;
    // With no callback set, the search press is dropped without an error.
    model.capture(CaptureAction::search);
    QVERIFY(!model.error());
}

void ModelCapture::clipboardOfferSaveAndAddNote()
{
    ModelFixture fixture;
    Library library;
    library.insert({ModelFixture::link("https://stored.example/page", "Stored", {"kept"})});
    fixture.saveLibrary(library);
    AppModel& model = fixture.start();

    // Offers are off by default: a copy shows nothing.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://www.fresh.example/article"));
    // check() reads the pasteboard once per call. This test drives it by hand after every copy.
    model.clipboard().check();
    QVERIFY(!model.toast());

    model.setClipboardEnabled(true); // what is on the clipboard now is never offered
    model.clipboard().check();
    QVERIFY(!model.toast());

    // The pasteboard now holds a different string: the same address with blanks and a line break.
    // That change is offered, with the address trimmed.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("  https://www.fresh.example/article \n"));
    model.clipboard().check();
    QVERIFY(model.toast());
    QCOMPARE(model.toast()->title, QStringLiteral("Save copied link?"));
    // The offer's message is the host as written, www included.
    QCOMPARE(model.toast()->message, QStringLiteral("www.fresh.example"));
    QCOMPARE(model.toast()->clipboardURL, std::optional(QStringLiteral("https://www.fresh.example/article")));
    QCOMPARE(model.toast()->duration(), 12.0);

    // Accepting the offer saves the trimmed address directly (false: no editor).
    model.saveClipboard(*model.toast()->clipboardURL, false);
    QVERIFY(QTest::qWaitFor([&] { return model.library().links().size() == 2; }, 30000));
    model.flush();
    const SavedLink saved = model.library().links().front();
    // A clipboard save is marked with browser "Clipboard" and goes to the Inbox collection.
    QCOMPARE(saved.browser, QStringLiteral("Clipboard"));
    QCOMPARE(saved.collection, QStringLiteral("Inbox"));
    QCOMPARE(model.toast()->title, QStringLiteral("Tab saved"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 1);

    // The same offer again: counts nothing, reports the duplicate.
    model.saveClipboard(saved.url, false);
    // Saving a stored address again reports the duplicate. The clipboard count does not rise.
    QVERIFY(QTest::qWaitFor([&] { return model.toast() && model.toast()->title == u"Already saved"; }, 30000));
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 1);

    // A stored address (in other letter case) is not offered.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://STORED.example/page"));
    // The notice is cleared so the check() below shows whether a new offer appears.
    model.setToast(std::nullopt);
    model.clipboard().check();
    QVERIFY(!model.toast());

    // "Add note…" on a stored address edits the stored link.
    model.saveClipboard(QStringLiteral("https://stored.example/page"), true);
    // true opens the editor. For a stored address the draft is the stored link, with its tag
    // "kept".
    QVERIFY(QTest::qWaitFor([&] { return model.draft().has_value(); }, 30000));
    QCOMPARE(model.draft()->link.tags, QStringList{QStringLiteral("kept")});
    // While the editor is open nothing is offered.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://other.example/"));
    // An open editor suppresses offers even for an address that is not stored.
    model.clipboard().check();
    QVERIFY(!model.toast());
    SavedLink annotated = model.draft()->link;
    annotated.note = QStringLiteral("from the clipboard");
    QVERIFY(model.saveDraft(annotated));
    model.flush();
    // Adding a note to a stored address is recorded as an edit.
    QCOMPARE(model.undoTitle(), QStringLiteral("Edit Link"));

    // "Add note…" on a new address: saved with a note counts the clipboard save.
    model.saveClipboard(QStringLiteral("https://new.example/x"), true);
    // For an address that is not stored, the draft is a new link. Saving it counts both a saved
    // link and a clipboard save, so each count reaches 2.
    QVERIFY(QTest::qWaitFor([&] { return model.draft().has_value(); }, 30000));
    SavedLink noted = model.draft()->link;
    noted.note = QStringLiteral("later");
    QVERIFY(model.saveDraft(noted));
    model.flush();
    QCOMPARE(model.toast()->title, QStringLiteral("Link saved"));
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 2);
    QCOMPARE(counted(model, UsageEvent::linksSaved), 2);

    // The menu command ignores the setting and refuses plain words.
    model.setClipboardEnabled(false);
    // With offers off, the menu command still reads the pasteboard. Plain words give the "No
    // copied link" error notice.
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("just some words"));
    model.saveCurrentClipboard();
    QCOMPARE(model.toast()->title, QStringLiteral("No copied link"));
    QVERIFY(model.toast()->isError);
    fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://menu.example/"));
    model.saveCurrentClipboard();
    // A real address is saved through the same command. The wait checks the front link's address.
    QVERIFY(QTest::qWaitFor([&] { return model.library().links().front().url == u"https://menu.example/"; }, 30000));
}

// The editor opened on a stored link (a note capture of a page saved before); the user typed
// another address before saving: that is a new link, under an id of its own.
void ModelCapture::editorSaveOfStoredLinkUnderNewAddress()
{
    // Three baking links. Index 1 (spelt) is the stored link the editor opens on.
    ModelFixture fixture;
    fixture.saveLibrary(bakingLibrary());
    AppModel& model = fixture.start();
    const SavedLink stored = model.library().links().at(1);
    // beginDraft() with a stored link prefills the editor with that link's id.
    model.beginDraft(stored, CaptureAction::note, std::nullopt);
    SavedLink edited = model.draft()->link;
    // A changed address makes the save a new link instead of an edit of the stored one.
    edited.url = QStringLiteral("https://bread.example/sourdough");
    edited.title = QStringLiteral("Sourdough");
    QVERIFY(model.saveDraft(edited));
    model.flush();

    // The new link is inserted at the front. That moves the stored spelt link from index 1 to
    // index 2.
    QCOMPARE(model.library().links().size(), 4);
    const SavedLink added = model.library().links().front();
    QCOMPARE(added.url, QStringLiteral("https://bread.example/sourdough"));
    QVERIFY(added.id != stored.id);
    QCOMPARE(model.library().links().at(2), stored); // untouched
    // Collecting ids into a set proves the four links have four distinct ids.
    QSet<QUuid> ids;
    for (const SavedLink& link : model.library().links())
        ids.insert(link.id);
    QCOMPARE(ids.size(), 4);
    QCOMPARE(model.undoTitle(), QStringLiteral("Save Link"));
    QCOMPARE(counted(model, UsageEvent::linksSaved), 1);
    // QTRY_COMPARE retries, since the write can finish after flush() returns here.
    QTRY_COMPARE(fixture.libraryOnDisk(), model.library());

    // Deleting the new link leaves the stored one.
    model.deleteLink(added);
    QCOMPARE(model.library().links().size(), 3);
    // With the new link gone, the stored link is back at index 1, unchanged.
    QCOMPARE(model.library().links().at(1), stored);
}

void ModelCapture::editorSaveOfKnownAddressWithBlanks_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("blanks around it") << QStringLiteral("  https://bread.example/spelt  ");
    QTest::newRow("a line break after it") << QStringLiteral("https://bread.example/spelt\n");
    QTest::newRow("a tab before it and upper-case host")
        << QStringLiteral("\thttps://BREAD.example/spelt");
}

// A stored address written with surrounding blanks is the stored link: edited in place and
// counted as an edit, not as a new save.
void ModelCapture::editorSaveOfKnownAddressWithBlanks()
{
    QFETCH(QString, address);
    ModelFixture fixture;
    fixture.saveLibrary(bakingLibrary());
    AppModel& model = fixture.start();
    const SavedLink stored = model.library().links().at(1);
    // The draft starts as a pasted link under a placeholder address. Only the address typed before
    // saving decides which link it becomes.
    SavedLink pasted("https://placeholder.example/", QStringLiteral("Spelt, again"),
                     QStringLiteral("Clipboard"), QStringLiteral("Inbox"), 800000000.0);
    model.beginDraft(pasted, CaptureAction::note, std::nullopt);
    SavedLink edited = model.draft()->link;
    // The row's address replaces the placeholder just before saving.
    edited.url = address;
    edited.note = QStringLiteral("second rise");
    QVERIFY(model.saveDraft(edited));
    model.flush();

    QCOMPARE(model.library().links().size(), 3);
    const SavedLink after = model.library().links().at(1);
    // The stored link keeps its id and its stored address, not the address as typed.
    QCOMPARE(after.id, stored.id);
    QCOMPARE(after.url, stored.url);
    QCOMPARE(after.note, QStringLiteral("second rise"));
    QCOMPARE(model.undoTitle(), QStringLiteral("Edit Link"));
    // Matched to a stored link, the save counts as an edit with a note. There is no saved-link or
    // clipboard count, and the note count is 1.
    QCOMPARE(counted(model, UsageEvent::linksSaved), 0);
    QCOMPARE(counted(model, UsageEvent::clipboardSaved), 0);
    QCOMPARE(counted(model, UsageEvent::noteSaved), 1);
}

void ModelCapture::editorSaveEndsTheDraftItSaved_data()
{
    QTest::addColumn<bool>("underDraftID");     // the saved link carries the draft's id
    QTest::addColumn<bool>("newerDraft");       // cancelled and another draft begun before the write ends
    // Four rows: the saved link either carries the draft's id or another id, and the draft is
    // either replaced before the write ends or not.
    QTest::newRow("under the draft's id") << true << false;
    QTest::newRow("under another link's id") << false << false;
    QTest::newRow("under the draft's id, a newer draft meanwhile") << true << true;
    QTest::newRow("under another link's id, a newer draft meanwhile") << false << true;
}

// Once the file holds the saved link, the draft that was open when Save was pressed ends and
// the editor closes, whatever id the saved link has; a draft begun meanwhile stays open.
void ModelCapture::editorSaveEndsTheDraftItSaved()
{
    QFETCH(bool, underDraftID);
    QFETCH(bool, newerDraft);
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QList<QUuid> shown;
    int closed = 0;
    model.showCaptureEditor = [&](const CaptureDraft& draft) { shown.append(draft.id()); };
    model.closeCaptureEditor = [&] { ++closed; };
    model.beginDraft(ModelFixture::link("https://a.example/draft", "Draft"), CaptureAction::note, std::nullopt);
    QVERIFY(model.draft());
    // Either the draft's own link or an unrelated link with an id of its own is saved.
    SavedLink edited = underDraftID ? model.draft()->link
                                    : ModelFixture::link("https://a.example/other", "Other");
    // Guards the row's setup: the chosen link's id matches the draft's exactly when underDraftID
    // says so.
    QCOMPARE(edited.id == model.draft()->id(), underDraftID);
    edited.note = QStringLiteral("a note");
    QVERIFY(model.saveDraft(edited));
    // The next link is built outside the branch. Both the newer-draft case and the closing check
    // at the end can then use its id.
    const SavedLink next = ModelFixture::link("https://a.example/next", "Next");
    if (newerDraft) {
        // The open draft is cancelled and a new one begun while the save's write is still pending.
        model.setDraft(std::nullopt);
        model.beginDraft(next, CaptureAction::note, std::nullopt);
    }
    // flush() lets the pending write finish, and ending the saved draft happens after that.
    model.flush();

    const QList<SavedLink> onDisk = fixture.libraryOnDisk().links();
    // Whatever the id, the saved link's address is in the file.
    QVERIFY(std::any_of(onDisk.begin(), onDisk.end(), [&](const SavedLink& link) { return link.url == edited.url; }));
    QCOMPARE(model.toast()->title, QStringLiteral("Link saved"));
    if (newerDraft) {
        // The draft begun meanwhile is left open and the editor is not closed.
        QCOMPARE(closed, 0);
        QVERIFY(model.draft());
        QCOMPARE(model.draft()->id(), next.id);
        return;
    }
    // Without a newer draft, the editor closes once and no draft remains.
    QCOMPARE(closed, 1);
    QVERIFY(!model.draft());
    // The next capture opens an editor of its own.
    model.beginDraft(next, CaptureAction::note, std::nullopt);
    QCOMPARE(model.draft()->id(), next.id);
    // The last draft shown is the new one, so a fresh capture is not blocked by the ended draft.
    QCOMPARE(shown.last(), next.id);
}

// QTEST_MAIN builds a main() that runs all slots of ModelCapture.
QTEST_MAIN(ModelCapture)
#include "tst_ModelCapture.moc"
