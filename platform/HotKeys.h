#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

// The identity a hot key carries: a four-character signature and a 32-bit id.
struct HotKeyID {
    quint32 signature = 0;
    quint32 id = 0;
    bool operator==(const HotKeyID&) const = default;

    // "TKHK" → the big-endian four-character code.
    static constexpr quint32 fourCharCode(const char (&code)[5])
    {
        return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16)
               | (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
    }
};

// A hot-key-pressed event as a handler sees it: the hot-key id of the pressed key, when the
// event carries one.
struct HotKeyEvent {
    std::optional<HotKeyID> hotKeyID;
};

// The application's hot keys: combinations of a virtual key code (the original platform's) and
// a Carbon modifier mask, registered under a hot-key id, and the handlers that presses reach.
//
// On X11 each combination is grabbed on the root window, so a press in any application reaches
// this process; a combination that another client holds is refused. The keyboard grab that a
// press of a root-window combination makes does not change which window is active: the focus
// events the X server reports for it are kept from Qt. Elsewhere presses arrive only
// in-process: through press(), and, once watchApplicationKeys() is on, from the key presses this
// application receives.
class HotKeys : public QObject {
    Q_OBJECT
public:
    static constexpr int noErr = 0;
    static constexpr int eventNotHandledErr = -9874;
    static constexpr int eventHotKeyExistsErr = -9878;
    static constexpr int eventHotKeyInvalidErr = -9879;
    static constexpr int paramErr = -50;

    using Reference = quint64;   // a registered hot key; 0 is none
    using HandlerRef = quint64;  // an installed handler; 0 is none
    using Handler = std::function<int(const HotKeyEvent&)>;

    // The application's own instance (the target every hot key of the process is registered on).
    static HotKeys& application();

    explicit HotKeys(QObject* parent = nullptr);
    ~HotKeys() override;

    // Registers the combination; the reference, or the failure status (already held by this or
    // another application, or a key that cannot be reached).
    struct Registration {
        int status = noErr;
        Reference reference = 0;
    };
    Registration registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, quint32 options = 0);
    // Releases a registered hot key; unknown references are ignored.
    int unregisterHotKey(Reference reference);

    // Installs a handler; the most recently installed one is asked first, and the next one only
    // when it answers eventNotHandledErr.
    HandlerRef installHandler(Handler handler);
    int removeHandler(HandlerRef handler);

    // Delivers an event to the handlers; the status of the one that handled it, or
    // eventNotHandledErr.
    int deliver(const HotKeyEvent& event);

    // A press of a combination inside this process: delivered when it is registered. True when
    // it was registered.
    bool press(quint32 keyCode, quint32 modifiers);

    // Whether presses in other applications reach this process (an X11 grab is in place).
    bool isSystemWide() const;

    // Without system-wide grabs: turns the application's own key presses of registered
    // combinations into hot-key events (and keeps them from the focused control).
    void watchApplicationKeys();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

public:

    int registeredCount() const { return int(m_registered.size()); }

private:
    struct Entry {
        quint32 keyCode;
        quint32 modifiers;
        HotKeyID id;
    };
    struct X11Grabs;

    void onSystemPress(quint32 keyCode, quint32 modifiers);

    QHash<Reference, Entry> m_registered;
    QList<std::pair<HandlerRef, Handler>> m_handlers; // newest last
    Reference m_nextReference = 1;
    HandlerRef m_nextHandler = 1;
    std::unique_ptr<X11Grabs> m_x11;
};
