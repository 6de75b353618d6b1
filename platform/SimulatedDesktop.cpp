#include "SimulatedDesktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>

namespace SimulatedDesktop {

QString pathFromEnvironment()
{
    return qEnvironmentVariable("TUCKERY_DESKTOP");
}

std::optional<QJsonObject> read(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

bool write(const QString& path, const QJsonObject& desktop)
{
    if (path.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(desktop).toJson(QJsonDocument::Indented));
    return file.commit();
}

} // namespace SimulatedDesktop
