/*
 * Builds the environment the running application hands to the model: a settings store at its
 * standard path, desktop services, the library path under the user's data folder, a clock in
 * reference-date seconds and the backup file choices. The file choices are lambdas installed by
 * useFileDialogs, so calling it again with other dialogs replaces both.
 */
#include "AppEnvironment.h"

#include "days/ReferenceTime.h"
#include "FileDialogs.h"
#include "HotKeys.h"
#include "MailComposer.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "WindowServer.h"
#include "Workspace.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

QString AppEnvironment::standardLibraryPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty or relative location gives an empty path, which the model's loadLibrary turns into
    // a read-only start with an error instead of resolving against the working folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        return {};
    return QDir::cleanPath(base + QStringLiteral("/Tuckery/library.json"));
}

AppEnvironment AppEnvironment::standard()
{
    AppEnvironment environment;
    environment.defaults = std::make_shared<UserDefaults>(UserDefaults::standardPath());
    environment.workspace = std::make_shared<DesktopWorkspace>();
    environment.windowServer = std::make_shared<DesktopWindowServer>();
    // The process-wide clipboard and hot keys belong to the application, not to the model.
    environment.pasteboard = std::shared_ptr<Pasteboard>(&Pasteboard::general(), [](Pasteboard*) {});
    // The deleter does nothing, so this shared_ptr refers to the application-wide object and never
    // deletes it.
    environment.hotKeys = std::shared_ptr<HotKeys>(&HotKeys::application(), [](HotKeys*) {});
    environment.mailComposer = std::make_shared<DesktopMailComposer>();
    environment.bundle = BundleInfo::main();
    environment.libraryPath = standardLibraryPath();
    // Reads the UTC time at each call, not once at start-up.
    environment.now = [] { return ReferenceTime::fromDateTime(QDateTime::currentDateTimeUtc()); };
    environment.ownerReport = OwnerReportSource::Configuration::fromEnvironment();
    environment.useFileDialogs(std::make_shared<QtFileDialogs>());
    return environment;
}

QString AppEnvironment::backupFileName()
{
    return QStringLiteral("Tuckery-backup.json");
}

QStringList AppEnvironment::backupFilters()
{
    return {QStringLiteral("JSON (*.json)")};
}

void AppEnvironment::useFileDialogs(std::shared_ptr<FileDialogs> dialogs)
{
    // Each lambda holds its own copy of the shared_ptr, so the dialogs object lives as long as
    // either callback does.
    chooseExportFile = [dialogs] { return dialogs->chooseSaveFile(backupFileName(), backupFilters()); };
    chooseImportFile = [dialogs] { return dialogs->chooseOpenFile(backupFilters()); };
}
