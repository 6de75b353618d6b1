#include "HotKeys.h"

#include "capture/CaptureShortcut.h"
#include "VirtualKeys.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>

#ifdef TUCKERY_HAVE_XCB
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#endif

#include <cstdlib>

// System-wide grabs on the X11 root window, and the filter that turns grabbed presses into
// hot-key events.
struct HotKeys::X11Grabs : public QAbstractNativeEventFilter {
#ifdef TUCKERY_HAVE_XCB
    static constexpr quint16 shiftMask = XCB_MOD_MASK_SHIFT;
    static constexpr quint16 controlMask = XCB_MOD_MASK_CONTROL;
    static constexpr quint16 altMask = XCB_MOD_MASK_1;
    static constexpr quint16 superMask = XCB_MOD_MASK_4;
    static constexpr quint16 relevantMask = shiftMask | controlMask | altMask | superMask;
    // Caps Lock and Num Lock must not stop a shortcut, so each grab is made with every
    // combination of them as well.
    static constexpr quint16 lockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                               XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

    HotKeys* owner;
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    xcb_key_symbols_t* symbols = nullptr;

    struct Grab {
        QList<xcb_keycode_t> keycodes;
        quint16 mask;
    };
    QHash<Reference, Grab> grabs;
    // The last release of a grabbed key: X11 auto-repeat sends a release and a press with the
    // same time stamp, and a held combination fires once, like a single press.
    xcb_keycode_t lastReleaseCode = 0;
    xcb_timestamp_t lastReleaseTime = 0;

    X11Grabs(HotKeys* owner, xcb_connection_t* connection) : owner(owner), connection(connection)
    {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        symbols = xcb_key_symbols_alloc(connection);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11Grabs() override
    {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it)
            ungrab(it.value());
        xcb_flush(connection);
        if (symbols)
            xcb_key_symbols_free(symbols);
    }

    static quint16 xMask(quint32 carbon)
    {
        quint16 mask = 0;
        if (carbon & CaptureShortcut::commandKey)
            mask |= controlMask;
        if (carbon & CaptureShortcut::optionKey)
            mask |= altMask;
        if (carbon & CaptureShortcut::controlKey)
            mask |= superMask;
        if (carbon & CaptureShortcut::shiftKey)
            mask |= shiftMask;
        return mask;
    }

    static quint32 carbonMask(quint16 xState)
    {
        quint32 mask = 0;
        if (xState & controlMask)
            mask |= CaptureShortcut::commandKey;
        if (xState & altMask)
            mask |= CaptureShortcut::optionKey;
        if (xState & superMask)
            mask |= CaptureShortcut::controlKey;
        if (xState & shiftMask)
            mask |= CaptureShortcut::shiftKey;
        return mask;
    }

    // Grabs the combination; a status when the key is unknown or another client holds it.
    int grab(Reference reference, quint32 keyCode, quint32 carbonModifiers)
    {
        const std::optional<VirtualKeys::Key> key = VirtualKeys::byKeyCode(keyCode);
        if (!key)
            return eventHotKeyInvalidErr;
        Grab grab{{}, xMask(carbonModifiers)};
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, key->keysym);
        if (codes) {
            for (xcb_keycode_t* code = codes; *code != XCB_NO_SYMBOL; ++code) {
                if (!grab.keycodes.contains(*code))
                    grab.keycodes.append(*code);
            }
            std::free(codes);
        }
        if (grab.keycodes.isEmpty())
            return eventHotKeyInvalidErr;

        QList<xcb_void_cookie_t> cookies;
        for (xcb_keycode_t code : grab.keycodes) {
            for (quint16 variant : lockVariants) {
                cookies.append(xcb_grab_key_checked(connection, 1, root, grab.mask | variant, code,
                                                    XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        bool refused = false;
        for (const xcb_void_cookie_t& cookie : cookies) {
            if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
                refused = true;
                std::free(error);
            }
        }
        if (refused) {
            // Release whatever part of the combination we did get.
            ungrab(grab);
            xcb_flush(connection);
            return eventHotKeyExistsErr;
        }
        grabs.insert(reference, grab);
        return noErr;
    }

    void ungrab(const Grab& grab)
    {
        for (xcb_keycode_t code : grab.keycodes) {
            for (quint16 variant : lockVariants)
                xcb_ungrab_key(connection, code, root, grab.mask | variant);
        }
    }

    void release(Reference reference)
    {
        const auto it = grabs.constFind(reference);
        if (it == grabs.cend())
            return;
        ungrab(it.value());
        xcb_flush(connection);
        grabs.erase(it);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        const quint8 type = event->response_type & ~0x80;
        if (type == XCB_FOCUS_IN || type == XCB_FOCUS_OUT)
            return isRootGrabFocusEvent(*reinterpret_cast<xcb_focus_in_event_t*>(event));
        if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
            return false;
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        if (key->event != root)
            return false;
        const quint16 state = key->state & relevantMask;
        for (const Grab& grab : std::as_const(grabs)) {
            if (grab.mask == state && grab.keycodes.contains(key->detail)) {
                if (type == XCB_KEY_RELEASE) {
                    lastReleaseCode = key->detail;
                    lastReleaseTime = key->time;
                } else if (!(key->detail == lastReleaseCode && key->time == lastReleaseTime)) {
                    deliverLater(key->detail, state);
                }
                return true; // ours: Qt has no window for it
            }
        }
        return false;
    }

    // A press of a combination grabbed on the root window (one of these, or another program's)
    // grabs the keyboard until the key is released, without moving the keyboard focus. The X
    // server still reports the start and the end of that grab as focus events on the focused
    // window: a FocusOut of mode Grab, then a FocusIn of mode Ungrab, with the root as their
    // ancestor. Qt would take them for the window losing the keyboard and getting it back: a
    // press held for a moment would make the application inactive, and the FocusIn at its end,
    // arriving after a panel that the press opened has been activated, would make the window
    // that had the keyboard before the press active again; the tab-search panel, which hides
    // when it stops being active, would vanish as it opens. They are kept from Qt. A grab on a
    // window that is not an ancestor of the focus (Qt's own pop-up menus) still reaches it.
    static bool isRootGrabFocusEvent(const xcb_focus_in_event_t& focus)
    {
        const bool grabbing = focus.mode == XCB_NOTIFY_MODE_GRAB || focus.mode == XCB_NOTIFY_MODE_UNGRAB;
        const bool fromAncestor = focus.detail == XCB_NOTIFY_DETAIL_ANCESTOR || focus.detail == XCB_NOTIFY_DETAIL_VIRTUAL;
        return grabbing && fromAncestor;
    }

    // Delivered from the event loop, not from inside the native event filter.
    void deliverLater(xcb_keycode_t code, quint16 state)
    {
        QPointer<HotKeys> target = owner;
        const quint32 mask = carbonMask(state);
        quint32 keyCode = 0xFFFF;
        for (auto it = grabs.cbegin(); it != grabs.cend(); ++it) {
            if (it->mask == state && it->keycodes.contains(code)) {
                if (const auto entry = owner->m_registered.constFind(it.key()); entry != owner->m_registered.cend())
                    keyCode = entry->keyCode;
                break;
            }
        }
        QMetaObject::invokeMethod(owner, [target, keyCode, mask] {
            if (target)
                target->onSystemPress(keyCode, mask);
        }, Qt::QueuedConnection);
    }
#else
    bool nativeEventFilter(const QByteArray&, void*, qintptr*) override { return false; }
#endif
};

HotKeys& HotKeys::application()
{
    static QPointer<HotKeys> instance;
    if (!instance) {
        instance = new HotKeys(QCoreApplication::instance());
        instance->watchApplicationKeys();
    }
    return *instance;
}

void HotKeys::watchApplicationKeys()
{
    if (m_x11 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QCoreApplication::instance()->removeEventFilter(this);
    QCoreApplication::instance()->installEventFilter(this);
}

bool HotKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    const auto* keyEvent = static_cast<QKeyEvent*>(event);
    const KeyPress key = VirtualKeys::keyPress(*keyEvent);
    const quint32 mask = CaptureShortcut::carbonModifiers(key.modifierFlags);
    for (const Entry& entry : std::as_const(m_registered)) {
        if (entry.keyCode != key.keyCode || entry.modifiers != mask)
            continue;
        if (type == QEvent::ShortcutOverride) {
            event->accept(); // no menu or window shortcut takes it first
        } else if (!keyEvent->isAutoRepeat()) {
            const quint32 keyCode = key.keyCode;
            QPointer<HotKeys> self(this);
            QMetaObject::invokeMethod(this, [self, keyCode, mask] {
                if (self)
                    self->press(keyCode, mask);
            }, Qt::QueuedConnection);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

HotKeys::HotKeys(QObject* parent) : QObject(parent)
{
#ifdef TUCKERY_HAVE_XCB
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>()) {
            if (xcb_connection_t* connection = x11->connection())
                m_x11 = std::make_unique<X11Grabs>(this, connection);
        }
    }
#endif
}

HotKeys::~HotKeys() = default;

bool HotKeys::isSystemWide() const
{
    return m_x11 != nullptr;
}

HotKeys::Registration HotKeys::registerHotKey(quint32 keyCode, quint32 modifiers, HotKeyID id, quint32 options)
{
    if (options != 0)
        return {paramErr, 0};
    for (const Entry& entry : std::as_const(m_registered)) {
        if (entry.keyCode == keyCode && entry.modifiers == modifiers)
            return {eventHotKeyExistsErr, 0};
    }
    const Reference reference = m_nextReference++;
#ifdef TUCKERY_HAVE_XCB
    if (m_x11) {
        const int status = m_x11->grab(reference, keyCode, modifiers);
        if (status != noErr)
            return {status, 0};
    }
#endif
    m_registered.insert(reference, Entry{keyCode, modifiers, id});
    return {noErr, reference};
}

int HotKeys::unregisterHotKey(Reference reference)
{
    if (!m_registered.remove(reference))
        return eventHotKeyInvalidErr;
#ifdef TUCKERY_HAVE_XCB
    if (m_x11)
        m_x11->release(reference);
#endif
    return noErr;
}

HotKeys::HandlerRef HotKeys::installHandler(Handler handler)
{
    const HandlerRef reference = m_nextHandler++;
    m_handlers.append({reference, std::move(handler)});
    return reference;
}

int HotKeys::removeHandler(HandlerRef handler)
{
    for (qsizetype i = 0; i < m_handlers.size(); ++i) {
        if (m_handlers.at(i).first == handler) {
            m_handlers.removeAt(i);
            return noErr;
        }
    }
    return paramErr;
}

int HotKeys::deliver(const HotKeyEvent& event)
{
    // A handler may remove itself or others while it runs: walk a copy.
    const auto handlers = m_handlers;
    for (auto it = handlers.crbegin(); it != handlers.crend(); ++it) {
        const int status = it->second(event);
        if (status != eventNotHandledErr)
            return status;
    }
    return eventNotHandledErr;
}

bool HotKeys::press(quint32 keyCode, quint32 modifiers)
{
    for (const Entry& entry : std::as_const(m_registered)) {
        if (entry.keyCode == keyCode && entry.modifiers == modifiers) {
            deliver(HotKeyEvent{entry.id});
            return true;
        }
    }
    return false;
}

void HotKeys::onSystemPress(quint32 keyCode, quint32 modifiers)
{
    press(keyCode, modifiers);
}
