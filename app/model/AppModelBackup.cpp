// Backup export and import, and showing the library file.
#include "AppModel.h"

#include "Workspace.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace {
// The fixed scopes of the library list, never taken over from a backup's collections.
const QStringList kReservedScopes{QStringLiteral("All links"), QStringLiteral("Favorites"),
                                  QStringLiteral("Archive")};
const QString kRefusal = QStringLiteral("Your library couldn’t be opened. Restore a valid backup "
                                        "and restart Tuckery. Your original file is unchanged.");
} // namespace

void AppModel::exportLibrary()
{
    // While the library failed to load the model holds only the empty default library; writing
    // it would replace the chosen backup (perhaps the user's good copy) with nothing.
    if (m_loadFailed) {
        setError(kRefusal);
        return;
    }
    if (!m_environment.chooseExportFile)
        return;
    const std::optional<QString> path = m_environment.chooseExportFile();
    if (!path || path->isEmpty())
        return;
    const Status<LibraryFileError> written = LibraryFile(*path).save(m_library);
    if (!written.ok()) {
        setError(QStringLiteral("Export failed: ") + written.error().message);
        return;
    }
    notify(CaptureNotice(QStringLiteral("Tuckery"), QStringLiteral("Library exported"), false, false,
                         std::nullopt));
}

void AppModel::importLibrary()
{
    QTimer::singleShot(0, this, [this] {
        if (!m_environment.chooseImportFile)
            return;
        const std::optional<QString> path = m_environment.chooseImportFile();
        if (!path || path->isEmpty())
            return;
        const Result<Library, LibraryFileError> backup = LibraryFile(*path).load();
        if (!backup.ok()) {
            setError(QStringLiteral("This backup couldn’t be imported. ") + backup.error().message);
            return;
        }
        QList<SavedLink> batch = backup.value().links();
        for (SavedLink& link : batch)
            link.id = QUuid::createUuid();

        QStringList collections;
        for (const QString& name : backup.value().collections) {
            if (!kReservedScopes.contains(name))
                collections.append(name);
        }
        insertLinks(batch, {}, collections, false, QStringLiteral("Import Links"), [this](bool saved, int added) {
            if (!saved)
                return;
            record(UsageEvent::linksSaved, added);
            notify(CaptureNotice(QStringLiteral("Tuckery"),
                                 QStringLiteral("Imported ") + QString::number(added)
                                     + QStringLiteral(" links"),
                                 false, false, std::nullopt));
        });
    });
}

void AppModel::revealLibrary()
{
    if (m_file.path().isEmpty() || !m_environment.workspace)
        return;
    const QFileInfo file(m_file.path());
    bool shown = false;
    if (file.exists()) {
        shown = m_environment.workspace->revealFile(file.filePath());
    } else {
        // Before the first save there is no file yet: show the folder it will be written to.
        QDir().mkpath(file.absolutePath());
        shown = m_environment.workspace->revealFile(file.absolutePath());
    }
    // Without a program to show it, the user can still find the file by its path.
    if (!shown) {
        setError(QStringLiteral("Your library’s folder couldn’t be shown. The library file is “%1”.")
                     .arg(QDir::toNativeSeparators(file.absoluteFilePath())));
    }
}
