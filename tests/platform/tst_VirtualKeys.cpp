#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include "VirtualKeys.h"
#include "capture/CaptureShortcut.h"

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

    void readmeNamesTheKeyOfEachModifier_data()
    {
        QTest::addColumn<int>("modifier");
        QTest::addColumn<QString>("keyName"); // as the keyboard and the desktop name it
        QTest::newRow("Ctrl") << int(Qt::ControlModifier) << "Ctrl";
        QTest::newRow("Alt") << int(Qt::AltModifier) << "Alt";
        QTest::newRow("Meta") << int(Qt::MetaModifier) << "Super";
        QTest::newRow("Shift") << int(Qt::ShiftModifier | Qt::ControlModifier) << "Shift";
    }

    // The glyph that a press of the key shows in a shortcut's label is the one the README
    // tells the user to press that key for.
    void readmeNamesTheKeyOfEachModifier()
    {
        QFETCH(int, modifier);
        QFETCH(QString, keyName);
        const QKeyEvent event(QEvent::KeyPress, Qt::Key_K, Qt::KeyboardModifiers(modifier));
        const std::optional<CaptureShortcut> shortcut = CaptureShortcut::from(VirtualKeys::keyPress(event));
        QVERIFY(shortcut);
        // The modifiers' glyphs come first, in the order ⌃⌥⇧⌘: Shift, which a shortcut needs
        // another key with, is pressed with Ctrl.
        const QString glyph = shortcut->label().left(1);
        QVERIFY(glyph != u"K");

        QFile readme(QStringLiteral(TUCKERY_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(readme.readAll()).simplified();
        // "press Ctrl for ⌘", "Super (the Windows key) for ⌃", "⇧ is Shift", "⌘ …, press Ctrl"
        const QString name = QRegularExpression::escape(keyName);
        const QString sign = QRegularExpression::escape(glyph);
        const QRegularExpression told(
            QStringLiteral("\\b%1\\b[^,;.⌘⌥⌃⇧]* for %2|%2 is %1\\b|%2[^;.]* press %1\\b").arg(name, sign));
        QVERIFY2(text.contains(told), qPrintable(glyph + QStringLiteral(" → ") + keyName));
    }
};

QTEST_MAIN(VirtualKeysTest)
#include "tst_VirtualKeys.moc"
