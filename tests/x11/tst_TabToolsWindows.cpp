// The tab tools in real windows on a real X server, driven with keys typed through xdotool as
// a user at the keyboard would: the tab-search panel's keys, Return in the tab-selection panel
// and in the cleanup sheet, and Ctrl+Return (not plain Return) in the e-mail sheet.
#include "MailComposer.h"
#include "TabToolsFixture.h"
#include "XdoTool.h"
#include "editors/EmailShareView.h"
#include "editors/TabCleanupReviewView.h"
#include "editors/TabSearchView.h"
#include "editors/TabSelectionView.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QtTest>

using namespace TabTools;

namespace {

// Records each subject and body it is asked to compose and reports success, so the e-mail test can
// count sends by reading the list.
class RecordingComposer : public MailComposer {
public:
    bool canCompose() const override { return true; }
    bool compose(const QString& subject, const QString& body) override
    {
        sent.append({subject, body});
        return true;
    }
    // One pair per compose call, in call order; an empty list means the sheet sent nothing.
    QList<std::pair<QString, QString>> sent;
};

// Shows a window and gives it the keyboard, as the shell does with its panels.
bool showActive(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
    // Returns false if the window does not become active in time; callers wrap it in QVERIFY so
    // that keys are never typed into some other window.
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class TabToolsWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Runs before any test function, so this check applies to every test below.
        REQUIRE_XDOTOOL_ON_X_SERVER();
    }

    void tabSearchTakesTheSwitchersKeys()
    {
        ModelFixture fixture;
        fixture.writeDesktop(fiveTabs());
        AppModel& model = fixture.start();
        int closes = 0;
        // The counter is never reset, so each later step waits for the next count (1, 2, 3) to
        // tell which key closed the panel.
        model.tabSearch().setClose([&] { ++closes; });
        TabSearchView view(model);
        QVERIFY(showActive(&view));
        QVERIFY(refreshTabSearch(model));
        auto* field = view.findChild<QLineEdit*>(QStringLiteral("searchLineEdit"));
        // Keys sent before the field holds focus would not reach it, so the test waits for focus
        // first.
        QTRY_COMPARE(QApplication::focusWidget(), field);

        // Typed letters reach the field; the arrows move the highlight, not the caret.
        QVERIFY(sendKeys(QStringLiteral("e")));
        QTRY_COMPARE(field->text(), QStringLiteral("e"));
        QVERIFY(sendKeys(QStringLiteral("Down")));
        // With "e" typed, one Down moves the selected row from index 0 to 1.
        QTRY_COMPARE(model.tabSearch().selectedIndex(), 1);
        QVERIFY(sendKeys(QStringLiteral("Escape")));
        QTRY_COMPARE(closes, 1);
        QCOMPARE(field->text(), QString());

        // Ctrl+2 switches to the second row: "Bravo recipes", the second Safari tab.
        QVERIFY(sendKeys(QStringLiteral("ctrl+2")));
        QTRY_COMPARE_WITH_TIMEOUT(closes, 2, 30000);
        // Tab numbers here start at 1 while selectedIndex starts at 0, so Ctrl+2 gives tab 2.
        QCOMPARE(activeTabOf(fixture, safari), 2);

        // Down and Return switch to the highlighted row: "Charlie plans".
        QVERIFY(sendKeys(QStringLiteral("Down")));
        QVERIFY(sendKeys(QStringLiteral("Down")));
        // Two Downs from row 0 give selectedIndex 2, the third row, which shows up below as tab 3.
        QTRY_COMPARE(model.tabSearch().selectedIndex(), 2);
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_COMPARE_WITH_TIMEOUT(closes, 3, 30000);
        QCOMPARE(activeTabOf(fixture, safari), 3);
    }

    void returnSavesTheTabSelection()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        const TabSelectionDraft draft(
            {ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A")),
             ModelFixture::link(QStringLiteral("https://b.example/"), QStringLiteral("B"))});
        model.setTabSelection(draft);
        int closes = 0;
        model.closeTabSelection = [&] { ++closes; };
        TabSelectionView view(model, draft.id);
        QVERIFY(showActive(&view));
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QTRY_COMPARE(closes, 1);
        // Both links of the draft reach the library, so Return saved the whole selection.
        QCOMPARE(model.library().links().size(), 2);
    }

    void returnClosesTheReviewedTabs()
    {
        ModelFixture fixture;
        fixture.defaults->setBool(QStringLiteral("tabCleanupEnabled"), true);
        // The domain list is stored as JSON array bytes, and only the first tab below is on
        // news.example.
        fixture.defaults->setData(QStringLiteral("tabCleanupDomains"),
                                  QByteArray("[\"news.example\"]"));
        fixture.writeDesktop(
            desktop({}, {TestDesktop::window(21, {tab("https://news.example/1", "One", 5),
                                                  tab("https://keep.example/", "Keep", 6)})}));
        AppModel& model = fixture.start();
        model.runTabCleanup();
        // The cleanup runs on its own, and the sheet below needs the review's id, so the test
        // waits up to 30 seconds for the review to exist.
        QVERIFY(QTest::qWaitFor([&] { return model.cleanupReview().has_value(); }, 30000));
        QWidget library;
        library.resize(750, 680);
        QVERIFY(showActive(&library));
        auto* sheet = new TabCleanupReviewView(model, model.cleanupReview()->id, &library);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        sheet->activateWindow();
        // Return is typed only once the sheet is the active window; otherwise it would go to the
        // library window.
        QTRY_COMPARE(QApplication::activeWindow(), sheet);
        QVERIFY(sendKeys(QStringLiteral("Return")));
        QVERIFY(QTest::qWaitFor(
            [&] { return model.toast().has_value() && !model.isCleaningTabs(); }, 30000));
        // Of the two tabs, one matched the domain, so the message counts one and only the keep tab
        // remains.
        QCOMPARE(model.toast()->message, QStringLiteral("1 tab closed."));
        QCOMPARE(urlsOf(fixture, chrome), QStringList{"https://keep.example/"});
    }

    void emailSheetSendsOnCtrlReturnOnly()
    {
        ModelFixture fixture;
        AppEnvironment environment = fixture.environment();
        auto composer = std::make_shared<RecordingComposer>();
        environment.mailComposer = composer;
        // The model is built from this environment instead of fixture.start(), so its compose
        // calls land in the recording composer.
        fixture.model = std::make_unique<AppModel>(environment);
        QWidget library;
        library.resize(750, 680);
        QVERIFY(showActive(&library));
        // The QPointer becomes null once WA_DeleteOnClose deletes the sheet, which the final check
        // relies on.
        QPointer<EmailShareView> sheet = new EmailShareView(
            *fixture.model,
            ModelFixture::link(QStringLiteral("https://a.example/"), QStringLiteral("A")),
            &library);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
        sheet->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), sheet.data());
        sheet->findChild<QLineEdit*>(QStringLiteral("subjectLineEdit"))->setFocus();
        QVERIFY(sendKeys(QStringLiteral("Return")));
        // The absence of a send cannot be polled for, so a fixed wait gives Return time to act
        // before the list and the sheet are checked.
        QTest::qWait(300);
        QVERIFY(composer->sent.isEmpty());
        QVERIFY(sheet);
        QVERIFY(sendKeys(QStringLiteral("ctrl+Return")));
        QTRY_COMPARE(composer->sent.size(), 1);
        // Ctrl+Return both sends once and closes the sheet, leaving the pointer null.
        QTRY_VERIFY(!sheet);
    }
};

QTEST_MAIN(TabToolsWindows)
#include "tst_TabToolsWindows.moc"
