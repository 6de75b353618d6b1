/*
 * Wraps an Updater controller. The constructor applies the release gate; when the gate is open it
 * creates the controller from the factory (or an InertUpdater) and mirrors the controller's two
 * flags through setters that emit only on change. When the gate is closed, or start fails,
 * unavailableReason holds text and checks are refused.
 */
#include "AppUpdater.h"

#include "ApplicationActivation.h"
#include "SystemLog.h"

QString AppUpdater::disabledReason()
{
    return QStringLiteral("Updates are available in the installed release of Tuckery.");
}

QString AppUpdater::startFailureReason()
{
    return QStringLiteral("Updates couldn’t start. Reopen Tuckery to try again.");
}

bool AppUpdater::updatesEnabled(const BundleInfo& bundle)
{
    if (bundle.identifier != BundleInfo::releaseBundleIdentifier())
        return false;
    const QVariant flag = bundle.infoProperties.value(QStringLiteral("TuckeryUpdatesEnabled"));
    // Only a real Boolean counts: a string or number property, even one reading as true, keeps
    // updates off.
    return flag.typeId() == QMetaType::Bool && flag.toBool();
}

AppUpdater::AppUpdater(const BundleInfo& bundle, ControllerFactory makeController, QObject* parent)
    : QObject(parent), activate(activateApplication), log(SystemLog::write)
{
    if (!updatesEnabled(bundle)) {
        m_unavailableReason = disabledReason();
        return;
    }
    m_controller = makeController ? makeController() : std::make_unique<InertUpdater>();
    // A factory returning null leaves no controller and no reason. canCheck stays false, so checks
    // are still refused.
    if (!m_controller)
        return;
    // The current values at once, then every change.
    connect(m_controller.get(), &Updater::canCheckForUpdatesChanged, this, &AppUpdater::setCanCheck);
    connect(m_controller.get(), &Updater::automaticallyChecksForUpdatesChanged, this, &AppUpdater::setAutomatic);
    setCanCheck(m_controller->canCheckForUpdates());
    setAutomatic(m_controller->automaticallyChecksForUpdates());
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::setCanCheck(bool value)
{
    if (m_canCheck == value)
        return;
    m_canCheck = value;
    Q_EMIT canCheckForUpdatesChanged(value);
}

void AppUpdater::setAutomatic(bool value)
{
    if (m_automatic == value)
        return;
    m_automatic = value;
    Q_EMIT automaticallyChecksForUpdatesChanged(value);
}

void AppUpdater::start()
{
    if (!m_controller)
        return;
    const Status<ErrorMessage> started = m_controller->startUpdater();
    if (started)
        return;
    // Once start fails, the reason disables checking for the rest of this run.
    m_unavailableReason = startFailureReason();
    Q_EMIT unavailableReasonChanged();
    if (log)
        log(QStringLiteral("Tuckery updater failed to start: %1").arg(started.error().message));
}

void AppUpdater::checkForUpdates(QObject*)
{
    // A check needs the controller's permission and no reason. The application is brought forward
    // before the check starts.
    if (!m_canCheck || m_unavailableReason)
        return;
    if (activate)
        activate();
    if (m_controller)
        m_controller->checkForUpdates();
}

bool AppUpdater::validateMenuItem(QAction*) const
{
    return m_canCheck && !m_unavailableReason;
}
