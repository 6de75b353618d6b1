/*
 * Each test builds a Shell that launches a real AppDelegate over the fixture's model, posts a
 * CaptureNotice through model().notify, then inspects the CaptureNoticePanel the delegate shows
 * and its dismiss timer. Shell puts a RecordingAnnouncer and a RecordingWorkspace into the
 * ShellEnvironment, so announcements and Automation settings requests are recorded rather than
 * carried out. Placement tests move the cursor across the two offscreen screens that main sets up
 * before the QApplication exists. Every test that moves the pointer puts it back at (100, 100),
 * where initTestCase starts it. Small factory functions build each kind of notice, and
 * noticeOfKind maps data-row strings to them.
 */
#include "ModelFixture.h"
#include "OffscreenScreens.h"

#include "shell/AppDelegate.h"
#include "shell/CaptureNoticePanel.h"
#include "shell/CaptureNoticeView.h"
#include "shell/LibraryWindow.h"

#include "Announcer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

// Keeps every announcement in call order, with its element, text and priority, so a test can check
// what was announced and how many times.
class RecordingAnnouncer : public Announcer {
public:
    void announce(QWidget* element, const QString& text, Priority priority) override
    {
        announcements.append({element, text, priority});
    }
    struct Announcement {
        QWidget* element;
        QString text;
        Priority priority;
    };
    QList<Announcement> announcements;
};

// Counts requests to open the Automation settings and reports success, so clicking the settings
// button does nothing outside the test.
class RecordingWorkspace : public DesktopWorkspace {
public:
    using DesktopWorkspace::DesktopWorkspace;
    bool openAutomationSettings() override
    {
        ++automationSettingsOpened;
        return true;
    }
    int automationSettingsOpened = 0;
};

// A plain notice: with both flags false and no clipboard URL, buttonsFollowTheNotice expects only
// the dismiss button.
CaptureNotice saved()
{
    return CaptureNotice(QStringLiteral("Tab saved"), QStringLiteral("Ready in your library whenever you need it."),
                         false, false, std::nullopt);
}

// The URL is what makes this an offer: buttonsFollowTheNotice expects Save and Add note buttons
// for it.
CaptureNotice offer(const QString& url = QStringLiteral("https://example.org/copied"))
{
    return CaptureNotice(QStringLiteral("Save copied link?"), QStringLiteral("example.org"), false, false, url);
}

// Both flags are set, which brings the Automation settings button; passing a URL also brings the
// offer buttons, as the "both" row checks.
CaptureNotice automationRefused(std::optional<QString> clipboardURL = std::nullopt)
{
    return CaptureNotice(QStringLiteral("Allow Automation"), QStringLiteral("Let Tuckery control Safari."), true, true,
                         clipboardURL);
}

// The first flag is set and the second is clear; noticeStaysForItsDuration expects this notice to
// stay 8 seconds rather than 3.
CaptureNotice error()
{
    return CaptureNotice(QStringLiteral("Couldn’t save"), QStringLiteral("No browser is open."), true, false,
                         std::nullopt);
}

// Any kind not listed, such as "both", falls through to a refused-automation notice that also
// carries a URL.
CaptureNotice noticeOfKind(const QString& kind)
{
    if (kind == QLatin1String("saved"))
        return saved();
    if (kind == QLatin1String("error"))
        return error();
    if (kind == QLatin1String("offer"))
        return offer();
    if (kind == QLatin1String("automation"))
        return automationRefused();
    return automationRefused(QStringLiteral("https://example.org/"));
}

} // namespace

// The toast: its timers, placement, replacement, actions and announcement, on the real model.
class tst_NoticeToast : public QObject {
    Q_OBJECT

private:
    struct Shell {
        ModelFixture fixture;
        RecordingAnnouncer announcer;
        std::shared_ptr<RecordingWorkspace> workspace;
        std::unique_ptr<AppDelegate> delegate;

        // Order matters: defaults are written before the delegate exists, the recording workspace
        // replaces the fixture's own in the environment before that environment is moved into
        // AppDelegate, and launching comes last.
        Shell()
        {
            // A returning user: no tour sheet takes the library window's keyboard.
            fixture.defaults->setBool(QStringLiteral("hasCompletedOnboarding"), true);
            ShellEnvironment environment;
            environment.model = fixture.environment();
            // Shared between the test and the model environment, so the test can still read its
            // counter after the delegate takes the environment.
            workspace = std::make_shared<RecordingWorkspace>(fixture.desktopPath);
            environment.model.workspace = workspace;
            // A raw pointer, so the announcer must outlive the delegate; members are destroyed in
            // reverse order, so the delegate, declared last, goes first.
            environment.announcer = &announcer;
            delegate = std::make_unique<AppDelegate>(std::move(environment));
            delegate->applicationDidFinishLaunching();
        }
        AppModel& model() { return *delegate->model(); }
        CaptureNoticePanel* panel() { return delegate->toastPanel(); }
        // Looks the button up by object name among the current panel's children and returns null
        // when the notice has no such button, which buttonsFollowTheNotice relies on.
        QAbstractButton* button(const char* name) { return panel()->findChild<QAbstractButton*>(QLatin1String(name)); }
    };

private Q_SLOTS:
    // Starts the pointer on the first screen, so placement does not depend on where the cursor was
    // left.
    void initTestCase() { QCursor::setPos(QPoint(100, 100)); }

    void noticeStaysForItsDuration_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("seconds");
        QTest::newRow("a capture notice stays 3 seconds") << "saved" << 3.0;
        QTest::newRow("an error stays 8 seconds") << "error" << 8.0;
        QTest::newRow("a copied-link offer stays 12 seconds") << "offer" << 12.0;
    }

    void noticeStaysForItsDuration()
    {
        QFETCH(QString, kind);
        QFETCH(double, seconds);
        const CaptureNotice notice = noticeOfKind(kind);
        Shell shell;
        QElapsedTimer clock;
        clock.start();
        shell.model().notify(notice);
        CaptureNoticePanel* panel = shell.panel();
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->view()->notice() == notice);
        // The fixture runs notices at 5 % of their time.
        const int interval = int(seconds * 1000 * 0.05);
        QCOMPARE(shell.delegate->toastDismiss()->interval(), interval);
        // The 30-second timeout only bounds the polling; the elapsed-time check below is what
        // tests the duration.
        QTRY_VERIFY_WITH_TIMEOUT(!panel->isVisible(), 30000);
        QVERIFY(clock.elapsed() >= interval * 0.9); // timers may fire a little early
    }

    void nextNoticeReplacesTheToastAndKeepsItsFullTime()
    {
        Shell shell;
        shell.model().notify(saved());
        // A QPointer turns null when its object is deleted, which lets the test tell a hidden
        // panel from a destroyed one.
        QPointer<CaptureNoticePanel> first = shell.panel();
        // The replacing notice must delete this timer, not merely stop it, for the isNull check
        // below to pass.
        QPointer<QTimer> firstTimer = shell.delegate->toastDismiss();
        QElapsedTimer clock;
        clock.start();
        shell.model().notify(error());
        CaptureNoticePanel* second = shell.panel();
        QVERIFY(second != first);
        QVERIFY(!first || !first->isVisible());
        QVERIFY(firstTimer.isNull()); // cancelled: it can no longer hide anything
        QVERIFY(second->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!second->isVisible(), 30000);
        // 8 * 1000 * 0.05 * 0.9 = 360 ms. The clock started before the error was posted, so this
        // shows the second toast kept its own full error time rather than what was left of the
        // saved notice's 150 ms.
        QVERIFY(clock.elapsed() >= 8 * 1000 * 0.05 * 0.9);
        // Deleting the earlier panel may happen later than the replacement, so the check polls.
        QTRY_VERIFY(first.isNull()); // the earlier panel is dropped
    }

    void toastSitsTopRightOfTheScreenUnderThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("screen");
        QTest::newRow("on the first screen") << QPoint(200, 300) << QRect(0, 0, 1280, 1024);
        QTest::newRow("on the second screen") << QPoint(1500, 200) << QRect(1280, 0, 1024, 768);
        // A pointer outside both offscreen screens falls back to the primary screen, the first one
        // passed to useOffscreenScreens in main.
        QTest::newRow("off every screen: the primary one") << QPoint(5000, 5000) << QRect(0, 0, 1280, 1024);
    }

    void toastSitsTopRightOfTheScreenUnderThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, screen);
        Shell shell;
        QCursor::setPos(pointer);
        shell.model().notify(saved());
        // Expected frame: 370 wide, right edge 24 px in from the screen's, top 20 px down. On the
        // second screen screen.right() is 2303, so frame.right() + 1 must be 2304 - 24 = 2280,
        // putting the left edge at 1910 and the top at 20.
        const QRect frame = shell.panel()->geometry();
        QCOMPARE(frame.width(), 370);
        // QRect::right() is left + width - 1, hence the + 1 on both sides.
        QCOMPARE(frame.right() + 1, screen.right() + 1 - 24);
        QCOMPARE(frame.top(), screen.top() + 20);
        // Puts the pointer back so later tests show their toasts on the first screen.
        QCursor::setPos(QPoint(100, 100));
    }

    void longMessageMakesTheToastTallerNeverWider()
    {
        Shell shell;
        shell.model().notify(saved());
        const QSize short_ = shell.panel()->size();
        QString text;
        for (int i = 0; i < 30; ++i)
            text += QStringLiteral("Tuckery could not reach the browser window you captured from. ");
        shell.model().notify(CaptureNotice(QStringLiteral("Couldn’t save"), text, true, false, std::nullopt));
        CaptureNoticePanel* panel = shell.panel();
        QCOMPARE(panel->width(), 370);
        QVERIFY(panel->height() > short_.height() * 3);
        auto* message = panel->findChild<QWidget*>(QStringLiteral("messageText"));
        // The label's height can settle on a later layout pass, so the test polls until it reaches
        // heightForWidth at its width; its bottom must then still lie inside the panel.
        QTRY_VERIFY(message->height() >= message->heightForWidth(message->width()));
        QVERIFY(message->geometry().bottom() < panel->height());
    }

    void buttonsFollowTheNotice_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("offers");
        QTest::addColumn<bool>("automation");
        QTest::newRow("a plain notice has only the dismiss button") << "saved" << false << false;
        QTest::newRow("a copied-link offer has Save and Add note") << "offer" << true << false;
        QTest::newRow("a refused browser offers the Automation settings") << "automation" << false << true;
        // noticeOfKind has no "both" case, so this row gets the refused-automation notice that
        // carries a URL.
        QTest::newRow("an offer with the Automation settings has both") << "both" << true << true;
    }

    void buttonsFollowTheNotice()
    {
        QFETCH(QString, kind);
        QFETCH(bool, offers);
        QFETCH(bool, automation);
        Shell shell;
        shell.model().notify(noticeOfKind(kind));
        QVERIFY(shell.button("dismissButton"));
        QCOMPARE(shell.button("dismissButton")->accessibleName(), QStringLiteral("Dismiss notification"));
        // A button that does not apply must be absent, not just hidden: findChild has to return
        // null for it.
        QCOMPARE(shell.button("saveButton") != nullptr, offers);
        QCOMPARE(shell.button("addNoteButton") != nullptr, offers);
        QCOMPARE(shell.button("automationSettingsButton") != nullptr, automation);
        if (offers) {
            QCOMPARE(shell.button("saveButton")->text(), QStringLiteral("Save"));
            QCOMPARE(shell.button("addNoteButton")->text(), QStringLiteral("Add note…"));
        }
        if (automation)
            QCOMPARE(shell.button("automationSettingsButton")->text(), QStringLiteral("Open Automation Settings ↗"));
    }

    void actionsHideTheToastAndDoTheirWork()
    {
        Shell shell;
        shell.model().notify(offer(QStringLiteral("https://example.org/copied")));
        CaptureNoticePanel* panel = shell.panel();
        // Each action must hide the toast at once, but its work may finish later, hence a plain
        // QVERIFY for the panel and polling for the model.
        QTest::mouseClick(shell.button("saveButton"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QTRY_COMPARE(shell.model().library().links().size(), qsizetype(1));
        QCOMPARE(shell.model().library().links().first().url, QStringLiteral("https://example.org/copied"));

        // Each new notice replaces the panel, so the panel pointer is fetched again before each
        // click.
        shell.model().notify(offer(QStringLiteral("https://example.org/with-note")));
        panel = shell.panel();
        QTest::mouseClick(shell.button("addNoteButton"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        QTRY_VERIFY(shell.model().draft().has_value());
        QCOMPARE(shell.model().draft()->link.url, QStringLiteral("https://example.org/with-note"));

        shell.model().notify(automationRefused());
        panel = shell.panel();
        QTest::mouseClick(shell.button("automationSettingsButton"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
        // The click must reach the workspace exactly once.
        QCOMPARE(shell.workspace->automationSettingsOpened, 1);

        shell.model().notify(saved());
        panel = shell.panel();
        QTest::mouseClick(shell.button("dismissButton"), Qt::LeftButton);
        QVERIFY(!panel->isVisible());
    }

    // Switching clipboard offers off leaves a non-offer toast showing and the model's toast set,
    // but hides an offer and clears the model's toast.
    void switchingOffersOffHidesOnlyAnOffer()
    {
        Shell shell;
        // Offers are switched on before each notice, so each switch-off below changes the setting
        // from on to off.
        shell.model().setClipboardEnabled(true);
        shell.model().notify(saved());
        shell.model().setClipboardEnabled(false);
        QVERIFY(shell.panel()->isVisible());
        QVERIFY(shell.model().toast().has_value());

        shell.model().setClipboardEnabled(true);
        shell.model().notify(offer());
        shell.model().setClipboardEnabled(false);
        QVERIFY(!shell.panel()->isVisible());
        QVERIFY(!shell.model().toast().has_value());
    }

    void toastIsAnnouncedAndNeverTakesTheKeyboard()
    {
        Shell shell;
        LibraryWindow* window = shell.delegate->libraryWindow();
        // The library window must be active first, so the later check shows that showing the toast
        // did not take activation from it.
        QTRY_VERIFY(window->isActiveWindow());
        shell.model().notify(saved());
        CaptureNoticePanel* panel = shell.panel();
        QCOMPARE(panel->windowTitle(), QStringLiteral("Tuckery notification"));
        // These window flags and the attribute below keep the toast from taking focus or
        // activation while it stays above other windows.
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        QVERIFY(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(panel->testAttribute(Qt::WA_ShowWithoutActivating));
        QVERIFY(window->isActiveWindow());
        // Exactly one announcement: the title and message joined with ". ", addressed to the
        // panel, at high priority.
        QCOMPARE(shell.announcer.announcements.size(), 1);
        QCOMPARE(shell.announcer.announcements[0].element, panel);
        QCOMPARE(shell.announcer.announcements[0].text,
                 QStringLiteral("Tab saved. Ready in your library whenever you need it."));
        QCOMPARE(shell.announcer.announcements[0].priority, Announcer::Priority::high);
    }

    // This platform activates every window it shows, as some window systems do: the toast gives
    // the keyboard straight back, to the field that had it.
    void toastHandsBackTheKeyboardTheWindowSystemGaveIt()
    {
        Shell shell;
        LibraryWindow* window = shell.delegate->libraryWindow();
        // Parented to the central widget, so the window owns and deletes it; this field's focus is
        // what must come back.
        auto* field = new QLineEdit(window->centralWidget());
        field->show();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        shell.model().notify(saved());
        CaptureNoticePanel* panel = shell.panel();
        // Its exposure comes after its activation.
        QTRY_VERIFY(panel->windowHandle() && panel->windowHandle()->isExposed());
        // The platform activates the panel when it shows it, so the test polls until activation is
        // back on the library window.
        QTRY_VERIFY(window->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), field);
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->isActiveWindow());
    }
};

int main(int argc, char* argv[])
{
    // The screens must exist before QApplication is built. The first rectangle is the primary
    // screen, and the second sits to its right, matching the placement rows.
    useOffscreenScreens({QRect(0, 0, 1280, 1024), QRect(1280, 0, 1024, 768)});
    QApplication application(argc, argv);
    tst_NoticeToast test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_NoticeToast.moc"
