// The tab-cleanup review sheet on the real model: grouping by website, its texts and states for
// each selection, its keys, and a reviewed website cleanup closing exactly the ticked tabs
// through the stand-in script host.
#include "TabToolsFixture.h"
#include "editors/TabCleanupReviewView.h"
#include "theme/ThemedLabel.h"

#include <QAbstractButton>
#include <QListView>
#include <QtTest>

using namespace TabTools;

namespace {

// Builds one tab of Chrome window "7" at the given place; the tab ID is 100 plus the index, so
// index 1 gives "101", which lets a test desktop hold the same tab under ID 101.
BrowserTabSnapshot snapshot(const QString& url, const QString& title = QStringLiteral("A page"),
                            int index = 1)
{
    BrowserTabSnapshot tab;
    tab.browserID = chrome;
    tab.browserName = QStringLiteral("Chrome");
    tab.windowID = QStringLiteral("7");
    tab.windowIndex = 1;
    tab.tabID = QString::number(100 + index);
    tab.index = index;
    tab.title = title;
    tab.url = url;
    return tab;
}

// Titles and indexes follow list order from 1, read from the list's size before each append, so
// three URLs give "Page 1" to "Page 3" at indexes 1 to 3.
QList<BrowserTabSnapshot> snapshots(const QStringList& urls)
{
    QList<BrowserTabSnapshot> tabs;
    for (const QString& url : urls)
        tabs.append(snapshot(url, QStringLiteral("Page ") + QString::number(tabs.size() + 1),
                             int(tabs.size()) + 1));
    return tabs;
}

// "domain: index index …" for each group, the indexes being the tabs' places in the window.
QStringList describe(const QList<TabCleanupReviewView::Group>& groups)
{
    QStringList lines;
    for (const auto& group : groups) {
        QStringList indexes;
        for (const BrowserTabSnapshot& tab : group.tabs)
            indexes.append(QString::number(tab.index));
        // A group with an empty domain prints as ": 2", which is how the data rows spell a tab
        // without a host.
        lines.append(group.domain + QStringLiteral(": ") + indexes.join(QLatin1Char(' ')));
    }
    return lines;
}

} // namespace

// Each test gets a fresh ModelFixture from init; a QPointer holds the sheet, so the pointer turns
// null once the sheet deletes itself on close, which the QTRY_VERIFY(!sheet) checks wait for.
class TestTabCleanupReviewView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> fixture;
    std::unique_ptr<QWidget> window;
    // A QPointer rather than a raw pointer, because closing the sheet deletes it
    // (WA_DeleteOnClose) and the tests then test the pointer for null.
    QPointer<TabCleanupReviewView> sheet;

    // The fixture must exist, which init ensures before each test.
    AppModel& model() { return *fixture->model; }
    // Children are looked up by object name on every call, so the helpers always see the sheet's
    // current widgets.
    QListView* list() const { return sheet->findChild<QListView*>(QStringLiteral("tabsListView")); }
    QAbstractButton* button(const char* name) const
    {
        return sheet->findChild<QAbstractButton*>(QLatin1String(name));
    }
    QString count() const
    {
        // The label shows the selection count as text, for example "4 selected".
        return sheet->findChild<ThemedLabel*>(QStringLiteral("selectedCountLabel"))->text();
    }

    // The sheet, window-modal on a library window, for the model's current review.
    void present()
    {
        // A window-modal sheet needs a shown parent window, so the window is shown and made active
        // before the sheet is created.
        window = std::make_unique<QWidget>();
        window->resize(750, 680);
        window->show();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Needs a current review: cleanupReview() is dereferenced for the id the sheet is bound
        // to.
        sheet = new TabCleanupReviewView(model(), model().cleanupReview()->id, window.get());
        // Closing then deletes the sheet (by deleteLater), so tests that close it must wait for
        // the pointer to clear.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // Key clicks go to the active window, so the test waits until activation has moved from
        // the library window to the sheet.
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
    }

    // Starts the fixture before setting the review, since the review is set on the running model
    // and present() reads its id.
    void open(const QList<BrowserTabSnapshot>& tabs)
    {
        fixture->start();
        model().setCleanupReview(TabCleanupDraft(tabs));
        present();
    }

    // The list rows that are tabs, by their title.
    int rowOf(const QString& title) const
    {
        // Website-name rows carry no check state, so only tab rows can match; the result is -1
        // when no tab has that title.
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex index = list()->model()->index(row, 0);
            if (index.data(Qt::CheckStateRole).isValid() && index.data().toString() == title)
                return row;
        }
        return -1;
    }

    void clickTab(const QString& title)
    {
        const QModelIndex index = list()->model()->index(rowOf(title), 0);
        // Scrolls first so that visualRect describes a row that is inside the viewport and can
        // take a click.
        list()->scrollTo(index);
        const QRect rect = list()->visualRect(index);
        // The click lands 20 pixels in from the row's right edge and 20 down from its top.
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.right() - 20, rect.top() + 20));
    }

    // Returns tab titles in list order; a website-name row has no check state, its toInt() gives
    // 0, and so it is never counted.
    QStringList ticked() const
    {
        QStringList titles;
        for (int row = 0; row < list()->model()->rowCount(); ++row) {
            const QModelIndex index = list()->model()->index(row, 0);
            if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked)
                titles.append(index.data().toString());
        }
        return titles;
    }

private Q_SLOTS:
    void init() { fixture = std::make_unique<ModelFixture>(); }
    void cleanup()
    {
        // The sheet goes first, then its parent window, and the fixture last, because the widgets
        // hold a reference to the fixture's model; deleting a null QPointer is harmless when the
        // sheet has already closed itself.
        delete sheet;
        window.reset();
        fixture.reset();
    }

    void groupsTabsByWebsite_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("groups");
        QTest::newRow("hosts that differ only by www fall into one group")
            << QStringList{"https://www.news.example/a", "https://news.example/b"}
            << QStringList{"news.example: 1 2"};
        QTest::newRow("a group keeps its tabs in the review's order")
            << QStringList{"https://b.example/1", "https://a.example/2", "https://b.example/3"}
            << QStringList{"a.example: 2", "b.example: 1 3"};
        QTest::newRow("letter case does not count in the group order")
            << QStringList{"https://Zeta.example/", "https://alpha.example/",
                           "https://Beta.example/"}
            << QStringList{"alpha.example: 2", "Beta.example: 3", "Zeta.example: 1"};
        QTest::newRow("digits compare by value in the group order")
            << QStringList{"https://site10.example/", "https://site9.example/",
                           "https://site1.example/"}
            << QStringList{"site1.example: 3", "site9.example: 2", "site10.example: 1"};
        // "about:blank" has no host, so its domain is empty and that group sorts ahead of every
        // named one.
        QTest::newRow("a tab without a host has a group of its own, first")
            << QStringList{"https://a.example/", "about:blank"}
            << QStringList{": 2", "a.example: 1"};
    }

    void groupsTabsByWebsite()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, groups);
        // grouped is static, so this test needs neither a running fixture nor a sheet.
        QCOMPARE(describe(TabCleanupReviewView::grouped(snapshots(urls))), groups);
    }

    void textsFollowTheSelection_data()
    {
        QTest::addColumn<int>("tabCount");
        QTest::addColumn<bool>("selectNone");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("close");
        QTest::addColumn<bool>("closeEnabled");
        QTest::addColumn<int>("listHeight");
        // The URLs cycle through three websites, so from three tabs on the list holds three name
        // rows plus the tab rows; 7 tabs give 10 rows and 385, and 8 tabs give 11 rows and 390.
        QTest::newRow("one tab is one tab to close") << 1 << false << 0 << "1 selected"
                                                     << "Close 1 tab" << true << 55;
        QTest::newRow("seven tabs make a list 385 tall") << 7 << false << 0 << "7 selected"
                                                         << "Close 7 tabs" << true << 385;
        QTest::newRow("eight tabs make a list 390 tall") << 8 << false << 0 << "8 selected"
                                                         << "Close 8 tabs" << true << 390;
        QTest::newRow("select none leaves nothing to close") << 8 << true << 0 << "0 selected"
                                                             << "Close 0 tabs" << false << 390;
        QTest::newRow("one click after select none makes one tab to close")
            << 8 << true << 1 << "1 selected"
            << "Close 1 tab" << true << 390;
        // Three tabs in three groups make six rows, 165 tall; the two clicks both land on "Page
        // 1", ticking it and then unticking it.
        QTest::newRow("a second click unticks the tab again") << 3 << true << 2 << "0 selected"
                                                              << "Close 0 tabs" << false << 165;
    }

    void textsFollowTheSelection()
    {
        QFETCH(int, tabCount);
        QFETCH(bool, selectNone);
        QFETCH(int, clicks);
        QFETCH(QString, count);
        QFETCH(QString, close);
        QFETCH(bool, closeEnabled);
        QFETCH(int, listHeight);
        QStringList urls;
        for (int i = 0; i < tabCount; ++i)
            urls.append(QStringLiteral("https://site%1.example/").arg(i % 3));
        open(snapshots(urls));
        if (selectNone)
            QTest::mouseClick(button("selectNoneButton"), Qt::LeftButton);
        for (int i = 0; i < clicks; ++i)
            clickTab(QStringLiteral("Page 1"));
        QCOMPARE(this->count(), count);
        QCOMPARE(button("closeTabsButton")->text(), close);
        QCOMPARE(button("closeTabsButton")->isEnabled(), closeEnabled);
        QCOMPARE(list()->height(), listHeight);
        // The ticked rows on screen must match the model's selected set in size, so the view and
        // the model never drift apart.
        QCOMPARE(int(ticked().size()), int(model().cleanupReview()->selected.size()));
        QCOMPARE(sheet->findChild<QWidget*>(QStringLiteral("sheetHeadingTitle"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Review tabs to close"));
    }

    void selectAllTicksTheTabsOfEveryGroupAgain()
    {
        open(snapshots({"https://a.example/1", "https://b.example/2", "https://a.example/3",
                        "https://c.example/4"}));
        // Four tabs on three websites: a.example holds Page 1 and Page 3, so seven rows in all.
        QCOMPARE(list()->model()->rowCount(), 7); // three website names and four tabs
        // Every tab starts ticked; three clicks untick all but Page 3.
        clickTab(QStringLiteral("Page 1"));
        clickTab(QStringLiteral("Page 2"));
        clickTab(QStringLiteral("Page 4"));
        QCOMPARE(ticked(), QStringList{"Page 3"});
        QTest::mouseClick(button("selectAllButton"), Qt::LeftButton);
        // List order is group order: a.example (Page 1, Page 3), then b.example (Page 2), then
        // c.example (Page 4).
        QCOMPARE(ticked(), (QStringList{"Page 1", "Page 3", "Page 2", "Page 4"}));
        QCOMPARE(count(), QStringLiteral("4 selected"));
    }

    void aNewerReviewLeavesOnlyTheHeading()
    {
        open(snapshots({"https://a.example/1", "https://b.example/2"}));
        // The sheet stays bound to the first review's id, so replacing the review leaves it with
        // only its heading.
        model().setCleanupReview(TabCleanupDraft(snapshots({"https://c.example/1"})));
        QVERIFY(!list()->isVisible());
        QVERIFY(!button("closeTabsButton")->isVisible());
        QVERIFY(sheet->findChild<QWidget*>(QStringLiteral("sheetHeading"))->isVisible());
        // Return on a sheet whose review was replaced must neither end nor run the newer review.
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(model().cleanupReview()); // the newer review is untouched
        QVERIFY(!model().isCleaningTabs());
    }

    void escapeEndsTheReviewWithoutClosingTabs()
    {
        // The desktop holds the same tab (Chrome window 7, tab 101) as the snapshot, so a close
        // that did run would show up in the URLs read back below.
        fixture->writeDesktop(
            desktop({}, {TestDesktop::window(7, {tab("https://news.example/1", "One", 101)})}));
        open(snapshots({"https://news.example/1"}));
        QTest::keyClick(sheet, Qt::Key_Escape);
        // QTRY because the deletion on close happens later in the event loop.
        QTRY_VERIFY(!sheet);
        QVERIFY(!model().cleanupReview());
        QVERIFY(!model().isCleaningTabs());
        QCOMPARE(urlsOf(*fixture, chrome), QStringList{"https://news.example/1"});
    }

    void returnWithNothingTickedDoesNothing()
    {
        open(snapshots({"https://a.example/1", "https://b.example/2"}));
        QTest::mouseClick(button("selectNoneButton"), Qt::LeftButton);
        QTest::keyClick(sheet, Qt::Key_Return);
        // With nothing ticked, Return leaves the sheet open and the review in the model.
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(model().cleanupReview());
        QVERIFY(!model().isCleaningTabs());
    }

    // A website cleanup that asks first: the review comes up with every candidate ticked; the
    // user unticks one and presses Return; exactly the ticked tabs close in the browser.
    void closesExactlyTheTickedTabs()
    {
        // Turns the cleanup on for news.example; the www host is expected to match as well, since
        // "Sport" ends up among the candidates.
        fixture->defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
        fixture->defaults->setData(QStringLiteral("tabCleanupDomains"),
                                   QByteArray("[\"news.example\"]"));
        fixture->writeDesktop(desktop(
            {TestDesktop::window(11, {tab("https://news.example/today", "Today"),
                                      tab("https://keep.example/", "Keep")})},
            {TestDesktop::window(21, {tab("https://www.news.example/sport", "Sport", 5),
                                      tab("https://news.example/weather", "Weather", 6),
                                      tab("https://elsewhere.example/", "Elsewhere", 7)})}));
        fixture->start();
        model().runTabCleanup();
        // runTabCleanup produces the review asynchronously, so the sheet is presented only once a
        // review exists, waiting at most 30 seconds.
        QVERIFY(QTest::qWaitFor([&] { return model().cleanupReview().has_value(); }, 30000));
        present();
        // Sorted because ticked() follows the group order of the list, not the order of the tabs.
        QStringList all = ticked();
        all.sort();
        QCOMPARE(all, (QStringList{"Sport", "Today", "Weather"}));
        QCOMPARE(button("closeTabsButton")->text(), QStringLiteral("Close 3 tabs"));

        clickTab(QStringLiteral("Sport"));
        QCOMPARE(button("closeTabsButton")->text(), QStringLiteral("Close 2 tabs"));
        QTest::keyClick(sheet, Qt::Key_Return);
        QTRY_VERIFY(!sheet);
        QVERIFY(!model().cleanupReview());
        // The close runs after the sheet is gone; the toast and the end of isCleaningTabs mark it
        // as done.
        QVERIFY(QTest::qWaitFor(
            [&] { return model().toast().has_value() && !model().isCleaningTabs(); }, 30000));
        QCOMPARE(model().toast()->title, QStringLiteral("Tabs cleaned up"));
        QCOMPARE(model().toast()->message, QStringLiteral("2 tabs closed."));
        QCOMPARE(urlsOf(*fixture, safari), QStringList{"https://keep.example/"});
        QCOMPARE(urlsOf(*fixture, chrome),
                 (QStringList{"https://www.news.example/sport", "https://elsewhere.example/"}));
    }

    void theSheetIsWindowModal()
    {
        open(snapshots({"https://a.example/1"}));
        // Window-modal, parented to the library window; Cancel then ends the review just as Escape
        // does.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        QCOMPARE(sheet->parentWidget(), window.get());
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
        QTRY_VERIFY(!sheet);
        QVERIFY(!model().cleanupReview());
    }
};

QTEST_MAIN(TestTabCleanupReviewView)
#include "tst_TabCleanupReviewView.moc"
