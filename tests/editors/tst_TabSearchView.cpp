// The tab-search panel's content on the real model, against the stand-in script host: what it
// shows for each state of the search, its keys, and switching to or saving a tab end to end.
#include "TabToolsFixture.h"
#include "editors/TabSearchList.h"
#include "editors/TabSearchView.h"
#include "theme/ThemedLabel.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QtTest>

using namespace TabTools;

// Each test opens the panel on a fresh fixture; closes counts the calls of the close hook, which
// switching and Escape make to hide the panel.
class TestTabSearchView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> fixture;
    std::unique_ptr<TabSearchView> view;
    // Reset in open, because the hook is installed there.
    int closes = 0;

    AppModel& model() { return *fixture->model; }
    // The panel reads and drives this search model, so tests check its state instead of widgets
    // where they can.
    TabSearchModel& search() { return fixture->model->tabSearch(); }
    QLineEdit* field() const
    {
        return view->findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
    }
    QListView* list() const
    {
        return view->findChild<QListView*>(QStringLiteral("resultsListView"));
    }
    QString labelText(const char* name) const
    {
        return view->findChild<ThemedLabel*>(QLatin1String(name))->text();
    }
    QWidget* child(const char* name) const
    {
        return view->findChild<QWidget*>(QLatin1String(name));
    }

    // The model on the given desktop, the view shown and focused, the tabs read.
    void open(const QJsonObject& desktop, bool withCloseHook = true)
    {
        // The desktop must be written before start so that the first read of tabs sees it.
        fixture->writeDesktop(desktop);
        fixture->start();
        closes = 0;
        // Without the hook, tests can check that Escape only clears the query.
        if (withCloseHook)
            search().setClose([this] { ++closes; });
        view = std::make_unique<TabSearchView>(model());
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // Waits for the tabs to be read, so every test starts on a filled list with the first row
        // highlighted.
        QVERIFY(refreshTabSearch(model()));
    }

    QStringList shownTitles() const
    {
        QStringList titles;
        const QAbstractItemModel* rows = list()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            titles.append(rows->index(row, 0).data().toString());
        return titles;
    }

    // Builds the click point from the delegate's own part rectangles, so the test hits the same
    // area the delegate tests for.
    QPoint pointIn(int row, TabSearchRowDelegate::Part part) const
    {
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        const QRectF target = part == TabSearchRowDelegate::Part::saveButton
                                  ? TabSearchRowDelegate::saveRect(rect)
                                  : TabSearchRowDelegate::switchRect(rect);
        // The empty middle of the switch button counts too.
        return part == TabSearchRowDelegate::Part::saveButton
                   ? target.center().toPoint()
                   : QPoint(int(target.right()) - 80, int(target.center().y()));
    }

private Q_SLOTS:
    void init() { fixture = std::make_unique<ModelFixture>(); }
    void cleanup()
    {
        view.reset();
        fixture.reset();
    }

    void headerAndRowsFollowTheQuery_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QStringList>("titles");
        // An empty query lists every tab under "OPEN TABS"; any other text, one space included,
        // switches the header to "BEST MATCHES".
        QTest::newRow("an empty query lists every tab by title under OPEN TABS")
            << QString() << "OPEN TABS"
            << QStringList{"Alpha notes", "Bravo recipes", "Charlie plans", "Delta report",
                           "Echo chamber"};
        QTest::newRow("a query of one space lists every tab under BEST MATCHES")
            << " "
            << "BEST MATCHES"
            << QStringList{"Alpha notes", "Bravo recipes", "Charlie plans", "Delta report",
                           "Echo chamber"};
        QTest::newRow("a word of a title finds that tab")
            << "recipes"
            << "BEST MATCHES" << QStringList{"Bravo recipes"};
        // Delta report and Echo chamber are the two Chrome tabs in fiveTabs, found by the
        // browser's name alone.
        QTest::newRow("the browser's name finds its tabs")
            << "chrome"
            << "BEST MATCHES" << QStringList{"Delta report", "Echo chamber"};
        QTest::newRow("a query that matches nothing shows no rows")
            << "zebra"
            << "BEST MATCHES" << QStringList{};
    }

    void headerAndRowsFollowTheQuery()
    {
        QFETCH(QString, query);
        QFETCH(QString, section);
        QFETCH(QStringList, titles);
        open(fiveTabs());
        QTest::keyClicks(field(), query);
        // keyClicks types character by character, and each one reaches the model's query.
        QCOMPARE(search().query(), query);
        QCOMPARE(labelText("sectionTitleLabel"), section);
        // The count is of every tab read, matching or not.
        QCOMPARE(labelText("countLabel"), QStringLiteral("5 tabs in your browsers"));
        QCOMPARE(shownTitles(), titles);
        QCOMPARE(list()->isVisible(), !titles.isEmpty());
        QCOMPARE(child("emptyState")->isVisible(), titles.isEmpty());
        // The empty-state texts are set even while the empty state is hidden.
        QCOMPARE(labelText("emptyTitleLabel"), QStringLiteral("No matching tabs"));
        QCOMPARE(labelText("emptyHintLabel"),
                 QStringLiteral("Search by title, website, or browser."));
        // The list's height comes from the same static listHeight the view uses, applied to the
        // number of shown rows.
        QCOMPARE(list()->height(), TabSearchView::listHeight(int(titles.size())));
    }

    void emptyStateSaysItIsReadingUntilTheTabsArrive()
    {
        // Chrome answers only after 1500 ms and has one window without tabs, so the loading state
        // lasts long enough to check.
        QJsonObject slow = desktop({}, {TestDesktop::window(21, {})});
        QJsonObject browsers = slow[QStringLiteral("browsers")].toObject();
        QJsonObject chromeEntry = browsers[chrome].toObject();
        chromeEntry[QStringLiteral("delayMs")] = 1500;
        browsers[chrome] = chromeEntry;
        slow[QStringLiteral("browsers")] = browsers;
        fixture->writeDesktop(slow);
        fixture->start();
        view = std::make_unique<TabSearchView>(model());
        view->show();

        // refresh() is called directly rather than refreshTabSearch, which waits, so the checks
        // below run while the read is still going.
        search().refresh();
        QVERIFY(search().loading());
        QCOMPARE(labelText("emptyTitleLabel"), QStringLiteral("Reading your open tabs…"));
        QVERIFY(child("emptyState")->isVisible());
        QVERIFY(child("busySpinner")->isVisible());
        // The refresh button stays disabled while a read is running, so a second one cannot start
        // on top of it.
        QVERIFY(!child("refreshButton")->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!search().loading(), 30000);
        QCOMPARE(labelText("emptyTitleLabel"), QStringLiteral("No matching tabs"));
        QVERIFY(!child("busySpinner")->isVisible());
        QVERIFY(child("refreshButton")->isEnabled());
        // After an empty read the count is 0, while the empty state keeps its no-match title.
        QCOMPARE(labelText("countLabel"), QStringLiteral("0 tabs in your browsers"));
    }

    void theListShowsAtMostNineRowsAndHintsTheFirstNine_data()
    {
        QTest::addColumn<int>("tabs");
        QTest::addColumn<int>("height");
        // Each row is 55 tall: one row is 55 and nine are 495; twelve stay at 495, so the list
        // caps at nine rows and scrolls.
        QTest::newRow("one tab makes a list one row tall") << 1 << 55;
        QTest::newRow("nine tabs fill the list") << 9 << 495;
        QTest::newRow("twelve tabs scroll inside nine rows") << 12 << 495;
    }

    void theListShowsAtMostNineRowsAndHintsTheFirstNine()
    {
        QFETCH(int, tabs);
        QFETCH(int, height);
        open(manyTabs(tabs));
        QCOMPARE(list()->model()->rowCount(), tabs);
        QCOMPARE(list()->height(), height);
        // A scroll range exists only past nine rows.
        QCOMPARE(list()->verticalScrollBar()->maximum() > 0, tabs > 9);
        // Jump hints cover rows 0 to 8 as ⌘1 to ⌘9; row 9 and beyond get none.
        QCOMPARE(TabSearchRowDelegate::jumpHint(0), std::optional<QString>(QStringLiteral("⌘1")));
        QCOMPARE(TabSearchRowDelegate::jumpHint(8), std::optional<QString>(QStringLiteral("⌘9")));
        QCOMPARE(TabSearchRowDelegate::jumpHint(9), std::nullopt);
    }

    void arrowsMoveTheHighlightAndReturnSwitchesToIt()
    {
        open(fiveTabs());
        // Up on the first row stays on row 0 instead of wrapping.
        QTest::keyClick(field(), Qt::Key_Up);
        QCOMPARE(search().selectedIndex(), 0); // the first row stays highlighted
        QTest::keyClick(field(), Qt::Key_Down);
        QTest::keyClick(field(), Qt::Key_Down);
        QTest::keyClick(field(), Qt::Key_Down);
        QCOMPARE(search().selectedIndex(), 3);
        QCOMPARE(field()->text(), QString()); // the arrows never reach the text
        // Six more Downs from row 3 stop at row 4, the last of five rows.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(field(), Qt::Key_Down);
        QCOMPARE(search().selectedIndex(), 4); // the last row stays highlighted

        QTest::keyClick(field(), Qt::Key_Return); // "Echo chamber", the second Chrome tab
        QVERIFY(search().switching());
        QTRY_VERIFY_WITH_TIMEOUT(!search().switching(), 30000);
        // A finished switch calls the close hook once, hiding the panel.
        QCOMPARE(closes, 1);
        QCOMPARE(fixture->readDesktop()[QStringLiteral("frontmost")].toString(), chrome);
        // Row 4, "Echo chamber", is the second Chrome tab, so Chrome comes to the front with tab 2
        // active.
        QCOMPARE(activeTabOf(*fixture, chrome), 2);
        QCOMPARE(search().message(), std::nullopt);
    }

    // The highlight was moved down the old list while a refresh read a shorter one: no row is
    // highlighted and Return switches to nothing until an arrow brings the highlight back.
    void aRefreshThatShrinksTheListLeavesNoRowHighlighted()
    {
        open(fiveTabs());
        // The desktop now has two tabs, but the refresh reads it asynchronously, so the arrows
        // below still move over the five rows shown.
        fixture->writeDesktop(manyTabs(2));
        search().refresh();
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(field(), Qt::Key_Down);
        QCOMPARE(search().selectedIndex(), 4); // on the five rows still shown
        QTRY_VERIFY_WITH_TIMEOUT(!search().loading(), 30000);
        QCOMPARE(shownTitles(), (QStringList{"Tab 01", "Tab 02"}));
        // The highlight names no row that is shown.
        QCOMPARE(search().selectedIndex(), 4);
        // The highlight stays at 4 while only rows 0 and 1 exist; no clamping happens when the
        // list shrinks.
        QCOMPARE(list()->model()->rowCount(), 2);

        // Return with the highlight past the end switches to nothing and leaves the panel open.
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(!search().switching());
        QCOMPARE(closes, 0);

        // Up from 4 lands on 1, the last of the two rows, which brings the highlight back in
        // range.
        QTest::keyClick(field(), Qt::Key_Up);
        QCOMPARE(search().selectedIndex(), 1); // back on the last row
        QTest::keyClick(field(), Qt::Key_Return);
        QVERIFY(search().switching());
        QTRY_VERIFY_WITH_TIMEOUT(!search().switching(), 30000);
        QCOMPARE(closes, 1);
        // Tab 02 is the second Safari tab, so Safari shows tab 2.
        QCOMPARE(activeTabOf(*fixture, safari), 2);
    }

    void typingBringsTheHighlightBackToTheFirstRow()
    {
        open(manyTabs(14));
        // Twelve Downs from row 0 reach row 12, past the nine visible rows, so the list scrolls to
        // keep the highlight in view.
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(field(), Qt::Key_Down);
        QCOMPARE(search().selectedIndex(), 12);
        QVERIFY(list()->verticalScrollBar()->value() > 0); // the highlight was scrolled into view
        // Each typed character resets the highlight to row 0 and scrolls back to the top.
        QTest::keyClicks(field(), QStringLiteral("tab"));
        QCOMPARE(search().selectedIndex(), 0);
        QCOMPARE(list()->verticalScrollBar()->value(), 0);
    }

    // The panel takes its size from the view: its height follows the rows and the message.
    void theHeightFollowsTheRows()
    {
        open(manyTabs(14));
        const int nineRows = view->height();
        QTest::keyClicks(field(), QStringLiteral("Tab 01"));
        // "Tab 01" leaves one row of the nine shown, so the panel shrinks by 8 × 55 = 440.
        QTRY_COMPARE(view->height(), nineRows - 8 * 55);
        // The query becomes "Tab 01zebra", which matches nothing, so the panel shows the empty
        // state at its size hint.
        QTest::keyClicks(field(), QStringLiteral("zebra"));
        QTRY_COMPARE(view->height(), view->sizeHint().height());
        // The empty state is less than 200 taller than a one-row list.
        QVERIFY(view->height() < nineRows - 8 * 55 + 200);
        // Escape clears the query, so the 14 tabs come back and the list returns to nine rows.
        QTest::keyClick(field(), Qt::Key_Escape);
        QTRY_COMPARE(view->height(), nineRows);
    }

    void ctrlDigitSwitchesToThatRow_data()
    {
        QTest::addColumn<int>("digit");
        QTest::addColumn<QString>("browser");
        QTest::addColumn<int>("activeTab");
        // Row 2 is the second Safari tab and row 5 is "Echo chamber", the second Chrome tab.
        QTest::newRow("Ctrl+2 switches to the second row") << 2 << safari << 2;
        QTest::newRow("Ctrl+5 switches to the fifth row") << 5 << chrome << 2;
    }

    void ctrlDigitSwitchesToThatRow()
    {
        QFETCH(int, digit);
        QFETCH(QString, browser);
        QFETCH(int, activeTab);
        open(fiveTabs());
        // Qt's digit key codes are consecutive, so Key_0 plus the digit gives Key_2 or Key_5.
        QTest::keyClick(field(), Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        QVERIFY(search().switching());
        QTRY_VERIFY_WITH_TIMEOUT(!search().switching(), 30000);
        QCOMPARE(closes, 1);
        QCOMPARE(fixture->readDesktop()[QStringLiteral("frontmost")].toString(), browser);
        QCOMPARE(activeTabOf(*fixture, browser), activeTab);
        // Jumping with Ctrl+digit switches to that row without moving the highlight from row 0.
        QCOMPARE(search().selectedIndex(), 0); // a jump does not move the highlight
    }

    void ctrlDigitBeyondTheRowsDoesNothing()
    {
        open(fiveTabs());
        // With five rows, Ctrl+6 and Ctrl+9 name no row and must neither switch nor type a digit
        // into the field.
        QTest::keyClick(field(), Qt::Key_6, Qt::ControlModifier);
        QTest::keyClick(field(), Qt::Key_9, Qt::ControlModifier);
        QVERIFY(!search().switching());
        QCOMPARE(closes, 0);
        QCOMPARE(field()->text(), QString());
    }

    void escapeClearsTheQueryAndHidesThePanel()
    {
        open(fiveTabs());
        QTest::keyClicks(field(), QStringLiteral("echo"));
        QTest::keyClick(field(), Qt::Key_Escape);
        // Escape clears the query and calls the close hook in one step.
        QCOMPARE(search().query(), QString());
        QCOMPARE(field()->text(), QString());
        QCOMPARE(closes, 1);

        // The "esc" button does the same.
        QTest::keyClicks(field(), QStringLiteral("delta"));
        QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("dismissButton")),
                          Qt::LeftButton);
        QCOMPARE(search().query(), QString());
        QCOMPARE(closes, 2);
    }

    void escapeWithoutACloseHookOnlyClearsTheQuery()
    {
        // Opened without a close hook, so Escape can only clear the query.
        open(fiveTabs(), false);
        QTest::keyClicks(field(), QStringLiteral("echo"));
        QCOMPARE(shownTitles(), QStringList{"Echo chamber"});
        QTest::keyClick(field(), Qt::Key_Escape);
        QCOMPARE(search().query(), QString());
        // After the query is cleared, all five tabs are listed again.
        QCOMPARE(shownTitles().size(), 5);
    }

    void clickingARowSwitchesWithoutMovingTheHighlight()
    {
        open(fiveTabs());
        // The highlight moves to row 1, then a click on row 2 switches while the highlight stays
        // on 1.
        QTest::keyClick(field(), Qt::Key_Down);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          pointIn(2, TabSearchRowDelegate::Part::switchButton)); // "Charlie plans"
        QVERIFY(search().switching());
        QCOMPARE(search().selectedIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!search().switching(), 30000);
        QCOMPARE(closes, 1);
        QCOMPARE(fixture->readDesktop()[QStringLiteral("frontmost")].toString(), safari);
        // "Charlie plans" is the third Safari tab, so Safari comes to the front with tab 3 active.
        QCOMPARE(activeTabOf(*fixture, safari), 3);
    }

    void theSaveButtonSavesThatTab()
    {
        open(fiveTabs());
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          pointIn(1, TabSearchRowDelegate::Part::saveButton)); // "Bravo recipes"
        // Saving runs asynchronously; the test waits until it is done before reading the library.
        QTRY_VERIFY_WITH_TIMEOUT(!search().saving(), 10000);
        QCOMPARE(model().library().links().size(), 1);
        QCOMPARE(model().library().links().front().url, QStringLiteral("https://bravo.example/b"));
        // The saved link keeps the browser name of the tab it came from.
        QCOMPARE(model().library().links().front().browser, QStringLiteral("Safari"));
        QCOMPARE(labelText("messageLabel"), QStringLiteral("Saved to your library."));
        QVERIFY(child("messageLabel")->isVisible());
        QVERIFY(!search().switching()); // saving does not switch
        QCOMPARE(closes, 0);
    }

    void showsTheModelsMessageAsItStands()
    {
        // The third argument, false, makes the read report the Chrome message below, while the
        // Safari tab "Alpha" is still listed.
        open(desktop({TestDesktop::window(11, {tab("https://alpha.example/", "Alpha")})}, {},
                     false));
        QCOMPARE(labelText("messageLabel"),
                 QStringLiteral(
                     "Couldn’t read Chrome. Check Automation access in Settings, then refresh."));
        QVERIFY(child("messageLabel")->isVisible());
        QCOMPARE(shownTitles(), QStringList{"Alpha"});

        // A refresh clears the message; the refresh button starts one.
        fixture->writeDesktop(
            desktop({TestDesktop::window(11, {tab("https://alpha.example/", "Alpha")})}, {}));
        QTest::mouseClick(view->findChild<QAbstractButton*>(QStringLiteral("refreshButton")),
                          Qt::LeftButton);
        QVERIFY(search().loading());
        // The message is hidden as soon as the refresh starts, not only after it ends.
        QVERIFY(!child("messageLabel")->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!search().loading(), 30000);
        QVERIFY(!child("messageLabel")->isVisible());
    }

    void aShowingPutsTheFocusInTheField()
    {
        open(fiveTabs());
        QCOMPARE(QApplication::focusWidget(), field());
        // With the focus cleared the view has no focus widget; showing the panel again must set
        // the field back as its focus widget.
        field()->clearFocus();
        QCOMPARE(view->focusWidget(), nullptr);
        view->hide();
        view->show();
        // The field is the window's focus widget, so it has the keys once the panel is key.
        QCOMPARE(view->focusWidget(), field());
        QCOMPARE(field()->placeholderText(), QStringLiteral("Find an open tab…"));
    }
};

QTEST_MAIN(TestTabSearchView)
#include "tst_TabSearchView.moc"
