#include "SimulatedDesktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Says once per path why the desktop named there is ignored.
void refuse(const QString& path)
{
    static QMutex mutex;
    static QSet<QString> told;
    const QMutexLocker lock(&mutex);
    if (told.contains(path))
        return;
    told.insert(path);
    qWarning("The simulated desktop “%s” is not a regular file, so it is ignored and no "
             "application runs.",
             qUtf8Printable(path));
}

} // namespace

namespace SimulatedDesktop {

QString pathFromEnvironment()
{
    return qEnvironmentVariable("TUCKERY_DESKTOP");
}

std::optional<QJsonObject> read(const QString& path)
{
    if (path.isEmpty())
        return std::nullopt;
    // Anything but a regular file is refused before it is opened for reading: a FIFO, for
    // one, would wait for a writer forever. Opened without waiting, and checked again once open.
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) != 0)
        return std::nullopt;
    if (!S_ISREG(info.st_mode)) {
        refuse(path);
        return std::nullopt;
    }
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        refuse(path);
        return std::nullopt;
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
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
