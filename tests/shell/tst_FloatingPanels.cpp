/*
 * Tests how AppDelegate creates, reuses, replaces and releases its floating panels (tab search,
 * capture editor and tab selection) as the model or the user asks, and which application it
 * reactivates afterwards. Shell writes a fake desktop with one browser in front showing two tabs,
 * and swaps in a RecordingWorkspace that logs each activation before passing it on. visiblePanels
 * counts visible top-level widgets by object name, which exposes a leftover copy of a panel. main
 * creates two offscreen screens, the second 1440×900 for the short-screen test.
 */
#include "ModelFixture.h"
#include "OffscreenScreens.h"
#include "TestDesktop.h"

#include "shell/AppDelegate.h"
#include "shell/FloatingPanel.h"
#include "shell/LibraryWindow.h"

#include <QApplication>
#include <QCursor>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

namespace {

// Bundle identifier of the frontmost browser in the fake desktop. It is also the only activation
// the return-to-application tests accept.
const QString kSafari = QStringLiteral("com.apple.Safari");

// Appends each requested bundle ID in order before forwarding to the base class. Tests compare the
// list exactly or expect it empty.
class RecordingWorkspace : public DesktopWorkspace {
public:
    using DesktopWorkspace::DesktopWorkspace;
    bool activateApplication(const QString& bundleID) override
    {
        activated.append(bundleID);
        return DesktopWorkspace::activateApplication(bundleID);
    }
    QStringList activated;
};

// Safari in front with one window of these tabs (by default two).
QJsonObject safariDesktop(const QJsonArray& tabs = {ModelFixture::tab(QStringLiteral("https://a.example/one"),
                                                                      QStringLiteral("One")),
                                                    ModelFixture::tab(QStringLiteral("https://b.example/two"),
                                                                      QStringLiteral("Two"))})
{
    // The application's pid 501 matches the window-server entry's ownerPID, tying that layer-0
    // window to the browser. Its one window, id 4101, holds the given tabs with activeTab 1.
    return QJsonObject{
        {QStringLiteral("frontmost"), kSafari},
        {QStringLiteral("applications"),
         QJsonArray{QJsonObject{{QStringLiteral("bundleID"), kSafari}, {QStringLiteral("name"), QStringLiteral("Safari")},
                                {QStringLiteral("pid"), 501}}}},
        {QStringLiteral("windowServer"),
         QJsonArray{QJsonObject{{QStringLiteral("layer"), 0}, {QStringLiteral("ownerPID"), 501}}}},
        {QStringLiteral("browsers"),
         QJsonObject{{kSafari, QJsonObject{{QStringLiteral("windows"),
                                           QJsonArray{QJsonObject{{QStringLiteral("id"), 4101},
                                                                  {QStringLiteral("activeTab"), 1},
                                                                  {QStringLiteral("tabs"), tabs}}}}}}}}};
}

CaptureDraft draftFor(const QString& url, CaptureAction action = CaptureAction::note)
{
    // A draft for the given URL with a fixed title. The third field stays empty.
    return CaptureDraft{ModelFixture::link(url, QStringLiteral("Title")), action, std::nullopt};
}

// Makes no window of the application active, as when the user works in another application.
void deactivateApplication()
{
    // Pending activations are processed first, so none of them can reactivate a window after it is
    // cleared.
    QCoreApplication::processEvents(); // activations still on their way
    QApplication::setActiveWindow(nullptr);
    QVERIFY(!QApplication::activeWindow());
}

} // namespace

// The floating panels: made, reused, replaced and closed as the model and the user ask.
class tst_FloatingPanels : public QObject {
    Q_OBJECT

private:
    // The workspace is a shared_ptr held both here and in the model environment, so tests can read
    // its activated list.
    struct Shell {
        ModelFixture fixture;
        std::shared_ptr<RecordingWorkspace> workspace;
        std::unique_ptr<AppDelegate> delegate;

        Shell()
        {
            // The desktop file is written before the delegate is built, so the first capture reads
            // this desktop.
            fixture.writeDesktop(safariDesktop());
            // A returning user: no tour sheet takes the library window's keyboard.
            fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
            ShellEnvironment environment;
            environment.model = fixture.environment();
            // Replaces the fixture's workspace with a recording one over the same desktop path.
            workspace = std::make_shared<RecordingWorkspace>(fixture.desktopPath);
            environment.model.workspace = workspace;
            delegate = std::make_unique<AppDelegate>(std::move(environment));
            delegate->applicationDidFinishLaunching();
        }
        AppModel& model() { return *delegate->model(); }
    };

    // A count above one shows that an earlier panel with the same object name is still visible
    // next to its replacement.
    static int visiblePanels(const char* objectName)
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String(objectName) && window->isVisible())
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    void tabSearchIsMadeOnceAndOpensFreshEachTime()
    {
        Shell shell;
        // A search capture opens the tab search panel, which must be frameless and stay on top,
        // become active and list both fake tabs.
        shell.model().capture(CaptureAction::search);
        TabSearchPanel* panel = shell.delegate->tabSearchPanel();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->windowTitle(), QStringLiteral("Search open tabs"));
        QVERIFY(panel->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QTRY_VERIFY(panel->isActiveWindow());
        QTRY_COMPARE(shell.model().tabSearch().tabs().size(), qsizetype(2));

        // Fewer rows make a shorter card, and the panel follows it.
        const int tallHeight = panel->height();
        // The query "two" matches only one of the two tabs, so the card shrinks and the panel's
        // height must drop below the two-row height.
        shell.model().tabSearch().setQuery(QStringLiteral("two"));
        QTRY_VERIFY(panel->height() < tallHeight);
        panel->hide();
        // Reopening reuses the same panel object, clears the query and leaves exactly one visible
        // copy.
        shell.delegate->openTabSearch();
        QCOMPARE(shell.delegate->tabSearchPanel(), panel);
        QCOMPARE(shell.model().tabSearch().query(), QString());
        QCOMPARE(visiblePanels("tabSearchPanel"), 1);
    }

    void tabSearchHidesWhenItStopsBeingActiveOrATabIsChosen()
    {
        Shell shell;
        shell.delegate->openTabSearch();
        TabSearchPanel* panel = shell.delegate->tabSearchPanel();
        QTRY_VERIFY(panel->isActiveWindow());
        // Bringing the library forward takes activation from the panel, which must hide. Choosing
        // a tab from the reopened panel must hide it too.
        shell.delegate->bringLibraryForward();
        QTRY_VERIFY(!panel->isVisible());

        shell.delegate->openTabSearch();
        QTRY_VERIFY(panel->isActiveWindow());
        QTRY_COMPARE(shell.model().tabSearch().tabs().size(), qsizetype(2));
        shell.model().tabSearch().activate(shell.model().tabSearch().tabs().at(1));
        QTRY_VERIFY(!panel->isVisible());
    }

    // On a screen of 1440 × 900 the panel is centred while it waits for the tabs, then grows
    // with them; all of it stays on the screen, its last rows and key hints included.
    void tabSearchStaysWholeOnAShortScreenAsItsRowsArrive()
    {
        Shell shell;
        // Thirty tabs, numbered from 1 to 30, replace the default two. They are enough rows to
        // test the short screen's height limit.
        QJsonArray tabs;
        for (int i = 1; i <= 30; ++i) {
            tabs.append(ModelFixture::tab(QStringLiteral("https://tabs.example/%1").arg(i),
                                          QStringLiteral("Open tab number %1").arg(i)));
        }
        shell.fixture.writeDesktop(safariDesktop(tabs));
        // value(1) gives null when there is no second screen, and QVERIFY stops the test then. The
        // pointer moves to that screen's centre so the panel opens there, and the scope guard puts
        // it back at any exit.
        QScreen* screen = QGuiApplication::screens().value(1);
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size(), QSize(1440, 900));
        const QPoint pointer = QCursor::pos();
        auto restore = qScopeGuard([pointer] { QCursor::setPos(pointer); });
        QCursor::setPos(screen->geometry().center());
        const QRect area = screen->availableGeometry();

        shell.delegate->openTabSearch();
        TabSearchPanel* panel = shell.delegate->tabSearchPanel();
        QVERIFY(area.contains(panel->frameGeometry()));
        const int waiting = panel->height();
        // Waits up to 20 seconds for all 30 tabs. The panel must then be at least 300 pixels
        // taller than while waiting, and still wholly inside the available area.
        QTRY_COMPARE_WITH_TIMEOUT(shell.model().tabSearch().tabs().size(), qsizetype(30), 20000);
        QTRY_VERIFY(panel->height() >= waiting + 300);
        QVERIFY2(area.contains(panel->frameGeometry()),
                 qPrintable(QStringLiteral("panel at %1,%2 %3×%4")
                                .arg(panel->x()).arg(panel->y()).arg(panel->width()).arg(panel->height())));
    }

    void captureEditorTitleFollowsTheAction_data()
    {
        // The action is stored as an int and cast back with CaptureAction(action) in the test.
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("a quick save") << int(CaptureAction::quick) << "Save link";
        QTest::newRow("a save with a note") << int(CaptureAction::note) << "Save with a note";
        QTest::newRow("a saved selection") << int(CaptureAction::selected) << "Save selected tabs";
        QTest::newRow("a saved window") << int(CaptureAction::window) << "Save all tabs in window";
    }

    void captureEditorTitleFollowsTheAction()
    {
        QFETCH(int, action);
        QFETCH(QString, title);
        Shell shell;
        shell.model().beginDraft(ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A")),
                                 CaptureAction(action), std::nullopt);
        CaptureEditorPanel* panel = shell.delegate->captureEditor();
        QVERIFY(panel && panel->isVisible());
        QCOMPARE(panel->windowTitle(), title);
        QTRY_VERIFY(panel->isActiveWindow());
    }

    // A second note draft, started while the first editor is open, reuses the panel and its
    // content widget, reactivates it, and keeps the first draft's URL.
    void sameDraftBringsTheOpenEditorForward()
    {
        Shell shell;
        const SavedLink link = ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A"));
        shell.model().beginDraft(link, CaptureAction::note, std::nullopt);
        QPointer<CaptureEditorPanel> panel = shell.delegate->captureEditor();
        QWidget* content = panel->content();
        shell.delegate->bringLibraryForward();
        QTRY_VERIFY(!panel->isActiveWindow());
        // A second "Save with a note" while the draft is open.
        shell.model().beginDraft(ModelFixture::link(QStringLiteral("https://b.example/"), QStringLiteral("B")),
                                 CaptureAction::note, std::nullopt);
        QCOMPARE(shell.delegate->captureEditor(), panel.data());
        QCOMPARE(panel->content(), content);
        QTRY_VERIFY(panel->isActiveWindow());
        QCOMPARE(shell.model().draft()->link.url, QStringLiteral("https://a.example/"));
    }

    // close() acts like the close button: the draft is discarded, the delegate forgets the panel,
    // and the panel is deleted. A later draft then opens a fresh editor.
    void closingTheEditorDiscardsTheDraft()
    {
        Shell shell;
        shell.model().beginDraft(ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A")),
                                 CaptureAction::note, std::nullopt);
        QPointer<CaptureEditorPanel> panel = shell.delegate->captureEditor();
        panel->close(); // the close button
        QVERIFY(!shell.model().draft());
        QVERIFY(!shell.delegate->captureEditor());
        QTRY_VERIFY(panel.isNull());

        // The next "Save with a note" starts afresh.
        shell.model().beginDraft(ModelFixture::link(QStringLiteral("https://b.example/"), QStringLiteral("B")),
                                 CaptureAction::note, std::nullopt);
        QVERIFY(shell.delegate->captureEditor());
        QCOMPARE(shell.model().draft()->link.url, QStringLiteral("https://b.example/"));
    }

    void modelClosesTheEditorWithoutTouchingItsDraft()
    {
        Shell shell;
        shell.model().beginDraft(ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A")),
                                 CaptureAction::note, std::nullopt);
        QPointer<CaptureEditorPanel> panel = shell.delegate->captureEditor();
        QVERIFY(shell.model().saveDraft(shell.model().draft()->link));
        shell.model().flush(); // the editor closes once the file holds the link
        QVERIFY(!shell.delegate->captureEditor());
        QVERIFY(!panel || !panel->isVisible());
        QCOMPARE(shell.model().library().links().size(), qsizetype(1));
    }

    // Opening the editor for a different draft creates a new panel and deletes the old one. The
    // model's draft must still be the second one, so releasing the old panel did not run the
    // user-close path.
    void newDraftReplacesAndReleasesTheEarlierEditor()
    {
        Shell shell;
        shell.delegate->openCaptureEditor(draftFor(QStringLiteral("https://a.example/")));
        QPointer<CaptureEditorPanel> first = shell.delegate->captureEditor();
        const CaptureDraft second = draftFor(QStringLiteral("https://b.example/"));
        shell.model().setDraft(second);
        shell.delegate->openCaptureEditor(second);
        QVERIFY(shell.delegate->captureEditor() != first);
        QVERIFY(!first || !first->isVisible());
        QTRY_VERIFY(first.isNull());
        // Releasing the earlier panel did not take the user-close path.
        QVERIFY(shell.model().draft().has_value());
        QCOMPARE(shell.model().draft()->id(), second.id());
        QCOMPARE(visiblePanels("captureEditorPanel"), 1);
    }

    // A second tab selection replaces the first panel, which is deleted. The model keeps the
    // second selection, and exactly one selection panel remains visible.
    void secondWindowCaptureReplacesAndReleasesTheEarlierSelection()
    {
        Shell shell;
        const TabSelectionDraft first({ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A"))});
        shell.model().setTabSelection(first);
        shell.delegate->openTabSelection(first);
        QPointer<FloatingPanel> firstPanel = shell.delegate->tabSelectionPanel();
        const TabSelectionDraft second({ModelFixture::link(QStringLiteral("https://b.example/"), QStringLiteral("B"))});
        shell.model().setTabSelection(second);
        shell.delegate->openTabSelection(second);
        QVERIFY(shell.delegate->tabSelectionPanel() != firstPanel);
        QTRY_VERIFY(firstPanel.isNull());
        QVERIFY(shell.model().tabSelection().has_value());
        QCOMPARE(shell.model().tabSelection()->id, second.id);
        QCOMPARE(visiblePanels("tabSelectionPanel"), 1);
        QCOMPARE(shell.delegate->tabSelectionPanel()->windowTitle(), QStringLiteral("Save selected tabs"));
    }

    void selectionStartedFromTheBrowserReturnsToIt_data()
    {
        // Each row ends the selection one way: the model saving it, or the user closing the panel.
        QTest::addColumn<bool>("closedByUser");
        QTest::newRow("after the model closes it") << false;
        QTest::newRow("after the user closes it") << true;
    }

    void selectionStartedFromTheBrowserReturnsToIt()
    {
        QFETCH(bool, closedByUser);
        Shell shell;
        // Hiding the window and clearing activation makes the fake browser the application in
        // front, so the capture records it as the one to return to.
        shell.delegate->libraryWindow()->hide();
        deactivateApplication();
        shell.model().capture(CaptureAction::selected); // the browser is in front
        // Waits up to 20 seconds for the selection panel to appear.
        QTRY_VERIFY_WITH_TIMEOUT(shell.delegate->tabSelectionPanel(), 20000);
        FloatingPanel* panel = shell.delegate->tabSelectionPanel();
        QVERIFY(shell.model().tabSelection().has_value());
        QCOMPARE(shell.delegate->returnToApp()->bundleID, std::optional<QString>(kSafari));
        QTRY_VERIFY(panel->isActiveWindow());
        // Either path must clear the panel, reactivate kSafari exactly once and forget the return
        // target. On the user-close path the selection is also discarded.
        if (closedByUser) {
            panel->close();
            QVERIFY(!shell.model().tabSelection());
        } else {
            shell.model().saveTabSelection();
        }
        QVERIFY(!shell.delegate->tabSelectionPanel());
        QCOMPARE(shell.workspace->activated, QStringList{kSafari});
        QVERIFY(!shell.delegate->returnToApp());
    }

    void userWhoMovedOnKeepsTheirApplication()
    {
        Shell shell;
        const TabSelectionDraft draft({ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A"))});
        shell.delegate->libraryWindow()->hide();
        deactivateApplication();
        shell.model().setTabSelection(draft);
        shell.delegate->openTabSelection(draft);
        QCOMPARE(shell.delegate->returnToApp()->bundleID, std::optional<QString>(kSafari));
        QTRY_VERIFY(shell.delegate->tabSelectionPanel()->isActiveWindow());
        deactivateApplication(); // the user clicked into another application
        shell.model().closeTabSelection();
        QVERIFY(shell.workspace->activated.isEmpty());
        QVERIFY(!shell.delegate->returnToApp());
    }

    void selectionOpenedFromTheApplicationRemembersNothing()
    {
        Shell shell;
        QTRY_VERIFY(shell.delegate->libraryWindow()->isActiveWindow());
        const TabSelectionDraft draft({ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A"))});
        shell.model().setTabSelection(draft);
        shell.delegate->openTabSelection(draft);
        QVERIFY(!shell.delegate->returnToApp());
        shell.model().closeTabSelection();
        QVERIFY(shell.workspace->activated.isEmpty());
    }
};

int main(int argc, char* argv[])
{
    // Two screens side by side: 1280×1024 at the origin and 1440×900 starting at x 1280, which is
    // screen index 1 in the short-screen test.
    useOffscreenScreens({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1440, 900)});
    QApplication application(argc, argv);
    tst_FloatingPanels test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FloatingPanels.moc"
