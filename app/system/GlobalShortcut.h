#pragma once

#include "capture/CaptureShortcut.h"
#include "HotKeys.h"

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

// Makes the capture shortcuts work from any application: registers each action's shortcut as a
// hot key and turns a press into a call of `action` on the main thread.
//
// Creating the instance installs its hot-key handler; destroying it releases every hot key and
// removes the handler.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    // "TKHK": the signature of every hot key registered here.
    static constexpr quint32 signature = HotKeyID::fourCharCode("TKHK");

    explicit GlobalShortcut(HotKeys* hotKeys = &HotKeys::application(), QObject* parent = nullptr);
    ~GlobalShortcut() override;

    // Releases the current set, then registers the shortcut of each action present, in action
    // order. Answers the actions whose registration failed, in action order; the others stay
    // registered.
    QList<CaptureAction> registerShortcuts(const QHash<CaptureAction, CaptureShortcut>& shortcuts);
    // Releases every registered hot key.
    void unregister();

    // What a press runs; read when the press is handled, so it may change at any time.
    std::function<void(CaptureAction)> action;

    // The hot keys registered and not yet released, in registration order.
    const QList<HotKeys::Reference>& references() const { return m_references; }

    // The handler's answer to a hot-key event: 0 when the event is ours (the action is then
    // scheduled on the main thread), eventNotHandledErr otherwise.
    int handle(const HotKeyEvent& event);

private:
    HotKeys* m_hotKeys;
    QList<HotKeys::Reference> m_references;
    HotKeys::HandlerRef m_handler = 0;
};
