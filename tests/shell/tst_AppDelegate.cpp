/*
 * Drives the application delegate through launch with scripted environment hooks on the real
 * model, then checks the library window it creates. Each test builds a Launch, whose start stores
 * the onboarding state, logs the move-offer and library-claim hooks into steps and calls
 * applicationDidFinishLaunching. The tests cover the window's size, minimum and centring on the
 * single 1280 × 1024 offscreen screen set up in main, as well as frame autosave and launches that
 * stop early. They also cover a failed hot key, the return of a closed window and the Find and Add
 * Link commands. Activation and some commands finish on later event-loop turns, so those checks
 * poll with QTRY.
 */
#include "ModelFixture.h"
#include "OffscreenScreens.h"

#include "shell/AppDelegate.h"
#include "shell/LibraryWindow.h"

#include "librarywindow/AppRootView.h"
#include "librarywindow/LibraryToolbar.h"
#include "librarywindow/LibraryView.h"

#include "theme/Palette.h"
#include "theme/Theme.h"

#include "capture/CaptureShortcut.h"
#include "NotificationCenter.h"

#include <QApplication>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

// The launch sequence, the library window's frame and the window commands, on the real model.
class tst_AppDelegate : public QObject {
    Q_OBJECT

private:
    // Holds the fixture and the delegate for one test. steps collects hook calls in order so the
    // launch sequence can be compared, and outcome keeps the delegate's launch result.
    struct Launch {
        ModelFixture fixture;
        std::unique_ptr<AppDelegate> delegate;
        QStringList steps;
        AppDelegate::LaunchOutcome outcome = AppDelegate::LaunchOutcome::launched;

        // move is the move offer's answer and claim is the library claim's answer. firstLaunch
        // skips storing completed onboarding, so the tour appears.
        void start(bool move = false, bool claim = true, bool firstLaunch = false)
        {
            // A returning user has taken the tour; a first launch opens with it.
            if (!firstLaunch)
                fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
            ShellEnvironment environment;
            environment.model = fixture.environment();
            // Each hook appends its name before answering, so steps shows which hooks ran and in
            // what order.
            environment.offerMove = [this, move] {
                steps << QStringLiteral("move offer");
                return move;
            };
            environment.claimLibrary = [this, claim] {
                steps << QStringLiteral("claim");
                return claim;
            };
            delegate = std::make_unique<AppDelegate>(std::move(environment));
            outcome = delegate->applicationDidFinishLaunching();
        }
    };

    // The usable area of the offscreen primary screen, against which centring and clamping are
    // measured.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private Q_SLOTS:
    // Expects the default 750 × 680 frame with a 640 × 520 minimum, centred on the screen, and
    // expects that closing the last window does not quit.
    void firstLaunchOpensTheDefaultFrameCentredOnPaper()
    {
        Launch launch;
        launch.start();
        QCOMPARE(launch.outcome, AppDelegate::LaunchOutcome::launched);
        QCOMPARE(launch.steps, (QStringList{QStringLiteral("move offer"), QStringLiteral("claim")}));
        LibraryWindow* window = launch.delegate->libraryWindow();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        // Activation arrives asynchronously, so it is polled.
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("Tuckery"));
        QCOMPARE(window->size(), QSize(750, 680));
        QCOMPARE(window->minimumSize(), QSize(640, 520));
        QCOMPARE(window->geometry().center(), available().center());
        const AppAppearance appearance = Theme::appearanceOf(window);
        QCOMPARE(window->palette().color(QPalette::Window), Palette::color(PaletteColor::paper, appearance));
        QCOMPARE(launch.delegate->model()->section(), AppSection::library);
        QVERIFY(!QApplication::quitOnLastWindowClosed());
        // The whole content is the root view, on the library screen, with the search field
        // left alone until the user asks for it.
        auto* root = qobject_cast<AppRootView*>(window->centralWidget());
        QVERIFY(root);
        QCOMPARE(root->currentScreen(), root->libraryView());
        QVERIFY(!root->libraryView()->toolbar()->searchField()->hasFocus());
    }

    // On a first launch the onboarding sheet appears after the window is shown, so it is polled
    // for. Its centre must lie within 20 pixels of the window's centre horizontally. After the
    // window is closed and reopened with openLibrary, the same sheet is visible again and takes
    // activation.
    void firstLaunchShowsTheTourOverTheWindowWithTheKeyboard()
    {
        Launch launch;
        launch.start(false, true, true);
        LibraryWindow* window = launch.delegate->libraryWindow();
        QVERIFY(launch.delegate->model()->showingOnboarding());
        auto* root = qobject_cast<AppRootView*>(window->centralWidget());
        // It opens once the window is on screen, in front of it.
        QWidget* tour = nullptr;
        QTRY_VERIFY((tour = root->sheet(QStringLiteral("onboarding"))) && tour->isVisible());
        QVERIFY(qAbs(tour->geometry().center().x() - window->geometry().center().x()) < 20);
        QTRY_VERIFY(tour->isActiveWindow());

        // Brought forward again later, the window comes with its sheet in front.
        window->close();
        launch.delegate->openLibrary();
        QVERIFY(window->isVisible());
        QVERIFY(tour->isVisible());
        QTRY_VERIFY(tour->isActiveWindow());
    }

    // The stored autosave string holds x, y, width and height. "40 60 900 720" restores 900 × 720,
    // and the position is dropped because the window is centred again. A size below the minimum is
    // raised to it, one larger than the screen is cut down to 1280 × 1024, and unreadable text
    // gives the default size.
    void savedFrameSizeIsRestoredAndCentred_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("a saved larger frame opens at its size") << "40 60 900 720" << QSize(900, 720);
        QTest::newRow("a saved frame below the minimum opens at the minimum") << "0 0 300 200" << QSize(640, 520);
        QTest::newRow("a saved frame larger than the screen is kept on it") << "0 0 5000 4000" << QSize(1280, 1024);
        QTest::newRow("an unreadable frame opens at the default size") << "wide and tall" << QSize(750, 680);
    }

    void savedFrameSizeIsRestoredAndCentred()
    {
        QFETCH(QString, stored);
        QFETCH(QSize, expected);
        Launch launch;
        launch.fixture.defaults->setString(LibraryWindow::autosaveName(), stored);
        launch.start();
        LibraryWindow* window = launch.delegate->libraryWindow();
        QCOMPARE(window->size(), expected);
        QCOMPARE(window->geometry().center(), available().center());
    }

    // A resize below the minimum stays at 640 × 520. A legal resize is written to the autosave
    // string, where the fields from the third on are width and height. They are compared as "820
    // 700" once the write has happened.
    void frameChangesAreSavedAndTheMinimumHolds()
    {
        Launch launch;
        launch.start();
        LibraryWindow* window = launch.delegate->libraryWindow();
        window->resize(300, 300);
        QCOMPARE(window->size(), QSize(640, 520));
        window->resize(820, 700);
        QTRY_COMPARE(launch.fixture.defaults->stringValue(LibraryWindow::autosaveName()).value_or(QString())
                         .section(QLatin1Char(' '), 2),
                     QStringLiteral("820 700"));
    }

    // Accepting the move ends the launch before the claim is asked. No model or window exists
    // afterwards, and no library file was created at the fixture's path.
    void acceptedMoveEndsTheLaunchBeforeTheModel()
    {
        Launch launch;
        launch.start(/*move*/ true);
        QCOMPARE(launch.outcome, AppDelegate::LaunchOutcome::moved);
        QCOMPARE(launch.steps, QStringList{QStringLiteral("move offer")});
        QVERIFY(!launch.delegate->model());
        QVERIFY(!launch.delegate->libraryWindow());
        QVERIFY(!QFile::exists(launch.fixture.libraryPath));
    }

    // A refused claim ends the launch as libraryInUse, again with no model and no window.
    void libraryHeldByAnotherCopyEndsTheLaunchBeforeTheModel()
    {
        Launch launch;
        launch.start(/*move*/ false, /*claim*/ false);
        QCOMPARE(launch.outcome, AppDelegate::LaunchOutcome::libraryInUse);
        QVERIFY(!launch.delegate->model());
        QVERIFY(!launch.delegate->libraryWindow());
    }

    // The default quick-save combination is registered first under {1, 99}, so the model's own
    // registration fails at launch. The delegate then opens the settings section and brings the
    // window to the front.
    void failedShortcutOpensSettingsInFront()
    {
        Launch launch;
        // Another owner holds the quick-save combination, so its registration fails.
        const CaptureShortcut quick = CaptureActions::defaultShortcut(CaptureAction::quick);
        QVERIFY(launch.fixture.hotKeys->registerHotKey(quick.keyCode, quick.modifiers, {1, 99}).status == HotKeys::noErr);
        launch.start();
        QVERIFY(!launch.delegate->model()->shortcutErrors().isEmpty());
        QCOMPARE(launch.delegate->model()->section(), AppSection::settings);
        QVERIFY(launch.delegate->libraryWindow()->isVisible());
        QTRY_VERIFY(launch.delegate->libraryWindow()->isActiveWindow());
    }

    // Four routes that bring a closed window back. Only showSettings is expected to switch the
    // section to settings.
    void closedWindowComesBackUnchanged_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("reopened by a second launch or the status item") << "reopen";
        QTest::newRow("shown by the model's library callback") << "showLibrary";
        QTest::newRow("shown by the model's settings callback") << "showSettings";
        QTest::newRow("shown by Open Library") << "openLibrary";
    }

    // close only hides the window: the delegate keeps the same window and central widget, and the
    // model keeps running.
    void closedWindowComesBackUnchanged()
    {
        QFETCH(QString, how);
        Launch launch;
        launch.start();
        LibraryWindow* window = launch.delegate->libraryWindow();
        QWidget* content = window->centralWidget();
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(launch.delegate->model()); // still running with its model
        AppModel& model = *launch.delegate->model();
        if (how == QLatin1String("reopen"))
            QVERIFY(launch.delegate->applicationShouldHandleReopen());
        else if (how == QLatin1String("showLibrary"))
            model.showLibrary();
        else if (how == QLatin1String("showSettings"))
            model.showSettings();
        else
            launch.delegate->openLibrary();
        QVERIFY(window->isVisible());
        QCOMPARE(launch.delegate->libraryWindow(), window);
        QCOMPARE(window->centralWidget(), content);
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(model.section(), how == QLatin1String("showSettings") ? AppSection::settings : AppSection::library);
    }

    // Find posts exactly one "Tuckery.focusSearch" notification and shows the window, while the
    // tags section stays selected.
    void findPostsTheFocusNotificationWithoutChangingTheSection()
    {
        Launch launch;
        launch.start();
        AppModel& model = *launch.delegate->model();
        model.setSection(AppSection::tags);
        launch.delegate->libraryWindow()->close();
        QSignalSpy posted(&NotificationCenter::defaultCenter(), &NotificationCenter::posted);
        launch.delegate->focusSearch();
        QCOMPARE(posted.count(), 1);
        QCOMPARE(posted.at(0).at(0).toString(), QStringLiteral("Tuckery.focusSearch"));
        QVERIFY(launch.delegate->libraryWindow()->isVisible());
        QCOMPARE(model.section(), AppSection::tags);
    }

    // The search field gets focus only after the window is active, so both are polled.
    void findGivesTheLibrarySearchFieldTheKeyboard()
    {
        Launch launch;
        launch.start();
        LibraryWindow* window = launch.delegate->libraryWindow();
        QLineEdit* field = qobject_cast<AppRootView*>(window->centralWidget())->libraryView()->toolbar()->searchField();
        window->close();
        launch.delegate->focusSearch();
        QVERIFY(window->isVisible());
        QTRY_VERIFY(window->isActiveWindow());
        QTRY_VERIFY(field->hasFocus());
    }

    // addLink shows the window at once but sets showingAdd only on a later event-loop turn. The
    // check made right after the call pins that delay.
    void addLinkOpensTheAddSheetAfterTheWindowComesForward()
    {
        Launch launch;
        launch.start();
        launch.delegate->libraryWindow()->close();
        AppModel& model = *launch.delegate->model();
        launch.delegate->addLink();
        QVERIFY(launch.delegate->libraryWindow()->isVisible());
        QVERIFY(!model.showingAdd()); // on a later turn of the event loop
        QTRY_VERIFY(model.showingAdd());
    }
};

// The offscreen screen must be configured before QApplication is constructed, because the platform
// reads its config file at startup. That is why this file writes its own main instead of using
// QTEST_MAIN.
int main(int argc, char* argv[])
{
    useOffscreenScreens({QRect(0, 0, 1280, 1024)});
    QApplication application(argc, argv);
    tst_AppDelegate test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_AppDelegate.moc"
