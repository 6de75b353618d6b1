// The settings screen in real windows on a real X server: recording a shortcut while the
// capture hot keys are grabbed system-wide, and the theme choice recolouring two windows.
#include "ModelFixture.h"
#include "XdoTool.h"

#include "settings/AppearancePicker.h"
#include "settings/SettingsView.h"
#include "settings/ShortcutSettings.h"
#include "settings/SlidingPages.h"
#include "system/ShortcutRecorder.h"
#include "theme/Theme.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
// A window holding a settings screen, shown and active.
struct SettingsWindow {
    explicit SettingsWindow(AppModel& model)
    {
        view = new SettingsView(model, [] {});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        window.resize(750, 680);
        window.show();
        window.activateWindow();
    }
    QWidget window;
    SettingsView* view = nullptr;
};
} // namespace

class SettingsWindowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
    }

    void recordingTakesAGrabbedCombination()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        QVERIFY(fixture.hotKeys->isSystemWide());
        QList<CaptureAction> ran;
        model.hotkey().action = [&](CaptureAction action) { ran.append(action); };
        SettingsWindow settings(model);
        QVERIFY(QTest::qWaitForWindowActive(&settings.window));
        settings.view->select(SettingsView::Tab::capture);
        QTRY_VERIFY(!settings.view->findChild<SlidingPages*>()->isSliding());
        auto* card = settings.view->tabPage()->findChild<ShortcutSettings*>();
        RecorderButton* recorder = card->recorder(CaptureAction::quick);

        // Outside a recording, ⇧⌘O is Search open tabs, grabbed from the whole desktop.
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+o")));
        QTRY_COMPARE(ran, QList<CaptureAction>{CaptureAction::search});

        // While the row records, the same keys reach the recorder and run nothing.
        QTest::mouseClick(recorder, Qt::LeftButton);
        QVERIFY(recorder->isRecording());
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+o")));
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(model.shortcutErrors().value(CaptureAction::quick), QStringLiteral("Already used by ‘Search open tabs’."));
        QTest::qWait(200);
        QCOMPARE(ran.size(), 1);

        // A new combination is taken, and every hot key works again, the new one included.
        QTest::mouseClick(recorder, Qt::LeftButton);
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+j")));
        QTRY_VERIFY(!recorder->isRecording());
        QCOMPARE(recorder->text(), QStringLiteral("⌥⌘J"));
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+j")));
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+d")));
        QTRY_COMPARE(ran, (QList<CaptureAction>{CaptureAction::search, CaptureAction::quick, CaptureAction::duplicates}));
    }

    void themeChoiceRecoloursEveryWindow()
    {
        ModelFixture fixture;
        AppModel& model = fixture.start();
        SettingsWindow first(model);
        SettingsWindow second(model);
        second.window.move(first.window.x() + 60, first.window.y() + 60);
        QVERIFY(QTest::qWaitForWindowExposed(&second.window));
        const QColor creamPaper = Palette::color(PaletteColor::paper, AppAppearance::cream);

        auto* picker = first.view->tabPage()->findChild<AppearancePicker*>();
        QTest::mouseClick(picker->card(AppAppearance::cream), Qt::LeftButton);
        for (SettingsWindow* window : {&first, &second}) {
            QCOMPARE(Theme::appearanceOf(window->view), AppAppearance(AppAppearance::cream));
            QTRY_COMPARE(window->window.grab().toImage().pixelColor(6, 6).rgb(), creamPaper.rgb());
        }
    }
};

QTEST_MAIN(SettingsWindowTest)
#include "tst_SettingsWindow.moc"
