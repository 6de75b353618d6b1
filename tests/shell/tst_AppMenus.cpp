/*
 * Exercises the library window's menu bar and the delegate's status menu through a Shell that
 * builds an AppDelegate over a ModelFixture and runs its launch step. Tests find a menu by its
 * top-level title, or by the word "status" for the status menu, and find items by exact text. They
 * compare each menu's rows, trigger items with the window closed, and read an item's enabled state
 * only after emitting aboutToShow, as a real opening would. Other tests send keys to a focused
 * field, an open sheet or a panel, checking that shortcuts reach their menu items and that Undo
 * serves the focused field before the model. main creates one offscreen screen before the
 * QApplication exists.
 */
#include "ModelFixture.h"
#include "OffscreenScreens.h"

#include "shell/AppDelegate.h"
#include "shell/FloatingPanel.h"
#include "shell/LibraryWindow.h"

#include "librarywindow/AppRootView.h"

#include "NotificationCenter.h"
#include "StatusItem.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {

// The items of a menu as rows of "title|key", separators as "-".
QStringList rows(const QMenu* menu)
{
    // Each item becomes "text|shortcut", so an item without a shortcut ends in a bare "|", e.g.
    // "Check for Updates…|". PortableText keeps the "Ctrl+Q" spelling on every platform, which
    // lets the expected rows be literal strings.
    QStringList result;
    // Rows follow menu->actions(), so a comparison against the expected list checks order as well
    // as content.
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator())
            result << QStringLiteral("-");
        else
            result << action->text() + QLatin1Char('|') + action->shortcut().toString(QKeySequence::PortableText);
    }
    return result;
}

} // namespace

// The main menu and the status menu: their items, what each does (also with the library window
// closed), their validation, and where Undo goes.
class tst_AppMenus : public QObject {
    Q_OBJECT

private:
    // One launched application per test. The fixture is declared before the delegate, so members
    // are destroyed in reverse order and the fixture outlives the delegate built from its
    // environment.
    struct Shell {
        ModelFixture fixture;
        std::unique_ptr<AppDelegate> delegate;

        // A bundle, when given, replaces the fixture's bundle info. With firstLaunch true the
        // onboarding flag stays unset, so the tour sheet opens at launch.
        explicit Shell(std::optional<BundleInfo> bundle = std::nullopt, bool firstLaunch = false)
        {
            // A returning user: no tour sheet holds the library window's keys. A first launch
            // opens with the tour.
            if (!firstLaunch)
                fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
            // The defaults flag is written above, before the delegate exists, so that launching
            // reads it.
            ShellEnvironment environment;
            environment.model = fixture.environment();
            if (bundle)
                environment.model.bundle = *bundle;
            delegate = std::make_unique<AppDelegate>(std::move(environment));
            // The launch step builds the window, menus and status item that every test uses right
            // after the constructor.
            delegate->applicationDidFinishLaunching();
        }
        AppModel& model() { return *delegate->model(); }
        LibraryWindow& window() { return *delegate->libraryWindow(); }

        // "status" is reserved for the delegate's status menu. Any other title is matched exactly
        // against the menu bar's top-level actions, giving nullptr when none matches.
        QMenu* menu(const QString& title)
        {
            if (title == QLatin1String("status"))
                return delegate->statusMenu();
            for (QAction* top : window().menuBar()->actions()) {
                if (top->text() == title)
                    return top->menu();
            }
            return nullptr;
        }
        // Returns nullptr when either the menu or the item is missing. Titles must match exactly,
        // including the "…" character.
        QAction* item(const QString& menuTitle, const QString& title)
        {
            QMenu* found = menu(menuTitle);
            if (!found)
                return nullptr;
            for (QAction* action : found->actions()) {
                if (action->text() == title)
                    return action;
            }
            return nullptr;
        }
        // The item's state as its menu shows it.
        bool shownEnabled(const QString& menuTitle, const QString& title)
        {
            // Emitting aboutToShow lets any validation hooked to the menu update its items before
            // isEnabled is read, and aboutToHide ends that opening. Both titles must name an
            // existing item, because item()'s result is dereferenced without a check.
            Q_EMIT menu(menuTitle)->aboutToShow();
            const bool enabled = item(menuTitle, title)->isEnabled();
            Q_EMIT menu(menuTitle)->aboutToHide();
            return enabled;
        }
        // The sheet the root view shows for a model property ("onboarding", "add", …).
        QWidget* sheet(const QString& name)
        {
            // Gives nullptr when the central widget is not an AppRootView, or when the root view
            // holds no sheet of that name.
            auto* root = qobject_cast<AppRootView*>(window().centralWidget());
            return root ? root->sheet(name) : nullptr;
        }
        QLineEdit* field()
        {
            // The field is parented to the central widget, so the window deletes it. The window is
            // activated before setFocus so that focus lands in the active window, and callers
            // still wait with QTRY_COMPARE because focus can arrive later.
            auto* field = new QLineEdit(window().centralWidget());
            field->show();
            window().activateWindow();
            field->setFocus();
            return field;
        }
    };

private Q_SLOTS:
    // Expected rows use the rows() format: "-" is a separator, and nothing after "|" means no
    // shortcut.
    void menusHoldTheirItemsInOrder_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("the application menu")
            << "Tuckery"
            << QStringList{"Settings…|Ctrl+,", "-", "Check for Updates…|", "-", "Hide Tuckery|Ctrl+H",
                           "Quit Tuckery|Ctrl+Q"};
        QTest::newRow("the File menu")
            << "File"
            << QStringList{"Search Open Tabs…|",      "Close Duplicate Tabs|", "Clean Up Tabs…|",
                           "Save Copied Link|",       "Add Link…|Ctrl+N",      "Open Library|Ctrl+0",
                           "-",                       "Save Current Browser Tab|", "Save with a Note…|",
                           "Save Selected Tabs…|",    "Save Browser Window|",  "-",
                           "Import Backup…|",         "Export Backup…|",       "-",
                           "Close Window|Ctrl+W"};
        QTest::newRow("the Edit menu")
            << "Edit"
            << QStringList{"Undo|Ctrl+Z", "Cut|Ctrl+X", "Copy|Ctrl+C", "Paste|Ctrl+V", "Select All|Ctrl+A", "-",
                           "Find…|Ctrl+F"};
        // In the status menu only Quit carries a shortcut, and its titles use sentence case,
        // unlike the File menu.
        QTest::newRow("the status menu")
            << "status"
            << QStringList{"Open Tuckery|",         "Search open tabs…|",   "Close duplicate tabs|",
                           "Clean up tabs…|",       "-",                    "Save current tab|",
                           "Save copied link|",     "Save with a note…|",   "Save selected tabs…|",
                           "Save all tabs in this window|", "Add a link…|", "-",
                           "Settings…|",            "Check for Updates…|",  "Quit Tuckery|Ctrl+Q"};
    }

    // Runs once per data row. A missing menu fails at QVERIFY before the rows are compared.
    void menusHoldTheirItemsInOrder()
    {
        QFETCH(QString, menu);
        QFETCH(QStringList, items);
        Shell shell;
        QMenu* found = shell.menu(menu);
        QVERIFY(found);
        QCOMPARE(rows(found), items);
    }

    // The comparison rejects a fourth menu and any change to the order of the three.
    void mainMenuHasExactlyThreeMenus()
    {
        Shell shell;
        QStringList titles;
        for (QAction* top : shell.window().menuBar()->actions())
            titles << top->text();
        QCOMPARE(titles, (QStringList{"Tuckery", "File", "Edit"}));
    }

    // The status item and its menu exist even though isShown() is false on the offscreen platform,
    // and its clicked signal still reopens the closed window.
    void statusMenuExistsWithoutATray()
    {
        Shell shell;
        StatusItem* item = shell.delegate->statusItem();
        QVERIFY(item);
        QCOMPARE(item->menu(), shell.delegate->statusMenu());
        QCOMPARE(item->accessibilityDescription(), QStringLiteral("Tuckery"));
        QVERIFY(!item->image().isNull());
        QVERIFY(!item->isShown()); // no tray here
        // A click on the item brings the library window back.
        shell.window().close();
        Q_EMIT item->clicked();
        QVERIFY(shell.window().isVisible());
    }

    // The effect column chooses which branch below checks the outcome of triggering the item.
    void commandsWorkWithTheWindowClosed_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Open Library shows the window") << "File" << "Open Library" << "window";
        QTest::newRow("Open Tuckery shows the window") << "status" << "Open Tuckery" << "window";
        QTest::newRow("Settings shows the settings") << "Tuckery" << "Settings…" << "settings";
        QTest::newRow("the status menu's Settings shows the settings") << "status" << "Settings…" << "settings";
        QTest::newRow("Find shows the window and focuses the search") << "Edit" << "Find…" << "find";
        QTest::newRow("Add Link opens the add sheet") << "File" << "Add Link…" << "add";
        QTest::newRow("Add a link opens the add sheet") << "status" << "Add a link…" << "add";
        QTest::newRow("Search Open Tabs opens the tab search") << "File" << "Search Open Tabs…" << "tabSearch";
        QTest::newRow("Search open tabs opens the tab search") << "status" << "Search open tabs…" << "tabSearch";
        QTest::newRow("Save Copied Link saves the clipboard's link") << "File" << "Save Copied Link" << "clipboard";
        QTest::newRow("Save copied link saves the clipboard's link") << "status" << "Save copied link" << "clipboard";
        QTest::newRow("Export Backup writes the backup") << "File" << "Export Backup…" << "export";
    }

    void commandsWorkWithTheWindowClosed()
    {
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QString, effect);
        Shell shell;
        // The clipboard text and the export destination are set before anything is triggered, so
        // commands that read them find them ready.
        shell.fixture.pasteboard->clearContentsAndSetString(QStringLiteral("https://copied.example/page"));
        const QString backup = shell.fixture.dir.filePath(QStringLiteral("Tuckery-backup.json"));
        shell.fixture.exportChoice = backup;
        // Closing the window first means every command here must work while the library window is
        // hidden.
        shell.window().close();
        // The spy is created before the trigger so it counts only what the command posts. The
        // "find" row expects exactly one post.
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        QAction* action = shell.item(menu, title);
        QVERIFY(action);
        // Outcomes that may arrive later (add sheet, saved clipboard link, backup file) are
        // checked with QTRY_* instead of immediately.
        action->trigger();
        AppModel& model = shell.model();
        if (effect == QLatin1String("window")) {
            QVERIFY(shell.window().isVisible());
        } else if (effect == QLatin1String("settings")) {
            QVERIFY(shell.window().isVisible());
            QCOMPARE(model.section(), AppSection::settings);
        } else if (effect == QLatin1String("find")) {
            QVERIFY(shell.window().isVisible());
            QCOMPARE(posted.count(), 1);
        } else if (effect == QLatin1String("add")) {
            QVERIFY(shell.window().isVisible());
            QTRY_VERIFY(model.showingAdd());
        } else if (effect == QLatin1String("tabSearch")) {
            // Tab search opens its own panel and must leave the library window hidden.
            QVERIFY(shell.delegate->tabSearchPanel() && shell.delegate->tabSearchPanel()->isVisible());
            QVERIFY(!shell.window().isVisible());
        } else if (effect == QLatin1String("clipboard")) {
            QTRY_COMPARE(model.library().links().size(), qsizetype(1));
            QCOMPARE(model.library().links().first().url, QStringLiteral("https://copied.example/page"));
        } else if (effect == QLatin1String("export")) {
            QTRY_VERIFY(QFile::exists(backup));
        }
    }

    // Close Window hides only the library window, and the model survives. Hide then hides both the
    // library window and the tab search panel.
    void closeWindowAndHideCloseOnlyWindows()
    {
        Shell shell;
        QTRY_VERIFY(shell.window().isActiveWindow());
        shell.item(QStringLiteral("File"), QStringLiteral("Close Window"))->trigger();
        QVERIFY(!shell.window().isVisible());
        QVERIFY(shell.delegate->model());

        shell.delegate->openLibrary();
        shell.delegate->openTabSearch();
        shell.item(QStringLiteral("Tuckery"), QStringLiteral("Hide Tuckery"))->trigger();
        QVERIFY(!shell.window().isVisible());
        QVERIFY(!shell.delegate->tabSearchPanel()->isVisible());
    }

    // Before any change Undo shows disabled. After one add it shows enabled, and its text stays
    // exactly "Undo".
    void undoIsEnabledOnlyWithSomethingToUndo()
    {
        Shell shell;
        QVERIFY(!shell.shownEnabled(QStringLiteral("Edit"), QStringLiteral("Undo")));
        QVERIFY(shell.model().add(QStringLiteral("https://a.example/"), QStringLiteral("A"), QStringLiteral("Inbox"),
                                  QString(), {}));
        QVERIFY(shell.shownEnabled(QStringLiteral("Edit"), QStringLiteral("Undo")));
        QCOMPARE(shell.item(QStringLiteral("Edit"), QStringLiteral("Undo"))->text(), QStringLiteral("Undo"));
    }

    void checkForUpdatesIsDisabledWhileUpdatesCannotRun_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::newRow("in the application menu") << "Tuckery";
        QTest::newRow("in the status menu") << "status";
    }

    // A default Shell passes no bundle, so the updater reports a reason and the item shows
    // disabled, while Settings… stays enabled.
    void checkForUpdatesIsDisabledWhileUpdatesCannotRun()
    {
        QFETCH(QString, menu);
        Shell shell; // a copy outside an installed bundle: updates are off
        QVERIFY(shell.model().updater().unavailableReason().has_value());
        QVERIFY(!shell.shownEnabled(menu, QStringLiteral("Check for Updates…")));
        QVERIFY(shell.shownEnabled(menu, QStringLiteral("Settings…")));
    }

    // An installed release copy: updates are on, but this system's updater has nothing to
    // check against and says so, so the item stays disabled rather than doing nothing.
    void checkForUpdatesIsDisabledWhileTheUpdaterCannotCheck_data()
    {
        checkForUpdatesIsDisabledWhileUpdatesCannotRun_data();
    }

    void checkForUpdatesIsDisabledWhileTheUpdaterCannotCheck()
    {
        QFETCH(QString, menu);
        // A release bundle identifier plus the updates-enabled key leaves unavailableReason empty,
        // yet canCheckForUpdates is false, and that alone must still disable the item.
        BundleInfo release;
        release.identifier = BundleInfo::releaseBundleIdentifier();
        release.infoProperties.insert(QStringLiteral("TuckeryUpdatesEnabled"), true);
        Shell shell(release);
        QVERIFY(!shell.model().updater().unavailableReason().has_value());
        QVERIFY(!shell.model().updater().canCheckForUpdates());
        QVERIFY(!shell.shownEnabled(menu, QStringLiteral("Check for Updates…")));
        QVERIFY(shell.shownEnabled(menu, QStringLiteral("Settings…")));
    }

    // With no focused field Copy shows disabled. Once a field has focus and text, Select All is
    // enabled and selects the whole text.
    void editingItemsNeedAFieldThatCanDoThem()
    {
        Shell shell;
        QVERIFY(!shell.shownEnabled(QStringLiteral("Edit"), QStringLiteral("Copy")));
        QLineEdit* field = shell.field();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        field->setText(QStringLiteral("rye"));
        QVERIFY(shell.shownEnabled(QStringLiteral("Edit"), QStringLiteral("Select All")));
        shell.item(QStringLiteral("Edit"), QStringLiteral("Select All"))->trigger();
        QCOMPARE(field->selectedText(), QStringLiteral("rye"));
    }

    // The first Ctrl+Z undoes the field's typing, emptying it while the library keeps its one
    // link. The second, with nothing left in the field, undoes the add.
    void undoKeyUndoesTypingBeforeTheLibrary()
    {
        Shell shell;
        QVERIFY(shell.model().add(QStringLiteral("https://a.example/"), QStringLiteral("A"), QStringLiteral("Inbox"),
                                  QString(), {}));
        QLineEdit* field = shell.field();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClicks(field, QStringLiteral("rye"));
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(field->text(), QString());
        QCOMPARE(shell.model().library().links().size(), qsizetype(1));
        // With nothing left to undo in the field, the key undoes the library change.
        QTest::keyClick(field, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.model().library().links().size(), qsizetype(0));
        QVERIFY(!shell.model().canUndo());
    }

    // The menu last showed Undo disabled, before the add. The key must still undo afterwards, so
    // the shortcut does not keep the state computed when the menu was shown.
    void undoKeyActsAfterTheMenuShowedItDisabled()
    {
        Shell shell;
        QTRY_VERIFY(shell.window().isActiveWindow());
        QVERIFY(!shell.shownEnabled(QStringLiteral("Edit"), QStringLiteral("Undo")));
        QVERIFY(shell.model().add(QStringLiteral("https://a.example/"), QStringLiteral("A"), QStringLiteral("Inbox"),
                                  QString(), {}));
        QTest::keyClick(&shell.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.model().library().links().size(), qsizetype(0));
        // Nothing left: the key does nothing.
        QTest::keyClick(&shell.window(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(shell.model().library().links().size(), qsizetype(0));
    }

    void menuKeysWorkWhileASheetIsOpen_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QKeySequence>("key");
        // Converts the C strings to QString and parses the key text into a QKeySequence, e.g.
        // "Ctrl+," for Settings….
        const auto row = [](const char* name, const char* sheet, const char* menu, const char* title, const char* key) {
            QTest::newRow(name) << QString::fromUtf8(sheet) << QString::fromUtf8(menu) << QString::fromUtf8(title)
                                << QKeySequence(QString::fromUtf8(key));
        };
        row("Quit from the tour", "onboarding", "Tuckery", "Quit Tuckery", "Ctrl+Q");
        row("Hide from the tour", "onboarding", "Tuckery", "Hide Tuckery", "Ctrl+H");
        row("Settings from the tour", "onboarding", "Tuckery", "Settings…", "Ctrl+,");
        row("Find from the tour", "onboarding", "Edit", "Find…", "Ctrl+F");
        row("Quit from the add sheet", "add", "Tuckery", "Quit Tuckery", "Ctrl+Q");
        row("Hide from the add sheet", "add", "Tuckery", "Hide Tuckery", "Ctrl+H");
        row("Open Library from the add sheet", "add", "File", "Open Library", "Ctrl+0");
        row("Close Window from the add sheet", "add", "File", "Close Window", "Ctrl+W");
        row("Add Link from the detail sheet", "detail", "File", "Add Link…", "Ctrl+N");
        row("Quit from the e-mail sheet", "share", "Tuckery", "Quit Tuckery", "Ctrl+Q");
    }

    // The library window's menu bar is blocked while a sheet is open on it; the menus' keys
    // still reach their items.
    void menuKeysWorkWhileASheetIsOpen()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, menu);
        QFETCH(QString, title);
        QFETCH(QKeySequence, key);
        // Only the "onboarding" row leaves the flag unset, so only that row launches with the tour
        // open.
        Shell shell(std::nullopt, sheet == QLatin1String("onboarding"));
        AppModel& model = shell.model();
        // The add sheet opens from a model flag. The detail and share sheets need a saved link,
        // chosen either by selected id or as the link being shared.
        if (sheet == QLatin1String("add")) {
            model.setShowingAdd(true);
        } else if (sheet != QLatin1String("onboarding")) {
            QVERIFY(model.add(QStringLiteral("https://a.example/"), QStringLiteral("A"), QStringLiteral("Inbox"),
                              QString(), {}));
            const SavedLink link = model.library().links().first();
            if (sheet == QLatin1String("detail"))
                model.setSelectedID(link.id);
            else
                model.setSharingLink(link);
        }
        QWidget* open = nullptr;
        // The assignment sits inside QTRY_VERIFY so the sheet is fetched again on each retry. It
        // must be the active window so the key goes to it.
        QTRY_VERIFY((open = shell.sheet(sheet)) && open->isActiveWindow());
        QAction* item = shell.item(menu, title);
        QVERIFY(item);
        QSignalSpy triggered(item, &QAction::triggered);
        // The keys go to the sheet, not the library window, and the spy must see exactly one
        // trigger.
        QTest::keySequence(open, key);
        QCOMPARE(triggered.count(), 1);
    }

    void hiddenWithASheetTheWindowComesBackWithIt_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::newRow("the tour") << "onboarding";
        QTest::newRow("the add sheet") << "add";
    }

    // Hide takes the sheet down with the window. openLibrary must bring back the same sheet
    // object, and rejecting it afterwards must leave both model flags false, since a row may open
    // either sheet.
    void hiddenWithASheetTheWindowComesBackWithIt()
    {
        QFETCH(QString, sheet);
        Shell shell(std::nullopt, sheet == QLatin1String("onboarding"));
        AppModel& model = shell.model();
        if (sheet == QLatin1String("add"))
            model.setShowingAdd(true);
        // QPointer turns null if the sheet is deleted, so the checks below never touch a freed
        // widget.
        QPointer<QWidget> open;
        QTRY_VERIFY((open = shell.sheet(sheet)) && open->isActiveWindow());

        shell.item(QStringLiteral("Tuckery"), QStringLiteral("Hide Tuckery"))->trigger();
        QVERIFY(!shell.window().isVisible());
        QVERIFY(!open->isVisible());

        shell.delegate->openLibrary();
        QVERIFY(shell.window().isVisible());
        QCOMPARE(shell.sheet(sheet), open.data());
        QVERIFY(open->isVisible());
        QTRY_VERIFY(open->isActiveWindow());

        // The sheet closes as before, and Add Link opens a new one.
        qobject_cast<QDialog*>(open.data())->reject();
        // Both flags are checked because this test runs once for the tour and once for the add
        // sheet.
        QVERIFY(!model.showingAdd() && !model.showingOnboarding());
        shell.delegate->addLink();
        QTRY_VERIFY(shell.sheet(QStringLiteral("add")) && shell.sheet(QStringLiteral("add"))->isVisible());
    }

    // A sheet the model lets go of while the application is hidden stays closed when the window
    // comes back.
    void aSheetClosedWhileHiddenStaysClosed()
    {
        // The model drops the add sheet while the application is hidden. After openLibrary the old
        // sheet is deleted or hidden, and no add sheet is present.
        Shell shell;
        shell.model().setShowingAdd(true);
        QPointer<QWidget> open;
        QTRY_VERIFY((open = shell.sheet(QStringLiteral("add"))) && open->isVisible());
        shell.item(QStringLiteral("Tuckery"), QStringLiteral("Hide Tuckery"))->trigger();
        QVERIFY(!open->isVisible());
        shell.model().setShowingAdd(false);
        shell.delegate->openLibrary();
        QVERIFY(shell.window().isVisible());
        QVERIFY(!open || !open->isVisible());
        QVERIFY(!shell.sheet(QStringLiteral("add")));
    }

    // Ctrl+0 is the File menu's Open Library key. Sent to the tab search panel, it must still
    // reopen the closed library window.
    void menuKeysWorkInThePanels()
    {
        Shell shell;
        shell.window().close();
        shell.delegate->openTabSearch();
        TabSearchPanel* panel = shell.delegate->tabSearchPanel();
        QTRY_VERIFY(panel->isActiveWindow());
        QTest::keyClick(panel, Qt::Key_0, Qt::ControlModifier);
        QTRY_VERIFY(shell.window().isVisible());
    }
};

int main(int argc, char* argv[])
{
    // Screens are configured before the QApplication is created: here a single 1280×1024 screen.
    useOffscreenScreens({QRect(0, 0, 1280, 1024)});
    QApplication application(argc, argv);
    tst_AppMenus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppMenus.moc"
