#pragma once

#include "SettingsCard.h"

#include "BundleInfo.h"

#include <QWidget>

class AppUpdater;
class QCheckBox;
class QuietButton;
class ThemedLabel;

// The APP UPDATES card: the installed version with its build number, "Check for Updates…",
// the automatic-check switch and one line on the updater's state. Everything it shows is the
// updater's published state; the switch writes the update framework's own flag and shows the
// value only once the updater republishes it.
class AppUpdateSettingsView : public SettingsCard {
    Q_OBJECT
public:
    // "1.4 (57)", "development (57)", "development".
    static QString versionText(const BundleInfo& bundle);
    static QString standardExplanation();

    AppUpdateSettingsView(AppUpdater& updater, const BundleInfo& bundle, QWidget* parent = nullptr);

private:
    void showState();

    AppUpdater& m_updater;
    QuietButton* m_check = nullptr;
    QCheckBox* m_automatic = nullptr;
    ThemedLabel* m_explanation = nullptr;
};
