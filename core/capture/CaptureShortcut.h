#pragma once

#include "common/Result.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The six capture actions, in the order of every list of actions. The 1-based position is the
// action's hot-key id.
enum class CaptureAction { quick, note, selected, window, search, duplicates };

namespace CaptureActions {
// Every action, in order.
const QList<CaptureAction>& allCases();
// The stored and identifying name: the case name.
QString rawValue(CaptureAction action);
// Exactly the six raw values (case-sensitive); nothing for any other text.
std::optional<CaptureAction> fromRawValue(const QString& text);
// The display name ("Save link", "Search open tabs", …).
QString title(CaptureAction action);
// The 1-based position in allCases().
quint32 hotKeyId(CaptureAction action);
// The action whose hot-key id this is, or nothing outside 1–6.
std::optional<CaptureAction> fromHotKeyId(quint32 id);
} // namespace CaptureActions

inline size_t qHash(CaptureAction action, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(action), seed);
}

// One key-down as the shortcut rules see it: the original platform's virtual key code, its
// device-independent modifier flags and the characters the key gives ignoring modifiers.
struct KeyPress {
    enum Flag : quint32 {
        CapsLock = 1u << 16,
        Shift = 1u << 17,
        Control = 1u << 18,
        Option = 1u << 19,
        Command = 1u << 20,
        NumericPad = 1u << 21,
        Help = 1u << 22,
        Function = 1u << 23,
    };
    quint32 keyCode = 0;
    quint32 modifierFlags = 0;
    std::optional<QString> charactersIgnoringModifiers;

    bool operator==(const KeyPress&) const = default;
};

// A keyboard shortcut: the original platform's virtual key code, the modifier keys as a Carbon
// modifier mask, and the key's display text (one upper-case character, or "Space").
struct CaptureShortcut {
    // Carbon modifier mask bits.
    static constexpr quint32 commandKey = 0x100;
    static constexpr quint32 shiftKey = 0x200;
    static constexpr quint32 optionKey = 0x800;
    static constexpr quint32 controlKey = 0x1000;

    quint32 keyCode = 0;
    quint32 modifiers = 0;
    QString character;

    bool operator==(const CaptureShortcut&) const = default;

    // The glyphs of the modifiers, always in the order ⌃⌥⇧⌘, followed by the character: "⇧⌘K".
    QString label() const;

    // The shortcut a key press stands for, or nothing when the press is not acceptable as a
    // global shortcut (no ⌘, ⌥ or ⌃; no characters; Return, Tab, Delete, Escape, keypad Enter,
    // Forward Delete; a control character or one at U+F700 and above).
    static std::optional<CaptureShortcut> from(const KeyPress& press);

    // The Carbon mask of a key press's flags: ⌘, ⇧, ⌥ and ⌃ only; Caps Lock, Function,
    // numeric-pad and other flags are dropped.
    static quint32 carbonModifiers(quint32 modifierFlags);

    // The stored form: {"keyCode":…, "modifiers":…, "character":…}.
    QJsonObject toJson() const;
    // Requires all three members with their types; nothing otherwise.
    static std::optional<CaptureShortcut> fromJson(const QJsonObject& object);
    // One shortcut object as UTF-8 JSON (the older "captureShortcut" key holds this).
    static std::optional<CaptureShortcut> fromJsonData(const QByteArray& data);
};

// The built-in shortcut of each action: ⇧⌘K, ⌥⌘K, ⌃⇧⌘K, ⌥⇧⌘K, ⇧⌘O, ⇧⌘D.
namespace CaptureActions {
CaptureShortcut defaultShortcut(CaptureAction action);
} // namespace CaptureActions

// The user-defaults value "captureShortcuts": one JSON object from action raw value to shortcut.
namespace CaptureShortcutMap {
// Compact UTF-8 JSON of the map.
QByteArray encode(const QHash<CaptureAction, CaptureShortcut>& shortcuts);
// The shortcuts of the actions named by their exact raw values; members with other names are
// ignored. Nothing when the data is not a JSON object or any member is not a complete
// shortcut: the map is read whole or not at all.
std::optional<QHash<CaptureAction, CaptureShortcut>> decode(const QByteArray& data);
} // namespace CaptureShortcutMap
