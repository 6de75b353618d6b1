/*
 * Gathers the bundle IDs of running, not terminated applications into a set, then keeps each
 * supported browser whose id is in it, in table order.
 */
#include "RunningBrowsers.h"

#include "Workspace.h"

#include <QSet>

QList<Browser> runningSupportedBrowsers(const Workspace& workspace)
{
    QSet<QString> running;
    for (const RunningApplication& application : workspace.runningApplications()) {
        // Applications with no bundle ID, or already terminated, never count as running.
        if (application.bundleID && !application.terminated)
            running.insert(*application.bundleID);
    }
    QList<Browser> browsers;
    for (const Browser& browser : Browser::supported()) {
        if (running.contains(browser.id))
            browsers.append(browser);
    }
    return browsers;
}
