// The whole application on a real X server, driven the way a user drives it: the real `tuckery`
// program with a temporary data folder and a simulated desktop, keys and clicks from xdotool,
// and what X reports and the files say checked after each step. A screenshot of the whole screen
// is saved after every step (build/e2e/). Links the program opens go to a stand-in `xdg-open`
// that writes them down.
#include "ModelFixture.h"
#include "PrivateXServer.h"
#include "XdoTool.h"

#include "editors/TabSearchView.h"
#include "librarywindow/AppRootView.h"
#include "librarywindow/LibraryListModel.h"
#include "librarywindow/LibraryListView.h"
#include "librarywindow/LibraryView.h"
#include "shell/LibraryWindow.h"
#include "shell/MenuTables.h"
#include "theme/Theme.h"

#include "library/LibraryFile.h"
#include "UserDefaults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

const QString kRyeURL = QStringLiteral("https://crumbandcrust.example.com/recipes/rye-sourdough");
const QString kFeedersURL = QStringLiteral("https://fieldnotes.example.net/birds/winter-feeders");

QString focusedWindow()
{
    return xdotoolOutput({QStringLiteral("getwindowfocus")});
}

QRect windowGeometry(const QString& window)
{
    const QString shell = xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), window});
    QRect geometry;
    for (const QString& line : shell.split(QLatin1Char('\n'))) {
        const QString value = line.section(QLatin1Char('='), 1);
        if (line.startsWith(QLatin1String("X=")))
            geometry.moveLeft(value.toInt());
        if (line.startsWith(QLatin1String("Y=")))
            geometry.moveTop(value.toInt());
        if (line.startsWith(QLatin1String("WIDTH=")))
            geometry.setWidth(value.toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            geometry.setHeight(value.toInt());
    }
    return geometry;
}

// What the screen shows in `area` now.
QImage onScreen(const QRect& area)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x(), area.y(), area.width(), area.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether two pictures show the same, allowing for the rounding of blended edges.
bool samePicture(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return false;
    for (int y = 0; y < a.height(); ++y) {
        const auto* lineA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* lineB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (std::abs(qRed(lineA[x]) - qRed(lineB[x])) > 6 || std::abs(qGreen(lineA[x]) - qGreen(lineB[x])) > 6
                || std::abs(qBlue(lineA[x]) - qBlue(lineB[x])) > 6)
                return false;
        }
    }
    return true;
}

// The library list as the library window shows it once a query is searched.
struct SearchedList {
    QRect area;       // the list's viewport, in the window
    QPoint firstLink; // the middle of the first link's row, in the window
    QString firstURL;
    QImage picture;   // what `area` shows, without the pointer over it
};

} // namespace

class tst_EndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir m_home;
    QString m_shots;
    int m_step = 0;

    QString program() const
    {
        return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../app/tuckery"));
    }
    QString libraryPath() const { return m_home.filePath(QStringLiteral("data/Tuckery/library.json")); }
    QString desktopPath() const { return m_home.filePath(QStringLiteral("desktop.json")); }
    QString openedPath() const { return m_home.filePath(QStringLiteral("opened.txt")); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("TUCKERY_DESKTOP"), desktopPath());
        env.insert(QStringLiteral("TUCKERY_USAGE_SERVICE_URL"), QStringLiteral("http://127.0.0.1:9/"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("TUCKERY_GALLERY_DIR"));
        env.insert(QStringLiteral("PATH"), m_home.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("TUCKERY_OPENED"), openedPath());
        return env;
    }

    void screenshot(const QString& name)
    {
        QCoreApplication::processEvents();
        const QString path = QDir(m_shots).filePath(QStringLiteral("%1-%2.png").arg(++m_step, 2, 10, QLatin1Char('0')).arg(name));
        QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    }

    QList<SavedLink> linksOnDisk() const
    {
        const auto loaded = LibraryFile(libraryPath()).load();
        return loaded.ok() ? loaded.value().links() : QList<SavedLink>();
    }

    QStringList openedLinks() const
    {
        QFile file(openedPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The active tab of a browser window in the simulated desktop, counted from 1.
    int activeTab(const QString& browser, int window) const
    {
        const QJsonArray windows = desktop()[QStringLiteral("browsers")][browser][QStringLiteral("windows")].toArray();
        for (const QJsonValue& each : windows) {
            if (each[QStringLiteral("id")].toInt() == window)
                return each[QStringLiteral("activeTab")].toInt(1);
        }
        return 0;
    }

    // The height of the tab search once it shows what `query` finds among the open tabs of the
    // simulated desktop: worked out on a model of this process, on the same X server and fonts
    // as the program; 0 when the tabs could not be read.
    int tabSearchHeight(const QString& query) const
    {
        ModelFixture fixture;
        QFile::remove(fixture.desktopPath);
        if (!QFile::copy(desktopPath(), fixture.desktopPath))
            return 0;
        AppModel& model = fixture.start();
        TabSearchModel& search = model.tabSearch();
        search.refresh();
        if (!QTest::qWaitFor([&] { return !search.loading() && !search.tabs().isEmpty(); }, 20000))
            return 0;
        search.setQuery(query);
        TabSearchView view(model);
        return view.height();
    }

    // The library list once `query` is searched among the links on disk: painted by a library
    // window of this process, made as the program makes its own (same size, menus, theme, on the
    // same X server and fonts), but never put on screen.
    SearchedList searchedList(const QString& query) const
    {
        ModelFixture fixture;
        fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
        fixture.defaults->setBool(QStringLiteral("hasSeenUsageNotice"), true);
        Library library;
        library.setLinks(linksOnDisk());
        fixture.saveLibrary(library);
        AppModel& model = fixture.start();
        Theme::setApplicationAppearance(AppAppearance::saved(*fixture.defaults));
        LibraryWindow window(*fixture.defaults);
        for (const QString& title : {MenuTables::applicationMenuTitle(), QStringLiteral("File"), QStringLiteral("Edit")})
            window.menuBar()->addMenu(title);
        auto* root = new AppRootView(model, &window);
        window.setCentralWidget(root);
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.show();
        model.setQuery(query);
        LibraryListView& list = *root->libraryView()->list();
        int first = -1;
        const bool shown = QTest::qWaitFor([&] {
            // The rows follow the query on a later turn of the loop: ranked once they do.
            if (!list.rows().isRanked())
                return false;
            first = -1;
            for (int row = 0; row < list.rows().rowCount() && first < 0; ++row) {
                if (!list.rows().isHeading(row))
                    first = row;
            }
            return first >= 0 && !list.rowRect(first).isEmpty() && list.iconsSettled();
        }, 20000);
        if (!shown)
            return {};
        SearchedList searched;
        searched.area = QRect(list.viewport()->mapTo(&window, QPoint(0, 0)), list.viewport()->size());
        searched.firstLink = searched.area.topLeft() + list.linkFrame(first).center().toPoint();
        searched.firstURL = list.rows().link(first).url;
        searched.picture = window.grab(searched.area).toImage().convertToFormat(QImage::Format_RGB32);
        return searched;
    }

    QJsonObject desktop() const
    {
        QFile file(desktopPath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QGuiApplication::platformName() == QLatin1String("xcb"));
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QFAIL("xdotool is missing (scripts/setup installs it)");
        QVERIFY2(QFile::exists(program()), qPrintable(program()));
        m_shots = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../e2e"));
        QDir(m_shots).removeRecursively();
        QVERIFY(QDir().mkpath(m_shots));
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("runtime"))));
        QFile::setPermissions(m_home.filePath(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(QFile::copy(QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/desktops/demo.json"), desktopPath()));
        QFile::setPermissions(desktopPath(), QFile::ReadOwner | QFile::WriteOwner);
        // A returning user: the tour was taken and the usage notice read on an earlier day, and
        // one link is in the library.
        UserDefaults defaults(m_home.filePath(QStringLiteral("config/Tuckery/defaults.json")));
        defaults.setBool(QStringLiteral("hasCompletedOnboarding"), true);
        defaults.setBool(QStringLiteral("hasSeenUsageNotice"), true);
        Library library;
        library.setLinks({SavedLink(kFeedersURL, QStringLiteral("Winter feeders for small birds"), QStringLiteral("Safari"),
                                    QStringLiteral("Inbox"), 780000000.0)});
        QVERIFY(LibraryFile(libraryPath()).save(library).ok());
        // Where the program opens a link, this writes it down.
        const QString opener = m_home.filePath(QStringLiteral("bin/xdg-open"));
        QVERIFY(QDir().mkpath(QFileInfo(opener).absolutePath()));
        QFile script(opener);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$TUCKERY_OPENED\"\n");
        script.close();
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    void aUserSavesSwitchesTabsFindsOpensUndoesAndQuits()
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

        // 1. The library window opens at its size, in front with the keyboard.
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery")).size(), 1, 20000);
        const QString library = visibleWindows(QStringLiteral("Tuckery")).first();
        QCOMPARE(windowGeometry(library).size(), QSize(750, 680));
        QTRY_COMPARE(focusedWindow(), library);
        screenshot(QStringLiteral("launched"));

        // 2. The user works in the browser (here a window of this test) and presses ⇧⌘K: the
        //    toast shows, the keyboard stays in the browser, and the tab is in the library file.
        QWidget browser;
        browser.setWindowTitle(QStringLiteral("Safari"));
        auto* field = new QLineEdit(&browser);
        (new QVBoxLayout(&browser))->addWidget(field);
        browser.setGeometry(60, 700, 500, 120);
        browser.show();
        browser.activateWindow();
        field->setFocus();
        const QString browserWindow = QString::number(browser.winId());
        QTRY_COMPARE(focusedWindow(), browserWindow);
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery notification")).size(), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(linksOnDisk().size(), qsizetype(2), 20000);
        QCOMPARE(linksOnDisk().first().url, kRyeURL);
        xdotoolOutput({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("still here")});
        QTRY_COMPARE(field->text(), QStringLiteral("still here"));
        QCOMPARE(focusedWindow(), browserWindow);
        screenshot(QStringLiteral("quick-saved"));

        // 3. Still in the browser, ⇧⌘O brings the tab search forward with the keyboard. The story
        //    is open twice in Safari's front window; Down and Return choose the second copy, and
        //    the panel goes.
        QCOMPARE(activeTab(QStringLiteral("com.apple.Safari"), 4101), 1);
        const int twoMatches = tabSearchHeight(QStringLiteral("bike lanes"));
        QVERIFY(twoMatches > 0);
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("ctrl+shift+o")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Search open tabs")).size(), 1, 20000);
        const QString tabSearch = visibleWindows(QStringLiteral("Search open tabs")).first();
        QTRY_COMPARE(focusedWindow(), tabSearch);
        xdotoolOutput({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("bike lanes")});
        // The tabs are read and ranked on the program's own loop: the keys wait for the panel
        // to show the two matches.
        QTRY_COMPARE_WITH_TIMEOUT(windowGeometry(tabSearch).height(), twoMatches, 20000);
        screenshot(QStringLiteral("tab-search"));
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("Down")});
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("Return")});
        QTRY_COMPARE_WITH_TIMEOUT(activeTab(QStringLiteral("com.apple.Safari"), 4101), 4, 20000);
        QTRY_VERIFY(visibleWindows(QStringLiteral("Search open tabs")).isEmpty());
        screenshot(QStringLiteral("tab-switched"));

        // 4. Starting Tuckery again hands over to the running copy, whose window comes forward.
        QProcess second;
        second.setProcessEnvironment(environment());
        second.start(program(), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE(focusedWindow(), library);
        QCOMPARE(tuckery.state(), QProcess::Running);
        screenshot(QStringLiteral("library-forward"));

        // 5. ⌘F and a word find the older link in the library; a click on the one row left opens
        //    it (without the search it would be the newer link on top). The click waits until the
        //    window shows the list as searched, painted where the pointer goes.
        const SearchedList searched = searchedList(QStringLiteral("feeders"));
        QCOMPARE(searched.firstURL, kFeedersURL);
        xdotoolOutput({QStringLiteral("mousemove"), QStringLiteral("0"), QStringLiteral("0")}); // no row under it
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("ctrl+f")});
        xdotoolOutput({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), QStringLiteral("feeders")});
        const QRect frame = windowGeometry(library);
        const QRect listArea = searched.area.translated(frame.topLeft());
        if (!QTest::qWaitFor([&] { return samePicture(onScreen(listArea), searched.picture); }, 20000)) {
            searched.picture.save(QDir(m_shots).filePath(QStringLiteral("expected-list.png")));
            onScreen(listArea).save(QDir(m_shots).filePath(QStringLiteral("shown-list.png")));
            QFAIL("the library window does not show the searched list (see expected-list.png and shown-list.png)");
        }
        screenshot(QStringLiteral("library-search"));
        xdotoolOutput({QStringLiteral("mousemove"), QString::number(frame.x() + searched.firstLink.x()),
                 QString::number(frame.y() + searched.firstLink.y()), QStringLiteral("click"), QStringLiteral("1")});
        QTRY_COMPARE_WITH_TIMEOUT(openedLinks(), QStringList{kFeedersURL}, 20000);
        screenshot(QStringLiteral("link-opened"));

        // 6. Undo with ⌘Z takes the saved link out again; quitting from the menu right after
        //    leaves that last change on disk.
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("ctrl+z")});
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("alt")});
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("Return")});
        screenshot(QStringLiteral("application-menu"));
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("Up")});
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("Return")});
        QVERIFY(tuckery.waitForFinished(20000));
        QCOMPARE(tuckery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tuckery.exitCode(), 0);
        QCOMPARE(linksOnDisk().size(), qsizetype(1));
        QCOMPARE(linksOnDisk().first().url, kFeedersURL);
        QVERIFY(QFile::exists(libraryPath()));
        screenshot(QStringLiteral("quit"));
    }

    void endOfSessionQuitsAsTheMenuDoes()
    {
        // Safari back on its first tab.
        QVERIFY(QFile::remove(desktopPath()));
        QVERIFY(QFile::copy(QStringLiteral(TUCKERY_SOURCE_DIR "/tools/script-host/desktops/demo.json"), desktopPath()));
        QFile::setPermissions(desktopPath(), QFile::ReadOwner | QFile::WriteOwner);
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
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery")).size(), 1, 20000);
        const qsizetype before = linksOnDisk().size();
        xdotoolOutput({QStringLiteral("key"), QStringLiteral("ctrl+shift+k")});
        QTRY_COMPARE_WITH_TIMEOUT(visibleWindows(QStringLiteral("Tuckery notification")).size(), 1, 20000);

        // The session ends: the program is asked to end (SIGTERM), quits on its own and leaves
        // the link it just saved on disk.
        tuckery.terminate();
        QVERIFY(tuckery.waitForFinished(20000));
        QCOMPARE(tuckery.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tuckery.exitCode(), 0);
        QCOMPARE(linksOnDisk().size(), before + 1);
        QCOMPARE(linksOnDisk().first().url, kRyeURL);
    }
};

int main(int argc, char* argv[])
{
    PrivateXServer server;
    if (!server.start()) {
        std::fputs("tst_EndToEnd: could not start Xvfb\n", stderr);
        return 1;
    }
    QApplication application(argc, argv);
    tst_EndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EndToEnd.moc"
