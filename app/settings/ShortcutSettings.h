#pragma once

#include "SettingsCard.h"

#include "capture/CaptureNotice.h"
#include "capture/CaptureShortcut.h"

#include <QHash>
#include <QWidget>

class AppModel;
class ErrorLine;
class RecorderButton;

// The KEYBOARD SHORTCUTS card: one row per capture action with its title, a recorder of its
// global shortcut, a reset to the built-in shortcut and, after a change of that action went
// wrong, the model's error line; plus the memorable preset, the quick tour, a hint and a
// sample error popup.
//
// While a recorder records, every capture hot key is released so the combination typed cannot
// start a capture; every end of a recording (a shortcut, Escape, a click elsewhere, leaving the
// screen) hands the result to the model, which registers the hot keys again.
class ShortcutSettings : public SettingsCard {
    Q_OBJECT
public:
    // The notice of "Preview popup": the one a capture raises on a tab without a web page.
    static CaptureNotice samplePopup();

    explicit ShortcutSettings(AppModel& model, QWidget* parent = nullptr);
    ~ShortcutSettings() override;

    RecorderButton* recorder(CaptureAction action) const { return m_recorders.value(action); }
    ErrorLine* errorLine(CaptureAction action) const { return m_errors.value(action); }

private:
    QWidget* makeRow(CaptureAction action);
    void showShortcuts();
    void showErrors();

    AppModel& m_model;
    QHash<CaptureAction, RecorderButton*> m_recorders;
    QHash<CaptureAction, ErrorLine*> m_errors;
};
