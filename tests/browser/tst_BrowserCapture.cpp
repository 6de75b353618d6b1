/*
 * Tests BrowserCapture against a simulated desktop that TestDesktop keeps as JSON. Each test
 * writes a desktop state, builds the workspace, window server, defaults and capture service over
 * it with start(), then drives capture() or closeSavedTab() and waits for the callback. Some tests
 * skip the service: they run a capture program directly through ScriptProcess and decode its
 * answer with BrowserCapture::capturedTabs, so they can check the raw entries, read counts or the
 * decoder alone. The desktop records every program run in calls(), which tests use to prove how
 * many programs ran, or that none did.
 */
#include "CountedReads.h"
#include "TestDesktop.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"
#include "browser/BrowserCapture.h"
#include "browser/BrowserPrograms.h"
#include "browser/JsonLiteral.h"
#include "browser/ScriptProcess.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QtTest>
#include <memory>
#include <optional>

using CaptureResult = Result<CapturedTabs, CaptureFailure>;

namespace {

// Bundle IDs key the desktop's "browsers" object, and Browser::isSafariFamily uses them to choose
// how tabs are identified.
const QString safariID = QStringLiteral("com.apple.Safari");
const QString chromeID = QStringLiteral("com.google.Chrome");

// The tab ids of a Chromium window start here, so a tab id never equals a position.
constexpr int firstTabID = 41;

// Copies the tabs into a JSON array. For Chromium windows it also numbers them with "id" from
// firstTabID, so the second tab gets 42, the tabID the current-tab test expects. Safari-family
// tabs get no id field.
QJsonArray tabsOf(const QList<QJsonObject>& tabs, bool chromium)
{
    QJsonArray array;
    int id = firstTabID;
    // The tab is taken by value, so inserting the id changes only the copy, never the caller's
    // list.
    for (QJsonObject tab : tabs) {
        if (chromium)
            tab.insert(QStringLiteral("id"), id++);
        array.append(tab);
    }
    return array;
}

// A desktop where `bundleID` (pid 700) is frontmost with one window (id 1021) of these tabs.
QJsonObject oneBrowserDesktop(const QString& bundleID, const QString& name,
                              const QList<QJsonObject>& tabs, int activeTab, bool allowed = true)
{
    // Any bundle ID outside the Safari family is treated as Chromium and gets tab ids.
    const bool chromium = !Browser::isSafariFamily(bundleID);
    // Window 1021 and pid 700 are fixed here; close-target checks compare windowID "1021" and
    // processID 700 against them.
    QJsonObject browser = TestDesktop::browser(
        QJsonArray{TestDesktop::window(1021, tabsOf(tabs, chromium), activeTab)}, allowed);
    // Pages are only read where a test looks at their metadata: reading one takes a while.
    browser[QStringLiteral("pageScripts")] = false;
    // With the browser frontmost, capture picks it directly; other tests build their own states to
    // reach the fallback rules.
    return {
        {QStringLiteral("frontmost"), bundleID},
        {QStringLiteral("applications"), QJsonArray{TestDesktop::application(bundleID, name, 700)}},
        {QStringLiteral("browsers"), QJsonObject{{bundleID, browser}}},
    };
}

// Removes the pageScripts=false flag that oneBrowserDesktop sets, so the desktop reads pages again
// and metadata, titles and icons come from the page HTML.
QJsonObject withPageScripts(QJsonObject desktop)
{
    QJsonObject browsers = desktop[QStringLiteral("browsers")].toObject();
    // QJsonObject hands out copies, so each edited browser is written back through the iterator,
    // and the browsers object is written back into the desktop afterwards.
    for (auto it = browsers.begin(); it != browsers.end(); ++it) {
        QJsonObject browser = it.value().toObject();
        browser.remove(QStringLiteral("pageScripts"));
        it.value() = browser;
    }
    desktop[QStringLiteral("browsers")] = browsers;
    return desktop;
}

// The chained lookups yield an undefined value when a key or index is missing, and toArray then
// returns an empty array rather than failing.
QJsonArray windowTabs(const QJsonObject& desktop, const QString& bundleID, int window = 0)
{
    return desktop[QStringLiteral("browsers")][bundleID][QStringLiteral("windows")][window]
                  [QStringLiteral("tabs")]
                      .toArray();
}

// A tab without a "url" field adds an empty string, so list comparisons still notice it.
QStringList urlsOf(const QJsonArray& tabs)
{
    QStringList urls;
    for (const QJsonValue& tab : tabs)
        urls.append(tab[QStringLiteral("url")].toString());
    return urls;
}

const QString recipePage = TestDesktop::page(
    QStringLiteral("Soup | Kitchen Notes"),
    QStringLiteral("<meta property=\"og:title\" content=\"  Winter\n  vegetable soup \">"
                   "<link rel=\"apple-touch-icon\" href=\"/touch.png\">"
                   "<link rel=\"icon\" href=\"/icons/kitchen.png\">"),
    QStringLiteral("<main><h1>Winter vegetable soup</h1></main>"));

} // namespace

// Each test gets a fresh desktop from init(). The service and its collaborators are built only
// when the test calls start(), after its state is ready.
class TestBrowserCapture : public QObject {
    Q_OBJECT

private:
    // Holds the desktop state file whose path the workspace and window server read.
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<DesktopWorkspace> workspace;
    std::unique_ptr<DesktopWindowServer> windowServer;
    std::unique_ptr<UserDefaults> defaults;
    // Built from references to the three objects above, so cleanup() destroys it before them.
    std::unique_ptr<BrowserCapture> capture;

    // Writes the state first so the objects built over desktop->path() see it, then builds the
    // capture service with a fixed clock.
    void start(const QJsonObject& state)
    {
        desktop->write(state);
        workspace = std::make_unique<DesktopWorkspace>(desktop->path());
        windowServer = std::make_unique<DesktopWindowServer>(desktop->path());
        // A fresh defaults store per start; the remembering test builds a second service over this
        // same store.
        defaults = std::make_unique<UserDefaults>();
        capture = std::make_unique<BrowserCapture>(*workspace, *windowServer, *defaults,
                                                   QStringLiteral("com.tuckery.app"),
                                                   ScriptHost(TestDesktop::scriptHost()));
        // A constant clock makes each link's createdAt exactly 1000.0, which tests compare.
        capture->setClock([] { return 1000.0; });
    }

    // Runs one capture and returns its result, after also checking that the callback ran exactly
    // once.
    CaptureResult runCapture(bool allTabs, bool prepareClose)
    {
        std::optional<CaptureResult> result;
        int calls = 0;
        capture->capture(allTabs, prepareClose, this, [&](const CaptureResult& r) {
            ++calls;
            result = r;
        });
        // QTRY_VERIFY and QCOMPARE return from the enclosing function on failure. This function
        // returns a value, so each macro is wrapped in an immediately called lambda that returns
        // void.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 20000); }();
        // A short extra wait gives a second, duplicate callback time to arrive before the call
        // count is checked.
        QTest::qWait(50);
        [&] { QCOMPARE(calls, 1); }();
        return *result;
    }

    // Same wrapping as runCapture, without the duplicate-call check; returns what the service
    // reports about the close.
    bool runClose(const CapturedTabTarget& target)
    {
        std::optional<bool> closed;
        capture->closeSavedTab(target, this, [&](bool c) { closed = c; });
        [&] { QTRY_VERIFY_WITH_TIMEOUT(closed.has_value(), 20000); }();
        return *closed;
    }

private Q_SLOTS:
    void init() { desktop = std::make_unique<TestDesktop>(); }
    void cleanup()
    {
        // Released in reverse order of construction, so nothing outlives an object it was built
        // from.
        capture.reset();
        defaults.reset();
        windowServer.reset();
        workspace.reset();
        desktop.reset();
    }

    // Shared rows, one per browser family; three other tests call this from their own _data
    // functions.
    void capturesTheCurrentTabWithMetadataIconAndCloseTarget_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("name");
        QTest::newRow("Safari family") << safariID << "Safari";
        QTest::newRow("Chromium family") << chromeID << "Chrome";
    }

    // activeTab 2 selects the second tab, the recipe page. Its close target is position 1 for
    // Safari, which counts from zero, and tab id 42 with index -1 for Chrome.
    void capturesTheCurrentTabWithMetadataIconAndCloseTarget()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        start(withPageScripts(oneBrowserDesktop(
            bundleID, name,
            {TestDesktop::tab("https://news.example/", "News"),
             TestDesktop::tab("https://kitchen.example/soup", "Soup | Kitchen Notes", recipePage),
             TestDesktop::tab("https://other.example/", "Other")},
            2)));
        // Captures only the current tab and asks for a close target.
        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok());
        QCOMPARE(result->links.size(), 1);
        const SavedLink& link = result->links.first();
        QCOMPARE(link.url, QStringLiteral("https://kitchen.example/soup"));
        QCOMPARE(link.title, QStringLiteral("Winter vegetable soup"));
        QCOMPARE(link.browser, name);
        // A link with no chosen collection lands in "Inbox".
        QCOMPARE(link.collection, QStringLiteral("Inbox"));
        QCOMPARE(link.createdAt, 1000.0);
        QCOMPARE(link.iconURL, std::optional<QString>(
                                   QStringLiteral("https://kitchen.example/icons/kitchen.png")));

        QVERIFY(result->closeTarget.has_value());
        const CapturedTabTarget& target = *result->closeTarget;
        QCOMPARE(target.windowID, QStringLiteral("1021"));
        QCOMPARE(target.url, link.url);
        QCOMPARE(target.browserID, bundleID);
        QCOMPARE(target.processID, 700);
        // Safari-family tabs are found again by position; Chromium tabs by tab id, with index
        // fixed at -1.
        if (Browser::isSafariFamily(bundleID)) {
            QCOMPARE(target.index, 1);
            QVERIFY(!target.tabID.has_value());
            QVERIFY(target.safari);
        } else {
            QCOMPARE(target.index, -1);
            QCOMPARE(target.tabID, std::optional<QString>(QString::number(firstTabID + 1)));
            QVERIFY(!target.safari);
        }
        // The captured browser is remembered both in the service and in defaults under
        // "lastCaptureBrowser".
        QCOMPARE(capture->lastBrowserID(), std::optional<QString>(bundleID));
        QCOMPARE(defaults->stringValue(QStringLiteral("lastCaptureBrowser")),
                 std::optional<QString>(bundleID));
    }

    void capturesEveryWebTabOfTheFrontWindow_data()
    {
        capturesTheCurrentTabWithMetadataIconAndCloseTarget_data();
    }

    void capturesEveryWebTabOfTheFrontWindow()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        start(oneBrowserDesktop(bundleID, name,
                                {TestDesktop::tab("https://a.example/one", "One"),
                                 TestDesktop::tab("chrome://settings", "Settings"),
                                 TestDesktop::tab("https://b.example/two", "Two"),
                                 TestDesktop::tab("about:blank", ""),
                                 TestDesktop::tab("https://c.example/three", "Three")},
                                1));
        const CaptureResult result = runCapture(true, false);
        QVERIFY(result.ok());
        QStringList urls, titles;
        for (const SavedLink& link : result->links) {
            urls.append(link.url);
            titles.append(link.title);
            QCOMPARE(link.browser, name);
            QVERIFY(!link.iconURL.has_value()); // pages not read: no icon
        }
        QCOMPARE(urls, QStringList({"https://a.example/one", "https://b.example/two",
                                    "https://c.example/three"}));
        QCOMPARE(titles, QStringList({"One", "Two", "Three"}));
        QVERIFY(!result->closeTarget.has_value());
    }

    // The only tab has no web address. Nothing is kept, and the result is a noTabs failure rather
    // than an empty success.
    void dropsTabsWithoutAWebAddress()
    {
        start(oneBrowserDesktop(chromeID, "Chrome",
                                {TestDesktop::tab("chrome://newtab/", "New Tab")}, 1));
        const CaptureResult result = runCapture(false, true);
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), CaptureFailure::browser(CaptureError::noTabs()));
    }

    // A Safari tab whose address is open twice in the window cannot be found again safely.
    void safariTabOpenTwiceGetsNoCloseTarget()
    {
        // The active tab shares its address with the first tab, so a close by position could not
        // be checked against it. The link is still saved.
        start(oneBrowserDesktop(safariID, "Safari",
                                {TestDesktop::tab("https://a.example/x", "X"),
                                 TestDesktop::tab("https://a.example/x", "X again")},
                                2));
        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok());
        QCOMPARE(result->links.size(), 1);
        QVERIFY(!result->closeTarget.has_value());
    }

    // Every tab of a big Safari-family window is captured with "close tab after save": a tab
    // whose address is open once in the window gets its position as close target, one whose
    // address is open twice gets none. The window's addresses are read once for all tabs, not
    // once per tab: the script host counts its reads and stops past a few per tab.
    void capturesEveryTabOfABigSafariWindowWithCloseTargets()
    {
        // page(i) maps each i ending in 9 to i - 5. For example tab 9 shows page 4 and tab 19
        // shows page 14, so positions 4 and 9 of every ten share an address and get no target:
        // 100000 / 5 * 4 = 80000 targets.
        constexpr int count = 100000;
        // Tab i shows the page of tab i - 5 when i ends in 9: those pairs share an address.
        const auto page = [](int i) { return i % 10 == 9 ? i - 5 : i; };
        QList<QJsonObject> tabs;
        tabs.reserve(count);
        for (int i = 0; i < count; ++i) {
            // The host number page(i) % 97 spreads the addresses over many sites while page(i)
            // keeps each address unique outside the shared pairs.
            tabs.append(TestDesktop::tab(
                QStringLiteral("https://site%1.example/page/%2").arg(page(i) % 97).arg(page(i)),
                QStringLiteral("Page %1").arg(i)));
        }
        start(oneBrowserDesktop(safariID, "Safari", tabs, 1));
        // The counts decide; the time limits only keep a stuck run from holding up the suite.
        constexpr int noLimitMs = 600000;
        // Both limits are set far above the expected run time, so only a stuck run can reach them.
        capture->setCaptureTimeLimitMs(noLimitMs);
        capture->setScriptTimeLimitMs(noLimitMs);
        // Counts reads of the "id" and "url" properties against 20 reads per tab, 2,000,000 in
        // all. Scanning the whole window again for every tab would need about 100000 × 100000
        // reads, far past that budget.
        CountedReads reads({QStringLiteral("id"), QStringLiteral("url")}, 20 * qint64(count));

        std::optional<ScriptOutcome> outcome;
        // Runs the capture program directly for Safari at pid 700, so the raw answer, including
        // every entry's closeTarget, can be checked below.
        ScriptProcess::start(ScriptHost(TestDesktop::scriptHost()),
                             BrowserPrograms::capture(*Browser::find(safariID), true, true, 700),
                             noLimitMs, this, [&](const ScriptOutcome& o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), noLimitMs);
        const qint64 captureReads = reads.takeLastRun();
        QVERIFY2(captureReads >= 0 && captureReads <= reads.limit(),
                 qPrintable(QStringLiteral("%1 reads for %2 tabs").arg(captureReads).arg(count)));
        QVERIFY2(outcome->succeeded(), outcome->errorOutput.constData());

        const QJsonArray entries = QJsonDocument::fromJson(outcome->output).array();
        QCOMPARE(entries.size(), count);
        int withTarget = 0;
        for (int i = 0; i < count; ++i) {
            const QJsonObject entry = entries[i].toObject();
            const QString url = tabs[i][QStringLiteral("url")].toString();
            QCOMPARE(entry[QStringLiteral("url")].toString(), url);
            // Positions ending in 4 or 9 are the shared-address pairs built above.
            const bool openTwice = i % 10 == 4 || i % 10 == 9;
            QCOMPARE(entry.contains(QStringLiteral("closeTarget")), !openTwice);
            if (openTwice)
                continue;
            ++withTarget;
            const QJsonObject target = entry[QStringLiteral("closeTarget")].toObject();
            // The target index is the tab's zero-based position, so tab i must carry index i.
            QCOMPARE(target[QStringLiteral("index")].toInt(), i);
            QCOMPARE(target[QStringLiteral("url")].toString(), url);
            QCOMPARE(target[QStringLiteral("windowID")].toString(), QStringLiteral("1021"));
            QVERIFY(target[QStringLiteral("safari")].toBool());
        }
        QCOMPARE(withTarget, count / 5 * 4);

        // The capture keeps every tab and the first tab's close target; closing after the save
        // closes that tab and no other.
        const CaptureResult result =
            BrowserCapture::capturedTabs(outcome->output, *Browser::find(safariID), 0);
        QVERIFY(result.ok());
        QCOMPARE(result->links.size(), count);
        QCOMPARE(result->links.last().title, QStringLiteral("Page %1").arg(count - 1));
        QVERIFY(result->closeTarget.has_value());
        // Tab 0's address is open once in the window, so the first link keeps a target at position
        // 0.
        QCOMPARE(result->closeTarget->index, 0);
        QCOMPARE(result->closeTarget->url, tabs[0][QStringLiteral("url")].toString());

        std::optional<bool> closed;
        capture->closeSavedTab(*result->closeTarget, this, [&](bool c) { closed = c; });
        QTRY_VERIFY_WITH_TIMEOUT(closed.has_value(), noLimitMs);
        // The close program has the same read budget, so it too must not scan the window once per
        // tab.
        const qint64 closeReads = reads.takeLastRun();
        QVERIFY2(closeReads >= 0 && closeReads <= reads.limit(),
                 qPrintable(QStringLiteral("%1 reads for %2 tabs").arg(closeReads).arg(count)));
        QVERIFY(*closed);
        QStringList expected;
        for (int i = 1; i < count; ++i)
            expected.append(tabs[i][QStringLiteral("url")].toString());
        // Only tab 0 is gone; the other 99,999 addresses remain in their order.
        QCOMPARE(urlsOf(windowTabs(desktop->read(), safariID)), expected);
    }

    void closesACapturedTabThatStayed_data()
    {
        capturesTheCurrentTabWithMetadataIconAndCloseTarget_data();
    }

    void closesACapturedTabThatStayed()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        // Both families capture the second tab; closing it must leave only the first.
        start(oneBrowserDesktop(bundleID, name,
                                {TestDesktop::tab("https://a.example/", "A"),
                                 TestDesktop::tab("https://b.example/kept", "B")},
                                2));
        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok() && result->closeTarget);
        QVERIFY(runClose(*result->closeTarget));
        // The first close removes exactly the captured tab.
        QCOMPARE(urlsOf(windowTabs(desktop->read(), bundleID)), QStringList{"https://a.example/"});
        // Closed once; asked again, the tab is no longer found.
        QVERIFY(!runClose(*result->closeTarget));
    }

    void leavesACapturedTabThatMovedOrNavigated_data()
    {
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<QString>("change");
        QTest::newRow("Safari tab moved left") << safariID << "moved";
        QTest::newRow("Safari tab navigated") << safariID << "navigated";
        QTest::newRow("Chrome tab navigated") << chromeID << "navigated";
        QTest::newRow("Chrome tab closed") << chromeID << "closed";
    }

    // Each change makes the saved target stale. Moving A to the end shifts B to position 0, so
    // position 1 holds C. Navigating changes the address at position 1. Closing removes the tab
    // id. In every case the close is refused.
    void leavesACapturedTabThatMovedOrNavigated()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, change);
        start(oneBrowserDesktop(bundleID, "Browser",
                                {TestDesktop::tab("https://a.example/", "A"),
                                 TestDesktop::tab("https://b.example/kept", "B"),
                                 TestDesktop::tab("https://c.example/", "C")},
                                2));
        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok() && result->closeTarget);

        // The tab count after the edit; a close that went ahead anyway would leave fewer tabs.
        qsizetype left = 0;
        desktop->editTabs(bundleID, 0, [&](QJsonArray& tabs) {
            if (change == "moved") {
                tabs.removeAt(0);
                tabs.append(TestDesktop::tab("https://a.example/", "A"));
            } else if (change == "navigated") {
                QJsonObject tab = tabs[1].toObject();
                tab[QStringLiteral("url")] = QStringLiteral("https://b.example/elsewhere");
                tabs[1] = tab;
            } else {
                tabs.removeAt(1);
            }
            left = tabs.size();
        });

        QVERIFY(!runClose(*result->closeTarget));
        QCOMPARE(windowTabs(desktop->read(), bundleID).size(), left);
    }

    // After capture, Chrome's pid changes from 700 to 9001, as if the browser restarted. The stale
    // target and a target naming an unknown bundle ID are both refused before any program runs, so
    // the desktop's call count does not grow.
    void neverTouchesARestartedBrowser()
    {
        start(oneBrowserDesktop(chromeID, "Chrome", {TestDesktop::tab("https://b.example/", "B")},
                                1));
        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok() && result->closeTarget);
        const qsizetype runs = desktop->calls().size();

        QJsonObject state = desktop->read();
        state[QStringLiteral("applications")] =
            QJsonArray{TestDesktop::application(chromeID, "Chrome", 9001)};
        desktop->write(state);
        QVERIFY(!runClose(*result->closeTarget));
        QCOMPARE(desktop->calls().size(), runs); // no program ran

        CapturedTabTarget foreign = *result->closeTarget;
        foreign.browserID = QStringLiteral("org.example.notabrowser");
        QVERIFY(!runClose(foreign));
        QCOMPARE(desktop->calls().size(), runs);
    }

    // The workspace still lists a copy of the browser that has quit, before the live one: the
    // close target names the live copy, and the tab is closed.
    void closeTargetNamesTheLiveCopyOfTheBrowser_data()
    {
        capturesTheCurrentTabWithMetadataIconAndCloseTarget_data();
    }

    // A terminated copy of the browser (pid 650) is listed before the live one (pid 700). The
    // target must carry 700, and the close must still work.
    void closeTargetNamesTheLiveCopyOfTheBrowser()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        QJsonObject state = oneBrowserDesktop(bundleID, name,
                                              {TestDesktop::tab("https://a.example/", "A"),
                                               TestDesktop::tab("https://b.example/kept", "B")},
                                              2);
        QJsonObject quit = TestDesktop::application(bundleID, name, 650);
        quit[QStringLiteral("terminated")] = true;
        state[QStringLiteral("applications")] =
            QJsonArray{quit, TestDesktop::application(bundleID, name, 700)};
        start(state);

        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok() && result->closeTarget);
        QCOMPARE(result->closeTarget->processID, 700);
        QVERIFY(runClose(*result->closeTarget));
        QCOMPARE(urlsOf(windowTabs(desktop->read(), bundleID)), QStringList{"https://a.example/"});
    }

    // The browser refuses automation (allowed = false), so the failure is a permission error. It
    // names the browser as "Chrome", not as "Google Chrome", the name its application entry uses.
    void refusedAutomationIsAPermissionError()
    {
        start(oneBrowserDesktop(chromeID, "Google Chrome",
                                {TestDesktop::tab("https://b.example/", "B")}, 1, false));
        const CaptureResult result = runCapture(false, false);
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), CaptureFailure::browser(CaptureError::permission("Chrome")));
    }

    // The browser answers only after 30 s, but the capture limit is 800 ms. The run must end well
    // under 10 s with the generic "failed" message rather than wait for the browser.
    void aBrowserThatHangsIsStoppedAtTheTimeLimit()
    {
        start(oneBrowserDesktop(safariID, "Safari", {TestDesktop::tab("https://b.example/", "B")},
                                1));
        desktop->editBrowser(
            safariID, [](QJsonObject& safari) { safari[QStringLiteral("delayMs")] = 30000; });
        capture->setCaptureTimeLimitMs(800);

        QElapsedTimer clock;
        clock.start();
        const CaptureResult result = runCapture(false, false);
        QVERIFY(clock.elapsed() < 10000);
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), CaptureFailure::browser(CaptureError::failed(
                                     "Check that the browser has an open window and try again.")));
    }

    // The frontmost application is running but unsupported. The callback runs before capture()
    // returns, no program runs, and the error carries the application's display name.
    void unsupportedFrontmostBrowserFailsAtOnce()
    {
        QJsonObject state =
            oneBrowserDesktop(safariID, "Safari", {TestDesktop::tab("https://b.example/", "B")}, 1);
        QJsonArray applications = state[QStringLiteral("applications")].toArray();
        applications.append(TestDesktop::application("org.mozilla.firefoxdeveloperedition",
                                                     "Firefox Developer Edition", 800));
        state[QStringLiteral("applications")] = applications;
        state[QStringLiteral("frontmost")] = QStringLiteral("org.mozilla.firefoxdeveloperedition");
        start(state);

        std::optional<CaptureResult> result;
        capture->capture(false, false, this, [&](const CaptureResult& r) { result = r; });
        QVERIFY(result.has_value()); // synchronously, before any program
        QCOMPARE(result->error(),
                 CaptureFailure::browser(CaptureError::unsupported("Firefox Developer Edition")));
        QVERIFY(desktop->calls().isEmpty());
    }

    // No browser runs and nothing is frontmost, so capture fails with noBrowser at once.
    void noRunningBrowserFailsAtOnce()
    {
        start(QJsonObject{
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application("com.example.editor", "Editor", 600)}}});
        std::optional<CaptureResult> result;
        capture->capture(false, false, this, [&](const CaptureResult& r) { result = r; });
        QVERIFY(result.has_value());
        QCOMPARE(result->error(), CaptureFailure::browser(CaptureError::noBrowser()));
    }

    // The window list puts a Safari window at layer 25 first, then the editor, Chrome and Safari
    // at layer 0. Chrome is chosen, so the layer-25 window and the editor's window do not decide.
    void targetFollowsFrontRememberedVisibleAndSoleBrowser()
    {
        // Safari and Chrome run; an editor is in front; a Chrome window is in front of Safari's.
        QJsonObject state{
            {QStringLiteral("frontmost"), QStringLiteral("com.example.editor")},
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application(safariID, "Safari", 501),
                        TestDesktop::application(chromeID, "Google Chrome", 502),
                        TestDesktop::application("com.example.editor", "Editor", 600)}},
            {QStringLiteral("windowServer"),
             QJsonArray{QJsonObject{{"layer", 25}, {"ownerPID", 501}},
                        QJsonObject{{"layer", 0}, {"ownerPID", 600}},
                        QJsonObject{{"layer", 0}, {"ownerPID", 502}},
                        QJsonObject{{"layer", 0}, {"ownerPID", 501}}}},
        };
        start(state);
        QCOMPARE(capture->target().value().id, chromeID); // first visible supported owner

        // Safari comes to the front and is remembered; the editor comes back to the front.
        state[QStringLiteral("frontmost")] = safariID;
        desktop->write(state);
        // The service learns of the frontmost change only after the workspace refreshes from the
        // rewritten state.
        workspace->refresh();
        QCOMPARE(capture->lastBrowserID(), std::optional<QString>(safariID));
        state[QStringLiteral("frontmost")] = QStringLiteral("com.example.editor");
        desktop->write(state);
        workspace->refresh();
        // Another app coming to the front does not clear the remembered browser.
        QCOMPARE(capture->lastBrowserID(), std::optional<QString>(safariID));
        // Once a browser is remembered, the target follows it instead of window order.
        QCOMPARE(capture->target().value().id, safariID);

        // A new service reads the remembered browser back.
        BrowserCapture again(*workspace, *windowServer, *defaults, "com.tuckery.app",
                             ScriptHost(TestDesktop::scriptHost()));
        QCOMPARE(again.lastBrowserID(), std::optional<QString>(safariID));
    }

    // Values from a browser reach the close program as values: a URL full of quotes,
    // backslashes, a closing script tag, a line separator and an attempt to end the call is
    // still compared as one string, and nothing but the close runs.
    void hostileAddressesReachTheCloseProgramAsValues_data()
    {
        capturesTheCurrentTabWithMetadataIconAndCloseTarget_data();
    }

    // If the injected text ran as code, it would activate Chrome and change the frontmost app. The
    // checks are that the URL comes back unchanged, the close works, the captured browser stays
    // frontmost and every program exits with 0.
    void hostileAddressesReachTheCloseProgramAsValues()
    {
        QFETCH(QString, bundleID);
        QFETCH(QString, name);
        // Built from quotes, a backslash, a script end tag, U+2028 and text that would end a call
        // and start another; the tab title adds "</title>".
        const QString hostile = QStringLiteral("https://h.example/a\"b'c\\d</script>") +
                                QChar(0x2028) + QStringLiteral("e'); Application('") + chromeID +
                                QStringLiteral("').activate(); ('");
        QJsonObject state =
            oneBrowserDesktop(bundleID, name,
                              {TestDesktop::tab("https://a.example/", "A"),
                               TestDesktop::tab(hostile, hostile + QStringLiteral("</title>"))},
                              2);
        QJsonArray applications = state[QStringLiteral("applications")].toArray();
        applications.append(TestDesktop::application("com.example.editor", "Editor", 600));
        state[QStringLiteral("applications")] = applications;
        start(state);

        const CaptureResult result = runCapture(false, true);
        QVERIFY(result.ok());
        QCOMPARE(result->links.first().url, hostile);
        QVERIFY(result->closeTarget.has_value());
        QCOMPARE(result->closeTarget->url, hostile);

        QVERIFY(runClose(*result->closeTarget));
        const QJsonObject after = desktop->read();
        QCOMPARE(urlsOf(windowTabs(after, bundleID)), QStringList{"https://a.example/"});
        QCOMPARE(after[QStringLiteral("frontmost")].toString(), bundleID);
        for (const QJsonObject& call : desktop->calls())
            QCOMPARE(call[QStringLiteral("exit")].toInt(), 0);
    }

    // Page text full of quotes, backslashes, a script end tag and an attempt to end a call
    // comes back as the link's title, and nothing else runs.
    void hostilePageTextComesBackAsText()
    {
        const QString text = QStringLiteral("a\"b'c\\d </script> e'); Application('") + chromeID +
                             QStringLiteral("').activate(); ('");
        QString html = text;
        html.replace(QStringLiteral("<"), QStringLiteral("&lt;"));
        QJsonObject state = withPageScripts(oneBrowserDesktop(
            safariID, "Safari",
            {TestDesktop::tab("https://text.example/", "Tab",
                              TestDesktop::page(html, {}, "<main><h1>" + html + "</h1></main>"))},
            1));
        QJsonArray applications = state[QStringLiteral("applications")].toArray();
        // Chrome runs too, so an injected activate call would have a target to bring to the front.
        applications.append(TestDesktop::application(chromeID, "Chrome", 701));
        state[QStringLiteral("applications")] = applications;
        start(state);

        const CaptureResult result = runCapture(false, false);
        QVERIFY(result.ok());
        QCOMPARE(result->links.first().title, text);
        QCOMPARE(desktop->read()[QStringLiteral("frontmost")].toString(), safariID);
        // Only the capture program ran, and it exited with 0.
        QCOMPARE(desktop->calls().size(), 1);
        QCOMPARE(desktop->calls().first()[QStringLiteral("exit")].toInt(), 0);
    }

    // A page whose reader answers with values other than text still yields its other metadata,
    // and no other tab of the window loses anything.
    void pageReaderValuesOtherThanTextAreDropped()
    {
        // Two Chrome tabs are captured with all tabs read. The reader is swapped for one that
        // answers non-text values for most fields, but text for pageTitle.
        start(withPageScripts(oneBrowserDesktop(
            chromeID, "Chrome",
            {TestDesktop::tab("https://odd.example/page", "Odd tab", TestDesktop::page("Odd")),
             TestDesktop::tab("https://kitchen.example/soup", "Soup", recipePage)},
            1)));
        QString program = BrowserPrograms::capture(*Browser::find(chromeID), true, false, 700);
        const QString reader = JsonLiteral::string(BrowserPrograms::pageMetadataScript());
        // Confirms that the reader appears in the program as a JSON string literal; without this,
        // the replace below could change nothing and the test would pass without tampering.
        QVERIFY(program.contains(reader));
        // Stands for a page that tampers with what the reader answers.
        const QString tampered =
            QStringLiteral("JSON.stringify({url: location.href, post: 7, ogTitle: {text: 'x'}, "
                           "twitterTitle: null, description: ['a'], pageTitle: 'Real page title', "
                           "iconURL: true})");
        program.replace(reader, JsonLiteral::string(tampered));

        std::optional<ScriptOutcome> outcome;
        ScriptProcess::start(ScriptHost(TestDesktop::scriptHost()), program, 20000, this,
                             [&](const ScriptOutcome& o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        QVERIFY2(outcome->succeeded(), outcome->errorOutput.constData());

        const CaptureResult result =
            BrowserCapture::capturedTabs(outcome->output, *Browser::find(chromeID), 0);
        QVERIFY(result.ok());
        // Both tabs ran the tampered reader, so both titles come from its pageTitle. The boolean
        // iconURL is dropped, not kept as an icon.
        QCOMPARE(result->links.size(), 2);
        QCOMPARE(result->links[0].title, QStringLiteral("Real page title"));
        QCOMPARE(result->links[1].title, QStringLiteral("Real page title"));
        QVERIFY(!result->links[0].iconURL.has_value());
    }

    // The page-metadata reader on pages of several kinds, all read by one window capture.
    void readsPageMetadata()
    {
        // 2000 characters of description; the reader keeps 600.
        const QString longText(2000, u'w');
        // The first article links to status 111 and the second to status 222, the tab's own
        // status. The post must come from the second article, with its whitespace collapsed.
        const QString xPage =
            TestDesktop::page("Post", {},
                              "<article><a href=\"/someone/status/111?s=1\"><time>1h</time></a>"
                              "<div data-testid=\"tweetText\">Other post</div></article>"
                              "<article><a href=\"/someone/status/222?s=20\"><time>2h</time></a>"
                              "<div data-testid=\"tweetText\">  The   real\n post </div></article>"
                              "<main><h1>Not a heading here</h1></main>");
        const QList<QJsonObject> tabs{
            TestDesktop::tab(
                "https://plain.example/a", "A",
                TestDesktop::page(
                    "  Two\n   words  ",
                    "<meta name=\"description\" content=\"" + longText +
                        "\">"
                        "<link rel=\"apple-touch-icon\" href=\"/touch.png\">"
                        "<link rel=\"Shortcut Icon\" href=\"https://cdn.example/i.ico\">",
                    "<article><h1> Article  heading </h1></article>")),
            TestDesktop::tab(
                "https://data.example/", "D",
                TestDesktop::page("D", "<link rel=\"icon\" href=\"data:image/png;base64,AAAA\">"
                                       "<link rel=\"mask-icon\" href=\"/mask.svg\">")),
            TestDesktop::tab("https://x.com/someone/status/222", "X", xPage),
            TestDesktop::tab(
                "https://www.instagram.com/p/ABC/", "I",
                TestDesktop::page(
                    "I", {},
                    "<div role=\"dialog\"><article><h1>Caption  text</h1></article></div>"
                    "<article><h1>Feed</h1></article>")),
            TestDesktop::tab(
                "https://www.linkedin.com/posts/someone-1", "L",
                TestDesktop::page("L",
                                  "<meta property=\"og:description\" content=\"Linked words\">")),
        };
        QJsonObject redirected =
            TestDesktop::tab("https://short.example/r", "R", TestDesktop::page("Landing"));
        redirected[QStringLiteral("finalURL")] = QStringLiteral("https://landing.example/");
        QList<QJsonObject> all = tabs;
        all.append(redirected);
        start(withPageScripts(oneBrowserDesktop(safariID, "Safari", all, 1)));

        std::optional<ScriptOutcome> outcome;
        ScriptProcess::start(ScriptHost(TestDesktop::scriptHost()),
                             BrowserPrograms::capture(*Browser::find(safariID), true, false, 0),
                             20000, this, [&](const ScriptOutcome& o) { outcome = o; });
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 20000);
        QVERIFY2(outcome->succeeded(), outcome->errorOutput.constData());
        const QJsonArray entries = QJsonDocument::fromJson(outcome->output).array();
        // Five tabs plus the redirected one.
        QCOMPARE(entries.size(), 6);
        const auto metadata = [&](int i) {
            return entries[i][QStringLiteral("metadata")].toObject();
        };

        const QJsonObject plain = metadata(0);
        QCOMPARE(plain["url"].toString(), QStringLiteral("https://plain.example/a"));
        // Title whitespace collapses to single spaces; og:title is absent, so it reads back as an
        // empty string.
        QCOMPARE(plain["pageTitle"].toString(), QStringLiteral("Two words"));
        QCOMPARE(plain["ogTitle"].toString(), QString());
        QCOMPARE(plain["description"].toString(), QString(600, u'w'));
        // The absolute "Shortcut Icon" link wins over the apple-touch-icon. The relation name's
        // mixed case still matches.
        QCOMPARE(plain["iconURL"].toString(), QStringLiteral("https://cdn.example/i.ico"));
        QCOMPARE(plain["heading"].toString(), QStringLiteral("Article heading"));
        QVERIFY(!plain.contains("post"));

        // A data: icon and a mask-icon give no iconURL at all.
        QVERIFY(!metadata(1).contains("iconURL"));

        QCOMPARE(metadata(2)["post"].toString(), QStringLiteral("The real post"));
        QVERIFY(!metadata(2).contains("heading"));
        // The article inside the dialog gives the post, not the feed article after it, and no
        // heading is reported.
        QCOMPARE(metadata(3)["post"].toString(), QStringLiteral("Caption text"));
        QVERIFY(!metadata(3).contains("heading"));
        QCOMPARE(metadata(4)["post"].toString(), QStringLiteral("Linked words"));
        QVERIFY(!metadata(4).contains("heading"));
        QVERIFY(metadata(5).isEmpty()); // the page ended up elsewhere
    }

    // Each answer breaks one rule the decoder enforces: the top level must be an array, each entry
    // needs a title, metadata values must be text, and a close target needs a processID.
    void answersThatDoNotFitFailToDecode_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not an array") << QByteArray("{\"url\":\"https://a.example/\"}");
        QTest::newRow("missing title")
            << QByteArray("[{\"url\":\"https://a.example/\",\"metadata\":{}}]");
        QTest::newRow("metadata value not text") << QByteArray(
            "[{\"url\":\"https://a.example/\",\"title\":\"A\",\"metadata\":{\"pageTitle\":3}}]");
        QTest::newRow("close target without processID")
            << QByteArray("[{\"url\":\"https://a.example/\",\"title\":\"A\",\"metadata\":{},"
                          "\"closeTarget\":{\"windowID\":\"1\",\"index\":-1,\"tabID\":\"4\","
                          "\"url\":\"https://a.example/\","
                          "\"safari\":false,\"browserID\":\"com.google.Chrome\"}}]");
    }

    void answersThatDoNotFitFailToDecode()
    {
        QFETCH(QByteArray, answer);
        const CaptureResult result =
            BrowserCapture::capturedTabs(answer, *Browser::find(chromeID), 0);
        QVERIFY(!result.ok());
        QCOMPARE(result.error().kind, CaptureFailure::Kind::decoding);
    }

    // The close target comes from the tab that was kept, never from a dropped entry before it.
    void closeTargetComesFromAKeptEntry()
    {
        const QByteArray answer =
            "[\n            {\"url\":\"about:blank\",\"title\":\"\",\"metadata\":{},\n             "
            "\"closeTarget\":{\"windowID\":\"1\",\"index\":0,\"tabID\":null,\"url\":\"about:"
            "blank\",\"safari\":true,\"browserID\":\"com.apple.Safari\",\"processID\":5}},\n       "
            "     {\"url\":\"https://a.example/\",\"title\":\"A\",\"metadata\":{},\n             "
            "\"closeTarget\":{\"windowID\":\"1\",\"index\":1,\"tabID\":null,\"url\":\"https://"
            "a.example/\",\"safari\":true,\"browserID\":\"com.apple.Safari\",\"processID\":5}}\n   "
            "     ]";
        const CaptureResult result =
            BrowserCapture::capturedTabs(answer, *Browser::find(safariID), 0);
        QVERIFY(result.ok());
        QVERIFY(result->closeTarget.has_value());
        QCOMPARE(result->closeTarget->url, QStringLiteral("https://a.example/"));
        QCOMPARE(result->closeTarget->index, 1);
    }

    // A destroyed receiver gets nothing, and the run still ends.
    void aDestroyedContextGetsNothing()
    {
        start(oneBrowserDesktop(chromeID, "Chrome", {TestDesktop::tab("https://b.example/", "B")},
                                1));
        auto* receiver = new QObject;
        bool called = false;
        capture->capture(false, false, receiver, [&](const CaptureResult&) { called = true; });
        delete receiver;
        QTRY_COMPARE_WITH_TIMEOUT(desktop->calls().size(), qsizetype(1), 20000);
        QTest::qWait(200);
        QVERIFY(!called);
    }
};

// A GUI-less main: the QTRY waits spin the event loop that delivers program results.
QTEST_GUILESS_MAIN(TestBrowserCapture)
#include "tst_BrowserCapture.moc"
