/*
 * Builds the settings card for the library. One button asks the screen to archive every active
 * link, and the other three pass export, import and reveal straight to the model. The archive
 * button stays enabled only while the model has active links. It is refreshed on each
 * libraryChanged and once at construction.
 */
#include "LibrarySettings.h"

#include "theme/PlainButton.h"
#include "SettingsCard.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

LibrarySettings::LibrarySettings(AppModel& model, QWidget* parent) : SettingsCard(13, parent), m_model(model)
{
    setObjectName(QStringLiteral("librarySettings"));
    QVBoxLayout* column = body();

    column->addWidget(fieldLabel(QStringLiteral("YOUR LIBRARY")));
    m_archive = new QuietButton(QStringLiteral("Archive all links…"));
    m_archive->setObjectName(QStringLiteral("archiveAllLinksButton"));
    // The IDs are read when the button is clicked, not when it is built, so the signal carries the
    // set that is active at that moment.
    connect(m_archive, &QAbstractButton::clicked, this, [this] { Q_EMIT archiveAllRequested(m_model.activeIDs()); });
    column->addWidget(m_archive, 0, Qt::AlignLeft);

    auto* row = new QHBoxLayout;
    auto* exportButton = new QuietButton(QStringLiteral("Export backup…"));
    exportButton->setObjectName(QStringLiteral("exportBackupButton"));
    connect(exportButton, &QAbstractButton::clicked, &model, [&model] { model.exportLibrary(); });
    auto* importButton = new QuietButton(QStringLiteral("Import backup…"));
    importButton->setObjectName(QStringLiteral("importBackupButton"));
    connect(importButton, &QAbstractButton::clicked, &model, [&model] { model.importLibrary(); });
    PlainButton* reveal = PlainButton::link(QStringLiteral("Show in Finder"));
    reveal->setObjectName(QStringLiteral("showInFinderButton"));
    connect(reveal, &QAbstractButton::clicked, &model, [&model] { model.revealLibrary(); });
    row->addWidget(exportButton);
    row->addWidget(importButton);
    row->addStretch(1);
    row->addWidget(reveal);
    column->addLayout(row);

    connect(&model, &AppModel::libraryChanged, this, &LibrarySettings::updateArchiveButton);
    // Sets the starting state, since the connection above only fires on later changes.
    updateArchiveButton();
}

void LibrarySettings::updateArchiveButton()
{
    // With an empty set the button is disabled, so the request is never sent with nothing to
    // archive.
    m_archive->setEnabled(!m_model.activeIDs().isEmpty());
}
