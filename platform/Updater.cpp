#include "Updater.h"

Status<ErrorMessage> InertUpdater::startUpdater()
{
    if (!m_started) {
        m_started = true;
        Q_EMIT canCheckForUpdatesChanged(true);
    }
    return {};
}

void InertUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_automatic == on)
        return;
    m_automatic = on;
    Q_EMIT automaticallyChecksForUpdatesChanged(on);
}
