// The KEYBOARD SHORTCUTS card against the real model and the process's in-process hot keys,
// where "another application" holds a combination by registering it under its own signature.
#include "SettingsTesting.h"

#include "theme/ErrorLine.h"
#include "settings/ShortcutSettings.h"
#include "system/ShortcutRecorder.h"

using Tab = SettingsView::Tab;

namespace {
// Two combinations, each given as a key code, a modifier mask and a display letter. The tests
// compare kOptCmdJ with what recording ⌥⌘J stores, and the preset tests hold kShiftCmdN.
const CaptureShortcut kShiftCmdN{45, 0x300, QStringLiteral("N")};
const CaptureShortcut kOptCmdJ{38, 0x900, QStringLiteral("J")};

// Registers the combination under a different signature ("OTHR", id 1), so the model's own
// registration of it fails later. Returns the reference to unregister with, or 0 when registration
// did not succeed, which callers test as false.
HotKeys::Reference holdElsewhere(HotKeys& hotKeys, const CaptureShortcut& shortcut)
{
    const HotKeys::Registration held = hotKeys.registerHotKey(
        shortcut.keyCode, shortcut.modifiers, HotKeyID{HotKeyID::fourCharCode("OTHR"), 1});
    return held.status == HotKeys::noErr ? held.reference : 0;
}

// Every capture shortcut answers a press again.
bool allRegistered(ModelFixture& fixture, const AppModel& model)
{
    // Walks every capture action in allCases order and presses its current combination. It returns
    // false at the first press that no registered hot key answers.
    for (CaptureAction action : CaptureActions::allCases()) {
        const CaptureShortcut s = model.shortcuts().value(action);
        if (!fixture.hotKeys->press(s.keyCode, s.modifiers))
            return false;
    }
    return true;
}

// Starts the model, opens the Capture tab and finds the shortcut card. Members are initialised in
// declaration order, so model must stay declared before screen, because screen is built from it.
struct ShortcutScreen {
    explicit ShortcutScreen(ModelFixture& fixture) : model(fixture.start()), screen(model)
    {
        screen.open(Tab::capture);
        card = screen.inTab<ShortcutSettings>(QStringLiteral("shortcutSettings"));
        // Replaces the hot-key action so that each fired capture action is appended to ran instead
        // of running. The lambda captures this, so ran keeps the order in which actions fire.
        model.hotkey().action = [this](CaptureAction action) { ran.append(action); };
    }

    RecorderButton* recorder(CaptureAction action) const { return card->recorder(action); }
    // Returns the row's error text only while its line is visible relative to the view, and
    // nullopt otherwise. A stale text left on a hidden line therefore reads as no error.
    std::optional<QString> errorShown(CaptureAction action) const
    {
        ErrorLine* line = card->errorLine(action);
        return line->isVisibleTo(screen.view) ? std::optional(line->text()) : std::nullopt;
    }
    // The click starts recording on that row, and the key click delivers one combination to it. In
    // these tests ControlModifier records as ⌘ and MetaModifier as ⌃; for example, Key_J with
    // Control and Alt becomes ⌥⌘J.
    void record(CaptureAction action, Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(recorder(action), Qt::LeftButton);
        QTest::keyClick(recorder(action), key, modifiers);
    }

    AppModel& model;
    SettingsScreen screen;
    ShortcutSettings* card = nullptr;
    QList<CaptureAction> ran;
};
} // namespace

class ShortcutSettingsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rowsShowTheShortcuts();
    void recordingReleasesTheHotKeysAndStores();
    void recordingEndsAndRegistersAgain_data();
    void recordingEndsAndRegistersAgain();
    void clashNamesTheOtherAction();
    void ownShortcutIsNoClashAndClearsTheLine();
    void refusedShortcutKeepsThePrevious();
    void resetToTheBuiltInShortcut();
    void presetSucceedsAndFails();
    void presetFailureGoesAfterASuccess();
    void tourAndPopup();
};

// The six rows follow allCases order, and the labels and titles lists are paired with that order
// by index. Each row's reset button is named after the action's raw value plus "ResetButton".
void ShortcutSettingsTest::rowsShowTheShortcuts()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    QVERIFY(s.card);
    const QStringList labels{"⇧⌘K", "⌥⌘K", "⌃⇧⌘K", "⌥⇧⌘K", "⇧⌘O", "⇧⌘D"};
    const QStringList titles{"Save link", "Save with a note", "Save selected tabs", "Save all tabs in window",
                             "Search open tabs", "Close duplicate tabs"};
    for (int i = 0; i < 6; ++i) {
        const CaptureAction action = CaptureActions::allCases()[i];
        QCOMPARE(s.recorder(action)->text(), labels[i]);
        QCOMPARE(s.recorder(action)->accessibleName(), QStringLiteral("Record capture keyboard shortcut"));
        QCOMPARE(s.recorder(action)->size(), QSize(145, 30));
        QVERIFY(visibleTexts(s.card).contains(titles[i]));
        auto* reset = s.card->findChild<QAbstractButton*>(CaptureActions::rawValue(action) + "ResetButton");
        QCOMPARE(reset->toolTip(), QStringLiteral("Reset ") + titles[i] + QStringLiteral(" shortcut"));
        QVERIFY(!s.errorShown(action));
    }
    QVERIFY(visibleTexts(s.card).contains(
        QStringLiteral("Click a shortcut, then press a new combination. Escape cancels.")));
}

void ShortcutSettingsTest::recordingReleasesTheHotKeysAndStores()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    RecorderButton* recorder = s.recorder(CaptureAction::note);
    QTest::mouseClick(recorder, Qt::LeftButton);
    QVERIFY(recorder->isRecording());
    QCOMPARE(recorder->text(), QStringLiteral("Press shortcut…"));
    // No capture shortcut works while recording, the one being replaced included.
    QCOMPARE(fixture.hotKeys->registeredCount(), 0);
    // With nothing registered, no press may be answered.
    QVERIFY(!fixture.hotKeys->press(40, 0x300));

    QTest::keyClick(recorder, Qt::Key_J); // no ⌘, ⌥ or ⌃: keeps recording
    QCOMPARE(recorder->text(), QStringLiteral("Use ⌘, ⌥, or ⌃ + a key"));
    // Control with Alt on J completes the recording. The model, the button label and the decoded
    // "captureShortcuts" default must all then hold kOptCmdJ.
    QTest::keyClick(recorder, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!recorder->isRecording());
    QCOMPARE(s.model.shortcuts().value(CaptureAction::note), kOptCmdJ);
    QCOMPARE(recorder->text(), QStringLiteral("⌥⌘J"));
    const auto stored = fixture.defaults->dataValue(QStringLiteral("captureShortcuts"));
    QVERIFY(stored);
    QCOMPARE(CaptureShortcutMap::decode(*stored)->value(CaptureAction::note), kOptCmdJ);
    // After recording, all six combinations answer again. The actions reach ran asynchronously, so
    // the count of six is polled.
    QVERIFY(allRegistered(fixture, s.model));
    QTRY_COMPARE(s.ran.size(), 6);
}

// Four ways a recording can end without a new combination: Escape, a click on another control,
// switching tab and destroying the view.
void ShortcutSettingsTest::recordingEndsAndRegistersAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "escape";
    QTest::newRow("a click elsewhere") << "click";
    QTest::newRow("leaving the tab") << "tab";
    QTest::newRow("leaving the screen") << "screen";
}

// Whichever way the recording ends, all six hot keys return, the shortcuts are unchanged, no row
// error is set and nothing is written to "captureShortcuts".
void ShortcutSettingsTest::recordingEndsAndRegistersAgain()
{
    QFETCH(QString, how);
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    const AppModel::Shortcuts before = s.model.shortcuts();
    QTest::mouseClick(s.recorder(CaptureAction::quick), Qt::LeftButton);
    QCOMPARE(fixture.hotKeys->registeredCount(), 0);
    if (how == u"escape") {
        QTest::keyClick(s.recorder(CaptureAction::quick), Qt::Key_Escape);
    } else if (how == u"click") {
        QTest::mouseClick(s.screen.view->findChild<QAbstractButton*>(QStringLiteral("backButton")), Qt::LeftButton);
    } else if (how == u"tab") {
        s.screen.open(Tab::library);
    } else {
        // Destroying the view in the middle of a recording must still restore the six
        // registrations.
        delete s.screen.view;
    }
    QCOMPARE(fixture.hotKeys->registeredCount(), 6);
    QCOMPARE(s.model.shortcuts(), before);
    QVERIFY(s.model.shortcutErrors().isEmpty());
    QVERIFY(!fixture.defaults->contains(QStringLiteral("captureShortcuts")));
    QVERIFY(allRegistered(fixture, s.model));
}

// Recording ⇧⌘O on quick save clashes with Search open tabs. The key press is taken by the
// recorder and does not run the search. Both the showTabSearch counter and ran must stay empty,
// even after processEvents flushes queued work.
void ShortcutSettingsTest::clashNamesTheOtherAction()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    int searches = 0;
    s.model.showTabSearch = [&] { ++searches; };
    const AppModel::Shortcuts before = s.model.shortcuts();
    // ⇧⌘O is Search open tabs: taken as the new shortcut, not run.
    s.record(CaptureAction::quick, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(s.errorShown(CaptureAction::quick), std::optional<QString>("Already used by ‘Search open tabs’."));
    QCOMPARE(s.model.shortcuts(), before);
    QCOMPARE(s.recorder(CaptureAction::quick)->text(), QStringLiteral("⇧⌘K"));
    QCoreApplication::processEvents();
    QVERIFY(s.ran.isEmpty());
    QCOMPARE(searches, 0);
    QVERIFY(allRegistered(fixture, s.model));

    // A cancelled recording leaves the line.
    QTest::mouseClick(s.recorder(CaptureAction::quick), Qt::LeftButton);
    QTest::keyClick(s.recorder(CaptureAction::quick), Qt::Key_Escape);
    // The clash line survives a recording cancelled with Escape; the next test shows a successful
    // recording clearing it.
    QVERIFY(s.errorShown(CaptureAction::quick));
}

// Recording quick save's own ⇧⌘K again is no clash with itself. It clears the line and, as a
// successful recording, writes "captureShortcuts" even though the value equals the built-in one.
void ShortcutSettingsTest::ownShortcutIsNoClashAndClearsTheLine()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    s.record(CaptureAction::quick, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(s.errorShown(CaptureAction::quick));
    s.record(CaptureAction::quick, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!s.errorShown(CaptureAction::quick));
    QVERIFY(fixture.defaults->contains(QStringLiteral("captureShortcuts")));
}

// kOptCmdJ is held under another signature first, so the model cannot register it. The row reports
// the failure, the label stays on the previous ⌥⇧⌘K, and that combination is still registered with
// the rest.
void ShortcutSettingsTest::refusedShortcutKeepsThePrevious()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    QVERIFY(holdElsewhere(*fixture.hotKeys, kOptCmdJ));
    s.record(CaptureAction::window, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(s.errorShown(CaptureAction::window),
             std::optional<QString>("Unavailable. Your previous shortcut is unchanged."));
    QCOMPARE(s.recorder(CaptureAction::window)->text(), QStringLiteral("⌥⇧⌘K"));
    QVERIFY(allRegistered(fixture, s.model));
}

// Reset restores CaptureActions::defaultShortcut for its row, which for note is ⌥⌘K.
void ShortcutSettingsTest::resetToTheBuiltInShortcut()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    s.record(CaptureAction::note, Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(s.recorder(CaptureAction::note)->text(), QStringLiteral("⌥⌘J"));
    auto* resetNote = s.card->findChild<QAbstractButton*>(QStringLiteral("noteResetButton"));
    resetNote->click();
    QCOMPARE(s.recorder(CaptureAction::note)->text(), QStringLiteral("⌥⌘K"));
    QCOMPARE(s.model.shortcuts().value(CaptureAction::note), CaptureActions::defaultShortcut(CaptureAction::note));

    // When another action now holds the built-in combination, the reset is refused.
    s.record(CaptureAction::search, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    QCOMPARE(s.errorShown(CaptureAction::search), std::optional<QString>("Already used by ‘Save selected tabs’."));
    // Moving Save selected tabs to ⌘L frees ⌃⇧⌘K, so search can take it. Resetting selected then
    // asks for ⌃⇧⌘K back, which now clashes with search, so ⌘L stays in place.
    s.record(CaptureAction::selected, Qt::Key_L, Qt::ControlModifier);
    s.record(CaptureAction::search, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
    QVERIFY(!s.errorShown(CaptureAction::search));
    s.card->findChild<QAbstractButton*>(QStringLiteral("selectedResetButton"))->click();
    QCOMPARE(s.errorShown(CaptureAction::selected), std::optional<QString>("Already used by ‘Search open tabs’."));
    QCOMPARE(s.recorder(CaptureAction::selected)->text(), QStringLiteral("⌘L"));
}

// The preset sets quick save to ⇧⌘K and note to ⇧⌘N together. A conflict with one of the app's own
// shortcuts is reported on the screen-wide error line, not on a row, and leaves every shortcut as
// it was.
void ShortcutSettingsTest::presetSucceedsAndFails()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    auto* errorLine = s.screen.view->findChild<ErrorLine*>(QStringLiteral("settingsErrorLabel"));
    auto* preset = s.card->findChild<QAbstractButton*>(QStringLiteral("memorablePresetButton"));
    QCOMPARE(preset->text(), QStringLiteral("Use memorable preset: ⇧⌘K / ⇧⌘N"));

    // Search already on ⇧⌘N: the conflict, and nothing changes.
    s.record(CaptureAction::search, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    const AppModel::Shortcuts before = s.model.shortcuts();
    preset->click();
    QVERIFY(errorLine->isVisibleTo(s.screen.view));
    QCOMPARE(errorLine->text(),
             QStringLiteral("The preset conflicts with another Tuckery shortcut. Change that shortcut first."));
    QCOMPARE(s.model.shortcuts(), before);

    // Search elsewhere: the preset applies and every row's line goes.
    s.record(CaptureAction::search, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    s.record(CaptureAction::quick, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier); // a clash line
    QVERIFY(s.errorShown(CaptureAction::quick));
    // A successful preset clears every row's clash line and the screen-wide line, and all six
    // combinations answer again.
    preset->click();
    QCOMPARE(s.recorder(CaptureAction::quick)->text(), QStringLiteral("⇧⌘K"));
    QCOMPARE(s.recorder(CaptureAction::note)->text(), QStringLiteral("⇧⌘N"));
    QVERIFY(!s.errorShown(CaptureAction::quick));
    QVERIFY(!errorLine->isVisibleTo(s.screen.view));
    QVERIFY(allRegistered(fixture, s.model));
}

// When another owner holds ⇧⌘N, the preset fails with a message different from the internal
// conflict. After the holder lets go, a second click succeeds and clears only that message. An
// unrelated model error set afterwards must survive a further preset click.
void ShortcutSettingsTest::presetFailureGoesAfterASuccess()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    auto* errorLine = s.screen.view->findChild<ErrorLine*>(QStringLiteral("settingsErrorLabel"));
    auto* preset = s.card->findChild<QAbstractButton*>(QStringLiteral("memorablePresetButton"));
    const HotKeys::Reference held = holdElsewhere(*fixture.hotKeys, kShiftCmdN);
    QVERIFY(held);
    preset->click();
    QCOMPARE(errorLine->text(),
             QStringLiteral("One of the preset shortcuts is unavailable. Your shortcuts are unchanged."));
    QVERIFY(errorLine->isVisibleTo(s.screen.view));
    QCOMPARE(s.recorder(CaptureAction::note)->text(), QStringLiteral("⌥⌘K"));
    QVERIFY(allRegistered(fixture, s.model));

    // The other application lets go; the preset now succeeds and the failure line goes.
    fixture.hotKeys->unregisterHotKey(held);
    preset->click();
    QCOMPARE(s.recorder(CaptureAction::note)->text(), QStringLiteral("⇧⌘N"));
    QVERIFY(!s.model.error());
    QVERIFY(!errorLine->isVisibleTo(s.screen.view));

    // An error that is not the preset's stays.
    s.model.setError(QStringLiteral("Export failed: disk full."));
    preset->click();
    QCOMPARE(s.model.error(), std::optional<QString>("Export failed: disk full."));
}

// The tour button shows onboarding again without undoing its completion and without changing the
// section. The popup button sends one sample error notice through showToast, and its duration must
// be 8.0.
void ShortcutSettingsTest::tourAndPopup()
{
    ModelFixture fixture;
    ShortcutScreen s(fixture);
    s.model.completeOnboarding();
    QVERIFY(!s.model.showingOnboarding());
    auto* tour = s.card->findChild<QAbstractButton*>(QStringLiteral("showTourButton"));
    QCOMPARE(tour->text(), QStringLiteral("Show the quick tour"));
    tour->click();
    QVERIFY(s.model.showingOnboarding());
    QVERIFY(s.model.onboardingCompleted());
    QCOMPARE(s.model.section(), AppSection::library); // the screen stays as it is

    QList<CaptureNotice> shown;
    s.model.showToast = [&](const CaptureNotice& notice) { shown.append(notice); };
    auto* popup = s.card->findChild<QAbstractButton*>(QStringLiteral("previewPopupButton"));
    QCOMPARE(popup->text(), QStringLiteral("Preview popup"));
    popup->click();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].title, QStringLiteral("No tabs to save"));
    QCOMPARE(shown[0].message, QStringLiteral("Open a web page first. Empty tabs and browser settings can’t be saved."));
    QVERIFY(shown[0].isError);
    QCOMPARE(shown[0].duration(), 8.0);
}

// QTEST_MAIN supplies main for this class, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(ShortcutSettingsTest)
#include "tst_ShortcutSettings.moc"
