/*
 * Keeps the automatic-check flag, emitting its signal only on a real change.
 */
#include "Updater.h"

Status<ErrorMessage> InertUpdater::startUpdater()
{
    return {};
}

void InertUpdater::setAutomaticallyChecksForUpdates(bool on)
{
    if (m_automatic == on)
        return;
    m_automatic = on;
    Q_EMIT automaticallyChecksForUpdatesChanged(on);
}
