#include <QKeyEvent>
#include <QSet>
#include <QTest>

#include "VirtualKeys.h"

class VirtualKeysTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void tableIsConsistent()
    {
        QSet<quint32> codes;
        QSet<quint32> keysyms;
        for (const VirtualKeys::Key& key : VirtualKeys::table()) {
            QVERIFY2(!codes.contains(key.keyCode), qPrintable(QString::number(key.keyCode)));
            codes.insert(key.keyCode);
            QVERIFY(!keysyms.contains(key.keysym));
            keysyms.insert(key.keysym);
            // Every key reached from Qt comes back to itself.
            QCOMPARE(VirtualKeys::byQtKey(key.qtKey, key.keypad)->keyCode, key.keyCode);
        }
        // The default shortcuts' keys can be grabbed.
        for (CaptureAction action : CaptureActions::allCases())
            QVERIFY(VirtualKeys::byKeyCode(CaptureActions::defaultShortcut(action).keyCode));
        QCOMPARE(VirtualKeys::byKeyCode(40)->keysym, quint32('k'));
        QCOMPARE(VirtualKeys::byKeyCode(49)->keysym, quint32(' '));
        QVERIFY(!VirtualKeys::byKeyCode(200));
    }

    void keyEvents_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<quint32>("keyCode");
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<QString>("characters");
        QTest::newRow("ctrl K") << int(Qt::Key_K) << int(Qt::ControlModifier) << 40u << quint32(KeyPress::Command) << "k";
        QTest::newRow("alt shift O") << int(Qt::Key_O) << int(Qt::AltModifier | Qt::ShiftModifier) << 31u
                                     << quint32(KeyPress::Option | KeyPress::Shift) << "o";
        QTest::newRow("meta D") << int(Qt::Key_D) << int(Qt::MetaModifier) << 2u << quint32(KeyPress::Control) << "d";
        QTest::newRow("shifted 1") << int(Qt::Key_Exclam) << int(Qt::ControlModifier | Qt::ShiftModifier) << 18u
                                   << quint32(KeyPress::Command | KeyPress::Shift) << "!";
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::ControlModifier | Qt::KeypadModifier) << 87u
                                  << quint32(KeyPress::Command | KeyPress::NumericPad) << "5";
        QTest::newRow("left arrow") << int(Qt::Key_Left) << int(Qt::ControlModifier) << 123u << quint32(KeyPress::Command)
                                    << QString(QChar(0xF702));
        QTest::newRow("unknown key") << int(Qt::Key_MediaPlay) << int(Qt::ControlModifier) << 0xFFFFu
                                     << quint32(KeyPress::Command) << QString();
    }

    void keyEvents()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(quint32, keyCode);
        QFETCH(quint32, flags);
        QFETCH(QString, characters);
        // The text of Ctrl+K is a control character; the characters come from the key.
        const QKeyEvent event(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), QStringLiteral("\x0b"));
        const KeyPress press = VirtualKeys::keyPress(event);
        QCOMPARE(press.keyCode, keyCode);
        QCOMPARE(press.modifierFlags, flags);
        if (characters.isEmpty())
            QVERIFY(!press.charactersIgnoringModifiers);
        else
            QCOMPARE(press.charactersIgnoringModifiers, characters);
    }
};

QTEST_MAIN(VirtualKeysTest)
#include "tst_VirtualKeys.moc"
