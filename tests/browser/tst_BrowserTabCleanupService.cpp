#include "browser/TabCleanupPlanner.h"
#include "TestDesktop.h"
#include "Workspace.h"
#include "browser/BrowserTabCleanupService.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <optional>

namespace {

const QString safariID = QStringLiteral("com.apple.Safari");
const QString chromeID = QStringLiteral("com.google.Chrome");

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
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<DesktopWorkspace> workspace;
    std::unique_ptr<BrowserTabCleanupService> service;

    void start(const QJsonObject& state)
    {
        desktop->write(state);
        workspace = std::make_unique<DesktopWorkspace>(desktop->path());
        service = std::make_unique<BrowserTabCleanupService>(*workspace,
                                                             ScriptHost(TestDesktop::scriptHost()));
    }

    TabCleanupReadResult read()
    {
        std::optional<TabCleanupReadResult> result;
        service->readTabs(this, [&](const TabCleanupReadResult& r) { result = r; });
        [&] { QVERIFY(!result.has_value()); }(); // answers later, never from inside the call
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        return result.value_or(TabCleanupReadResult{});
    }

    TabCleanupCloseResult close(const QList<BrowserTabSnapshot>& tabs)
    {
        std::optional<TabCleanupCloseResult> result;
        service->close(tabs, this, [&](const TabCleanupCloseResult& r) { result = r; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        return result.value_or(TabCleanupCloseResult{});
    }

private Q_SLOTS:
    void init() { desktop = std::make_unique<TestDesktop>(); }
    void cleanup()
    {
        service.reset();
        workspace.reset();
        desktop.reset();
    }

    void readsEveryTabOfTheReadableBrowsers()
    {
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
        const QList<BrowserTabSnapshot> expected{
            {chromeID, "Chrome", "21", 1, "7", 1, "B", "https://b.example/", false, false},
            {chromeID, "Chrome", "21", 1, "8", 2, "about:blank", "about:blank", true, true},
            {chromeID, "Chrome", "22", 2, "9", 1, "Empty tab", "", true, true},
        };
        QCOMPARE(result.tabs, expected);
    }

    void readsNothingWhenNoBrowserRuns()
    {
        start(QJsonObject{
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application("com.example.editor", "Editor", 600)}}});
        const TabCleanupReadResult result = read();
        QCOMPARE(result, TabCleanupReadResult{});
        QVERIFY(desktop->calls().isEmpty());
    }

    void aBrowserThatHangsCountsAsFailed()
    {
        QJsonObject safari = TestDesktop::browser(QJsonArray{
            TestDesktop::window(1, QJsonArray{TestDesktop::tab("https://a.example/", "A")})});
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
        const TabCleanupReadResult read = this->read();
        QCOMPARE(read.tabs.size(), 7);
        const QList<BrowserTabSnapshot> plan =
            TabCleanupPlanner::duplicateAndEmptyCandidates(read.tabs);
        QCOMPARE(plan.size(), 3);

        const TabCleanupCloseResult result = close(plan);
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
        QCOMPARE(urlsOf(desktop->read(), safariID),
                 (QList<QStringList>{
                     {"https://one.example/1", "https://one.example/3", "https://one.example/4"},
                     {"https://two.example/2", "https://two.example/4", "https://two.example/5"}}));
    }

    // A tab that navigated since the read is left open and not counted; hostile addresses
    // reach the close program as values.
    void closesOnlyTabsThatStillShowTheirAddress()
    {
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

        desktop->editTabs(chromeID, 0, [](QJsonArray& windowTabs) {
            QJsonObject navigated = windowTabs[2].toObject();
            navigated[QStringLiteral("url")] = QStringLiteral("https://c.example/next");
            windowTabs[2] = navigated;
        });

        QCOMPARE(close(tabs), (TabCleanupCloseResult{3, 2, {}}));
        const QJsonObject after = desktop->read();
        QCOMPARE(urlsOf(after, chromeID), (QList<QStringList>{{"https://c.example/next"}}));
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
        service->setScriptTimeLimitMs(400);
        const BrowserTabSnapshot safariTab{
            safariID, "Safari", "1", 1, "", 1, "A", "https://a.example/", true, false};
        const BrowserTabSnapshot chromeTab{
            chromeID, "Chrome", "2", 1, "3", 1, "B", "https://b.example/", true, false};
        const BrowserTabSnapshot unknownTab{"org.example.other",  "Other", "4",  1, "5", 1, "C",
                                            "https://c.example/", true,    false};
        QCOMPARE(close({chromeTab, unknownTab, safariTab}),
                 (TabCleanupCloseResult{3, 0, {"Chrome", "Safari"}}));
        QCOMPARE(close({safariTab, chromeTab}),
                 (TabCleanupCloseResult{2, 0, {"Safari", "Chrome"}}));

        const qsizetype runs = desktop->calls().size();
        QCOMPARE(close({}), (TabCleanupCloseResult{0, 0, {}}));
        QCOMPARE(close({unknownTab}), (TabCleanupCloseResult{1, 0, {}}));
        QCOMPARE(desktop->calls().size(), runs);
    }

    void readsTheCloseProgramsCount_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("count");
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
