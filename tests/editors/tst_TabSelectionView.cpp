// The "Save selected tabs" panel's content on the real model: its texts and states for each
// selection, its keys, and a capture of a window's tabs saved end to end through the stand-in
// script host.
#include "TabToolsFixture.h"
#include "editors/TabSelectionView.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include <QAbstractButton>
#include <QListView>
#include <QtTest>

using namespace TabTools;

namespace {

// URLs and titles are numbered from 1, so links(2) gives site1 "Page 1" and site2 "Page 2".
QList<SavedLink> links(int count)
{
    QList<SavedLink> made;
    for (int i = 1; i <= count; ++i)
        made.append(ModelFixture::link(QStringLiteral("https://site%1.example/page").arg(i),
                                       QStringLiteral("Page %1").arg(i)));
    return made;
}

} // namespace

// Each test opens the view on a fresh fixture; closes counts calls of the model's
// closeTabSelection hook, made when the selection ends by Cancel, Escape or a save.
class TestTabSelectionView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ModelFixture> fixture;
    std::unique_ptr<TabSelectionView> view;
    int closes = 0;

    AppModel& model() { return *fixture->model; }
    QListView* list() const { return view->findChild<QListView*>(QStringLiteral("tabsListView")); }
    QAbstractButton* button(const char* name) const
    {
        return view->findChild<QAbstractButton*>(QLatin1String(name));
    }
    QString count() const
    {
        return view->findChild<ThemedLabel*>(QStringLiteral("selectedCountLabel"))->text();
    }

    // The model with a draft of these links, and the view opened for it.
    void open(const QList<SavedLink>& draftLinks)
    {
        fixture->start();
        // The hook only counts calls here, so the view stays shown after a cancel.
        model().closeTabSelection = [this] { ++closes; };
        const TabSelectionDraft draft(draftLinks);
        // The draft goes into the model before the view is made, and the view is bound to its id;
        // a later draft with another id leaves this view inert.
        model().setTabSelection(draft);
        view = std::make_unique<TabSelectionView>(model(), draft.id);
        view->show();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }

    // Clicks a row; by default in the empty area right of its texts.
    void clickRow(int row, int fromRight = 20)
    {
        // The click lands 25 pixels below the row's top, inside the row.
        const QRect rect = list()->visualRect(list()->model()->index(row, 0));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.right() - fromRight, rect.top() + 25));
    }

    // One entry per row, in list order, true where the row is checked.
    QList<bool> checks() const
    {
        QList<bool> states;
        for (int row = 0; row < list()->model()->rowCount(); ++row)
            states.append(list()->model()->index(row, 0).data(Qt::CheckStateRole).toInt() ==
                          Qt::Checked);
        return states;
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ModelFixture>();
        // closes is reset here, not in open, because the capture test installs its own hooks
        // instead of calling open.
        closes = 0;
    }
    void cleanup()
    {
        view.reset();
        fixture.reset();
    }

    void textsFollowTheSelection_data()
    {
        QTest::addColumn<int>("linkCount");
        QTest::addColumn<bool>("selectNone");
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("save");
        QTest::addColumn<bool>("saveEnabled");
        QTest::addColumn<int>("listHeight");
        // Each row is 58 tall: one row is 58 and three are 174; ten rows stay at 360, so the list
        // scrolls; one selected tab reads "Save tab" without a count.
        QTest::newRow("a draft of one link selects it")
            << 1 << false << QList<int>{} << "1 selected"
            << "Save tab" << true << 58;
        QTest::newRow("ten links select all and scroll in a list 360 tall")
            << 10 << false << QList<int>{} << "10 selected"
            << "Save 10 tabs" << true << 360;
        QTest::newRow("select none leaves nothing to save")
            << 10 << true << QList<int>{} << "0 selected"
            << "Save 0 tabs" << false << 360;
        QTest::newRow("one click after select none makes one tab to save")
            << 10 << true << QList<int>{3} << "1 selected"
            << "Save tab" << true << 360;
        QTest::newRow("a click unticks a ticked row") << 3 << false << QList<int>{0} << "2 selected"
                                                      << "Save 2 tabs" << true << 174;
        QTest::newRow("a second click on a row ticks it again")
            << 3 << false << QList<int>{1, 1} << "3 selected"
            << "Save 3 tabs" << true << 174;
    }

    void textsFollowTheSelection()
    {
        QFETCH(int, linkCount);
        QFETCH(bool, selectNone);
        QFETCH(QList<int>, clicks);
        QFETCH(QString, count);
        QFETCH(QString, save);
        QFETCH(bool, saveEnabled);
        QFETCH(int, listHeight);
        open(links(linkCount));
        if (selectNone)
            QTest::mouseClick(button("selectNoneButton"), Qt::LeftButton);
        for (const int row : clicks) {
            // Scrolled first so the row is inside the viewport when clickRow reads its rectangle.
            list()->scrollTo(list()->model()->index(row, 0));
            clickRow(row);
        }
        QCOMPARE(this->count(), count);
        QCOMPARE(button("saveButton")->text(), save);
        QCOMPARE(button("saveButton")->isEnabled(), saveEnabled);
        QCOMPARE(list()->height(), listHeight);
        // The model's selected set must hold exactly as many links as there are checked rows.
        QCOMPARE(int(model().tabSelection()->selected.size()), checks().count(true));
        QCOMPARE(view->findChild<QWidget*>(QStringLiteral("sheetHeadingTitle"))
                     ->property("text")
                     .toString(),
                 QStringLiteral("Choose what stays."));
    }

    void selectAllTicksEveryRowAgain()
    {
        open(links(4));
        clickRow(0);
        // 300 pixels from the right edge lands on the title, which toggles the row just as the
        // empty area does.
        clickRow(2, 300); // on the title
        QCOMPARE(checks(), (QList<bool>{false, true, false, true}));
        QTest::mouseClick(button("selectAllButton"), Qt::LeftButton);
        QCOMPARE(checks(), (QList<bool>{true, true, true, true}));
        QCOMPARE(count(), QStringLiteral("4 selected"));
        QTest::mouseClick(button("selectAllButton"),
                          Qt::LeftButton); // changes nothing, still allowed
        QCOMPARE(count(), QStringLiteral("4 selected"));
    }

    void aNewerDraftLeavesOnlyTheHeading()
    {
        open(links(3));
        QVERIFY(list()->isVisible());
        // A draft with a new id replaces the view's own, so the view is left with its heading
        // only.
        model().setTabSelection(TabSelectionDraft(links(2)));
        QVERIFY(!list()->isVisible());
        QVERIFY(!button("saveButton")->isVisible());
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("sheetHeading"))->isVisible());

        // Neither key acts on the other draft.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // Neither key touched the newer draft: it stays in the model, nothing closed and nothing
        // was saved.
        QVERIFY(model().tabSelection());
        QCOMPARE(closes, 0);
        QVERIFY(model().library().links().isEmpty());

        // Clearing the draft keeps the list hidden.
        model().setTabSelection(std::nullopt);
        QVERIFY(!list()->isVisible());
    }

    void escapeCancelsWithoutSaving()
    {
        open(links(3));
        QTest::keyClick(view.get(), Qt::Key_Escape);
        // Escape clears the draft and calls the close hook, saving nothing.
        QVERIFY(!model().tabSelection());
        QCOMPARE(closes, 1);
        QVERIFY(model().library().links().isEmpty());
    }

    void theCancelButtonCancelsToo()
    {
        open(links(2));
        QTest::mouseClick(button("cancelButton"), Qt::LeftButton);
        QVERIFY(!model().tabSelection());
        QCOMPARE(closes, 1);
        QVERIFY(model().library().links().isEmpty());
    }

    void returnWithNothingSelectedDoesNothing()
    {
        open(links(3));
        QTest::mouseClick(button("selectNoneButton"), Qt::LeftButton);
        // Neither Return nor Enter saves an empty selection; the draft stays and the hook is not
        // called.
        QTest::keyClick(view.get(), Qt::Key_Return);
        QTest::keyClick(view.get(), Qt::Key_Enter);
        QVERIFY(model().tabSelection());
        QCOMPARE(closes, 0);
        QVERIFY(model().library().links().isEmpty());
    }

    // A capture of a browser window's tabs, chosen in the view and saved with Return: exactly
    // the chosen tabs, in the order they were captured, not the order they were clicked.
    void savesTheChosenTabsOfACapturedWindow()
    {
        // Four tabs in the front Safari window; their order here is the capture order the saved
        // links must follow.
        fixture->writeDesktop(safariInFront({{"https://bread.example/rye", "Rye loaf"},
                                             {"https://bread.example/spelt", "Spelt loaf"},
                                             {"https://bread.example/oat", "Oat loaf"},
                                             {"https://bread.example/barley", "Barley loaf"}}));
        fixture->start();
        // The model calls this hook when a capture yields a draft, so the view is created for that
        // draft's id here.
        model().showTabSelection = [this](const TabSelectionDraft& draft) {
            view = std::make_unique<TabSelectionView>(model(), draft.id);
            view->show();
        };
        model().closeTabSelection = [this] {
            ++closes;
            view->hide();
        };
        // The capture runs asynchronously; waitUntilIdle lets it finish before the view is
        // checked.
        model().capture(CaptureAction::selected);
        QVERIFY(waitUntilIdle(model()));
        QVERIFY(view);
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        QCOMPARE(list()->model()->rowCount(), 4);
        QCOMPARE(list()->model()->index(1, 0).data().toString(), QStringLiteral("Spelt loaf"));
        QCOMPARE(count(), QStringLiteral("4 selected"));

        QTest::mouseClick(button("selectNoneButton"), Qt::LeftButton);
        // Row 3 is clicked before row 1, yet the saved order below is spelt and then barley, the
        // capture order.
        clickRow(3);
        clickRow(1);
        QCOMPARE(button("saveButton")->text(), QStringLiteral("Save 2 tabs"));
        QTest::keyClick(view.get(), Qt::Key_Return);

        QVERIFY(!model().tabSelection());
        QCOMPARE(closes, 1);
        QCOMPARE(model().library().links().size(), 2);
        QCOMPARE(model().library().links().at(0).url,
                 QStringLiteral("https://bread.example/spelt"));
        QCOMPARE(model().library().links().at(1).url,
                 QStringLiteral("https://bread.example/barley"));
        // A save ends the selection, calls the close hook once and reports in a toast.
        QCOMPARE(model().toast()->title, QStringLiteral("2 tabs saved"));
        // Nothing closes in the browser.
        QCOMPARE(urlsOf(*fixture, safari).size(), 4);
    }
};

QTEST_MAIN(TestTabSelectionView)
#include "tst_TabSelectionView.moc"
