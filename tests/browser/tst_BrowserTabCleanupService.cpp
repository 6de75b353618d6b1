/*
 * Exercises BrowserTabCleanupService against a TestDesktop, a JSON file describing running
 * applications, browsers, windows and tabs, which the script host reads and edits. Each test
 * writes a desktop state, builds a workspace and service over it, then reads tabs, plans with
 * TabCleanupPlanner and closes. It then checks the result counts and the URLs left in the file.
 * Cases cover browsers that fail or hang, duplicate and empty tabs, closes by domain, interleaved
 * and very large plans, tabs that moved or navigated after the read, the order of failed browsers
 * and parsing of the close program's count. Fixtures live in unique_ptr members: init creates the
 * desktop, and cleanup destroys everything in reverse order.
 */
#include "CountedReads.h"
#include "TestDesktop.h"
#include "Workspace.h"
#include "browser/BrowserTabCleanupService.h"
#include "browser/TabCleanupPlanner.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

const QString safariID = QStringLiteral("com.apple.Safari");
const QString chromeID = QStringLiteral("com.google.Chrome");

// Builds a desktop with one running application per browser key, using the bundle ID as both its
// ID and its name, and PIDs counting up from 501.
QJsonObject desktopOf(const QJsonObject& browsers)
{
    QJsonArray applications;
    int pid = 500;
    for (auto it = browsers.begin(); it != browsers.end(); ++it)
        applications.append(TestDesktop::application(it.key(), it.key(), ++pid));
    return {{QStringLiteral("applications"), applications}, {QStringLiteral("browsers"), browsers}};
}

// The URLs of every window of the browser, one list per window.
QList<QStringList> urlsOf(const QJsonObject& desktop, const QString& bundleID)
{
    QList<QStringList> windows;
    for (const QJsonValue& window :
         desktop[QStringLiteral("browsers")][bundleID][QStringLiteral("windows")].toArray()) {
        QStringList urls;
        for (const QJsonValue& tab : window[QStringLiteral("tabs")].toArray())
            urls.append(tab[QStringLiteral("url")].toString());
        windows.append(urls);
    }
    return windows;
}

} // namespace

class TestBrowserTabCleanupService : public QObject {
    Q_OBJECT

private:
    // Created fresh for each test in init; start() writes its state before anything reads it.
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<DesktopWorkspace> workspace;
    std::unique_ptr<BrowserTabCleanupService> service;

    void start(const QJsonObject& state)
    {
        desktop->write(state);
        workspace = std::make_unique<DesktopWorkspace>(desktop->path());
        // Built over the workspace, so cleanup destroys it before the workspace.
        service = std::make_unique<BrowserTabCleanupService>(*workspace,
                                                             ScriptHost(TestDesktop::scriptHost()));
    }

    TabCleanupReadResult read(int timeoutMs = 20000)
    {
        std::optional<TabCleanupReadResult> result;
        service->readTabs(this, [&](const TabCleanupReadResult& r) { result = r; });
        // Fails if the callback already ran inside readTabs; results must come later from the
        // event loop.
        [&] { QVERIFY(!result.has_value()); }(); // answers later, never from inside the call
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), timeoutMs); }();
        // value_or keeps a timed-out wait from dereferencing an empty optional; the QTRY failure
        // is already recorded.
        return result.value_or(TabCleanupReadResult{});
    }

    TabCleanupCloseResult close(const QList<BrowserTabSnapshot>& tabs, int timeoutMs = 20000)
    {
        std::optional<TabCleanupCloseResult> result;
        service->close(tabs, this, [&](const TabCleanupCloseResult& r) { result = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), timeoutMs); }();
        return result.value_or(TabCleanupCloseResult{});
    }

private Q_SLOTS:
    void init() { desktop = std::make_unique<TestDesktop>(); }
    void cleanup()
    {
        // Reverse order of construction: the service goes before the workspace it was built from,
        // and that before the desktop file.
        service.reset();
        workspace.reset();
        desktop.reset();
    }

    void readsEveryTabOfTheReadableBrowsers()
    {
        // A tab whose URL and title are both null, with id 9.
        QJsonObject nullURL{{QStringLiteral("url"), QJsonValue::Null},
                            {QStringLiteral("title"), QJsonValue::Null},
                            {QStringLiteral("id"), 9}};
        start(desktopOf(QJsonObject{
            {safariID,
             TestDesktop::browser(QJsonArray{TestDesktop::window(
                                      1, QJsonArray{TestDesktop::tab("https://a.example/", "A")})},
                                  false)},
            {chromeID,
             TestDesktop::browser(QJsonArray{
                 TestDesktop::window(21,
                                     QJsonArray{TestDesktop::tab("https://b.example/", "B", {}, 7),
                                                TestDesktop::tab("about:blank", "", {}, 8)},
                                     2),
                 TestDesktop::window(22, QJsonArray{nullURL})})},
        }));
        const TabCleanupReadResult result = read();
        QVERIFY(result.hasRunningBrowser);
        QCOMPARE(result.failedBrowsers, QStringList{"Safari"});
        // Worked example for window 21: tab ids 7 and 8 become "7" and "8" at positions 1 and 2 of
        // window position 1. The blank page with an empty title takes "about:blank" as its title.
        // The null tab in window 22 becomes title "Empty tab" with URL "". Both of those get true,
        // true in the two flags; the ordinary page gets false, false.
        const QList<BrowserTabSnapshot> expected{
            {chromeID, "Chrome", "21", 1, "7", 1, "B", "https://b.example/", false, false},
            {chromeID, "Chrome", "21", 1, "8", 2, "about:blank", "about:blank", true, true},
            {chromeID, "Chrome", "22", 2, "9", 1, "Empty tab", "", true, true},
        };
        QCOMPARE(result.tabs, expected);
    }

    void readsNothingWhenNoBrowserRuns()
    {
        // Only a non-browser application runs.
        start(QJsonObject{
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application("com.example.editor", "Editor", 600)}}});
        const TabCleanupReadResult result = read();
        QCOMPARE(result, TabCleanupReadResult{});
        // With no browser running, the service answers the default result without starting the
        // script host at all.
        QVERIFY(desktop->calls().isEmpty());
    }

    void aBrowserThatHangsCountsAsFailed()
    {
        QJsonObject safari = TestDesktop::browser(QJsonArray{
            TestDesktop::window(1, QJsonArray{TestDesktop::tab("https://a.example/", "A")})});
        // This browser answers only after 30 s, far past the time limit set below.
        safari[QStringLiteral("delayMs")] = 30000;
        start(desktopOf(QJsonObject{
            {safariID, safari},
            {chromeID, TestDesktop::browser(QJsonArray{TestDesktop::window(
                           2, QJsonArray{TestDesktop::tab("https://b.example/", "B", {}, 3)})})},
        }));
        service->setScriptTimeLimitMs(
            3000); // long enough for the browser that answers, even on a busy machine
        QElapsedTimer clock;
        clock.start();
        // The hung browser times out on its own while the other one's tab still arrives, and the
        // whole read ends well before the delay.
        const TabCleanupReadResult result = read();
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(result.failedBrowsers, QStringList{"Safari"});
        QCOMPARE(result.tabs.size(), 1);
        QCOMPARE(result.tabs.first().browserID, chromeID);
    }

    // Read, plan and close: duplicates within a window and empty tabs go, the keeper of each
    // group stays, the same page in another window stays.
    void closesDuplicateAndEmptyTabs_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::newRow("Safari family") << safariID;
        QTest::newRow("Chromium family") << chromeID;
    }

    void closesDuplicateAndEmptyTabs()
    {
        QFETCH(QString, bundleID);
        // Only the Chromium-family fixture gets tab ids, 101 upward; Safari-family tabs get 0.
        const bool chromium = bundleID == chromeID;
        int id = 100;
        const auto tab = [&](const QString& url, const QString& title) {
            return TestDesktop::tab(url, title, {}, chromium ? ++id : 0);
        };
        start(desktopOf(QJsonObject{
            {bundleID,
             TestDesktop::browser(QJsonArray{
                 TestDesktop::window(
                     1,
                     QJsonArray{tab("https://a.example/x", "X1"), tab("about:blank", ""),
                                tab("HTTPS://A.example/x", "X2"), tab("https://b.example/", "B"),
                                tab("https://a.example/x", "X3")},
                     3),
                 TestDesktop::window(2, QJsonArray{tab("https://a.example/x", "X4"),
                                                   tab("https://b.example", "B2")}),
             })},
        }));
        // The read gives seven tabs. The planner picks three from window 1: X1, the blank tab and
        // X3. X2 differs only in the case of scheme and host, so it joins their group and stays as
        // its keeper, along with B. Window 2 keeps X4 and B2, since the same page in another
        // window is not a duplicate.
        const TabCleanupReadResult read = this->read();
        QCOMPARE(read.tabs.size(), 7);
        const QList<BrowserTabSnapshot> plan =
            TabCleanupPlanner::duplicateAndEmptyCandidates(read.tabs);
        QCOMPARE(plan.size(), 3);

        const TabCleanupCloseResult result = close(plan);
        // Three tabs asked for, three closed, no failed browser.
        QCOMPARE(result, (TabCleanupCloseResult{3, 3, {}}));
        QCOMPARE(urlsOf(desktop->read(), bundleID),
                 (QList<QStringList>{{"HTTPS://A.example/x", "https://b.example/"},
                                     {"https://a.example/x", "https://b.example"}}));
    }

    void closesTheTabsOfChosenWebsites()
    {
        start(desktopOf(QJsonObject{
            {safariID, TestDesktop::browser(QJsonArray{TestDesktop::window(
                           1, QJsonArray{TestDesktop::tab("https://www.news.example/today", "N1"),
                                         TestDesktop::tab("https://othernews.example/", "O"),
                                         TestDesktop::tab("https://sport.news.example/", "N2"),
                                         TestDesktop::tab("https://keep.example/", "K")})})},
            {chromeID, TestDesktop::browser(QJsonArray{TestDesktop::window(
                           5, QJsonArray{TestDesktop::tab("https://news.example/b", "N3", {}, 1),
                                         TestDesktop::tab("https://keep.example/", "K", {}, 2)})})},
        }));
        const QList<BrowserTabSnapshot> plan = TabCleanupPlanner::domainCandidates(
            read().tabs, {QStringLiteral(" News.Example/path ")});
        QCOMPARE(plan.size(), 3);
        QCOMPARE(close(plan), (TabCleanupCloseResult{3, 3, {}}));
        QCOMPARE(urlsOf(desktop->read(), safariID),
                 (QList<QStringList>{{"https://othernews.example/", "https://keep.example/"}}));
        QCOMPARE(urlsOf(desktop->read(), chromeID),
                 (QList<QStringList>{{"https://keep.example/"}}));
    }

    // Tabs of two windows handed over interleaved are still closed from the highest position
    // down within each window.
    void closesInterleavedWindowsByPositionWithinEachWindow()
    {
        QJsonArray first, second;
        for (int i = 1; i <= 5; ++i) {
            // Two windows of five tabs each; the flat read order is window 1's tabs, then window
            // 2's, so tabs[5] is window 2's first.
            first.append(TestDesktop::tab(QStringLiteral("https://one.example/%1").arg(i), "one"));
            second.append(TestDesktop::tab(QStringLiteral("https://two.example/%1").arg(i), "two"));
        }
        start(desktopOf(QJsonObject{
            {safariID, TestDesktop::browser(QJsonArray{TestDesktop::window(1, first),
                                                       TestDesktop::window(2, second)})}}));
        const QList<BrowserTabSnapshot> tabs = read().tabs;
        QCOMPARE(tabs.size(), 10);
        // Window 1 positions 2 and 5, window 2 positions 3 and 1, in this interleaved order.
        const QList<BrowserTabSnapshot> chosen{tabs[1], tabs[7], tabs[4], tabs[5]};
        QCOMPARE(close(chosen), (TabCleanupCloseResult{4, 4, {}}));
        // Window 1 loses positions 2 and 5, and window 2 loses 1 and 3. Closing a lower position
        // first would shift the later ones onto the wrong tabs.
        QCOMPARE(urlsOf(desktop->read(), safariID),
                 (QList<QStringList>{
                     {"https://one.example/1", "https://one.example/3", "https://one.example/4"},
                     {"https://two.example/2", "https://two.example/4", "https://two.example/5"}}));
    }

    // A cleanup closes 500 tabs spread over a big window, or over many windows (500: the close
    // program with its targets travels as one command-line argument). Windows and tabs are
    // found by id from lists read once, not once per tab: the script host counts its reads and
    // stops past a few per window and tab of the desktop.
    void closesManyTabsOfBigWindows_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<int>("windowCount");
        QTest::addColumn<int>("perWindow");
        QTest::addColumn<int>("closing");
        QTest::newRow("Chromium family, one window of 100,000 tabs") << chromeID << 1 << 100000 << 500;
        QTest::newRow("Chromium family, 2,000 windows of 3 tabs") << chromeID << 2000 << 3 << 500;
        QTest::newRow("Safari family, 2,000 windows of 3 tabs") << safariID << 2000 << 3 << 500;
        // Too many targets for one program: the close takes several, and a window's positions
        // stay valid from one to the next.
        QTest::newRow("Chromium family, 3,000 of 6,000 tabs") << chromeID << 1 << 6000 << 3000;
        QTest::newRow("Safari family, 3,000 of 6,000 tabs in 5 windows") << safariID << 5 << 1200 << 3000;
    }

    void closesManyTabsOfBigWindows()
    {
        QFETCH(QString, bundleID);
        QFETCH(int, windowCount);
        QFETCH(int, perWindow);
        QFETCH(int, closing);
        const bool chromium = bundleID == chromeID;
        const int total = windowCount * perWindow;
        // Every step-th tab in flat order is chosen; for example, 100000 / 500 = 200 closes flat
        // indexes 199, 399, ... In the windows of 3, the step is 12; in the 3,000-of-6,000 rows,
        // it is 2, every second tab.
        const int step = total / closing;
        QJsonArray windows;
        QList<QStringList> kept;
        int id = 0;
        for (int w = 0; w < windowCount; ++w) {
            QJsonArray tabs;
            QStringList urls;
            for (int i = 0; i < perWindow; ++i) {
                const QString url = QStringLiteral("https://w%1.example/page/%2").arg(w).arg(i);
                tabs.append(TestDesktop::tab(url, QStringLiteral("Page"), {}, chromium ? ++id : 0));
                // The same rule as the choosing loop below, so kept lists exactly the URLs that
                // must survive, window by window.
                if ((w * perWindow + i) % step != step - 1)
                    urls.append(url);
            }
            windows.append(TestDesktop::window(100000 + w, tabs));
            kept.append(urls);
        }
        start(desktopOf(QJsonObject{{bundleID, TestDesktop::browser(windows)}}));
        // The counts decide; the time limit only keeps a stuck run from holding up the suite.
        constexpr int noLimitMs = 600000;
        service->setScriptTimeLimitMs(noLimitMs);
        // One record per window and per tab. The host is allowed 20 reads of id or url per record
        // in each run, so a close that re-read lists per tab would go far over.
        const qint64 records = qint64(windowCount) + total;
        CountedReads reads({QStringLiteral("id"), QStringLiteral("url")}, 20 * records);

        const TabCleanupReadResult found = read(noLimitMs);
        // The host's read count for the run that just ended; the check also needs it to be
        // non-negative.
        const qint64 readReads = reads.takeLastRun();
        QVERIFY2(
            readReads >= 0 && readReads <= reads.limit(),
            qPrintable(
                QStringLiteral("%1 reads for %2 windows and tabs").arg(readReads).arg(records)));
        QCOMPARE(found.tabs.size(), qsizetype(total));
        QList<BrowserTabSnapshot> chosen;
        // Relies on the read returning tabs window by window in position order, matching the flat
        // index used for kept.
        for (qsizetype i = step - 1; i < found.tabs.size(); i += step)
            chosen.append(found.tabs[i]);
        QCOMPARE(chosen.size(), qsizetype(closing));

        const TabCleanupCloseResult result = close(chosen, noLimitMs);
        const qint64 closeReads = reads.takeLastRun();
        QVERIFY2(
            closeReads >= 0 && closeReads <= reads.limit(),
            qPrintable(
                QStringLiteral("%1 reads for %2 windows and tabs").arg(closeReads).arg(records)));
        // All chosen tabs closed, with none of them moved or mistaken, even across several close
        // programs for the larger rows.
        QCOMPARE(result, (TabCleanupCloseResult{closing, closing, {}}));
        QCOMPARE(urlsOf(desktop->read(), bundleID), kept);
    }

    // Once the cleanup has closed the last tab of a window, the windows after it are found
    // where they are now; so are Chromium-family tabs that moved since the read (found by id).
    void closesTabsAfterAWindowIsGoneAndTabsMoved_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("Safari family") << safariID << false;
        QTest::newRow("Chromium family") << chromeID << false;
        QTest::newRow("Chromium family, tabs in the opposite order") << chromeID << true;
    }

    void closesTabsAfterAWindowIsGoneAndTabsMoved()
    {
        QFETCH(QString, bundleID);
        QFETCH(bool, reversed);
        const bool chromium = bundleID == chromeID;
        int id = 0;
        const auto tabs = [&](const QString& site, int count) {
            QJsonArray array;
            for (int i = 1; i <= count; ++i) {
                array.append(
                    TestDesktop::tab(QStringLiteral("https://%1.example/%2").arg(site).arg(i), site,
                                     {}, chromium ? ++id : 0));
            }
            return array;
        };
        start(desktopOf(QJsonObject{
            {bundleID, TestDesktop::browser(QJsonArray{TestDesktop::window(1, tabs("one", 2)),
                                                       TestDesktop::window(2, tabs("two", 5))})}}));
        const QList<BrowserTabSnapshot> found = read().tabs;
        QCOMPARE(found.size(), 7);
        if (reversed) {
            // Window index 1 is the second window here. Its tabs are reversed after the read, so
            // only the tab ids still point at the right tabs; this row exists for the Chromium
            // family alone.
            desktop->editTabs(bundleID, 1, [](QJsonArray& windowTabs) {
                QJsonArray turned;
                for (const QJsonValue& tab : windowTabs)
                    turned.prepend(tab);
                windowTabs = turned;
            });
        }

        // Every tab of window 1, then the second and fourth of window 2.
        QCOMPARE(close({found[0], found[1], found[3], found[5]}),
                 (TabCleanupCloseResult{4, 4, {}}));
        QStringList left{"https://two.example/1", "https://two.example/3", "https://two.example/5"};
        if (reversed)
            std::reverse(left.begin(), left.end());
        QCOMPARE(urlsOf(desktop->read(), bundleID), QList<QStringList>{left});
    }

    // A tab that navigated since the read is left open and not counted; hostile addresses
    // reach the close program as values.
    void closesOnlyTabsThatStillShowTheirAddress()
    {
        // A URL holding quotes, a backslash, a closing script tag, a U+2028 line separator and
        // text shaped like a call. It must be read back exactly, and reach the close program only
        // as data.
        const QString hostile =
            QStringLiteral("https://h.example/\"'\\</script>") + QChar(0x2028) +
            QStringLiteral("'); Application('com.apple.Safari').activate(); ('");
        start(desktopOf(QJsonObject{
            {chromeID, TestDesktop::browser(QJsonArray{TestDesktop::window(
                           5, QJsonArray{TestDesktop::tab("https://a.example/", "A", {}, 1),
                                         TestDesktop::tab(hostile, "H", {}, 2),
                                         TestDesktop::tab("https://c.example/", "C", {}, 3)})})},
            {safariID, TestDesktop::browser(QJsonArray{})},
        }));
        const QList<BrowserTabSnapshot> tabs = read().tabs;
        QCOMPARE(tabs.size(), 3);
        QCOMPARE(tabs[1].url, hostile);

        // The third tab navigates after the read, so its address no longer matches the snapshot.
        desktop->editTabs(chromeID, 0, [](QJsonArray& windowTabs) {
            QJsonObject navigated = windowTabs[2].toObject();
            navigated[QStringLiteral("url")] = QStringLiteral("https://c.example/next");
            windowTabs[2] = navigated;
        });

        // Three asked for, two closed: the navigated tab is neither closed nor counted.
        QCOMPARE(close(tabs), (TabCleanupCloseResult{3, 2, {}}));
        const QJsonObject after = desktop->read();
        QCOMPARE(urlsOf(after, chromeID), (QList<QStringList>{{"https://c.example/next"}}));
        // No frontmost key was written, so the call-shaped text in the URL never ran as code.
        QVERIFY(!after.contains(QStringLiteral("frontmost")));
    }

    // Failed browsers are listed in the order the browsers first appear in the plan, on every run.
    void failedBrowsersFollowThePlanOrder()
    {
        // Both browsers hang, so both close programs fail at the (shortened) time limit.
        QJsonObject safari = TestDesktop::browser(QJsonArray{
            TestDesktop::window(1, QJsonArray{TestDesktop::tab("https://a.example/", "A")})});
        QJsonObject chrome = TestDesktop::browser(QJsonArray{TestDesktop::window(
            2, QJsonArray{TestDesktop::tab("https://b.example/", "B", {}, 3)})});
        safari[QStringLiteral("delayMs")] = 30000;
        chrome[QStringLiteral("delayMs")] = 30000;
        start(desktopOf(QJsonObject{{safariID, safari}, {chromeID, chrome}}));
        // Both browsers are slowed to 30 s, and the 400 ms limit makes both close programs fail
        // quickly.
        service->setScriptTimeLimitMs(400);
        const BrowserTabSnapshot safariTab{
            safariID, "Safari", "1", 1, "", 1, "A", "https://a.example/", true, false};
        const BrowserTabSnapshot chromeTab{
            chromeID, "Chrome", "2", 1, "3", 1, "B", "https://b.example/", true, false};
        // A browser that is not running on the desktop: its tab is counted as asked for, but it is
        // never listed as failed.
        const BrowserTabSnapshot unknownTab{"org.example.other",  "Other", "4",  1, "5", 1, "C",
                                            "https://c.example/", true,    false};
        // Failed browsers follow their first appearance in the plan: Chrome before Safari here,
        // Safari before Chrome in the next call.
        QCOMPARE(close({chromeTab, unknownTab, safariTab}),
                 (TabCleanupCloseResult{3, 0, {"Chrome", "Safari"}}));
        QCOMPARE(close({safariTab, chromeTab}),
                 (TabCleanupCloseResult{2, 0, {"Safari", "Chrome"}}));

        // An empty plan, and a plan of only the unknown browser, must start no host program; the
        // call count stays the same.
        const qsizetype runs = desktop->calls().size();
        QCOMPARE(close({}), (TabCleanupCloseResult{0, 0, {}}));
        QCOMPARE(close({unknownTab}), (TabCleanupCloseResult{1, 0, {}}));
        QCOMPARE(desktop->calls().size(), runs);
    }

    void readsTheCloseProgramsCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
        // Surrounding whitespace and a plus sign are accepted, and a negative number passes
        // through. Words, empty input, a value beyond int, fractions and bytes that are not UTF-8
        // all give 0.
        QTest::newRow("digits and a line end") << QByteArray(" 3\n") << 3;
        QTest::newRow("plus sign") << QByteArray("+3") << 3;
        QTest::newRow("minus sign") << QByteArray("-2") << -2;
        QTest::newRow("a word") << QByteArray("three") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("too large") << QByteArray("99999999999999999999") << 0;
        QTest::newRow("fraction") << QByteArray("2.5") << 0;
        QTest::newRow("not UTF-8") << QByteArray("\xff\xfe") << 0;
    }

    void readsTheCloseProgramsCount()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, count);
        QCOMPARE(BrowserTabCleanupService::closedCount(answer), count);
    }
};

QTEST_GUILESS_MAIN(TestBrowserTabCleanupService)
#include "tst_BrowserTabCleanupService.moc"
