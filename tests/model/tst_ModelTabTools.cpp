// The tab tools through the model, against the stand-in script host: the tab search's save,
// closing duplicate and empty tabs, and the website cleanup at once or after a review.
#include "ModelFixture.h"

#include "usage/UsageEvent.h"

namespace {

// Bundle identifiers used both as keys under browsers in the desktop JSON and as the browser
// argument of urls().
const QString kSafari = QStringLiteral("com.apple.Safari");
const QString kChrome = QStringLiteral("com.google.Chrome");

QJsonObject window(int id, const QJsonArray& tabs, int activeTab = 1)
{
    return QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("activeTab"), activeTab},
                       {QStringLiteral("tabs"), tabs}};
}

// Safari and Chrome running, each with the given windows; Safari may refuse automation.
QJsonObject desktop(const QJsonArray& safariWindows, const QJsonArray& chromeWindows,
                    bool safariAllowed = true)
{
    // A browser is listed only when it has windows, except that the first one is also listed, with
    // no windows, when its automation is denied, so the model sees it running but refusing access.
    QJsonArray applications;
    QJsonObject browsers;
    if (!safariWindows.isEmpty() || !safariAllowed) {
        applications.append(QJsonObject{{"bundleID", kSafari}, {"name", "Safari"}, {"pid", 501}});
        browsers.insert(kSafari, QJsonObject{{"automation", safariAllowed ? "allowed" : "denied"},
                                             {"windows", safariWindows}});
    }
    if (!chromeWindows.isEmpty()) {
        applications.append(QJsonObject{{"bundleID", kChrome}, {"name", "Google Chrome"}, {"pid", 502}});
        browsers.insert(kChrome, QJsonObject{{"windows", chromeWindows}});
    }
    // The top level always has these four keys; frontmost is null and windowServer is empty in
    // every desktop these tests write.
    return QJsonObject{{"frontmost", QJsonValue::Null},
                       {"applications", applications},
                       {"windowServer", QJsonArray()},
                       {"browsers", browsers}};
}

// Reads one window's tab URLs back from the desktop file, so tests check what the tab tools left
// open; a missing browser or window yields an empty list.
QStringList urls(const ModelFixture& fixture, const QString& browser, int window = 0)
{
    QStringList found;
    const QJsonArray tabs =
        fixture.readDesktop()["browsers"][browser]["windows"][window]["tabs"].toArray();
    for (const QJsonValue& tab : tabs)
        found.append(tab["url"].toString());
    return found;
}

// Counts lines in the log named by TUCKERY_DESKTOP_LOG, one line per program run; a log that can't
// be opened counts as zero runs.
int programsRun(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

CaptureNotice waitForNotice(AppModel& model)
{
    // Waits until a toast exists and no tab cleanup is still running, so the notice read is the
    // final one; on timeout it returns a non-error notice titled timed out, which then fails the
    // caller's title check.
    if (!QTest::qWaitFor([&] { return model.toast().has_value() && !model.isCleaningTabs(); }, 30000))
        return CaptureNotice(QStringLiteral("timed out"), QString(), false, false, std::nullopt);
    return *model.toast();
}

} // namespace

class ModelTabTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void searchOpensPanelAndSavesTabs();
    void duplicatesFromHotKey();
    void duplicatesReportsWhenNothingToClose();
    void websiteCleanupNeedsSettings();
    void websiteCleanupImmediate();
    void websiteCleanupReview();
    void reviewedTabsThatChangedStayOpen();

private:
    // Rebuilt in init() before each test and reset in cleanup(), so every test starts with a fresh
    // fixture folder and an empty log.
    std::unique_ptr<ModelFixture> m_fixture;
    QString m_log;
};

void ModelTabTools::init()
{
    m_fixture = std::make_unique<ModelFixture>();
    m_log = m_fixture->dir.filePath(QStringLiteral("calls.log"));
    // The log path is set in the environment before any test starts the model, so every program
    // run made by the tab tools is recorded in this fixture's folder.
    qputenv("TUCKERY_DESKTOP_LOG", m_log.toUtf8());
}

void ModelTabTools::cleanup()
{
    // Unset before the fixture is reset, so no later test inherits this test's log path.
    qunsetenv("TUCKERY_DESKTOP_LOG");
    m_fixture.reset();
}

void ModelTabTools::searchOpensPanelAndSavesTabs()
{
    ModelFixture& fixture = *m_fixture;
    Library library;
    // Two saved links tagged baking are stored first; the tab saved below must pick up that tag.
    library.insert({ModelFixture::link("https://bread.example/rye", "Rye loaf", {"baking"}),
                    ModelFixture::link("https://bread.example/spelt", "Spelt loaf", {"baking"})});
    fixture.saveLibrary(library);
    fixture.writeDesktop(desktop({}, {window(7, {ModelFixture::tab("https://bread.example/oat", "Oat loaf"),
                                                 ModelFixture::tab("chrome://settings", "Settings")})}));
    AppModel& model = fixture.start();
    int panels = 0;
    // The panel hook refreshes the tab search itself, as the shell would on showing the panel; the
    // hot key must call it exactly once.
    model.showTabSearch = [&] {
        ++panels;
        model.tabSearch().refresh();
    };
    QVERIFY(fixture.hotKeys->press(31, 0x300)); // ⇧⌘O
    QVERIFY(QTest::qWaitFor([&] { return panels == 1; }, 30000));
    QVERIFY(QTest::qWaitFor([&] { return !model.tabSearch().loading(); }, 20000));
    const QList<OpenBrowserTab> tabs = model.tabSearch().tabs();
    // The settings tab has a non-web scheme and is dropped, leaving only the oat tab.
    QCOMPARE(tabs.size(), 1); // the search lists web tabs only
    QVERIFY(!model.isCapturing());

    model.tabSearch().saveTab(tabs.front());
    QVERIFY(QTest::qWaitFor([&] { return !model.tabSearch().saving(); }, 30000));
    // The new link comes first in links(), ahead of the two preloaded ones.
    const SavedLink saved = model.library().links().front();
    QCOMPARE(saved.url, QStringLiteral("https://bread.example/oat"));
    QCOMPARE(saved.title, QStringLiteral("Oat loaf"));
    QCOMPARE(saved.browser, QStringLiteral("Chrome"));
    QVERIFY(saved.tags.contains(QStringLiteral("baking")));
    QCOMPARE(model.toast()->title, QStringLiteral("Tab saved"));
    QCOMPARE(model.tabSearch().message(), std::optional(QStringLiteral("Saved to your library.")));
    QCOMPARE(model.analytics().accumulator().count(UsageEvent::linksSaved), 1);

    // A second save of the same tab adds nothing and gets no suggestions.
    model.tabSearch().saveTab(tabs.front());
    QVERIFY(QTest::qWaitFor([&] { return !model.tabSearch().saving(); }, 30000));
    // Still 3: the two preloaded links plus the first save.
    QCOMPARE(model.library().links().size(), 3);
    QCOMPARE(model.toast()->title, QStringLiteral("Already saved"));
}

void ModelTabTools::duplicatesFromHotKey()
{
    ModelFixture& fixture = *m_fixture;
    // Closing one copy of a.example, the about:blank tab and one copy of c.example in window 2
    // gives the 3 closed; duplicates are judged per window, so window 3 keeps its own c.example
    // tab.
    fixture.writeDesktop(desktop(
        {window(1, {ModelFixture::tab("https://a.example/", "A"), ModelFixture::tab("https://a.example/", "A"),
                    ModelFixture::tab("https://b.example/", "B"), ModelFixture::tab("about:blank", "")})},
        {window(2, {ModelFixture::tab("https://c.example/", "C"), ModelFixture::tab("https://c.example/", "C")}),
         window(3, {ModelFixture::tab("https://c.example/", "C")})}));
    AppModel& model = fixture.start();
    QVERIFY(fixture.hotKeys->press(2, 0x300)); // ⇧⌘D
    // Waits until the hot-key run is busy, so both calls below arrive while it runs.
    QVERIFY(QTest::qWaitFor([&] { return model.isCleaningTabs(); }, 30000));
    model.closeDuplicateTabs(); // a second start while one runs is ignored
    // capture with the duplicates action is another way into the same cleanup and is ignored too;
    // the notice reports one run of 3 closed.
    model.capture(CaptureAction::duplicates);
    const CaptureNotice notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Duplicate tabs cleaned up"));
    QCOMPARE(notice.message, QStringLiteral("3 tabs closed."));
    QVERIFY(!notice.isError);
    QCOMPARE(urls(fixture, kSafari), (QStringList{"https://a.example/", "https://b.example/"}));
    QCOMPARE(urls(fixture, kChrome, 0), QStringList{"https://c.example/"});
    QCOMPARE(urls(fixture, kChrome, 1), QStringList{"https://c.example/"}); // one per window
    QCOMPARE(programsRun(m_log), 4); // one read and one close per browser
    // Closing tabs never adds anything to the library.
    QVERIFY(model.library().links().isEmpty());
}

void ModelTabTools::duplicatesReportsWhenNothingToClose()
{
    ModelFixture& fixture = *m_fixture;
    AppModel& model = fixture.start();
    // No desktop was written, so no supported browser is running; this is reported as an error
    // notice.
    model.closeDuplicateTabs();
    CaptureNotice notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Tabs already tidy"));
    QCOMPARE(notice.message, QStringLiteral("Open a supported browser, then try again."));
    QVERIFY(notice.isError);

    // The first browser now runs with automation denied; the notice names it instead of reporting
    // tidy tabs.
    fixture.writeDesktop(desktop({}, {window(2, {ModelFixture::tab("https://c.example/", "C")})}, false));
    // The toast is cleared before each run because waitForNotice returns as soon as any toast
    // exists, and a leftover one would be read at once.
    model.setToast(std::nullopt);
    model.closeDuplicateTabs();
    notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Couldn’t inspect every browser"));
    QCOMPARE(notice.message, QStringLiteral("Check Automation access for Safari, then try again."));

    // With access allowed and a single tab, nothing needs closing, which gives a non-error notice.
    fixture.writeDesktop(desktop({}, {window(2, {ModelFixture::tab("https://c.example/", "C")})}));
    model.setToast(std::nullopt);
    model.closeDuplicateTabs();
    notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Tabs already tidy"));
    QCOMPARE(notice.message, QStringLiteral("No duplicate or empty tabs found."));
    QVERIFY(!notice.isError);
}

void ModelTabTools::websiteCleanupNeedsSettings()
{
    ModelFixture& fixture = *m_fixture;
    fixture.writeDesktop(desktop({}, {window(2, {ModelFixture::tab("https://news.example/", "N")})}));
    AppModel& model = fixture.start();
    // Both refusals below happen within the call: first with cleanup off, then with it on but no
    // domains; no browser program runs in either case.
    model.runTabCleanup();
    QCOMPARE(model.toast()->title, QStringLiteral("Tab Cleanup is off"));
    QVERIFY(model.toast()->isError);
    model.setTabCleanupEnabled(true);
    model.runTabCleanup();
    QCOMPARE(model.toast()->title, QStringLiteral("Choose cleanup websites"));
    QCOMPARE(model.toast()->message,
             QStringLiteral("Add at least one website in Settings before running cleanup."));
    QVERIFY(!model.isCleaningTabs());
    QCOMPARE(programsRun(m_log), 0); // no browser was touched
}

void ModelTabTools::websiteCleanupImmediate()
{
    ModelFixture& fixture = *m_fixture;
    fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
    fixture.defaults->setString(QStringLiteral("tabCleanupApproval"), QStringLiteral("immediate"));
    fixture.defaults->setData(QStringLiteral("tabCleanupDomains"), QByteArray("[\"news.example\"]"));
    fixture.writeDesktop(desktop(
        {window(1, {ModelFixture::tab("https://news.example/today", "Today"),
                    ModelFixture::tab("https://keep.example/", "Keep")})},
        {window(2, {ModelFixture::tab("https://www.sports.news.example/a", "Sports"),
                    ModelFixture::tab("https://notnews.example/", "Not news")})}));
    AppModel& model = fixture.start();
    model.runTabCleanup();
    // With approval immediate, the cleanup is already running when runTabCleanup returns.
    QVERIFY(model.isCleaningTabs());
    const CaptureNotice notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Tabs cleaned up"));
    QCOMPARE(notice.message, QStringLiteral("2 tabs closed."));
    // cleanupOpenTabs still holds all four tabs read before the close, not only the two left open.
    QCOMPARE(model.cleanupOpenTabs().size(), 4);
    QCOMPARE(urls(fixture, kSafari), QStringList{"https://keep.example/"});
    QCOMPARE(urls(fixture, kChrome), QStringList{"https://notnews.example/"});
    // Immediate mode never creates a review.
    QVERIFY(!model.cleanupReview());

    model.setToast(std::nullopt);
    // The matching tabs are gone, so a second run finds nothing and reports it without an error.
    model.runTabCleanup();
    const CaptureNotice nothing = waitForNotice(model);
    QCOMPARE(nothing.title, QStringLiteral("Nothing to clean up"));
    QCOMPARE(nothing.message, QStringLiteral("No open tabs match your cleanup websites."));
    QVERIFY(!nothing.isError);
}

void ModelTabTools::websiteCleanupReview()
{
    ModelFixture& fixture = *m_fixture;
    fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
    // No approval is stored, so the default ask applies and the run stops at a review instead of
    // closing.
    fixture.defaults->setData(QStringLiteral("tabCleanupDomains"), QByteArray("[\"news.example\"]"));
    fixture.writeDesktop(desktop({}, {window(2, {ModelFixture::tab("https://news.example/1", "One"),
                                                 ModelFixture::tab("https://news.example/2", "Two"),
                                                 ModelFixture::tab("https://news.example/3", "Three"),
                                                 ModelFixture::tab("https://keep.example/", "Keep")})}));
    AppModel& model = fixture.start();
    int shown = 0;
    model.showLibrary = [&] { ++shown; };
    model.runTabCleanup();
    QVERIFY(QTest::qWaitFor([&] { return model.cleanupReview().has_value(); }, 20000));
    QVERIFY(!model.isCleaningTabs()); // no cleanup runs while the review waits
    QCOMPARE(shown, 1);
    const TabCleanupDraft review = *model.cleanupReview();
    // Only the three news.example tabs are reviewed, all ticked at first.
    QCOMPARE(review.tabs.size(), 3);
    QCOMPARE(review.selected.size(), 3);
    QCOMPARE(urls(fixture, kChrome).size(), 4); // nothing closed yet

    // A second cleanup replaces the review with a new one.
    model.runTabCleanup();
    // The new review lists the same tabs, so the wait compares draft ids; the library window is
    // shown again for it.
    QVERIFY(QTest::qWaitFor([&] { return model.cleanupReview()->id != review.id; }, 20000));
    QCOMPARE(shown, 2);

    model.updateCleanupSelection({});
    model.confirmCleanupReview(); // nothing ticked: the review stays
    QVERIFY(model.cleanupReview());
    QVERIFY(!model.isCleaningTabs());

    // Ticks every reviewed tab but news.example/2, by tab id, so two close and /2 stays beside
    // keep.example.
    QSet<QString> two;
    for (const BrowserTabSnapshot& tab : model.cleanupReview()->tabs) {
        if (tab.url != u"https://news.example/2")
            two.insert(tab.id());
    }
    model.updateCleanupSelection(two);
    model.confirmCleanupReview();
    // Confirming with a selection clears the review and starts the close within the same call.
    QVERIFY(!model.cleanupReview());
    QVERIFY(model.isCleaningTabs());
    const CaptureNotice notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("Tabs cleaned up"));
    QCOMPARE(notice.message, QStringLiteral("2 tabs closed."));
    QCOMPARE(urls(fixture, kChrome), (QStringList{"https://news.example/2", "https://keep.example/"}));

    model.updateCleanupSelection({QStringLiteral("x")}); // no review: nothing
    QVERIFY(!model.cleanupReview());
}

void ModelTabTools::reviewedTabsThatChangedStayOpen()
{
    ModelFixture& fixture = *m_fixture;
    fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
    fixture.defaults->setData(QStringLiteral("tabCleanupDomains"), QByteArray("[\"news.example\"]"));
    const QJsonArray tabs{ModelFixture::tab("https://news.example/1", "One"),
                          ModelFixture::tab("https://news.example/2", "Two")};
    // This time both tabs sit in the first browser's only window.
    fixture.writeDesktop(desktop({window(1, tabs)}, {}));
    AppModel& model = fixture.start();
    model.runTabCleanup();
    QVERIFY(QTest::qWaitFor([&] { return model.cleanupReview().has_value(); }, 20000));

    // Before the user confirms, the second tab navigates away.
    fixture.writeDesktop(desktop({window(1, {tabs[0], ModelFixture::tab("https://elsewhere.example/", "E")})}, {}));
    // The first tab still matches and closes; the second now shows another URL, so it is left open
    // and counted separately, without making the notice an error.
    model.confirmCleanupReview();
    CaptureNotice notice = waitForNotice(model);
    QCOMPARE(notice.message, QStringLiteral("1 closed · 1 left open because they changed or moved."));
    QVERIFY(!notice.isError);

    // Again, with every reviewed tab gone by the time of the close.
    fixture.writeDesktop(desktop({window(1, tabs)}, {}));
    model.runTabCleanup();
    QVERIFY(QTest::qWaitFor([&] { return model.cleanupReview().has_value(); }, 20000));
    // Every reviewed tab is replaced before confirming, so nothing can be closed and the notice is
    // an error.
    fixture.writeDesktop(desktop({window(1, {ModelFixture::tab("https://other.example/", "O")})}, {}));
    model.setToast(std::nullopt);
    model.confirmCleanupReview();
    notice = waitForNotice(model);
    QCOMPARE(notice.title, QStringLiteral("No tabs closed"));
    QCOMPARE(notice.message, QStringLiteral("The tabs moved, changed, or couldn’t be closed safely."));
    QVERIFY(notice.isError);
}

// QTEST_MAIN supplies main() for this test object; the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ModelTabTools)
#include "tst_ModelTabTools.moc"
