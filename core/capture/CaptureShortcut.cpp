/*
 * Maps the six capture actions to stored names, titles, hot-key ids and built-in shortcuts, turns
 * key presses into shortcuts, and reads and writes shortcuts as JSON. allCases fixes the order
 * that hotKeyId and fromHotKeyId both rely on. from filters a KeyPress and converts its flags
 * through carbonModifiers. toJson and fromJson handle one stored shortcut, and CaptureShortcutMap
 * nests those objects under each action's raw value.
 */
#include "capture/CaptureShortcut.h"

#include <QJsonDocument>
#include <QJsonValue>

namespace CaptureActions {

const QList<CaptureAction>& allCases()
{
    // This order is the hot-key id order: quick is 1 and duplicates is 6, so reordering changes
    // every id.
    static const QList<CaptureAction> cases = {CaptureAction::quick,    CaptureAction::note,
                                               CaptureAction::selected, CaptureAction::window,
                                               CaptureAction::search,   CaptureAction::duplicates};
    return cases;
}

QString rawValue(CaptureAction action)
{
    switch (action) {
    case CaptureAction::quick: return QStringLiteral("quick");
    case CaptureAction::note: return QStringLiteral("note");
    case CaptureAction::selected: return QStringLiteral("selected");
    case CaptureAction::window: return QStringLiteral("window");
    case CaptureAction::search: return QStringLiteral("search");
    case CaptureAction::duplicates: return QStringLiteral("duplicates");
    }
    return {};
}

std::optional<CaptureAction> fromRawValue(const QString& text)
{
    // A linear search over the six raw values; the comparison is exact, so "Quick" gives nothing.
    for (CaptureAction action : allCases()) {
        if (rawValue(action) == text)
            return action;
    }
    return std::nullopt;
}

QString title(CaptureAction action)
{
    switch (action) {
    case CaptureAction::quick: return QStringLiteral("Save link");
    case CaptureAction::note: return QStringLiteral("Save with a note");
    case CaptureAction::selected: return QStringLiteral("Save selected tabs");
    case CaptureAction::window: return QStringLiteral("Save all tabs in window");
    case CaptureAction::search: return QStringLiteral("Search open tabs");
    case CaptureAction::duplicates: return QStringLiteral("Close duplicate tabs");
    }
    return {};
}

quint32 hotKeyId(CaptureAction action)
{
    // indexOf is 0-based, and adding 1 makes quick 1 and duplicates 6.
    return quint32(allCases().indexOf(action) + 1);
}

std::optional<CaptureAction> fromHotKeyId(quint32 id)
{
    // Id 0 and anything above the list size are refused before indexing, so at() stays in range.
    if (id < 1 || id > quint32(allCases().size()))
        return std::nullopt;
    return allCases().at(int(id) - 1);
}

CaptureShortcut defaultShortcut(CaptureAction action)
{
    // Local aliases for the Carbon bits; each default pairs a key code and mask with the
    // upper-case character shown in its label.
    constexpr quint32 cmd = CaptureShortcut::commandKey;
    constexpr quint32 shift = CaptureShortcut::shiftKey;
    constexpr quint32 opt = CaptureShortcut::optionKey;
    constexpr quint32 ctrl = CaptureShortcut::controlKey;
    switch (action) {
    case CaptureAction::quick: return {40, shift | cmd, QStringLiteral("K")};
    case CaptureAction::note: return {40, opt | cmd, QStringLiteral("K")};
    case CaptureAction::selected: return {40, ctrl | shift | cmd, QStringLiteral("K")};
    case CaptureAction::window: return {40, opt | shift | cmd, QStringLiteral("K")};
    case CaptureAction::search: return {31, shift | cmd, QStringLiteral("O")};
    case CaptureAction::duplicates: return {2, shift | cmd, QStringLiteral("D")};
    }
    return {};
}

} // namespace CaptureActions

QString CaptureShortcut::label() const
{
    QString text;
    // Glyphs are appended in the fixed ⌃⌥⇧⌘ order whatever bits are set, so shiftKey|commandKey
    // with "K" gives "⇧⌘K".
    if (modifiers & controlKey)
        text += QStringLiteral("⌃");
    if (modifiers & optionKey)
        text += QStringLiteral("⌥");
    if (modifiers & shiftKey)
        text += QStringLiteral("⇧");
    if (modifiers & commandKey)
        text += QStringLiteral("⌘");
    return text + character;
}

namespace {

// Return, Tab, Delete, Escape, keypad Enter, Forward Delete.
bool isRefusedKeyCode(quint32 keyCode)
{
    switch (keyCode) {
    case 36: case 48: case 51: case 53: case 76: case 117: return true;
    default: return false;
    }
}

// Control characters (general categories Cc and Cf) and everything from U+F700 up, where the
// original platform puts arrow, function and other special keys.
bool hasRefusedScalar(const QString& characters)
{
    // Converting to UCS-4 judges each code point whole, so a surrogate pair is checked as one
    // character rather than as two halves.
    for (char32_t scalar : characters.toUcs4()) {
        if (scalar >= 0xF700)
            return true;
        const QChar::Category category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format)
            return true;
    }
    return false;
}

} // namespace

std::optional<CaptureShortcut> CaptureShortcut::from(const KeyPress& press)
{
    const quint32 flags = press.modifierFlags;
    // Shift alone is not enough: Command, Option or Control must be held, so ⇧K is refused while
    // ⇧⌘K passes.
    if (!(flags & (KeyPress::Command | KeyPress::Option | KeyPress::Control)))
        return std::nullopt;
    // Absent and empty characters are both refused.
    if (!press.charactersIgnoringModifiers || press.charactersIgnoringModifiers->isEmpty())
        return std::nullopt;
    if (isRefusedKeyCode(press.keyCode))
        return std::nullopt;
    const QString& characters = *press.charactersIgnoringModifiers;
    if (hasRefusedScalar(characters))
        return std::nullopt;

    // Only the four modifier bits survive, so Caps Lock or Function held during the press does not
    // change the stored shortcut.
    const quint32 mask = carbonModifiers(flags);
    // A lone space is stored as the word "Space"; anything else is upper-cased, so "k" becomes
    // "K".
    const QString character = characters == QStringLiteral(" ") ? QStringLiteral("Space")
                                                                 : characters.toUpper();
    return CaptureShortcut{press.keyCode, mask, character};
}

quint32 CaptureShortcut::carbonModifiers(quint32 flags)
{
    quint32 mask = 0;
    if (flags & KeyPress::Command)
        mask |= commandKey;
    if (flags & KeyPress::Shift)
        mask |= shiftKey;
    if (flags & KeyPress::Option)
        mask |= optionKey;
    if (flags & KeyPress::Control)
        mask |= controlKey;
    return mask;
}

QJsonObject CaptureShortcut::toJson() const
{
    // Written as doubles, which hold every 32-bit unsigned value exactly, so unsigned32 reads them
    // back unchanged.
    return QJsonObject{{QStringLiteral("keyCode"), double(keyCode)},
                       {QStringLiteral("modifiers"), double(modifiers)},
                       {QStringLiteral("character"), character}};
}

namespace {

// A JSON number that is a whole value within the unsigned 32-bit range.
std::optional<quint32> unsigned32(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // Refuses negatives, values above 2^32 − 1 and fractions. The value is compared with itself
    // after a round trip through an integer, so 40.5 fails and 40 passes.
    if (number < 0 || number > 4294967295.0 || number != double(quint64(number)))
        return std::nullopt;
    return quint32(number);
}

} // namespace

std::optional<CaptureShortcut> CaptureShortcut::fromJson(const QJsonObject& object)
{
    const std::optional<quint32> keyCode = unsigned32(object.value(QStringLiteral("keyCode")));
    const std::optional<quint32> modifiers = unsigned32(object.value(QStringLiteral("modifiers")));
    const QJsonValue character = object.value(QStringLiteral("character"));
    // A missing key gives an undefined value, which fails these type checks, so all three members
    // are required.
    if (!keyCode || !modifiers || !character.isString())
        return std::nullopt;
    return CaptureShortcut{*keyCode, *modifiers, character.toString()};
}

std::optional<CaptureShortcut> CaptureShortcut::fromJsonData(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Malformed JSON and a top-level array both give nothing.
    if (!document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}

namespace CaptureShortcutMap {

QByteArray encode(const QHash<CaptureAction, CaptureShortcut>& shortcuts)
{
    QJsonObject object;
    // QJsonObject keeps its keys sorted, so the encoded text does not depend on the hash's
    // iteration order.
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        object.insert(CaptureActions::rawValue(it.key()), it.value().toJson());
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<QHash<CaptureAction, CaptureShortcut>> decode(const QByteArray& data)
{
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    QHash<CaptureAction, CaptureShortcut> shortcuts;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // The shape is checked before the key is looked up, so one malformed member rejects the
        // whole map even when its key names no action. Unknown keys holding well-formed shortcuts
        // are simply skipped.
        if (!it.value().isObject())
            return std::nullopt;
        const std::optional<CaptureShortcut> shortcut = CaptureShortcut::fromJson(it.value().toObject());
        if (!shortcut)
            return std::nullopt;
        if (const std::optional<CaptureAction> action = CaptureActions::fromRawValue(it.key()))
            shortcuts.insert(*action, *shortcut);
    }
    // An empty object decodes to an empty map, which is not the same as nothing.
    return shortcuts;
}

} // namespace CaptureShortcutMap
