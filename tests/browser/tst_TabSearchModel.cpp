/*
 * Drives TabSearchModel end to end against a TestDesktop fake that holds running applications,
 * browser windows and tabs as JSON and serves a ScriptHost built from TestDesktop::scriptHost().
 * Each test writes a desktop state, builds a DesktopWorkspace on the fake's path and a model on
 * that workspace, then calls refresh() and polls loading() until the read ends. Later steps query
 * the model through tabs(), results(), selectedIndex() and message(), or drive it through
 * setQuery, move, activate and saveTab, and read the fake desktop back to see what an activation
 * changed. init and cleanup give each test a fresh desktop, so no state carries from one test to
 * the next.
 */
#include "TestDesktop.h"
#include "Workspace.h"
#include "browser/TabSearchModel.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// Bundle IDs used both as keys of the "browsers" object and as the browserID expected on the tabs
// that are read.
const QString safariID = QStringLiteral("com.apple.Safari");
const QString chromeID = QStringLiteral("com.google.Chrome");

QJsonObject twoBrowserDesktop(bool safariAllowed, bool chromeAllowed)
{
    // Two windows with IDs 11 and 12; the second holds titles that only a numeric-aware sort puts
    // in the order 9 before 10.
    const QJsonArray safariWindows{
        TestDesktop::window(11, QJsonArray{TestDesktop::tab("https://b.example/", "Bravo"),
                                           TestDesktop::tab("about:blank", ""),
                                           TestDesktop::tab("https://a.example/", "alpha")}),
        TestDesktop::window(12, QJsonArray{TestDesktop::tab("HTTPS://c.example/x", "Charlie 10"),
                                           TestDesktop::tab("https://c.example/y", "Charlie 9")}),
    };
    // The fourth argument gives tab IDs 5, 6 and 7, which appear as the third part of
    // OpenBrowserTab::id().
    const QJsonArray chromeWindows{
        TestDesktop::window(21, QJsonArray{TestDesktop::tab("https://d.example/", "Bravo", {}, 5),
                                           TestDesktop::tab("chrome://newtab/", "New Tab", {}, 6),
                                           TestDesktop::tab("https://e.example/", "", {}, 7)}),
    };
    return {
        // Chrome is listed first: browsers are still read in table order.
        {QStringLiteral("applications"),
         QJsonArray{TestDesktop::application(chromeID, "Google Chrome", 502),
                    TestDesktop::application(safariID, "Safari", 501)}},
        {QStringLiteral("browsers"),
         QJsonObject{{safariID, TestDesktop::browser(safariWindows, safariAllowed)},
                     {chromeID, TestDesktop::browser(chromeWindows, chromeAllowed)}}},
    };
}

// Reduces tabs to their titles so a whole list, order included, compares in one QCOMPARE.
QStringList titlesOf(const QList<OpenBrowserTab>& tabs)
{
    QStringList titles;
    for (const OpenBrowserTab& tab : tabs)
        titles.append(tab.title);
    return titles;
}

} // namespace

class TestTabSearchModel : public QObject {
    Q_OBJECT

private:
    // cleanup resets these in reverse order of creation, so the model goes before the workspace it
    // was built on and the workspace before the desktop whose path it uses.
    std::unique_ptr<TestDesktop> desktop;
    std::unique_ptr<DesktopWorkspace> workspace;
    std::unique_ptr<TabSearchModel> model;

    // The state is written before the workspace is built on desktop->path(), and the model is
    // built last on that workspace.
    void start(const QJsonObject& state)
    {
        desktop->write(state);
        workspace = std::make_unique<DesktopWorkspace>(desktop->path());
        model = std::make_unique<TabSearchModel>(*workspace, ScriptHost(TestDesktop::scriptHost()));
    }

    // refresh() has to set loading() straight away or the first check fails; the end of the read
    // is then polled for up to 20 seconds.
    void refreshAndWait()
    {
        model->refresh();
        QVERIFY(model->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), 20000);
    }

    // Linear search by exact title; when nothing matches it returns a default-built tab instead of
    // failing.
    OpenBrowserTab tabTitled(const QString& title)
    {
        for (const OpenBrowserTab& tab : model->tabs()) {
            if (tab.title == title)
                return tab;
        }
        return {};
    }

private Q_SLOTS:
    void init() { desktop = std::make_unique<TestDesktop>(); }
    void cleanup()
    {
        model.reset();
        workspace.reset();
        desktop.reset();
    }

    void listsTheWebTabsOfEveryBrowserByTitle()
    {
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        QCOMPARE(model->message(), std::nullopt);
        // Reading order: Safari's windows, then Chrome's; empty and browser pages left out; a tab
        // without a title shows its address.
        QCOMPARE(titlesOf(model->tabs()), QStringList({"Bravo", "alpha", "Charlie 10", "Charlie 9",
                                                       "Bravo", "https://e.example/"}));
        // The id joins browser ID, window ID, tab ID and the tab's 1-based position in its window:
        // Charlie 10 is first in window 12, and these tabs carry no tab ID, which leaves the third
        // part empty.
        const OpenBrowserTab charlie = model->tabs()[2];
        QCOMPARE(charlie.id(), QStringLiteral("com.apple.Safari:12::1"));
        QCOMPARE(model->tabs()[4].id(), QStringLiteral("com.google.Chrome:21:5:1"));
        // browserName is not the name given in the applications list, which differs for this
        // browser.
        QCOMPARE(model->tabs()[4].browserName, QStringLiteral("Chrome"));

        // A blank query lists every tab in name order; equal titles keep their reading order.
        model->setQuery(QStringLiteral("  "));
        // Ordering ignores case and compares numbers by value: alpha comes before Bravo, and
        // Charlie 9 before Charlie 10.
        const QList<OpenBrowserTab> all = model->results();
        QCOMPARE(titlesOf(all), QStringList({"alpha", "Bravo", "Bravo", "Charlie 9", "Charlie 10",
                                             "https://e.example/"}));
        // Of the two Bravo tabs, the safariID one was read first, so it stays ahead.
        QCOMPARE(all[1].browserID, safariID);
        QCOMPARE(all[2].browserID, chromeID);

        // The browser's name alone still finds its tabs.
        model->setQuery(QStringLiteral("chrome"));
        // Matches are ranked by title as well, so Bravo comes before the tab titled by its
        // address.
        QCOMPARE(titlesOf(model->results()), QStringList({"Bravo", "https://e.example/"}));
    }

    // Each row gives both automation flags, the exact message naming the refused browsers in table
    // order joined by ", ", and the number of tabs left: the four web tabs of the readable
    // browser, or none.
    void namesTheBrowsersThatCouldNotBeRead_data()
    {
        QTest::addColumn<bool>("safariAllowed");
        QTest::addColumn<bool>("chromeAllowed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("tabCount");
        QTest::newRow("Chrome refused")
            << true << false
            << "Couldn’t read Chrome. Check Automation access in Settings, then refresh." << 4;
        QTest::newRow("both refused")
            << false << false
            << "Couldn’t read Safari, Chrome. Check Automation access in Settings, then refresh."
            << 0;
    }

    // A refused browser does not stop the other from being read; the message and the partial list
    // arrive together from one refresh.
    void namesTheBrowsersThatCouldNotBeRead()
    {
        QFETCH(bool, safariAllowed);
        QFETCH(bool, chromeAllowed);
        QFETCH(QString, message);
        QFETCH(int, tabCount);
        start(twoBrowserDesktop(safariAllowed, chromeAllowed));
        refreshAndWait();
        QCOMPARE(model->message(), std::optional<QString>(message));
        QCOMPARE(model->tabs().size(), tabCount);
    }

    // Only a non-browser application runs, so the model has to report that without running any
    // script, which the empty desktop->calls() confirms.
    void saysSoWhenNoBrowserRuns()
    {
        start(QJsonObject{
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application("com.example.editor", "Editor", 600)}}});
        refreshAndWait();
        QVERIFY(model->tabs().isEmpty());
        QCOMPARE(model->message(),
                 std::optional<QString>(
                     "Open Safari or a supported Chromium browser to search its tabs."));
        QVERIFY(desktop->calls().isEmpty());
    }

    // Two refresh() calls in a row: the first one's read must not be the one that ends loading.
    void aNewerRefreshOvertakesAnOlderOne()
    {
        start(twoBrowserDesktop(true, true));
        QSignalSpy loading(model.get(), &TabSearchModel::loadingChanged);
        model->refresh();
        model->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), 20000);
        QCOMPARE(loading.size(), 2); // true once, false once: the overtaken refresh never ends it
        // Leaves time for a late answer from the first read to arrive; the count shows the list
        // still holds all six tabs.
        QTest::qWait(300);
        QCOMPARE(model->tabs().size(), 6);
    }

    // move() adds the step and clamps the result to 0..count-1, or to 0 on an empty list: 0-1
    // gives 0, 0+4 gives 4, 4+10 = 14 gives 5.
    void theArrowsKeepTheHighlightInsideTheResults()
    {
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        model->move(-1);
        QCOMPARE(model->selectedIndex(), 0);
        model->move(4);
        QCOMPARE(model->selectedIndex(), 4);
        model->move(10);
        QCOMPARE(model->selectedIndex(), 5);

        // A narrower query leaves the highlight alone (the panel puts it on the first row);
        // the next arrow brings it back onto the results.
        model->setQuery(QStringLiteral("charlie"));
        QCOMPARE(model->results().size(), 2);
        QCOMPARE(model->selectedIndex(), 5);
        // 5-1 = 4 is clamped to 1, the last of the two results.
        model->move(-1);
        QCOMPARE(model->selectedIndex(), 1);
        model->setQuery(QStringLiteral("nothing matches this"));
        // With no results any step lands on 0.
        model->move(3);
        QCOMPARE(model->selectedIndex(), 0);
        model->setQuery(QString());
        // setSelectedIndex() keeps 99 as given; the next move clamps 99+1 = 100 down to 5.
        model->setSelectedIndex(99);
        QCOMPARE(model->selectedIndex(), 99);
        model->move(1);
        QCOMPARE(model->selectedIndex(), 5);
    }

    // Moved down the old list while a refresh reads a shorter one: the highlight stays past the
    // new rows instead of landing on a tab nobody chose.
    void aShorterListLeavesTheHighlightPastItsRows()
    {
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        QCOMPARE(model->results().size(), 6);
        // The second state drops the chromeID browser from both the browsers object and the
        // applications list, leaving the four web tabs of window 11 and 12.
        QJsonObject fewer = twoBrowserDesktop(true, true);
        QJsonObject browsers = fewer[QStringLiteral("browsers")].toObject();
        browsers.remove(chromeID);
        fewer[QStringLiteral("browsers")] = browsers;
        fewer[QStringLiteral("applications")] =
            QJsonArray{TestDesktop::application(safariID, "Safari", 501)};
        desktop->write(fewer);

        // While the new read runs, move() still clamps against the previous six results, so 0+5
        // stays 5.
        model->refresh();
        QCOMPARE(model->selectedIndex(), 0);
        model->move(5); // still the six tabs of the last refresh
        QCOMPARE(model->selectedIndex(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), 20000);
        QCOMPARE(model->results().size(), 4);
        QCOMPARE(model->selectedIndex(), 5);
        model->move(-1);
        // Only the next move clamps it: 5-1 = 4 becomes 3, the last of four rows.
        QCOMPARE(model->selectedIndex(), 3);
    }

    // window is the window ID expected first after the switch, and activeTab the 1-based position
    // of the chosen tab in it: Charlie 9 is second in window 12, the untitled tab third in window
    // 21.
    void switchesToATabAndClosesThePanel_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("bundleID");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("activeTab");
        QTest::newRow("Safari tab in the second window") << "Charlie 9" << safariID << 12 << 2;
        QTest::newRow("Chromium tab") << "https://e.example/" << chromeID << 21 << 3;
    }

    void switchesToATabAndClosesThePanel()
    {
        QFETCH(QString, title);
        QFETCH(QString, bundleID);
        QFETCH(int, window);
        QFETCH(int, activeTab);
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        // The close hook records whether switching() was still true when it ran, which shows the
        // panel is closed before the switch finishes.
        bool switchingWhenClosed = false;
        int closes = 0;
        model->setClose([&] {
            ++closes;
            switchingWhenClosed = model->switching();
        });
        model->activate(tabTitled(title));
        QVERIFY(model->switching());
        model->activate(tabTitled(QStringLiteral("alpha"))); // ignored while switching
        QTRY_VERIFY_WITH_TIMEOUT(!model->switching(), 20000);
        QCOMPARE(closes, 1);
        QVERIFY(switchingWhenClosed);
        QCOMPARE(model->message(), std::nullopt);

        // After activation the chosen browser is frontmost and the activated window is first in
        // its windows list.
        const QJsonObject after = desktop->read();
        QCOMPARE(after[QStringLiteral("frontmost")].toString(), bundleID);
        const QJsonObject front =
            after[QStringLiteral("browsers")][bundleID][QStringLiteral("windows")][0].toObject();
        QCOMPARE(front[QStringLiteral("id")].toInt(), window);
        QCOMPARE(front[QStringLiteral("activeTab")].toInt(), activeTab);
        // Three script runs: one read per browser and one activation; the ignored second
        // activate() added none.
        QCOMPARE(desktop->calls().size(), 3); // two reads and one activation
    }

    void reportsATabThatMovedAndAFailedSwitch()
    {
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        // Taken before the edit below, so it keeps the address seen at refresh.
        const OpenBrowserTab chromeTab = tabTitled(QStringLiteral("https://e.example/"));

        // The Chromium tab navigated since the read.
        desktop->editTabs(chromeID, 0, [](QJsonArray& tabs) {
            QJsonObject tab = tabs[2].toObject();
            tab[QStringLiteral("url")] = QStringLiteral("https://e.example/next");
            tabs[2] = tab;
        });

        bool closed = false;
        model->setClose([&] { closed = true; });
        // The address no longer matches the live tab, so the switch fails, the close hook is never
        // called and the message asks for a refresh.
        model->activate(chromeTab);
        QTRY_VERIFY_WITH_TIMEOUT(!model->switching(), 20000);
        QVERIFY(!closed);
        QCOMPARE(
            model->message(),
            std::optional<QString>("That tab moved or closed. Refresh to see what’s open now."));

        // Automation is refused now.
        desktop->editBrowser(chromeID, [](QJsonObject& chrome) {
            // With automation denied, the same tab now yields the access message instead of the
            // moved-tab one.
            chrome[QStringLiteral("automation")] = QStringLiteral("denied");
        });
        model->activate(chromeTab);
        QTRY_VERIFY_WITH_TIMEOUT(!model->switching(), 20000);
        QCOMPARE(model->message(),
                 std::optional<QString>(
                     "Couldn’t switch tabs. Check browser Automation access and try again."));
    }

    // An address full of quotes, backslashes, a closing script tag, a line separator and an
    // attempt to end the call reaches the activation program as one value.
    void activatesATabWithAHostileAddress()
    {
        // Built by concatenation so the U+2028 separator sits in the middle of the address.
        const QString hostile =
            QStringLiteral("https://h.example/?q=\"'\\</script>") + QChar(0x2028) +
            QStringLiteral("'); Application('com.google.Chrome').activate(); ('");
        // The chromeID browser starts frontmost and has no windows, so safariID becoming frontmost
        // can only come from the activation.
        start(QJsonObject{
            {QStringLiteral("applications"),
             QJsonArray{TestDesktop::application(safariID, "Safari", 501),
                        TestDesktop::application(chromeID, "Chrome", 502)}},
            {QStringLiteral("frontmost"), chromeID},
            {QStringLiteral("browsers"),
             QJsonObject{{safariID, TestDesktop::browser(QJsonArray{TestDesktop::window(
                                        3, QJsonArray{TestDesktop::tab("https://a.example/", "A"),
                                                      TestDesktop::tab(hostile, "Hostile")})})},
                         {chromeID, TestDesktop::browser(QJsonArray{})}}},
        });
        refreshAndWait();
        // The read returns the address unchanged before it is handed to the activation program.
        QCOMPARE(tabTitled(QStringLiteral("Hostile")).url, hostile);
        model->activate(tabTitled(QStringLiteral("Hostile")));
        QTRY_VERIFY_WITH_TIMEOUT(!model->switching(), 20000);
        QCOMPARE(model->message(), std::nullopt);
        const QJsonObject after = desktop->read();
        QCOMPARE(after[QStringLiteral("frontmost")].toString(), safariID);
        // Hostile is the second tab of window 3.
        QCOMPARE(after[QStringLiteral("browsers")][safariID][QStringLiteral("windows")][0]
                      [QStringLiteral("activeTab")]
                          .toInt(),
                 2);
    }

    // The ranked list is kept between reads; a new query or a new reading of the tabs ranks
    // them again and says so.
    void theResultsFollowTheQueryAndTheTabs()
    {
        start(twoBrowserDesktop(true, true));
        refreshAndWait();
        QSignalSpy changed(model.get(), &TabSearchModel::resultsChanged);
        model->setQuery(QStringLiteral("bravo"));
        // setQuery() ranks again at once and emits resultsChanged exactly once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(titlesOf(model->results()), QStringList({"Bravo", "Bravo"}));

        desktop->editTabs(chromeID, 0, [](QJsonArray& tabs) {
            QJsonObject tab = tabs[0].toObject();
            tab[QStringLiteral("title")] = QStringLiteral("Delta");
            tabs[0] = tab;
        });
        changed.clear();
        refreshAndWait();
        // A refresh may emit more than once, so only at least one is required; the query "bravo"
        // stays set and now matches only one tab.
        QVERIFY(changed.size() >= 1);
        QCOMPARE(titlesOf(model->results()), QStringList({"Bravo"}));
        model->setQuery(QStringLiteral("delta"));
        QCOMPARE(titlesOf(model->results()), QStringList({"Delta"}));
    }

    // Without a save hook, saveTab() does nothing: no saving state and no message.
    void savesThroughTheHook()
    {
        start(twoBrowserDesktop(true, true));
        OpenBrowserTab tab;
        tab.title = QStringLiteral("T");
        model->saveTab(tab); // no hook: nothing happens
        QVERIFY(!model->saving());
        QCOMPARE(model->message(), std::nullopt);

        std::function<void(bool)> answer;
        int calls = 0;
        // The hook keeps the answer callback so the test decides when and how the save ends.
        model->setSave([&](const OpenBrowserTab&, std::function<void(bool)> a) {
            ++calls;
            answer = std::move(a);
        });
        model->saveTab(tab);
        QVERIFY(model->saving());
        // A second save while one is pending never reaches the hook.
        model->saveTab(tab); // ignored while saving
        QCOMPARE(calls, 1);
        // Answering false ends saving and sets the failure message.
        answer(false);
        QVERIFY(!model->saving());
        QCOMPARE(model->message(),
                 std::optional<QString>(
                     "Couldn’t save this tab. Check the Tuckery notification for details."));
        // This save hands the hook a new callback, which replaces answer, so answer(true) ends
        // this save.
        model->saveTab(tab);
        answer(true);
        QCOMPARE(model->message(), std::optional<QString>("Saved to your library."));
    }
};

QTEST_GUILESS_MAIN(TestTabSearchModel)
#include "tst_TabSearchModel.moc"
