#pragma once

#include "BundleInfo.h"
#include "ScriptHost.h"

#include "analytics/OwnerReportSource.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class FileDialogs;
class HotKeys;
class MailComposer;
class Pasteboard;
class UserDefaults;
class WindowServer;
class Workspace;

// Everything the app model takes from the machine it runs on: the settings store, the platform
// services, where the library file lives, the clock and the file choices of the backup
// commands. The application builds the standard one; tests build one on a temporary folder.
struct AppEnvironment {
    // The settings (the standard domain of the user defaults).
    std::shared_ptr<UserDefaults> defaults;

    // The platform services. Shared so that a test can keep its stand-ins while the model
    // uses them.
    std::shared_ptr<Workspace> workspace;
    std::shared_ptr<WindowServer> windowServer;
    std::shared_ptr<Pasteboard> pasteboard;
    std::shared_ptr<HotKeys> hotKeys;
    // The mail program that e-mail shares go to; none means no mail program is available.
    std::shared_ptr<MailComposer> mailComposer;

    // This copy of the application, and the program that runs the browser automation.
    BundleInfo bundle;
    ScriptHost scriptHost = ScriptHost::standard();
    // The usage service the counts go to; empty for the maker's own.
    QUrl usageServiceURL;
    // Who uses this copy and the owner's credential for the usage report; without a base
    // address of its own the report comes from the usage service above.
    OwnerReportSource::Configuration ownerReport;
    // Time limits of the browser scripts in milliseconds; 0 keeps the services' own limits.
    int captureTimeLimitMs = 0;
    int scriptTimeLimitMs = 0;

    // The library file, or empty when the system reports no folder for application data (the
    // model then starts read-only with an error).
    QString libraryPath;

    // Seconds since 2001-01-01 00:00:00 UTC, for the creation date of new links.
    std::function<double()> now;

    // How long notices stay, as a share of their own duration (tests shorten it).
    double noticeDurationScale = 1.0;

    // The backup file chosen in a save panel (JSON only, proposing "Tuckery-backup.json") or an
    // open panel (one JSON file); nothing when the user cancels.
    std::function<std::optional<QString>()> chooseExportFile;
    std::function<std::optional<QString>()> chooseImportFile;

    // The suggested name and the file filter of the backup panels.
    static QString backupFileName();  // "Tuckery-backup.json"
    static QStringList backupFilters(); // JSON files only

    // Chooses the backup files through these panels.
    void useFileDialogs(std::shared_ptr<FileDialogs> dialogs);

    // The library file of the running application: Tuckery/library.json under the user's data
    // folder, or empty when there is no such folder or it is not an absolute path.
    static QString standardLibraryPath();

    // The environment of the running application.
    static AppEnvironment standard();
};
