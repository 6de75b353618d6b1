// The tab-search panel opened by its global shortcut on a private X server, while a window of
// the application has the keyboard. The press of the shortcut grabs the keyboard until the key
// is released, and the X server reports the start and the end of that grab as focus events on
// the window that had the keyboard. The window manager here is a stand-in that the test drives:
// it is asked to activate windows and moves the keyboard only when the test says so, so that
// the shortcut is released after the panel has asked for the keyboard and before it has it, in
// that order every time.
#include "ModelFixture.h"
#include "PrivateXServer.h"
#include "XdoTool.h"

#include "editors/EmailShareView.h"
#include "shell/AppDelegate.h"
#include "shell/LibraryWindow.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// A window manager that announces that it activates windows on request (_NET_ACTIVE_WINDOW)
// and never moves the keyboard by itself: giveKeyboard() does, when the test asks.
class StandInWindowManager {
public:
    ~StandInWindowManager()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    // Announces itself on the root window; before the application connects, which reads the
    // announcement once.
    bool start()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return false;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_atom_t supported = atom("_NET_SUPPORTED");
        const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const xcb_window_t checkWindow = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, checkWindow, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, checkWindow, check, XCB_ATOM_WINDOW, 32, 1,
                            &checkWindow);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, check, XCB_ATOM_WINDOW, 32, 1,
                            &checkWindow);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, screen->root, supported, XCB_ATOM_ATOM, 32, 1,
                            &activeWindow);
        return sync();
    }

    // Gives the keyboard to the window, as a window manager answering an activation request.
    void giveKeyboard(const QWidget* window)
    {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, xcb_window_t(window->winId()),
                            XCB_CURRENT_TIME);
        sync();
    }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    // Waits until the X server has handled every request sent so far (a request that fails,
    // such as the keyboard for a window that is no longer shown, is only reported as an error).
    bool sync()
    {
        xcb_get_input_focus_reply_t* reply =
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr);
        std::free(reply);
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
        return reply != nullptr;
    }

    xcb_connection_t* m_connection = nullptr;
};

StandInWindowManager* windowManager = nullptr;

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString titleOf(QWindow* window)
{
    return window ? window->title() : QStringLiteral("(none)");
}

// Notes the title of the window that has the keyboard when the watched panel hides.
class HideWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            keyboardAtHide.append(titleOf(QGuiApplication::focusWindow()));
        return QObject::eventFilter(watched, event);
    }
    QStringList keyboardAtHide;
};

} // namespace

class tst_TabSearchPanelFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
        QVERIFY(windowManager);
    }

    // The window that has the keyboard when the shortcut is pressed: the library window (as
    // after "Copy email text" closed the e-mail sheet), or the e-mail sheet still open on it.
    void theEndOfTheShortcutsGrabLeavesThePanelOpen_data()
    {
        QTest::addColumn<bool>("sheetOpen");
        QTest::newRow("library window") << false;
        QTest::newRow("e-mail sheet") << true;
    }

    void theEndOfTheShortcutsGrabLeavesThePanelOpen()
    {
        QFETCH(bool, sheetOpen);
        ModelFixture fixture;
        // A returning user: no tour sheet takes the library window's keyboard.
        fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        const SavedLink link = ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A"));
        Library library;
        library.setLinks({link});
        fixture.saveLibrary(library);
        ShellEnvironment environment;
        environment.model = fixture.environment();
        AppDelegate delegate(std::move(environment));
        QCOMPARE(delegate.applicationDidFinishLaunching(), AppDelegate::LaunchOutcome::launched);
        QVERIFY(delegate.model()->shortcutErrors().isEmpty());

        QWidget* typedIn = delegate.libraryWindow();
        if (sheetOpen) {
            delegate.model()->share(link);
            QTRY_VERIFY(delegate.libraryWindow()->findChild<EmailShareView*>());
            typedIn = delegate.libraryWindow()->findChild<EmailShareView*>();
            QTRY_VERIFY(typedIn->isVisible());
        }

        // Another application's window, where the user goes last.
        QWidget elsewhere;
        elsewhere.setWindowTitle(QStringLiteral("Elsewhere"));
        elsewhere.resize(300, 200);
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));

        // The keyboard goes elsewhere and back, so that the window's own activation has come
        // through before the shortcut is pressed.
        windowManager->giveKeyboard(&elsewhere);
        QTRY_COMPARE(titleOf(QGuiApplication::focusWindow()), QStringLiteral("Elsewhere"));
        windowManager->giveKeyboard(typedIn);
        QTRY_COMPARE(QGuiApplication::focusWindow(), typedIn->windowHandle());

        QStringList keyboard;
        QObject recording;
        connect(qApp, &QGuiApplication::focusWindowChanged, &recording,
                [&keyboard](QWindow* window) { keyboard.append(titleOf(window)); });

        // ⇧⌘O pressed and held: the panel opens and asks for the keyboard. Qt counts it active
        // from the request on.
        QVERIFY(xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl+shift+o")}));
        QTRY_VERIFY(delegate.tabSearchPanel());
        QPointer<TabSearchPanel> panel = delegate.tabSearchPanel();
        HideWatcher hides;
        panel->installEventFilter(&hides);
        QTRY_COMPARE(titleOf(QGuiApplication::focusWindow()), QStringLiteral("Search open tabs"));

        // Released before the window manager has moved the keyboard: the grab ends where the
        // keyboard still is. Then the window manager gives the panel the keyboard, and later
        // the user goes elsewhere.
        QVERIFY(xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl+shift+o")}));
        windowManager->giveKeyboard(panel);
        windowManager->giveKeyboard(&elsewhere);
        QTRY_COMPARE(titleOf(QGuiApplication::focusWindow()), QStringLiteral("Elsewhere"));

        // The panel kept the keyboard until the user went elsewhere, and hid only then.
        QCOMPARE(keyboard.join(QStringLiteral(" → ")), QStringLiteral("Search open tabs → Elsewhere"));
        QCOMPARE(hides.keyboardAtHide, QStringList{QStringLiteral("Elsewhere")});
        QVERIFY(panel);
        QVERIFY(!panel->isVisible());
    }
};

int main(int argc, char* argv[])
{
    PrivateXServer server;
    if (!server.start()) {
        std::fputs("tst_TabSearchPanelFocus: could not start Xvfb\n", stderr);
        return 1;
    }
    StandInWindowManager manager;
    if (!manager.start()) {
        std::fputs("tst_TabSearchPanelFocus: could not announce the window manager\n", stderr);
        return 1;
    }
    windowManager = &manager;
    QApplication application(argc, argv);
    tst_TabSearchPanelFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_TabSearchPanelFocus.moc"
