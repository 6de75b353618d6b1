/*
 * Builds the app-updates settings card and keeps it in step with the updater. The constructor lays
 * out the version label, the check button, the automatic switch and the explanation. It then
 * connects the updater's three change signals to showState, which sets every control from the
 * updater's state alone, while clicks only ask the updater to act. showState also runs once at the
 * end of the constructor, after all widgets exist.
 */
#include "AppUpdateSettingsView.h"

#include "SettingsCard.h"

#include "system/AppUpdater.h"
#include "theme/SheetHeading.h"
#include "theme/Theme.h"
#include "theme/ThemedLabel.h"
#include "theme/TuckleButton.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {
// A value counts only when it is a string in the bundle's info properties; a missing key or a
// number gives nothing, so the caller falls back.
std::optional<QString> textProperty(const BundleInfo& bundle, const QString& key)
{
    const QVariant value = bundle.infoProperties.value(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}
} // namespace

QString AppUpdateSettingsView::versionText(const BundleInfo& bundle)
{
    // Example: short version "1.4" and build "57" give "1.4 (57)"; without a short version the
    // text starts with "development".
    QString text = textProperty(bundle, QStringLiteral("CFBundleShortVersionString")).value_or(QStringLiteral("development"));
    if (const std::optional<QString> build = textProperty(bundle, QStringLiteral("CFBundleVersion")))
        text += QStringLiteral(" (") + *build + QLatin1Char(')');
    return text;
}

QString AppUpdateSettingsView::standardExplanation()
{
    return QStringLiteral("Tuckery checks for new versions in the background. You choose when to download "
                          "and install them.");
}

AppUpdateSettingsView::AppUpdateSettingsView(AppUpdater& updater, const BundleInfo& bundle, QWidget* parent)
    : SettingsCard(12, parent), m_updater(updater)
{
    setObjectName(QStringLiteral("appUpdateSettings"));
    QVBoxLayout* column = body();
    column->addWidget(fieldLabel(QStringLiteral("APP UPDATES")));

    auto* row = new QHBoxLayout;
    auto* version = new ThemedLabel(QStringLiteral("Tuckery ") + versionText(bundle));
    version->setObjectName(QStringLiteral("updateVersionLabel"));
    version->setFont(Theme::font(12, QFont::Medium));
    row->addWidget(version, 1);
    m_check = new QuietButton(QStringLiteral("Check for Updates…"));
    m_check->setObjectName(QStringLiteral("checkForUpdatesButton"));
    // The check is asked of the updater with a null argument; showState disables the button
    // whenever the updater cannot check or gives a reason.
    connect(m_check, &QAbstractButton::clicked, &updater, [&updater] { updater.checkForUpdates(nullptr); });
    row->addWidget(m_check);
    column->addLayout(row);

    m_automatic = new QCheckBox(QStringLiteral("Automatically check for updates"));
    m_automatic->setObjectName(QStringLiteral("automaticUpdatesCheckBox"));
    // The flag is written only when the updater gives no unavailable reason and has a controller;
    // otherwise the click changes nothing and showState puts the box back.
    connect(m_automatic, &QCheckBox::clicked, this, [this](bool on) {
        if (!m_updater.unavailableReason() && m_updater.controller())
            m_updater.controller()->setAutomaticallyChecksForUpdates(on);
        // The switch shows the updater's published value, not the click.
        showState();
    });
    column->addWidget(m_automatic);

    m_explanation = SettingsPieces::explanation(QString());
    m_explanation->setObjectName(QStringLiteral("updateExplanationLabel"));
    column->addWidget(m_explanation);

    connect(&updater, &AppUpdater::canCheckForUpdatesChanged, this, &AppUpdateSettingsView::showState);
    connect(&updater, &AppUpdater::automaticallyChecksForUpdatesChanged, this, &AppUpdateSettingsView::showState);
    connect(&updater, &AppUpdater::unavailableReasonChanged, this, &AppUpdateSettingsView::showState);
    showState();
}

void AppUpdateSettingsView::showState()
{
    const std::optional<QString> reason = m_updater.unavailableReason();
    m_check->setEnabled(m_updater.canCheckForUpdates() && !reason);
    m_automatic->setEnabled(!reason);
    {
        // Signals are blocked while the box is set from the updater's value, so no connected
        // handler takes it for a change.
        const QSignalBlocker blocker(m_automatic);
        m_automatic->setChecked(m_updater.automaticallyChecksForUpdates());
    }
    // An unavailable reason replaces the standard explanation as it stands.
    m_explanation->setText(reason.value_or(standardExplanation()));
}
