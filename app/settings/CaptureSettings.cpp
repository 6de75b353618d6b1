/*
 * Builds the Capture tab's settings sections from the shared settings pieces. Each of the three
 * cards pairs a checkbox with a heading and an explanation. modelToggle makes the checkbox from a
 * getter, a setter and a change signal of AppModel. The privacy section is a plain column instead
 * of a card. Its buttons act through the model: one raises a sample clipboard offer, and the other
 * opens the Automation settings when the environment has a workspace.
 */
#include "CaptureSettings.h"

#include "theme/PlainButton.h"
#include "SettingsCard.h"

#include "model/AppModel.h"
#include "theme/SheetHeading.h"
#include "theme/ThemedLabel.h"

#include "Workspace.h"

#include <QCheckBox>
#include <QUrl>
#include <QVBoxLayout>

namespace CaptureSettings {

QString sampleClipboardAddress()
{
    return QStringLiteral("https://example.com/clipboard-preview");
}

CaptureNotice sampleClipboardOffer()
{
    const QString address = sampleClipboardAddress();
    // The host of the sample address, "example.com", is passed alongside the full address.
    return CaptureNotice(QStringLiteral("Save copied link?"), QUrl(address).host(), false, false, address);
}

QWidget* clipboardCard(AppModel& model)
{
    QCheckBox* toggle = SettingsPieces::modelToggle(QStringLiteral("Offer to save copied links"), model,
                                                    &AppModel::clipboardEnabled, &AppModel::setClipboardEnabled,
                                                    &AppModel::clipboardEnabledChanged);
    toggle->setObjectName(QStringLiteral("clipboardCheckBox"));
    SettingsCard* card = SettingsPieces::toggleCard(
        QStringLiteral("CLIPBOARD"), toggle,
        QStringLiteral("Offers Save or Add note after you copy a new web link. Clipboard contents stay on this Mac."));
    card->setObjectName(QStringLiteral("clipboardCard"));
    PlainButton* preview = PlainButton::link(QStringLiteral("Preview clipboard offer"));
    preview->setObjectName(QStringLiteral("previewClipboardOfferButton"));
    // The sample goes through model.notify like a real offer, so the user sees the same notice;
    // with the model as the context object, the connection ends when the model is destroyed.
    QObject::connect(preview, &QAbstractButton::clicked, &model, [&model] { model.notify(sampleClipboardOffer()); });
    // Left alignment keeps the link button at its own width instead of stretching it across the
    // card.
    card->body()->addWidget(preview, 0, Qt::AlignLeft);
    return card;
}

QWidget* autoTaggingCard(AppModel& model)
{
    QCheckBox* toggle = SettingsPieces::modelToggle(QStringLiteral("Suggest tags when saving links"), model,
                                                    &AppModel::autoTaggingEnabled, &AppModel::setAutoTaggingEnabled,
                                                    &AppModel::autoTaggingEnabledChanged);
    toggle->setObjectName(QStringLiteral("autoTaggingCheckBox"));
    SettingsCard* card = SettingsPieces::toggleCard(
        QStringLiteral("AUTO-TAGGING"), toggle,
        QStringLiteral("Uses titles, websites, and your existing tags. Everything stays on this Mac."));
    card->setObjectName(QStringLiteral("autoTaggingCard"));
    return card;
}

QWidget* afterSavingCard(AppModel& model)
{
    QCheckBox* toggle = SettingsPieces::modelToggle(QStringLiteral("Close source tab after a successful save"),
                                                    model, &AppModel::closeAfterQuickSave,
                                                    &AppModel::setCloseAfterQuickSave,
                                                    &AppModel::closeAfterQuickSaveChanged);
    toggle->setObjectName(QStringLiteral("closeAfterSaveCheckBox"));
    SettingsCard* card = SettingsPieces::toggleCard(
        QStringLiteral("AFTER SAVING"), toggle,
        QStringLiteral("Applies to Save link and Save with a note. Bulk saves never close tabs."));
    card->setObjectName(QStringLiteral("afterSavingCard"));
    return card;
}

QWidget* browsersAndPrivacy(AppModel& model)
{
    auto* section = new QWidget;
    section->setObjectName(QStringLiteral("browsersPrivacySection"));
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // A bare column with no margins, not a card, so the section sits on the screen's background.
    column->addWidget(fieldLabel(QStringLiteral("BROWSERS & PRIVACY")));
    column->addWidget(SettingsPieces::explanation(
        QStringLiteral("Tuckery reads browser tabs only when you use a capture or tab tool.")));
    PlainButton* open = PlainButton::link(QStringLiteral("Open Automation Settings ↗"));
    open->setObjectName(QStringLiteral("openAutomationSettingsButton"));
    QObject::connect(open, &QAbstractButton::clicked, &model, [&model] {
        // The environment may have no workspace; then the click does nothing.
        if (const auto& workspace = model.environment().workspace)
            workspace->openAutomationSettings();
    });
    column->addWidget(open, 0, Qt::AlignLeft);
    return section;
}

} // namespace CaptureSettings
