/*
 * Drives RecorderButton, the view a ShortcutRecorder makes, inside a live window. A click or
 * start() begins recording and calls the start callback. While recording, non-modifier key presses
 * are swallowed before the focused field or window shortcuts see them. A valid combination ends
 * recording with a CaptureShortcut, and a refused key only shows a hint. Escape, a click
 * elsewhere, a second start, deactivation, hiding, reparenting and deletion each record
 * std::nullopt. Fixture builds the window and collects starts and results; keyAdaptor tests the
 * key-event conversion on its own.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include "VirtualKeys.h"
#include "system/ShortcutRecorder.h"

namespace {
// Counts the key presses (other than modifier keys) that reach a widget.
class KeyCounter : public QObject {
public:
    int presses = 0;
    // Modifier keys are skipped because QTest::keyClick with modifiers also sends a press for each
    // modifier key, and those are not what the tests count.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt && key != Qt::Key_Meta)
                ++presses;
        }
        // Never consumes the event, so counting does not change what the widget receives.
        return false;
    }
};
} // namespace

class ShortcutRecorderTest : public QObject {
    Q_OBJECT

    struct Fixture {
        // Owns the field and the button through its layout; destroying the fixture deletes both.
        QWidget window;
        QLineEdit* field = nullptr;
        RecorderButton* button = nullptr;
        int starts = 0;
        // Results in the order they arrived; std::nullopt marks a cancelled recording.
        QList<std::optional<CaptureShortcut>> records;

        Fixture()
        {
            auto* layout = new QVBoxLayout(&window);
            field = new QLineEdit;
            // The recorder is a local that ends with the constructor, yet its callbacks still fire
            // later, so the button keeps what it needs from it.
            ShortcutRecorder recorder{QStringLiteral("⇧⌘K"), [this] { ++starts; },
                                      [this](std::optional<CaptureShortcut> s) { records << s; }};
            button = recorder.makeView();
            layout->addWidget(field);
            layout->addWidget(button);
            window.show();
            window.activateWindow();
            // Focus goes to the field so the test keys land there, which shows the recorder
            // intercepts them before the field.
            field->setFocus();
        }
    };

private Q_SLOTS:
    void recordsAValidCombination()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        QCOMPARE(f.button->text(), QStringLiteral("⇧⌘K"));
        QCOMPARE(f.button->accessibleName(), QStringLiteral("Record capture keyboard shortcut"));
        KeyCounter counter;
        f.field->installEventFilter(&counter);

        QTest::mouseClick(f.button, Qt::LeftButton);
        QVERIFY(f.button->isRecording());
        QCOMPARE(f.starts, 1);
        QCOMPARE(f.button->text(), QStringLiteral("Press shortcut…"));

        // A label update while recording keeps the prompt.
        ShortcutRecorder{QStringLiteral("⌥⌘K"), {}, {}}.updateView(f.button);
        QCOMPARE(f.button->text(), QStringLiteral("Press shortcut…"));

        // K alone: the hint, the key reaches nothing, recording goes on.
        QTest::keyClick(f.field, Qt::Key_K);
        // With no modifier the key is refused; at least one of ⌘, ⌥ or ⌃ is required, and Shift
        // alone does not count.
        QCOMPARE(f.button->text(), QStringLiteral("Use ⌘, ⌥, or ⌃ + a key"));
        QVERIFY(f.button->isRecording());
        QCOMPARE(counter.presses, 0);
        QVERIFY(f.records.isEmpty());

        // Ctrl+K (⌘K): its event text is a control character; the key decides.
        QTest::keyClick(f.field, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(f.records.size(), 1);
        QCOMPARE(*f.records.first(), (CaptureShortcut{40, 0x100, QStringLiteral("K")}));
        QVERIFY(!f.button->isRecording());
        QCOMPARE(f.button->text(), QStringLiteral("⌥⌘K")); // the label last given
        QCOMPARE(counter.presses, 0);

        // After the recording, keys reach the window again.
        QTest::keyClick(f.field, Qt::Key_A);
        QCOMPARE(counter.presses, 1);
        // Keys after the recording do not start a new one.
        QCOMPARE(f.starts, 1);
    }

    // A key Qt cannot name is no modifier: it gets the hint and reaches nothing, and the
    // recording goes on.
    void anUnknownKeyIsRefused_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::newRow("alone") << int(Qt::NoModifier);
        QTest::newRow("with ctrl") << int(Qt::ControlModifier);
        QTest::newRow("with ctrl and alt") << int(Qt::ControlModifier | Qt::AltModifier);
    }

    void anUnknownKeyIsRefused()
    {
        QFETCH(int, modifiers);
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        KeyCounter counter;
        f.field->installEventFilter(&counter);
        f.button->start();

        // The event carries text, and the field stays empty, which shows the text was never typed.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::KeyboardModifiers(modifiers), QStringLiteral("x"));
        QApplication::sendEvent(f.field, &press);
        QCOMPARE(f.button->text(), QStringLiteral("Use ⌘, ⌥, or ⌃ + a key"));
        QVERIFY(f.button->isRecording());
        QVERIFY(f.records.isEmpty());
        QCOMPARE(counter.presses, 0);
        QCOMPARE(f.field->text(), QString());

        // A valid combination still completes the same recording, which proves the refused key did
        // not end it.
        QTest::keyClick(f.field, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QCOMPARE(f.records.size(), 1);
        QVERIFY(f.records.first().has_value());
    }

    void keyAdaptor_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("label"); // empty: refused
        QTest::newRow("alt space") << int(Qt::Key_Space) << int(Qt::AltModifier) << "⌥Space";
        QTest::newRow("meta shift ctrl K") << int(Qt::Key_K) << int(Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier) << "⌃⇧⌘K";
        QTest::newRow("all four D") << int(Qt::Key_D) << int(Qt::MetaModifier | Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier) << "⌃⌥⇧⌘D";
        QTest::newRow("ctrl digit") << int(Qt::Key_5) << int(Qt::ControlModifier) << "⌘5";
        // Shift is the only modifier, so the key is refused.
        QTest::newRow("shift only") << int(Qt::Key_K) << int(Qt::ShiftModifier) << "";
        // Arrows, function keys, Return, Tab, Backspace, Delete and keypad Enter are refused even
        // with Ctrl.
        QTest::newRow("ctrl up arrow") << int(Qt::Key_Up) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl F5") << int(Qt::Key_F5) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl backspace") << int(Qt::Key_Backspace) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl delete") << int(Qt::Key_Delete) << int(Qt::ControlModifier) << "";
        QTest::newRow("ctrl keypad enter") << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "";
    }

    void keyAdaptor()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, label);
        // The event text is what a terminal would give (a control character), never used.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("\x0b"));
        // Converts through VirtualKeys::keyPress and CaptureShortcut::from without any widget or
        // recording.
        const std::optional<CaptureShortcut> shortcut = CaptureShortcut::from(VirtualKeys::keyPress(event));
        if (label.isEmpty())
            QVERIFY(!shortcut);
        else
            QCOMPARE(shortcut ? shortcut->label() : QString(), label);
    }

    void everyCancelEndsWithNone()
    {
        // Escape: none, and the window never sees the key (it would close a dialog).
        {
            Fixture f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            KeyCounter counter;
            f.field->installEventFilter(&counter);
            // Also watched on the window, so an Escape passed on to the parent would be counted.
            f.window.installEventFilter(&counter);
            f.button->start();
            QTest::keyClick(f.field, Qt::Key_Escape);
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
            QCOMPARE(counter.presses, 0);
            // A cancel restores the idle label.
            QCOMPARE(f.button->text(), QStringLiteral("⇧⌘K"));
        }
        // A click elsewhere: none, and the click still acts.
        {
            Fixture f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            // Focus starts on the button so the click on the field has to move it.
            f.button->setFocus();
            f.button->start();
            QTest::mouseClick(f.field, Qt::LeftButton);
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
            // QTRY_VERIFY waits, since the focus change may arrive through the event loop.
            QTRY_VERIFY(f.field->hasFocus());
        }
        // The action arriving again (keyboard activation of the button): none.
        {
            Fixture f;
            f.button->start();
            // The second start() ends the recording the first began instead of starting again.
            f.button->start();
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
            QVERIFY(!f.button->isRecording());
        }
        // The window loses activation.
        {
            Fixture f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            f.button->start();
            QEvent deactivate(QEvent::WindowDeactivate);
            // Deactivation is sent directly instead of activating some other window.
            QCoreApplication::sendEvent(&f.window, &deactivate);
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
        }
        // The settings view closes while recording.
        {
            Fixture f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            f.button->start();
            f.window.hide();
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
        }
        // The button is taken out of its window.
        {
            Fixture f;
            QVERIFY(QTest::qWaitForWindowExposed(&f.window));
            f.button->start();
            QWidget other;
            f.button->setParent(&other);
            QCOMPARE(f.records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
            // Put back so the fixture's window owns the button again before other is destroyed at
            // the end of the block.
            f.button->setParent(&f.window);
        }
    }

    void destroyedWhileRecording()
    {
        QList<std::optional<CaptureShortcut>> records;
        QWidget window;
        KeyCounter counter;
        window.installEventFilter(&counter);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // QPointer becomes null once the button is deleted; the button gets the window as its
        // parent.
        QPointer<RecorderButton> button =
            ShortcutRecorder{QStringLiteral("⇧⌘K"), {}, [&](std::optional<CaptureShortcut> s) { records << s; }}
                .makeView(&window);
        button->start();
        // Deleting the button in the middle of a recording still reports std::nullopt.
        delete button;
        QCOMPARE(records, QList<std::optional<CaptureShortcut>>({std::nullopt}));
        // The event filter went with the recording: keys reach the window again.
        QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
        QCOMPARE(counter.presses, 1);
    }

    void windowShortcutsDoNotFireWhileRecording()
    {
        Fixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.window));
        int fired = 0;
        // A window-wide Ctrl+Q shortcut that would fire if the recorder let the press through.
        auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &f.window);
        connect(quit, &QShortcut::activated, this, [&] { ++fired; });
        f.button->start();
        QTest::keyClick(f.field, Qt::Key_Q, Qt::ControlModifier);
        // The press became the recorded ⌘Q instead of activating the window shortcut.
        QCOMPARE(fired, 0);
        QCOMPARE(f.records.size(), 1);
        QCOMPARE(f.records.first()->label(), QStringLiteral("⌘Q"));
        QTest::keyClick(f.field, Qt::Key_Q, Qt::ControlModifier);
        // With recording over, the same press reaches the shortcut again.
        QCOMPARE(fired, 1);
    }
};

QTEST_MAIN(ShortcutRecorderTest)
#include "tst_ShortcutRecorder.moc"
