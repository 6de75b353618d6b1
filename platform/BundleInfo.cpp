/*
 * Describes an installed copy by walking up from the executable's folder to the nearest folder
 * whose name ends in ".app", in any letter case. That folder's Info.json supplies the properties,
 * and its string CFBundleIdentifier supplies the identifier.
 */
#include "BundleInfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

QString BundleInfo::releaseBundleIdentifier()
{
    return QStringLiteral("app.tuckery.Tuckery");
}

BundleInfo BundleInfo::main()
{
    return forExecutable(QCoreApplication::applicationFilePath());
}

BundleInfo BundleInfo::forExecutable(const QString& path)
{
    BundleInfo info;
    const QFileInfo executable(path);
    info.executablePath = executable.absoluteFilePath();
    info.location = executable.absolutePath();

    // The nearest enclosing folder named "*.app" is the bundle.
    QDir dir = executable.absoluteDir();
    // Stops at the first ".app" folder, or when cdUp fails at the root; in that case location
    // stays the executable's folder and both identifier and properties stay empty.
    while (true) {
        if (dir.dirName().endsWith(QStringLiteral(".app"), Qt::CaseInsensitive)) {
            info.location = dir.absolutePath();
            // A missing or unreadable file, or JSON that is not an object, leaves the properties
            // empty without any error.
            QFile file(dir.filePath(QStringLiteral("Info.json")));
            if (file.open(QIODevice::ReadOnly)) {
                const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
                if (document.isObject())
                    info.infoProperties = document.object().toVariantMap();
            }
            const QVariant identifier = info.infoProperties.value(QStringLiteral("CFBundleIdentifier"));
            if (identifier.typeId() == QMetaType::QString)
                info.identifier = identifier.toString();
            break;
        }
        if (!dir.cdUp())
            break;
    }
    return info;
}

QString BundleInfo::executableRelativePath() const
{
    // Example: location "/opt/X.app" with executable "/opt/X.app/bin/x" gives "bin/x".
    return QDir(location).relativeFilePath(executablePath);
}
