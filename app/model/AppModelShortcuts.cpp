// Changing the global shortcuts: record, reset, cancel and the memorable preset.
#include "AppModel.h"

#include "UserDefaults.h"

#include <QSet>

namespace {
bool clash(const CaptureShortcut& a, const CaptureShortcut& b)
{
    // Only the key code and modifiers are compared; the shortcut's display text is ignored.
    return a.keyCode == b.keyCode && a.modifiers == b.modifiers;
}
} // namespace

void AppModel::configureShortcut(const std::optional<CaptureShortcut>& shortcut, CaptureAction action)
{
    // No shortcut means recording was cancelled: the current set is registered again.
    if (!shortcut) {
        restoreShortcuts();
        return;
    }
    for (CaptureAction other : CaptureActions::allCases()) {
        if (other == action || !m_shortcuts.contains(other))
            continue;
        // A clash with another action's shortcut inside the app refuses the change and records the
        // error for the action being edited; nothing is stored.
        if (clash(m_shortcuts.value(other), *shortcut)) {
            restoreShortcuts();
            QHash<CaptureAction, QString> errors = m_shortcutErrors;
            errors.insert(action, QStringLiteral("Already used by ‘") + CaptureActions::title(other)
                                      + QStringLiteral("’."));
            setShortcutErrors(errors);
            return;
        }
    }
    Shortcuts next = m_shortcuts;
    next.insert(action, *shortcut);
    const QList<CaptureAction> refused = m_hotkey->registerShortcuts(next);
    QHash<CaptureAction, QString> errors = m_shortcutErrors;
    // If the system refuses the edited action, the previous set is registered again and the old
    // shortcut stays.
    if (refused.contains(action)) {
        m_hotkey->registerShortcuts(m_shortcuts);
        errors.insert(action, QStringLiteral("Unavailable. Your previous shortcut is unchanged."));
        setShortcutErrors(errors);
        return;
    }
    // The new set is kept even when other actions were refused; those actions get an error of
    // their own and the set is stored.
    setShortcuts(next);
    errors.remove(action);
    for (CaptureAction other : refused)
        errors.insert(other, QStringLiteral("Already in use. Choose another shortcut."));
    setShortcutErrors(errors);
    storeShortcuts();
}

void AppModel::restoreShortcuts()
{
    // Errors are only added here, never cleared, and only for actions the system refused.
    const QList<CaptureAction> refused = m_hotkey->registerShortcuts(m_shortcuts);
    if (refused.isEmpty())
        return;
    QHash<CaptureAction, QString> errors = m_shortcutErrors;
    for (CaptureAction action : refused)
        errors.insert(action, QStringLiteral("Unavailable. Choose another shortcut."));
    setShortcutErrors(errors);
}

namespace {
const QString kPresetConflict = QStringLiteral(
    "The preset conflicts with another Tuckery shortcut. Change that shortcut first.");
const QString kPresetUnavailable = QStringLiteral(
    "One of the preset shortcuts is unavailable. Your shortcuts are unchanged.");
} // namespace

void AppModel::applyMemorableShortcuts()
{
    Shortcuts next = m_shortcuts;
    // Only these two actions change; every other shortcut is kept.
    next.insert(CaptureAction::quick, CaptureShortcut{40, 0x300, QStringLiteral("K")});
    next.insert(CaptureAction::note, CaptureShortcut{45, 0x300, QStringLiteral("N")});

    QSet<QString> combinations;
    for (const CaptureShortcut& shortcut : std::as_const(next))
        combinations.insert(QString::number(shortcut.keyCode) + u':' + QString::number(shortcut.modifiers));
    if (combinations.size() < next.size()) {
        setError(kPresetConflict);
        return;
    }
    // Any refusal rolls everything back to the current set, so the preset is all or nothing.
    if (!m_hotkey->registerShortcuts(next).isEmpty()) {
        m_hotkey->registerShortcuts(m_shortcuts);
        setError(kPresetUnavailable);
        return;
    }
    setShortcuts(next);
    // Success clears every shortcut error.
    setShortcutErrors({});
    storeShortcuts();
    // An earlier failure of the preset no longer holds; any other error stays.
    if (m_error == kPresetConflict || m_error == kPresetUnavailable)
        setError(std::nullopt);
}

void AppModel::storeShortcuts()
{
    m_environment.defaults->setData(QStringLiteral("captureShortcuts"),
                                    CaptureShortcutMap::encode(m_shortcuts));
}
