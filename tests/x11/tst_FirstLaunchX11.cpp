// The first launch of the real `tuckery` program, on a fresh profile, under a real window manager
// (openbox) on a private X server: the tour opens in front of the library window with the
// keyboard, Return and Escape leave it open, the menu keys work while it is open, a hidden
// window comes back with it, and Ctrl+Q quits. Everything is checked as the window manager
// reports it; the screen is saved after the steps that show the tour (build/first-launch/).
#include "PrivateXServer.h"
#include "XdoTool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// Launching on two busy cores can take a while; these bound waits for things sure to happen.
constexpr int kLaunchMs = 60000;
constexpr int kStepMs = 30000;

xcb_connection_t* connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_window_t rootWindow()
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection())).data->root;
}

// The windows listed in a property of the root window (of type WINDOW).
QList<quint32> rootWindows(const char* property)
{
    xcb_connection_t* x = connection();
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 1, uint16_t(std::strlen(property)), property), nullptr);
    QList<quint32> windows;
    if (!atom || atom->atom == XCB_ATOM_NONE) {
        std::free(atom);
        return windows;
    }
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        x, xcb_get_property(x, 0, rootWindow(), atom->atom, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    std::free(atom);
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const quint32*>(xcb_get_property_value(reply));
        const int count = xcb_get_property_value_length(reply) / 4;
        for (int i = 0; i < count; ++i)
            windows.append(values[i]);
    }
    std::free(reply);
    return windows;
}

// The window the window manager calls active.
QString activeWindow()
{
    const QList<quint32> active = rootWindows("_NET_ACTIVE_WINDOW");
    return active.isEmpty() || active.first() == 0 ? QString() : QString::number(active.first());
}

// The window that has the keyboard, as the X server reports it.
QString focusedWindow()
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr);
    const QString window = reply ? QString::number(reply->focus) : QString();
    std::free(reply);
    return window;
}

// Whether `upper` is stacked above `lower` by the window manager.
bool stackedAbove(const QString& upper, const QString& lower)
{
    const QList<quint32> stacking = rootWindows("_NET_CLIENT_LIST_STACKING"); // bottom to top
    const qsizetype up = stacking.indexOf(upper.toUInt());
    const qsizetype low = stacking.indexOf(lower.toUInt());
    return up >= 0 && low >= 0 && up > low;
}

QString only(const QStringList& windows)
{
    return windows.size() == 1 ? windows.first() : QString();
}

} // namespace

class tst_FirstLaunchX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_windowManager;

    QString program() const
    {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/tuckery"));
    }
    void screenshot(const QString& name) const
    {
        const QDir shots(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../first-launch")));
        shots.mkpath(QStringLiteral("."));
        QGuiApplication::primaryScreen()->grabWindow(0).save(shots.filePath(name + QStringLiteral(".png")));
    }
    QString defaultsPath() const { return m_home.filePath(QStringLiteral("config/Tuckery/defaults.json")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TUCKERY_DESKTOP"), m_home.filePath(QStringLiteral("desktop.json")));
        env.insert(QStringLiteral("TUCKERY_USAGE_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("TUCKERY_GALLERY_DIR"));
        return env;
    }

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
        if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
            QFAIL("openbox is missing (scripts/setup installs it)");
        QVERIFY2(QFile::exists(program()), qPrintable(program()));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::copy(QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/desktops/demo.json"),
                            m_home.filePath(QStringLiteral("desktop.json"))));

        // The window manager, on this test's own X server, with its stock settings.
        m_windowManager.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_windowManager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        QVERIFY(m_windowManager.waitForStarted());
        // It manages the screen once it names its check window on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(!rootWindows("_NET_SUPPORTING_WM_CHECK").isEmpty(), kLaunchMs);
    }

    void cleanupTestCase()
    {
        if (m_windowManager.state() != QProcess::NotRunning) {
            m_windowManager.terminate();
            if (!m_windowManager.waitForFinished(10000))
                m_windowManager.kill();
        }
    }

    void theTourOpensInFrontWithTheKeyboardAndCtrlQQuits()
    {
        QProcess tuckery;
        tuckery.setProcessEnvironment(environment());
        tuckery.setProcessChannelMode(QProcess::ForwardedChannels);
        tuckery.start(program(), {});
        QVERIFY(tuckery.waitForStarted());
        auto stop = qScopeGuard([&] {
            if (tuckery.state() != QProcess::NotRunning) {
                tuckery.kill();
                tuckery.waitForFinished();
            }
        });

        // 1. The tour is in front of the library window, and it has the keyboard.
        QString library;
        QString tour;
        QTRY_VERIFY_WITH_TIMEOUT(!(library = only(visibleWindows(QStringLiteral("Tuckery")))).isEmpty(), kLaunchMs);
        QTRY_VERIFY_WITH_TIMEOUT(!(tour = only(visibleWindows(QStringLiteral("Quick tour")))).isEmpty(), kLaunchMs);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), tour, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), tour, kStepMs);
        QVERIFY(stackedAbove(tour, library));
        screenshot(QStringLiteral("1-launched"));

        // 2. Return and Escape leave it open; Ctrl+H hides the application after them (the X
        //    server delivers the keys in order), with the tour.
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QVERIFY(sendKeys(QStringLiteral("Escape")));
        QVERIFY(sendKeys(QStringLiteral("ctrl+h")));
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery")).isEmpty(), kStepMs);
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindows(QStringLiteral("Quick tour")).isEmpty(), kStepMs);

        // 3. Starting Tuckery again brings the window back, with the tour in front and the
        //    keyboard on it.
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(program(), {});
        QVERIFY(second.waitForFinished(kLaunchMs));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery")), QStringList{library}, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Quick tour")), QStringList{tour}, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(activeWindow(), tour, kStepMs);
        QTRY_COMPARE_WITH_TIMEOUT(focusedWindow(), tour, kStepMs);
        QVERIFY(stackedAbove(tour, library));
        screenshot(QStringLiteral("2-back"));

        // 4. Ctrl+Q quits from the tour. The tour was never finished.
        QVERIFY(sendKeys(QStringLiteral("ctrl+q")));
        QVERIFY(tuckery.waitForFinished(kStepMs));
        QCOMPARE(tuckery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tuckery.exitCode(), 0);
        QFile defaults(defaultsPath());
        const QByteArray stored = defaults.open(QIODevice::ReadOnly) ? defaults.readAll() : QByteArray();
        QVERIFY2(!stored.contains("\"hasCompletedOnboarding\": true"), stored.constData());
    }
};

int main(int argc, char* argv[])
{
    PrivateXServer server;
    if (!server.start()) {
        std::fputs("tst_FirstLaunchX11: could not start Xvfb\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    tst_FirstLaunchX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FirstLaunchX11.moc"
