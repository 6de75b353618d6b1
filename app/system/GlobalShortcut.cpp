/*
 * Registers each capture action's shortcut as a hot key tagged with this class's signature and the
 * action's hot-key id, and turns a matching press into a queued main-thread call of `action`. The
 * handler is installed once in the constructor and removed in the destructor after every hot key
 * is released. registerShortcuts always releases the previous set first, so `m_references` holds
 * only the current one.
 */
#include "GlobalShortcut.h"

#include <QPointer>

GlobalShortcut::GlobalShortcut(HotKeys* hotKeys, QObject* parent) : QObject(parent), m_hotKeys(hotKeys)
{
    // The handler can outlive this object, so it holds a guarded pointer and answers "not handled"
    // once the object is gone.
    QPointer<GlobalShortcut> self(this);
    m_handler = m_hotKeys->installHandler([self](const HotKeyEvent& event) {
        return self ? self->handle(event) : HotKeys::eventNotHandledErr;
    });
}

GlobalShortcut::~GlobalShortcut()
{
    unregister();
    if (m_handler)
        m_hotKeys->removeHandler(m_handler);
}

QList<CaptureAction> GlobalShortcut::registerShortcuts(const QHash<CaptureAction, CaptureShortcut>& shortcuts)
{
    unregister();
    QList<CaptureAction> failed;
    for (CaptureAction captureAction : CaptureActions::allCases()) {
        const auto it = shortcuts.constFind(captureAction);
        if (it == shortcuts.cend())
            continue;
        const HotKeys::Registration registration = m_hotKeys->registerHotKey(
            it->keyCode, it->modifiers, HotKeyID{signature, CaptureActions::hotKeyId(captureAction)}, 0);
        // A zero reference counts as a failure even when the status is noErr.
        if (registration.status == HotKeys::noErr && registration.reference != 0)
            m_references.append(registration.reference);
        else
            failed.append(captureAction);
    }
    return failed;
}

void GlobalShortcut::unregister()
{
    for (HotKeys::Reference reference : std::as_const(m_references))
        m_hotKeys->unregisterHotKey(reference);
    m_references.clear();
}

int GlobalShortcut::handle(const HotKeyEvent& event)
{
    // Events without an id, or with another signature, are left for other handlers.
    if (!event.hotKeyID || event.hotKeyID->signature != signature)
        return HotKeys::eventNotHandledErr;
    const std::optional<CaptureAction> pressed = CaptureActions::fromHotKeyId(event.hotKeyID->id);
    if (!pressed)
        return HotKeys::eventNotHandledErr;
    // The capture never runs inside the handler: it is an ordinary main-thread task afterwards.
    QPointer<GlobalShortcut> self(this);
    const CaptureAction captureAction = *pressed;
    // Queued rather than called directly. `self` is checked again because the object may be
    // destroyed before the queue runs.
    QMetaObject::invokeMethod(this, [self, captureAction] {
        if (self && self->action)
            self->action(captureAction);
    }, Qt::QueuedConnection);
    return HotKeys::noErr;
}
