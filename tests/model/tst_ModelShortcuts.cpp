// Shortcut configuration: recording, resetting, cancelling and the memorable preset, against
// the process's in-process hot keys, where "another application" holds a combination by
// registering it under its own signature.
#include "ModelFixture.h"

namespace {
const CaptureShortcut kShiftCmdO{31, 0x300, QStringLiteral("O")};
const CaptureShortcut kShiftCmdN{45, 0x300, QStringLiteral("N")};
const CaptureShortcut kCmdJ{38, 0x100, QStringLiteral("J")};

// Holds a combination as another application would.
void holdElsewhere(HotKeys& hotKeys, const CaptureShortcut& shortcut)
{
    // Registers directly on the fixture's HotKeys under the "OTHR" signature with id 1, so a later
    // registration of the same key code and modifiers by the model is refused. On failure QCOMPARE
    // only returns from this helper, not from the calling test, so the test carries on.
    const HotKeys::Registration held = hotKeys.registerHotKey(
        shortcut.keyCode, shortcut.modifiers, HotKeyID{HotKeyID::fourCharCode("OTHR"), 1});
    QCOMPARE(held.status, HotKeys::noErr);
}

// Reads what the model persisted under "captureShortcuts". It yields nullopt when nothing was
// written, which is how QVERIFY(!stored(fixture)) checks that a refused change left the defaults
// untouched.
std::optional<AppModel::Shortcuts> stored(const ModelFixture& fixture)
{
    const auto data = fixture.defaults->dataValue(QStringLiteral("captureShortcuts"));
    return data ? CaptureShortcutMap::decode(*data) : std::nullopt;
}
} // namespace

// Each slot builds its own ModelFixture, so hot keys and stored defaults start fresh in every
// test.
class ModelShortcuts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clashWithAnotherAction();
    void sameShortcutForItselfIsNoClash();
    void acceptedShortcutIsRegisteredAndStored();
    void refusedShortcutKeepsThePrevious();
    void cancelRegistersAgain();
    void startupRefusalsBecomeRowErrors();
    void memorablePreset();
    void presetRefusals();
    void presetSuccessClearsItsEarlierFailure();
};

void ModelShortcuts::clashWithAnotherAction()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Releasing the model's hot keys first puts it in the recording state, and the count of 0
    // confirms that none are left registered.
    model.hotkey().unregister(); // the settings row starts recording
    QCOMPARE(fixture.hotKeys->registeredCount(), 0);

    // ⇧⌘O belongs to "Search open tabs"; a different display character still clashes.
    model.configureShortcut(CaptureShortcut{31, 0x300, QStringLiteral("Ø")}, CaptureAction::quick);
    // The clash is judged on key code and modifiers. "Ø" differs from kShiftCmdO's "O" yet is
    // still refused, and quick keeps its default shortcut.
    QCOMPARE(model.shortcutErrors().value(CaptureAction::quick),
             QStringLiteral("Already used by ‘Search open tabs’."));
    QCOMPARE(model.shortcuts().value(CaptureAction::quick), CaptureActions::defaultShortcut(CaptureAction::quick));
    QVERIFY(!stored(fixture));
    // Even after a refusal the whole set of six is registered again, matching the six entries
    // stored in acceptedShortcutIsRegisteredAndStored.
    QCOMPARE(fixture.hotKeys->registeredCount(), 6); // registered again all the same

    // Resetting to the built-in shortcut goes through the same test.
    model.configureShortcut(kShiftCmdN, CaptureAction::search);
    QVERIFY(!model.shortcutErrors().contains(CaptureAction::search));
    model.configureShortcut(kCmdJ, CaptureAction::quick);
    model.configureShortcut(CaptureActions::defaultShortcut(CaptureAction::search), CaptureAction::note);
    QVERIFY(!model.shortcutErrors().contains(CaptureAction::note)); // ⇧⌘O is free now
}

void ModelShortcuts::sameShortcutForItselfIsNoClash()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Giving quick the shortcut it already has must not count as a clash with itself. The accepted
    // set is then written out in full.
    model.configureShortcut(CaptureActions::defaultShortcut(CaptureAction::quick), CaptureAction::quick);
    QVERIFY(model.shortcutErrors().isEmpty());
    QCOMPARE(stored(fixture), std::optional(model.shortcuts()));
}

void ModelShortcuts::acceptedShortcutIsRegisteredAndStored()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    QList<CaptureAction> pressed;
    // Replaces the hot key callback so the test can see which action a press triggers.
    model.hotkey().action = [&](CaptureAction action) { pressed.append(action); };
    model.configureShortcut(kCmdJ, CaptureAction::duplicates);
    QCOMPARE(model.shortcuts().value(CaptureAction::duplicates), kCmdJ);
    QCOMPARE(stored(fixture)->value(CaptureAction::duplicates), kCmdJ);
    // All six actions are stored together under one key, and nothing is written under the singular
    // "captureShortcut" key.
    QCOMPARE(stored(fixture)->size(), 6);
    QVERIFY(!fixture.defaults->contains(QStringLiteral("captureShortcut")));
    // press reports whether a registered hot key matched. The test then polls for the callback for
    // up to 30000 ms rather than expecting it at once.
    QVERIFY(fixture.hotKeys->press(kCmdJ.keyCode, kCmdJ.modifiers));
    QVERIFY(!fixture.hotKeys->press(2, 0x300)); // the old ⇧⌘D is released
    QVERIFY(QTest::qWaitFor([&] { return !pressed.isEmpty(); }, 30000));
    QCOMPARE(pressed, QList<CaptureAction>{CaptureAction::duplicates});
}

void ModelShortcuts::refusedShortcutKeepsThePrevious()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    holdElsewhere(*fixture.hotKeys, kCmdJ);
    // This refusal comes from the combination being held elsewhere, not from another action. It
    // therefore gets the "previous shortcut is unchanged" wording, and nothing is stored.
    model.configureShortcut(kCmdJ, CaptureAction::note);
    QCOMPARE(model.shortcutErrors().value(CaptureAction::note),
             QStringLiteral("Unavailable. Your previous shortcut is unchanged."));
    QCOMPARE(model.shortcuts().value(CaptureAction::note), CaptureActions::defaultShortcut(CaptureAction::note));
    QVERIFY(!stored(fixture));
    // The failed attempt left note's old registration in place.
    QVERIFY(fixture.hotKeys->press(40, 0x900)); // ⌥⌘K still works

    // A later accepted change removes the row's text.
    model.configureShortcut(kShiftCmdN, CaptureAction::note);
    // The accepted change clears only note's own row error.
    QVERIFY(!model.shortcutErrors().contains(CaptureAction::note));
}

void ModelShortcuts::cancelRegistersAgain()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.hotkey().unregister();
    // Meanwhile another application took ⇧⌘D.
    holdElsewhere(*fixture.hotKeys, CaptureActions::defaultShortcut(CaptureAction::duplicates));
    // Cancelling with nullopt registers the whole set again. The refusal lands on the duplicates
    // row, whose default is now held, not on quick, the row being cancelled, and it is the only
    // error.
    model.configureShortcut(std::nullopt, CaptureAction::quick);
    QCOMPARE(model.shortcutErrors().value(CaptureAction::duplicates),
             QStringLiteral("Unavailable. Choose another shortcut."));
    QCOMPARE(model.shortcutErrors().size(), 1);
    QVERIFY(!stored(fixture));
    // The other shortcuts, such as this one, are registered again after the cancel.
    QVERIFY(fixture.hotKeys->press(40, 0x300));
}

void ModelShortcuts::startupRefusalsBecomeRowErrors()
{
    ModelFixture fixture;
    // Holding the search default before start() makes the initial registration fail. That failure
    // gets its own "Already in use" wording, distinct from refusals while recording.
    holdElsewhere(*fixture.hotKeys, CaptureActions::defaultShortcut(CaptureAction::search));
    AppModel& model = fixture.start();
    QCOMPARE(model.shortcutErrors(),
             (QHash<CaptureAction, QString>{
                 {CaptureAction::search, QStringLiteral("Already in use. Choose another shortcut.")}}));

    // An accepted change for another row reports that the search shortcut is still held.
    model.configureShortcut(kCmdJ, CaptureAction::window);
    // Re-registering after window's accepted change meets the held search shortcut again, so that
    // row's error persists while window's change is still stored.
    QCOMPARE(model.shortcutErrors().value(CaptureAction::search),
             QStringLiteral("Already in use. Choose another shortcut."));
    QCOMPARE(stored(fixture)->value(CaptureAction::window), kCmdJ);
}

void ModelShortcuts::memorablePreset()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    model.configureShortcut(kCmdJ, CaptureAction::quick);
    // Window's attempt at this held combination leaves an error on its row, which the preset must
    // clear.
    holdElsewhere(*fixture.hotKeys, CaptureShortcut{37, 0x100, QStringLiteral("L")});
    model.configureShortcut(CaptureShortcut{37, 0x100, QStringLiteral("L")}, CaptureAction::window);
    QVERIFY(model.shortcutErrors().contains(CaptureAction::window));

    // The preset sets quick to key 40 with 0x300, sets note to kShiftCmdN and returns window to
    // its default. Afterwards no row errors remain, the full set is stored, and quick's previous
    // kCmdJ no longer answers.
    model.applyMemorableShortcuts();
    QVERIFY(!model.error());
    QCOMPARE(model.shortcuts().value(CaptureAction::quick), (CaptureShortcut{40, 0x300, "K"}));
    QCOMPARE(model.shortcuts().value(CaptureAction::note), kShiftCmdN);
    QCOMPARE(model.shortcuts().value(CaptureAction::window), CaptureActions::defaultShortcut(CaptureAction::window));
    QVERIFY(model.shortcutErrors().isEmpty());
    QCOMPARE(stored(fixture), std::optional(model.shortcuts()));
    QVERIFY(fixture.hotKeys->press(45, 0x300));
    QVERIFY(!fixture.hotKeys->press(kCmdJ.keyCode, kCmdJ.modifiers));
}

void ModelShortcuts::presetRefusals()
{
    {
        // Search already has ⇧⌘N: the preset conflicts and nothing changes.
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // Search already has the preset's note shortcut, so the preset reports a model-wide error
        // rather than a row error and changes nothing.
        model.configureShortcut(kShiftCmdN, CaptureAction::search);
        const AppModel::Shortcuts before = model.shortcuts();
        model.applyMemorableShortcuts();
        QCOMPARE(model.error(), std::optional(QStringLiteral(
                                    "The preset conflicts with another Tuckery shortcut. Change that shortcut first.")));
        QCOMPARE(model.shortcuts(), before);
    }
    {
        // Another application holds ⇧⌘N: refused, the previous set registered again.
        ModelFixture fixture;
        AppModel& model = fixture.start();
        // Here the combination is held outside the model. The message differs, nothing is stored,
        // and note's old shortcut is registered again.
        holdElsewhere(*fixture.hotKeys, kShiftCmdN);
        const AppModel::Shortcuts before = model.shortcuts();
        model.applyMemorableShortcuts();
        QCOMPARE(model.error(), std::optional(QStringLiteral(
                                    "One of the preset shortcuts is unavailable. Your shortcuts are unchanged.")));
        QCOMPARE(model.shortcuts(), before);
        QVERIFY(!stored(fixture));
        QVERIFY(fixture.hotKeys->press(40, 0x900)); // ⌥⌘K for note again
    }
}

void ModelShortcuts::presetSuccessClearsItsEarlierFailure()
{
    ModelFixture fixture;
    AppModel& model = fixture.start();
    // Unlike holdElsewhere, the registration is kept so its reference can release the combination
    // later.
    const HotKeys::Registration held = fixture.hotKeys->registerHotKey(
        kShiftCmdN.keyCode, kShiftCmdN.modifiers, HotKeyID{HotKeyID::fourCharCode("OTHR"), 1});
    QCOMPARE(held.status, HotKeys::noErr);
    model.applyMemorableShortcuts();
    QVERIFY(model.error());

    // Once the combination is free the preset succeeds, and its failure is no longer shown.
    fixture.hotKeys->unregisterHotKey(held.reference);
    model.applyMemorableShortcuts();
    QCOMPARE(model.shortcuts().value(CaptureAction::note), kShiftCmdN);
    QVERIFY(!model.error());

    // The same after a conflict; an error of another action stays.
    model.configureShortcut(kCmdJ, CaptureAction::note);
    model.configureShortcut(kShiftCmdN, CaptureAction::search);
    model.applyMemorableShortcuts();
    QVERIFY(model.error());
    model.configureShortcut(CaptureActions::defaultShortcut(CaptureAction::search), CaptureAction::search);
    model.applyMemorableShortcuts();
    QVERIFY(!model.error());
    // An unrelated error set through setError survives a successful preset; only the preset's own
    // failure is cleared.
    model.setError(QStringLiteral("Export failed: disk full."));
    model.applyMemorableShortcuts();
    QCOMPARE(model.error(), std::optional<QString>("Export failed: disk full."));
}

// QTEST_MAIN creates the application and runs each private slot as a test. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ModelShortcuts)
#include "tst_ModelShortcuts.moc"
