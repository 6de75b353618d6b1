#pragma once

// A model built on a temporary folder: its own settings in memory, an in-memory clipboard, the
// process's own hot keys, and a simulated desktop file that the script host and the workspace
// read.

#include "model/AppEnvironment.h"
#include "model/AppModel.h"

#include "HotKeys.h"
#include "library/LibraryFile.h"
#include "Pasteboard.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "WindowServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The simulated desktop's workspace, noting the files and folders it is asked to show and
// showing none; it answers that it showed them unless `shows` is false.
class RevealingWorkspace : public DesktopWorkspace {
public:
    using DesktopWorkspace::DesktopWorkspace;
    bool revealFile(const QString& path) override
    {
        revealed.append(path);
        return shows;
    }
    QStringList revealed;
    bool shows = true;
};

class ModelFixture {
public:
    ModelFixture()
    {
        libraryPath = dir.filePath(QStringLiteral("data/Tuckery/library.json"));
        desktopPath = dir.filePath(QStringLiteral("desktop.json"));
        // The script host and the platform stand-ins read the desktop named here.
        qputenv("TUCKERY_DESKTOP", desktopPath.toUtf8());
        writeDesktop(QJsonObject{{QStringLiteral("applications"), QJsonArray()}});
        defaults = std::make_shared<UserDefaults>();
        pasteboard = std::make_shared<MemoryPasteboard>();
        hotKeys = std::make_shared<HotKeys>();
    }

    AppEnvironment environment() const
    {
        AppEnvironment environment;
        environment.defaults = defaults;
        environment.libraryPath = libraryPath;
        environment.workspace = std::make_shared<DesktopWorkspace>(desktopPath);
        environment.windowServer = std::make_shared<DesktopWindowServer>(desktopPath);
        environment.pasteboard = pasteboard;
        environment.hotKeys = hotKeys;
        environment.now = [] { return 800000000.0; };
        environment.noticeDurationScale = 0.05;
        environment.chooseExportFile = [this] { return exportChoice; };
        environment.chooseImportFile = [this] { return importChoice; };
        environment.scriptTimeLimitMs = 10000;
        environment.usageServiceURL = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        return environment;
    }

    AppModel& start()
    {
        model = std::make_unique<AppModel>(environment());
        return *model;
    }

    void writeDesktop(const QJsonObject& desktop) const
    {
        QFile file(desktopPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(desktop).toJson());
    }

    QJsonObject readDesktop() const
    {
        QFile file(desktopPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeLibraryBytes(const QByteArray& bytes) const
    {
        QDir().mkpath(QFileInfo(libraryPath).absolutePath());
        QFile file(libraryPath);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    QByteArray libraryBytes() const
    {
        QFile file(libraryPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return file.readAll();
    }

    // The library as the file on disk holds it.
    Library libraryOnDisk() const
    {
        const auto loaded = LibraryFile(libraryPath).load();
        return loaded.ok() ? loaded.value() : Library();
    }

    void saveLibrary(const Library& library) const
    {
        QVERIFY(LibraryFile(libraryPath).save(library).ok());
    }

    static SavedLink link(const QString& url, const QString& title, const QStringList& tags = {},
                          double createdAt = 790000000.0)
    {
        SavedLink made(url, title, QStringLiteral("Safari"), QStringLiteral("Inbox"), createdAt);
        made.tags = tags;
        return made;
    }

    // A Safari-family browser entry of the simulated desktop.
    static QJsonObject tab(const QString& url, const QString& title, const QString& html = {})
    {
        QJsonObject tab{{QStringLiteral("url"), url}, {QStringLiteral("title"), title}};
        if (!html.isEmpty())
            tab.insert(QStringLiteral("html"), html);
        return tab;
    }

    QTemporaryDir dir;
    QString libraryPath;
    QString desktopPath;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<MemoryPasteboard> pasteboard;
    std::shared_ptr<HotKeys> hotKeys;
    std::optional<QString> exportChoice;
    std::optional<QString> importChoice;
    std::unique_ptr<AppModel> model;
};

// Waits until the model has no capture and no cleanup running.
inline bool waitUntilIdle(AppModel& model, int timeoutMs = 20000)
{
    return QTest::qWaitFor([&] { return !model.isCapturing() && !model.isCleaningTabs(); },
                           timeoutMs);
}
