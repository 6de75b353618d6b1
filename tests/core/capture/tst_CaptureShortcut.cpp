/*
 * Tests the capture shortcut model. CaptureActions gives each of six actions a raw name, a hot-key
 * id, a title and a default shortcut. CaptureShortcut::from turns a key press into a shortcut or
 * refuses it. toJson, fromJsonData and CaptureShortcutMap store shortcuts as JSON. The modifier
 * masks in the rows set the bits: Command 0x100, Shift 0x200, Option 0x800 and Control 0x1000.
 */
#include <QJsonDocument>
#include <QTest>

#include "capture/CaptureShortcut.h"

// Registers KeyPress so it can serve as a QTest data column.
Q_DECLARE_METATYPE(KeyPress)

class CaptureShortcutTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void actionsAndDefaults()
    {
        // The order of allCases fixes the order of the raw names and labels. Hot-key ids run from
        // 1 in that same order, so quick is 1, search is 5 and duplicates is 6.
        QCOMPARE(CaptureActions::allCases().size(), 6);
        QStringList raw;
        for (CaptureAction action : CaptureActions::allCases())
            raw << CaptureActions::rawValue(action);
        QCOMPARE(raw, QStringList({"quick", "note", "selected", "window", "search", "duplicates"}));
        QCOMPARE(CaptureActions::fromRawValue(QStringLiteral("search")), CaptureAction::search);
        // Raw names are case-sensitive, and an empty name matches no action.
        QVERIFY(!CaptureActions::fromRawValue(QStringLiteral("Quick")));
        QVERIFY(!CaptureActions::fromRawValue(QString()));
        QCOMPARE(CaptureActions::hotKeyId(CaptureAction::quick), 1u);
        QCOMPARE(CaptureActions::hotKeyId(CaptureAction::duplicates), 6u);
        QCOMPARE(CaptureActions::fromHotKeyId(5), CaptureAction::search);
        // Ids 0 and 7 fall outside the range 1 to 6.
        QVERIFY(!CaptureActions::fromHotKeyId(0));
        QVERIFY(!CaptureActions::fromHotKeyId(7));
        QCOMPARE(CaptureActions::title(CaptureAction::window), QStringLiteral("Save all tabs in window"));

        QStringList labels;
        for (CaptureAction action : CaptureActions::allCases())
            labels << CaptureActions::defaultShortcut(action).label();
        // Labels list the modifier glyphs in the fixed order ⌃⌥⇧⌘, then the key.
        QCOMPARE(labels, QStringList({"⇧⌘K", "⌥⌘K", "⌃⇧⌘K", "⌥⇧⌘K", "⇧⌘O", "⇧⌘D"}));
        const CaptureShortcut selected = CaptureActions::defaultShortcut(CaptureAction::selected);
        // keyCode 40 is the K key, as in the "cmd K" row. 4864 is 0x1300: Control 0x1000 + Shift
        // 0x200 + Command 0x100. For window, 2816 is 0xB00: Option 0x800 + Shift + Command.
        QCOMPARE(selected.keyCode, 40u);
        QCOMPARE(selected.modifiers, 4864u);
        QCOMPARE(CaptureActions::defaultShortcut(CaptureAction::window).modifiers, 2816u);
        QCOMPARE(CaptureActions::defaultShortcut(CaptureAction::duplicates).keyCode, 2u);
    }

    void fromKeyPress_data()
    {
        QTest::addColumn<KeyPress>("press");
        QTest::addColumn<QString>("label"); // empty: refused
        QTest::addColumn<quint32>("modifiers");

        // Wraps a UTF-16 literal as the optional characters that a KeyPress carries.
        const auto chars = [](const char16_t* text) { return std::optional<QString>(QString::fromUtf16(text)); };
        QTest::newRow("cmd K") << KeyPress{40, KeyPress::Command, chars(u"k")} << "⌘K" << 0x100u;
        // Shift alone, or no modifier at all, is refused. Option alone is accepted, as the space
        // row shows.
        QTest::newRow("shift only") << KeyPress{40, KeyPress::Shift, chars(u"K")} << "" << 0u;
        QTest::newRow("bare key") << KeyPress{40, 0, chars(u"k")} << "" << 0u;
        // Caps Lock and Function are set on the press but are left out of the stored mask.
        QTest::newRow("caps lock ignored")
            << KeyPress{40, KeyPress::Command | KeyPress::CapsLock | KeyPress::Function, chars(u"k")}
            << "⌘K" << 0x100u;
        QTest::newRow("all four, any order")
            << KeyPress{2, KeyPress::Shift | KeyPress::Command | KeyPress::Control | KeyPress::Option, chars(u"d")}
            << "⌃⌥⇧⌘D" << 0x1B00u;
        // The space character is labelled with the word "Space".
        QTest::newRow("option space") << KeyPress{49, KeyPress::Option, chars(u" ")} << "⌥Space" << 0x800u;
        // A lower-case character is shown in upper case, and the mask is 0x300: Shift + Command.
        QTest::newRow("lower case stored upper") << KeyPress{2, KeyPress::Command | KeyPress::Shift, chars(u"d")}
                                                 << "⇧⌘D" << 0x300u;
        // A press with missing or empty characters is refused.
        QTest::newRow("no characters") << KeyPress{40, KeyPress::Command, std::nullopt} << "" << 0u;
        QTest::newRow("empty characters") << KeyPress{40, KeyPress::Command, chars(u"")} << "" << 0u;
        // Key codes 36, 48, 51, 53, 76 and 117 are refused whatever characters come with them.
        QTest::newRow("return") << KeyPress{36, KeyPress::Command, chars(u"\r")} << "" << 0u;
        QTest::newRow("tab, printable char") << KeyPress{48, KeyPress::Command, chars(u"x")} << "" << 0u;
        QTest::newRow("delete") << KeyPress{51, KeyPress::Command, chars(u"a")} << "" << 0u;
        QTest::newRow("escape") << KeyPress{53, KeyPress::Control, chars(u"a")} << "" << 0u;
        QTest::newRow("keypad enter") << KeyPress{76, KeyPress::Command, chars(u"a")} << "" << 0u;
        QTest::newRow("forward delete") << KeyPress{117, KeyPress::Command, chars(u"a")} << "" << 0u;
        // U+F700, U+F704 and U+FB01 are refused, while U+F6FF, just below, is accepted and shown
        // as typed.
        QTest::newRow("up arrow") << KeyPress{126, KeyPress::Command, chars(u"\uF700")} << "" << 0u;
        QTest::newRow("F1") << KeyPress{122, KeyPress::Command, chars(u"\uF704")} << "" << 0u;
        QTest::newRow("above function block") << KeyPress{10, KeyPress::Command, chars(u"\uFB01")} << "" << 0u;
        QTest::newRow("just below bound") << KeyPress{10, KeyPress::Command, chars(u"\uF6FF")} << "⌘\uF6FF" << 0x100u;
        // Control and format characters are refused even with a valid modifier.
        QTest::newRow("control character") << KeyPress{40, KeyPress::Control, chars(u"\x0b")} << "" << 0u;
        QTest::newRow("format character") << KeyPress{40, KeyPress::Command, chars(u"\u200D")} << "" << 0u;
    }

    void fromKeyPress()
    {
        QFETCH(KeyPress, press);
        QFETCH(QString, label);
        QFETCH(quint32, modifiers);
        const std::optional<CaptureShortcut> shortcut = CaptureShortcut::from(press);
        if (label.isEmpty()) {
            QVERIFY(!shortcut);
            return;
        }
        QVERIFY(shortcut);
        QCOMPARE(shortcut->label(), label);
        QCOMPARE(shortcut->modifiers, modifiers);
        // The key code is kept exactly as the press gave it.
        QCOMPARE(shortcut->keyCode, press.keyCode);
    }

    void storedForm()
    {
        const CaptureShortcut quick = CaptureActions::defaultShortcut(CaptureAction::quick);
        // QJsonDocument writes object keys in sorted order. The quick default is key 40 with 768,
        // that is 0x300: Shift + Command.
        QCOMPARE(QJsonDocument(quick.toJson()).toJson(QJsonDocument::Compact),
                 QByteArray(R"({"character":"K","keyCode":40,"modifiers":768})"));
        // Reading does not depend on the order of the members.
        QCOMPARE(CaptureShortcut::fromJsonData(R"({"keyCode":40,"modifiers":768,"character":"K"})"), quick);
        // A missing character, a string key code, a fractional key code or a negative key code
        // each make the data unreadable, and so does text that is not JSON.
        QVERIFY(!CaptureShortcut::fromJsonData(R"({"keyCode":40,"modifiers":768})"));
        QVERIFY(!CaptureShortcut::fromJsonData(R"({"keyCode":"40","modifiers":768,"character":"K"})"));
        QVERIFY(!CaptureShortcut::fromJsonData(R"({"keyCode":40.5,"modifiers":768,"character":"K"})"));
        QVERIFY(!CaptureShortcut::fromJsonData(R"({"keyCode":-1,"modifiers":768,"character":"K"})"));
        QVERIFY(!CaptureShortcut::fromJsonData("not json"));

        QHash<CaptureAction, CaptureShortcut> map;
        map.insert(CaptureAction::quick, quick);
        // 0x900 is Option + Command.
        map.insert(CaptureAction::search, CaptureShortcut{31, 0x900, QStringLiteral("O")});
        QCOMPARE(CaptureShortcutMap::decode(CaptureShortcutMap::encode(map)), map);

        // Names are case-sensitive; other names are ignored.
        const auto capitalised = CaptureShortcutMap::decode(
            R"({"Quick":{"keyCode":1,"modifiers":256,"character":"S"},"note":{"keyCode":1,"modifiers":256,"character":"S"}})");
        QVERIFY(capitalised);
        QVERIFY(!capitalised->contains(CaptureAction::quick));
        QCOMPARE(capitalised->value(CaptureAction::note), (CaptureShortcut{1, 256, QStringLiteral("S")}));
        // One broken member makes the whole map unreadable.
        QVERIFY(!CaptureShortcutMap::decode(R"({"quick":{"keyCode":40,"modifiers":768}})"));
        // A top-level array is not a map.
        QVERIFY(!CaptureShortcutMap::decode("[]"));
    }
};

QTEST_GUILESS_MAIN(CaptureShortcutTest)
#include "tst_CaptureShortcut.moc"
