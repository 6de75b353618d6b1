/*
 * One key table, built once, links each virtual key code to its Qt key, a keypad flag, the
 * character it types unmodified and a keysym value. Lookups scan it linearly, by code or by Qt key
 * and keypad flag, with a second list that maps shifted US punctuation and digits back to their
 * unshifted key. keyPress() turns a QKeyEvent into a KeyPress: Qt's Control, Alt and Meta become
 * Command, Option and Control, Shift stays Shift, and the keypad modifier adds NumericPad.
 */
#include "VirtualKeys.h"

#include <QHash>
#include <QKeyEvent>

namespace VirtualKeys {

namespace {

// A Qt key reached by Shift, the code of the key that types it, and the shifted character it
// types.
struct ShiftedAlias {
    int qtKey;
    quint32 keyCode;
    char32_t characters;
};

// Key fields are filled in order: key code, Qt key, keypad flag, character, keysym value. Every
// key code in the table is distinct, so byKeyCode finds at most one entry.
QList<Key> buildTable()
{
    QList<Key> keys;
    // Letters: virtual key code by US position; the keysym is the lower-case letter.
    const QList<std::pair<char, quint32>> letters = {
        {'A', 0},  {'S', 1},  {'D', 2},  {'F', 3},  {'H', 4},  {'G', 5},  {'Z', 6},
        {'X', 7},  {'C', 8},  {'V', 9},  {'B', 11}, {'Q', 12}, {'W', 13}, {'E', 14},
        {'R', 15}, {'Y', 16}, {'T', 17}, {'O', 31}, {'U', 32}, {'I', 34}, {'P', 35},
        {'L', 37}, {'J', 38}, {'K', 40}, {'N', 45}, {'M', 46},
    };
    for (const auto& [letter, code] : letters) {
        // Example: 'D' gives Qt::Key_A + 3, which is Qt::Key_D, and the character 'd'.
        const char32_t lower = char32_t(letter - 'A' + 'a');
        keys.append({code, int(Qt::Key_A + (letter - 'A')), false, lower, quint32(lower)});
    }
    // Digits and punctuation: the keysym is the ASCII character.
    const QList<std::tuple<int, quint32, char>> ascii = {
        {Qt::Key_1, 18, '1'},          {Qt::Key_2, 19, '2'},         {Qt::Key_3, 20, '3'},
        {Qt::Key_4, 21, '4'},          {Qt::Key_6, 22, '6'},         {Qt::Key_5, 23, '5'},
        {Qt::Key_Equal, 24, '='},      {Qt::Key_9, 25, '9'},         {Qt::Key_7, 26, '7'},
        {Qt::Key_Minus, 27, '-'},      {Qt::Key_8, 28, '8'},         {Qt::Key_0, 29, '0'},
        {Qt::Key_BracketRight, 30, ']'}, {Qt::Key_BracketLeft, 33, '['}, {Qt::Key_Apostrophe, 39, '\''},
        {Qt::Key_Semicolon, 41, ';'},  {Qt::Key_Backslash, 42, '\\'}, {Qt::Key_Comma, 43, ','},
        {Qt::Key_Slash, 44, '/'},      {Qt::Key_Period, 47, '.'},    {Qt::Key_Space, 49, ' '},
        {Qt::Key_QuoteLeft, 50, '`'},
    };
    for (const auto& [qtKey, code, character] : ascii)
        keys.append({code, qtKey, false, char32_t(character), quint32(character)});

    // Special keys; their characters are control characters or lie at U+F700 and above.
    keys.append({36, Qt::Key_Return, false, U'\r', 0xff0d});
    keys.append({48, Qt::Key_Tab, false, U'\t', 0xff09});
    keys.append({51, Qt::Key_Backspace, false, char32_t(0x7f), 0xff08});
    keys.append({53, Qt::Key_Escape, false, char32_t(0x1b), 0xff1b});
    // Enter is the one special key marked as keypad, which keeps it apart from Return.
    keys.append({76, Qt::Key_Enter, true, char32_t(0x03), 0xff8d});
    keys.append({114, Qt::Key_Insert, false, char32_t(0xF727), 0xff63});
    keys.append({115, Qt::Key_Home, false, char32_t(0xF729), 0xff50});
    keys.append({116, Qt::Key_PageUp, false, char32_t(0xF72C), 0xff55});
    keys.append({117, Qt::Key_Delete, false, char32_t(0xF728), 0xffff});
    keys.append({119, Qt::Key_End, false, char32_t(0xF72B), 0xff57});
    keys.append({121, Qt::Key_PageDown, false, char32_t(0xF72D), 0xff56});
    keys.append({123, Qt::Key_Left, false, char32_t(0xF702), 0xff51});
    keys.append({124, Qt::Key_Right, false, char32_t(0xF703), 0xff53});
    keys.append({125, Qt::Key_Down, false, char32_t(0xF701), 0xff54});
    keys.append({126, Qt::Key_Up, false, char32_t(0xF700), 0xff52});
    // Indexed by function number minus one: F1 is 122 and F5 is 96; the character and keysym step
    // on by one per key, so F3 gets 0xF706 and 0xffc0.
    const quint32 functionCodes[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111};
    for (int n = 0; n < 12; ++n)
        keys.append({functionCodes[n], Qt::Key_F1 + n, false, char32_t(0xF704 + n), quint32(0xffbe + n)});

    // The numeric pad.
    const quint32 keypadDigits[] = {82, 83, 84, 85, 86, 87, 88, 89, 91, 92};
    // Keypad digits share Qt::Key_0 to Key_9 with the top row and differ only by the keypad flag;
    // the codes skip 90, so n = 8 gives 91 for Key_8.
    for (int n = 0; n < 10; ++n)
        keys.append({keypadDigits[n], Qt::Key_0 + n, true, char32_t('0' + n), quint32(0xffb0 + n)});
    // These keypad keys reuse Qt keys of the main rows (period, slash, minus, equal) or of the
    // shifted aliases (asterisk, plus), so the keypad flag alone selects them.
    keys.append({65, Qt::Key_Period, true, U'.', 0xffae});
    keys.append({67, Qt::Key_Asterisk, true, U'*', 0xffaa});
    keys.append({69, Qt::Key_Plus, true, U'+', 0xffab});
    keys.append({75, Qt::Key_Slash, true, U'/', 0xffaf});
    keys.append({78, Qt::Key_Minus, true, U'-', 0xffad});
    keys.append({81, Qt::Key_Equal, true, U'=', 0xffbd});
    return keys;
}

// Shift with a punctuation or digit key of the US layout gives another Qt key.
const QList<ShiftedAlias>& shiftedAliases()
{
    // Each code is that of the unshifted key in the table: Key_Exclam uses 18, the code of '1'.
    static const QList<ShiftedAlias> aliases = {
        {Qt::Key_Exclam, 18, U'!'},     {Qt::Key_At, 19, U'@'},        {Qt::Key_NumberSign, 20, U'#'},
        {Qt::Key_Dollar, 21, U'$'},     {Qt::Key_AsciiCircum, 22, U'^'}, {Qt::Key_Percent, 23, U'%'},
        {Qt::Key_Plus, 24, U'+'},       {Qt::Key_ParenLeft, 25, U'('}, {Qt::Key_Ampersand, 26, U'&'},
        {Qt::Key_Underscore, 27, U'_'}, {Qt::Key_Asterisk, 28, U'*'},  {Qt::Key_ParenRight, 29, U')'},
        {Qt::Key_BraceRight, 30, U'}'}, {Qt::Key_BraceLeft, 33, U'{'}, {Qt::Key_QuoteDbl, 39, U'"'},
        {Qt::Key_Colon, 41, U':'},      {Qt::Key_Bar, 42, U'|'},       {Qt::Key_Less, 43, U'<'},
        {Qt::Key_Question, 44, U'?'},   {Qt::Key_Greater, 47, U'>'},   {Qt::Key_AsciiTilde, 50, U'~'},
    };
    return aliases;
}

} // namespace

const QList<Key>& table()
{
    // Built on first use; the function-local static is initialised once, even with concurrent
    // callers.
    static const QList<Key> keys = buildTable();
    return keys;
}

std::optional<Key> byKeyCode(quint32 keyCode)
{
    for (const Key& key : table()) {
        if (key.keyCode == keyCode)
            return key;
    }
    return std::nullopt;
}

// Order of lookup: an exact match on Qt key and keypad flag, then a keypad key found in its
// non-keypad form, then a shifted alias for non-keypad keys only.
std::optional<Key> byQtKey(int qtKey, bool keypad)
{
    for (const Key& key : table()) {
        if (key.qtKey == qtKey && key.keypad == keypad)
            return key;
    }
    // A keypad flag on a key that has no keypad form (some systems set it on arrows).
    if (keypad) {
        // Example: Key_Left with the keypad flag has no keypad entry, so it resolves to code 123.
        for (const Key& key : table()) {
            if (key.qtKey == qtKey && !key.keypad)
                return key;
        }
    }
    if (!keypad) {
        // Only reached when the table has no exact entry, so a non-keypad Key_Plus resolves here
        // to code 24, while a keypad Key_Plus matched code 69 above.
        for (const ShiftedAlias& alias : shiftedAliases()) {
            if (alias.qtKey == qtKey) {
                std::optional<Key> key = byKeyCode(alias.keyCode);
                // The key's own character is replaced by the shifted one: Key_At gives code 19
                // with '@', not '2'. Every alias code is in the table, so the optional holds a
                // value.
                key->characters = alias.characters;
                return key;
            }
        }
    }
    return std::nullopt;
}

KeyPress keyPress(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    KeyPress press;
    // Qt's Control maps to Command and Meta to Control, the pairing the KeyPress flags expect.
    if (modifiers & Qt::ControlModifier)
        press.modifierFlags |= KeyPress::Command;
    if (modifiers & Qt::AltModifier)
        press.modifierFlags |= KeyPress::Option;
    if (modifiers & Qt::MetaModifier)
        press.modifierFlags |= KeyPress::Control;
    if (modifiers & Qt::ShiftModifier)
        press.modifierFlags |= KeyPress::Shift;
    const bool keypad = modifiers & Qt::KeypadModifier;
    if (keypad)
        press.modifierFlags |= KeyPress::NumericPad;

    // The keypad modifier is passed on so that keypad and main-row keys with the same Qt key
    // resolve to different codes.
    const std::optional<Key> key = byQtKey(event.key(), keypad);
    if (!key) {
        // An unknown key answers code 0xFFFF with no characters, keeping the modifier flags
        // gathered above.
        press.keyCode = 0xFFFF;
        return press;
    }
    press.keyCode = key->keyCode;
    // One UCS-4 code point becomes a QString of one or two UTF-16 units.
    press.charactersIgnoringModifiers = QString::fromUcs4(&key->characters, 1);
    return press;
}

} // namespace VirtualKeys
