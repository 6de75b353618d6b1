/*
 * Checks on a private Xvfb server that a capture toast comes up in front while the X keyboard
 * focus stays on the window the user types in, and that clicking its dismiss button hides it
 * without moving that focus. main starts the server before QApplication is built, so the
 * application has a display to connect to. The helpers ask the X server itself, over Qt's own xcb
 * connection, which window has the keyboard and whether a window is mapped, rather than trusting
 * Qt's idea of the active window. xdotool runs as a separate process and produces the real key
 * presses and clicks.
 */
#include "ModelFixture.h"
#include "PrivateXServer.h"

#include "shell/AppDelegate.h"
#include "shell/CaptureNoticePanel.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVBoxLayout>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

// The window that has the keyboard as the X server reports it.
xcb_window_t inputFocus()
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    // xcb allocates the reply with malloc, hence std::free; a null reply (an error) maps to
    // XCB_NONE.
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t window = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return window;
}

bool isViewable(QWidget* window)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_get_window_attributes_reply_t* reply = xcb_get_window_attributes_reply(
        connection, xcb_get_window_attributes(connection, xcb_window_t(window->winId())), nullptr);
    // Viewable means mapped with every ancestor mapped, that is, actually on screen.
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The toast on a real X server: it shows in front without taking the keyboard from the window
// the user types in, even when clicked.
class tst_NoticeToastFocus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // QFAIL rather than a skip, so a missing X server or tool fails the run instead of passing
        // it silently.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QFAIL("needs an X server (scripts/setup installs Xvfb)");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
    }

    void toastNeverTakesTheKeyboard()
    {
        ModelFixture fixture;
        // A returning user: no tour sheet takes the library window's keyboard.
        fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        ShellEnvironment environment;
        environment.model = fixture.environment();
        environment.model.noticeDurationScale = 1.0;
        AppDelegate delegate(std::move(environment));
        delegate.applicationDidFinishLaunching();

        // The window the user works in, standing in for the browser.
        QWidget browser;
        browser.setWindowTitle(QStringLiteral("Browser"));
        auto* field = new QLineEdit(&browser);
        (new QVBoxLayout(&browser))->addWidget(field);
        browser.resize(400, 120);
        browser.move(100, 300);
        browser.show();
        browser.activateWindow();
        field->setFocus();
        // Waits on the X server's focus, not Qt's, because that is the focus the toast must leave
        // alone.
        QTRY_COMPARE(inputFocus(), xcb_window_t(browser.winId()));

        delegate.model()->notify(CaptureNotice(QStringLiteral("Tab saved"),
                                               QStringLiteral("Ready in your library whenever you need it."), false,
                                               false, std::nullopt));
        CaptureNoticePanel* panel = delegate.toastPanel();
        // Typing only starts once the toast is on screen, so the keys arrive while it is shown.
        QTRY_VERIFY(isViewable(panel));
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("rye")}));
        QTRY_COMPARE(field->text(), QStringLiteral("rye"));
        QVERIFY(panel->isVisible());
        // After typing, both the X server and Qt must still place the keyboard on the browser
        // window.
        QCOMPARE(inputFocus(), xcb_window_t(browser.winId()));
        QCOMPARE(QApplication::activeWindow(), &browser);

        // A click on its dismiss button hides it and leaves the keyboard where it was.
        auto* dismiss = panel->findChild<QAbstractButton*>(QStringLiteral("dismissButton"));
        // xdotool mousemove takes screen coordinates, so the button's centre is mapped to global
        // ones.
        const QPoint centre = dismiss->mapToGlobal(dismiss->rect().center());
        QVERIFY(xdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                         QStringLiteral("click"), QStringLiteral("1")}));
        QTRY_VERIFY(!panel->isVisible());
        QCOMPARE(inputFocus(), xcb_window_t(browser.winId()));
        // The leading space makes the field read "rye loaf", proving the keys still reach it after
        // the click.
        QVERIFY(xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral(" loaf")}));
        QTRY_COMPARE(field->text(), QStringLiteral("rye loaf"));
    }
};

int main(int argc, char* argv[])
{
    PrivateXServer server;
    // Without the private server there is no display for QApplication, so main exits with 1 before
    // building it.
    if (!server.start()) {
        std::fputs("tst_NoticeToastFocus: could not start Xvfb\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    tst_NoticeToastFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NoticeToastFocus.moc"
