/*
 * Checks GlobalShortcut against an in-process HotKeys. Registering a map of capture actions holds
 * one hot key per action. A press is answered at once, but the action runs later on the event
 * loop. Events with a foreign signature or an id the handler does not accept are refused. With
 * application keys watched, a matching key press is taken before the focused widget sees it.
 * Destroying the shortcut releases its keys and its handler. defaults() builds the full action
 * map, and KeyWatcher observes key presses without consuming them.
 */
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "system/GlobalShortcut.h"

namespace {
// Pairs every action from CaptureActions::allCases() with its default shortcut; registering this
// map gives the six hot keys the tests below count.
QHash<CaptureAction, CaptureShortcut> defaults()
{
    QHash<CaptureAction, CaptureShortcut> map;
    for (CaptureAction action : CaptureActions::allCases())
        map.insert(action, CaptureActions::defaultShortcut(action));
    return map;
}

class KeyWatcher : public QObject {
public:
    explicit KeyWatcher(std::function<void(QKeyEvent*)> onKey) : m_onKey(std::move(onKey)) {}
    // Returns false so the key press still travels on to the watched widget; a count of zero
    // therefore means something earlier consumed the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            m_onKey(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    std::function<void(QKeyEvent*)> m_onKey;
};
} // namespace

// In-process delivery (the offscreen platform has no system-wide grabs).
class GlobalShortcutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void registersAndDeliversOnTheMainLoop()
    {
        HotKeys hotKeys;
        // The tests rely on the mode without system-wide grabs, where presses are injected through
        // press() and deliver() instead of coming from the window system.
        QVERIFY(!hotKeys.isSystemWide());
        GlobalShortcut shortcut(&hotKeys);
        QList<CaptureAction> pressed;
        shortcut.action = [&](CaptureAction action) { pressed << action; };

        QCOMPARE(shortcut.registerShortcuts(defaults()), QList<CaptureAction>());
        // One registration per action in defaults().
        QCOMPARE(hotKeys.registeredCount(), 6);
        // The same set again: the first is released before the second is registered.
        QCOMPARE(shortcut.registerShortcuts(defaults()), QList<CaptureAction>());
        QCOMPARE(hotKeys.registeredCount(), 6);

        QVERIFY(hotKeys.press(31, 0x300)); // ⇧⌘O
        QVERIFY(hotKeys.press(40, 0x1300)); // ⌃⇧⌘K
        QVERIFY(pressed.isEmpty()); // never inside the handler
        // QTRY_COMPARE spins the event loop until the queued actions have run, and they arrive in
        // press order.
        QTRY_COMPARE(pressed, QList<CaptureAction>({CaptureAction::search, CaptureAction::selected}));
        // press() answers false when no registered hot key matches the key code and modifier mask;
        // here the key code is the same as for ⌃⇧⌘K but with fewer modifier bits.
        QVERIFY(!hotKeys.press(40, 0x100)); // ⌘K is not registered
    }

    void partialSetsAndFailures()
    {
        HotKeys hotKeys;
        GlobalShortcut shortcut(&hotKeys);
        QHash<CaptureAction, CaptureShortcut> two{
            {CaptureAction::quick, CaptureActions::defaultShortcut(CaptureAction::quick)},
            {CaptureAction::search, CaptureActions::defaultShortcut(CaptureAction::search)}};
        QCOMPARE(shortcut.registerShortcuts(two), QList<CaptureAction>());
        QCOMPARE(shortcut.references().size(), 2);

        // Another holder of ⇧⌘D: only that action fails, the rest stay registered.
        GlobalShortcut other(&hotKeys);
        QCOMPARE(other.registerShortcuts({{CaptureAction::duplicates, CaptureActions::defaultShortcut(CaptureAction::duplicates)}}),
                 QList<CaptureAction>());
        // Only duplicates fails because other already holds its combination; the count of six is
        // five from shortcut plus one from other.
        QCOMPARE(shortcut.registerShortcuts(defaults()), QList<CaptureAction>({CaptureAction::duplicates}));
        QCOMPARE(hotKeys.registeredCount(), 6);

        // An empty map releases everything.
        QCOMPARE(shortcut.registerShortcuts({}), QList<CaptureAction>());
        QCOMPARE(shortcut.references().size(), 0);
        // The single remaining registration belongs to other, which the empty map of shortcut does
        // not touch.
        QCOMPARE(hotKeys.registeredCount(), 1);
        shortcut.unregister();
        // After the empty registration, unregister() has nothing of its own left to release.
        QCOMPARE(hotKeys.registeredCount(), 1);
    }

    void handlerAnswers()
    {
        HotKeys hotKeys;
        GlobalShortcut shortcut(&hotKeys);
        int calls = 0;
        shortcut.action = [&](CaptureAction) { ++calls; };

        const quint32 theirs = HotKeyID::fourCharCode("ABCD");
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{theirs, 1}}), HotKeys::eventNotHandledErr);
        // Ids 0 and 7 are refused even under GlobalShortcut's own signature, while ids 1 and 2
        // below are accepted although this test registered nothing.
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 0}}), HotKeys::eventNotHandledErr);
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 7}}), HotKeys::eventNotHandledErr);
        // An event that carries no hot-key id at all.
        QCOMPARE(hotKeys.deliver(HotKeyEvent{}), HotKeys::eventNotHandledErr);
        // Running queued events first makes calls == 0 show that nothing was scheduled, not merely
        // that it has not run yet.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);

        // Two presses in quick succession: two calls.
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 1}}), HotKeys::noErr);
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 1}}), HotKeys::noErr);
        QTRY_COMPARE(calls, 2);

        // No action set: answered, nothing runs.
        shortcut.action = nullptr;
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 2}}), HotKeys::noErr);
        QCoreApplication::processEvents();
        QCOMPARE(calls, 2);

        // Another component's handler still receives its own events.
        int theirCalls = 0;
        // A second handler that claims only its own signature, as GlobalShortcut's handler does
        // with its own.
        const auto ref = hotKeys.installHandler([&](const HotKeyEvent& event) {
            if (!event.hotKeyID || event.hotKeyID->signature != theirs)
                return HotKeys::eventNotHandledErr;
            ++theirCalls;
            return HotKeys::noErr;
        });
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{theirs, 9}}), HotKeys::noErr);
        // Checked without running the event loop: unlike GlobalShortcut's action, this handler
        // counts synchronously inside deliver().
        QCOMPARE(theirCalls, 1);
        // Removed before the captured locals go out of scope.
        hotKeys.removeHandler(ref);
    }

    // watchApplicationKeys() lets HotKeys see the application's own key events. In these tests
    // Ctrl stands for ⌘, so Ctrl+Shift+K matches quick and Ctrl+Shift+Meta+K matches selected.
    void applicationKeysWithoutGrabs()
    {
        HotKeys hotKeys;
        hotKeys.watchApplicationKeys();
        GlobalShortcut shortcut(&hotKeys);
        QList<CaptureAction> pressed;
        shortcut.action = [&](CaptureAction action) { pressed << action; };
        shortcut.registerShortcuts(defaults());

        QLineEdit field;
        int reachedField = 0;
        // Adds one for each K press that reaches the field, whatever its modifiers.
        KeyWatcher watcher([&](QKeyEvent* event) { reachedField += event->key() == Qt::Key_K; });
        field.installEventFilter(&watcher);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier | Qt::MetaModifier);
        QTRY_COMPARE(pressed, QList<CaptureAction>({CaptureAction::quick, CaptureAction::selected}));
        QCOMPARE(reachedField, 0); // the field never saw them

        // Other keys are left alone, and so is everything once unregistered.
        QTest::keyClick(&field, Qt::Key_K);
        // Once unregistered, Ctrl+Shift+K is no longer taken and passes to the field.
        shortcut.unregister();
        QTest::keyClick(&field, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        // Only the plain K types a character; the Ctrl+Shift+K that reached the field inserts
        // nothing.
        QCOMPARE(field.text(), QStringLiteral("k"));
        // The plain K plus the Ctrl+Shift+K pressed after unregister().
        QCOMPARE(reachedField, 2);
        QCOMPARE(pressed.size(), 2);
    }

    void teardownReleasesKeysAndHandler()
    {
        HotKeys hotKeys;
        int calls = 0;
        {
            GlobalShortcut shortcut(&hotKeys);
            shortcut.action = [&](CaptureAction) { ++calls; };
            shortcut.registerShortcuts(defaults());
            // A press scheduled just before teardown runs nothing afterwards.
            QVERIFY(hotKeys.press(40, 0x300));
        }
        // Leaving the scope destroyed the shortcut, which released every key it held.
        QCOMPARE(hotKeys.registeredCount(), 0);
        // Its handler went with it, so even its own signature is now refused.
        QCOMPARE(hotKeys.deliver(HotKeyEvent{HotKeyID{GlobalShortcut::signature, 1}}), HotKeys::eventNotHandledErr);
        QCoreApplication::processEvents();
        // The press queued before destruction, flushed here, runs no action.
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(GlobalShortcutTest)
#include "tst_GlobalShortcut.moc"
