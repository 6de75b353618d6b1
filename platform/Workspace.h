#pragma once

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

// A running application as the workspace reports it.
struct RunningApplication {
    std::optional<QString> bundleID; // absent for an application without one
    qint64 processID = 0;
    std::optional<QString> localizedName;
    bool terminated = false;

    bool operator==(const RunningApplication&) const = default;
};

// The desktop's workspace: which applications run, which one is in front, and the few requests
// the application makes of it. Lives on the main thread.
class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QList<RunningApplication> runningApplications() const = 0;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;

    // Brings the application with this bundle identifier to the front; false when none runs.
    virtual bool activateApplication(const QString& bundleID) = 0;
    virtual bool openURL(const QUrl& url) = 0;
    // Shows the file in the desktop's file manager; false when no window could be opened for it.
    virtual bool revealFile(const QString& path) = 0;
    // Opens the settings pane where the user grants Automation access to browsers; false when
    // it could not be opened.
    virtual bool openAutomationSettings() = 0;

Q_SIGNALS:
    // Another application (or this one) became frontmost.
    void applicationActivated(const RunningApplication& application);
};

// The workspace of the simulated desktop (see SimulatedDesktop). Every query reads the file
// afresh, so changes written by the script host are seen at once; with no desktop file no
// application runs. The activation signal is raised by refresh() when the frontmost
// application has changed since the last look — refresh() runs by itself whenever the file is
// replaced (as the script host and the tests write it) — and by activateApplication().
// Folders and files are opened with the desktop's default program (`xdg-open`, found on PATH),
// started detached; "opened" means that program started.
class DesktopWorkspace : public Workspace {
    Q_OBJECT
public:
    // An empty path means the file named by TUCKERY_DESKTOP.
    explicit DesktopWorkspace(QString desktopPath = {}, QObject* parent = nullptr);

    QString desktopPath() const { return m_path; }

    QList<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;

    // Writes the application as frontmost into the desktop file and announces it.
    bool activateApplication(const QString& bundleID) override;
    bool openURL(const QUrl& url) override;
    // Opens the folder that holds the file (or, for a folder, the one that holds it).
    bool revealFile(const QString& path) override;
    // A browser's Automation access is the "automation" entry of its desktop file: opens that
    // file. False with no desktop file.
    bool openAutomationSettings() override;

    // Reads the file again and announces a new frontmost application.
    void refresh();

private:
    QString m_path;
    std::optional<QString> m_lastFrontmost;
    QFileSystemWatcher m_watcher;
};
