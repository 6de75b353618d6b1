/*
 * Serves the workspace queries from the simulated desktop file, read afresh on every call. Its
 * "applications" array gives the running applications, and its "frontmost" bundle ID picks the one
 * in front. Activation writes a new frontmost value back. A folder watcher calls refresh(), which
 * compares the current frontmost ID with the last one seen and emits applicationActivated only
 * when they differ. Files and folders open through xdg-open, started detached.
 */
#include "Workspace.h"

#include "Launcher.h"
#include "SimulatedDesktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QJsonArray>

namespace {

std::optional<QString> optionalString(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    return std::nullopt;
}

QList<RunningApplication> applicationsOf(const std::optional<QJsonObject>& desktop)
{
    QList<RunningApplication> applications;
    if (!desktop)
        return applications;
    // A missing or non-array key gives an empty array and so no applications. Entries that are not
    // objects are skipped rather than failing the whole list.
    const QJsonArray entries = desktop->value(QLatin1String("applications")).toArray();
    for (const QJsonValue& entry : entries) {
        if (!entry.isObject())
            continue;
        const QJsonObject object = entry.toObject();
        RunningApplication application;
        application.bundleID = optionalString(object.value(QLatin1String("bundleID")));
        // toInteger gives 0 for a missing or non-integer pid.
        application.processID = object.value(QLatin1String("pid")).toInteger();
        application.localizedName = optionalString(object.value(QLatin1String("name")));
        application.terminated = object.value(QLatin1String("terminated")).toBool(false);
        applications.append(application);
    }
    return applications;
}

std::optional<RunningApplication> frontmostOf(const std::optional<QJsonObject>& desktop)
{
    if (!desktop)
        return std::nullopt;
    const std::optional<QString> front = optionalString(desktop->value(QLatin1String("frontmost")));
    if (!front)
        return std::nullopt;
    // A terminated application is never frontmost, even when its bundle ID is named. With
    // duplicate IDs, the first live entry wins.
    for (const RunningApplication& application : applicationsOf(desktop)) {
        if (application.bundleID == front && !application.terminated)
            return application;
    }
    return std::nullopt;
}

// Opens a file or folder with the desktop's default program for it, without waiting.
bool openWithDesktop(const QString& path)
{
    // An absolute path, so that it cannot be taken for an option.
    return Launcher::standard()
        .startDetached(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()})
        .ok();
}

} // namespace

DesktopWorkspace::DesktopWorkspace(QString desktopPath, QObject* parent)
    : Workspace(parent), m_path(desktopPath.isEmpty() ? SimulatedDesktop::pathFromEnvironment()
                                                      : std::move(desktopPath))
{
    // Seeded so that the first refresh does not announce the application that was already in
    // front.
    if (const auto front = frontmostApplication())
        m_lastFrontmost = front->bundleID;
    // The file is replaced as a whole, so its folder is watched rather than the file.
    if (!m_path.isEmpty()) {
        // The folder watcher also fires for changes to other files in that folder; refresh()
        // filters these out by comparing frontmost IDs.
        m_watcher.addPath(QFileInfo(m_path).absolutePath());
        connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
                &DesktopWorkspace::refresh);
    }
}

QList<RunningApplication> DesktopWorkspace::runningApplications() const
{
    return applicationsOf(SimulatedDesktop::read(m_path));
}

std::optional<RunningApplication> DesktopWorkspace::frontmostApplication() const
{
    return frontmostOf(SimulatedDesktop::read(m_path));
}

bool DesktopWorkspace::activateApplication(const QString& bundleID)
{
    std::optional<QJsonObject> desktop = SimulatedDesktop::read(m_path);
    if (!desktop)
        return false;
    std::optional<RunningApplication> target;
    for (const RunningApplication& application : applicationsOf(desktop)) {
        if (application.bundleID == bundleID && !application.terminated) {
            target = application;
            break;
        }
    }
    if (!target)
        return false;
    // Only the frontmost key changes; the rest of the file is written back as it was read.
    // m_lastFrontmost is set before the signal, so the refresh that the watcher triggers after
    // this write sees no change and does not announce the activation a second time.
    desktop->insert(QLatin1String("frontmost"), bundleID);
    if (!SimulatedDesktop::write(m_path, *desktop))
        return false;
    m_lastFrontmost = bundleID;
    Q_EMIT applicationActivated(*target);
    return true;
}

bool DesktopWorkspace::openURL(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::revealFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    // For a file, absolutePath is the folder holding it; for a folder, it is the parent folder.
    return openWithDesktop(info.absolutePath());
}

bool DesktopWorkspace::openAutomationSettings()
{
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        return false;
    return openWithDesktop(m_path);
}

void DesktopWorkspace::refresh()
{
    const std::optional<RunningApplication> front = frontmostApplication();
    // Going from an application to none in front updates the record but emits nothing.
    const std::optional<QString> id = front ? front->bundleID : std::nullopt;
    if (id == m_lastFrontmost)
        return;
    m_lastFrontmost = id;
    if (front)
        Q_EMIT applicationActivated(*front);
}
