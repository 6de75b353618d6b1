#pragma once

#include "capture/CaptureShortcut.h"

#include <QList>
#include <QString>

#include <optional>

class QKeyEvent;

// The original platform's virtual key codes (US keyboard positions) and how they meet the keys
// of this system: Qt keys for key events, X keysyms for system-wide grabs.
namespace VirtualKeys {

struct Key {
    quint32 keyCode;        // the original platform's virtual key code
    int qtKey;              // Qt::Key
    bool keypad;            // reached with Qt::KeypadModifier
    char32_t characters;    // what the key gives ignoring modifiers (Shift aside)
    quint32 keysym;         // X keysym of the key without Shift
};

// Every key this system can record and grab.
const QList<Key>& table();

// The key with this virtual key code, or nothing for an unknown code.
std::optional<Key> byKeyCode(quint32 keyCode);

// The key of a Qt key (with or without the keypad flag), or nothing. Shifted punctuation of the
// US layout ("!", "+", …) maps to its key, with the shifted character.
std::optional<Key> byQtKey(int qtKey, bool keypad);

// The key press a Qt key event stands for: ⌘ from Ctrl, ⌥ from Alt, ⌃ from Meta, ⇧ from Shift,
// the numeric-pad flag from the keypad modifier; the characters come from the key, never from
// the event's text (which is a control character for Ctrl+K). An unknown key has no
// characters and key code 0xFFFF.
KeyPress keyPress(const QKeyEvent& event);

} // namespace VirtualKeys
