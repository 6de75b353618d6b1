/*
 * Checks GlobalShortcut against a real X server, with key presses sent from outside the
 * application through xdotool. Each test builds its own GlobalShortcut, points its action callback
 * at a local record, and registers a map of capture actions to shortcuts. registerShortcuts
 * returns the actions it could not register, so an empty list means every combination was taken.
 * Combinations then fire the callback until unregister, and firing resumes after registering
 * again.
 */
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include "system/GlobalShortcut.h"

#include "XdoTool.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

// System-wide hot keys on a real X server: the key presses come from outside the application.
class GlobalHotKeysTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        REQUIRE_XDOTOOL_ON_X_SERVER();
    }

    void pressInAnyApplicationReachesTheAction()
    {
        GlobalShortcut shortcut;
        // Presses sent by xdotool only reach the callback if the hot keys are grabbed system-wide,
        // so the rest of the test depends on this.
        QVERIFY(HotKeys::application().isSystemWide());
        QList<CaptureAction> pressed;
        shortcut.action = [&](CaptureAction action) { pressed << action; };
        QHash<CaptureAction, CaptureShortcut> map;
        for (CaptureAction action : CaptureActions::allCases())
            map.insert(action, CaptureActions::defaultShortcut(action));
        QCOMPARE(shortcut.registerShortcuts(map), QList<CaptureAction>());

        // The trailing comments give each key in the shortcut's own notation: ⌘ is sent as ctrl, ⌃
        // as super and ⌥ as alt.
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+k")));    // ⇧⌘K
        QTRY_COMPARE(pressed, QList<CaptureAction>({CaptureAction::quick}));
        QVERIFY(sendKeys(QStringLiteral("super+ctrl+shift+k"))); // ⌃⇧⌘K
        QVERIFY(sendKeys(QStringLiteral("ctrl+alt+k")));       // ⌥⌘K
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+d")));     // ⇧⌘D
        // The list is compared in order, so each press must arrive in the order the keys were
        // sent.
        QTRY_COMPARE(pressed, QList<CaptureAction>({CaptureAction::quick, CaptureAction::selected,
                                                    CaptureAction::note, CaptureAction::duplicates}));

        // A combination that is not registered does nothing; after unregister nothing fires.
        QVERIFY(sendKeys(QStringLiteral("ctrl+k")));
        // The unregistered ctrl+k was sent before this call, so the count check below covers both
        // that combination and the presses after unregistering.
        shortcut.unregister();
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+k")));
        // A fixed wait rather than QTRY, because nothing is expected and a retrying check would
        // pass at once.
        QTest::qWait(300);
        QCOMPARE(pressed.size(), 4);

        // Registered again, it fires again.
        QCOMPARE(shortcut.registerShortcuts({{CaptureAction::search, CaptureActions::defaultShortcut(CaptureAction::search)}}),
                 QList<CaptureAction>());
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+o")));
        QTRY_COMPARE(pressed.size(), 5);
        QCOMPARE(pressed.last(), CaptureAction::search);
    }

    void aHeldCombinationFiresOnce()
    {
        GlobalShortcut shortcut;
        int presses = 0;
        shortcut.action = [&](CaptureAction) { ++presses; };
        QCOMPARE(shortcut.registerShortcuts({{CaptureAction::quick, CaptureActions::defaultShortcut(CaptureAction::quick)}}),
                 QList<CaptureAction>());
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("ctrl+shift+k")});
        // Holding the keys past the delay makes the X server auto-repeat them, and those repeated
        // presses must not fire again.
        QTest::qWait(1200); // longer than the auto-repeat delay
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("ctrl+shift+k")});
        QTRY_COMPARE(presses, 1);
        // A second check after a pause catches a repeat that arrives late.
        QTest::qWait(200);
        QCOMPARE(presses, 1);
    }

    void combinationHeldByAnotherClientFails()
    {
        // Another X client grabs ⇧⌘D (Ctrl+Shift+D) first.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(other));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
        // The returned keycode array ends with XCB_NO_SYMBOL and is allocated for the caller, so
        // it is freed once the first code is copied.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, 'd');
        QVERIFY(codes && codes[0] != XCB_NO_SYMBOL);
        const xcb_keycode_t code = codes[0];
        std::free(codes);
        xcb_key_symbols_free(symbols);
        // The checked request waits for the server's reply, so the other client holds the grab
        // before GlobalShortcut tries to register.
        xcb_generic_error_t* error = xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT, code,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        QVERIFY(!error);

        GlobalShortcut shortcut;
        QList<CaptureAction> pressed;
        shortcut.action = [&](CaptureAction action) { pressed << action; };
        QHash<CaptureAction, CaptureShortcut> map{
            {CaptureAction::duplicates, CaptureActions::defaultShortcut(CaptureAction::duplicates)},
            {CaptureAction::search, CaptureActions::defaultShortcut(CaptureAction::search)}};
        // Only duplicates fails, because its default is the grabbed Ctrl+Shift+D. Search still
        // registers and is the one reference kept.
        QCOMPARE(shortcut.registerShortcuts(map), QList<CaptureAction>({CaptureAction::duplicates}));
        QCOMPARE(shortcut.references().size(), 1);
        QVERIFY(sendKeys(QStringLiteral("ctrl+shift+o")));
        QTRY_COMPARE(pressed, QList<CaptureAction>({CaptureAction::search}));

        xcb_disconnect(other);
    }
};

QTEST_MAIN(GlobalHotKeysTest)
#include "tst_GlobalHotKeys.moc"
