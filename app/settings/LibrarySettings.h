#pragma once

#include "SettingsCard.h"

#include <QSet>
#include <QUuid>
#include <QWidget>

class AppModel;
class QuietButton;

// The Library tab's YOUR LIBRARY card: archive every active link (after the screen's
// confirmation), export and import a backup, and show the library file. The file operations
// are the model's, which shows its own panels and reports the outcome.
class LibrarySettings : public SettingsCard {
    Q_OBJECT
public:
    explicit LibrarySettings(AppModel& model, QWidget* parent = nullptr);

Q_SIGNALS:
    // "Archive all links…": the links that are active now, whatever the list shows.
    void archiveAllRequested(const QSet<QUuid>& ids);

private:
    void updateArchiveButton();

    AppModel& m_model;
    QuietButton* m_archive = nullptr;
};
