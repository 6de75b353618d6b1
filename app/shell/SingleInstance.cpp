#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/socket.h>
#include <unistd.h>

namespace {

const QByteArray kRequest = QByteArrayLiteral("reopen\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");

// The user id of the process at the other end of a connected local socket, or -1.
qint64 peerUserID(qintptr descriptor)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
        return qint64(credentials.uid);
#endif
    return -1;
}

} // namespace

SingleInstance::SingleInstance(const QString& libraryPath, QObject* parent) : QObject(parent)
{
    const QString key = libraryPath.isEmpty() ? QStringLiteral("no library") : QDir::cleanPath(libraryPath);
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    m_socketPath = QDir(runtime).filePath(QStringLiteral("tuckery-%1.socket").arg(QString::fromLatin1(digest)));
    m_lockPath = libraryPath.isEmpty() ? QDir(runtime).filePath(QStringLiteral("tuckery-%1.lock").arg(QString::fromLatin1(digest)))
                                       : libraryPath + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance()
{
    m_server.reset();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::handOver(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            socket.write(kRequest);
            socket.flush();
            QByteArray reply;
            while (!reply.contains('\n') && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                reply += socket.read(64);
            if (reply == kAnswer)
                return true;
        }
        // The copy holding the library may still be starting: try again shortly.
        if (timeoutMs > 0)
            QThread::msleep(50);
    } while (!deadline.hasExpired());
    return false;
}

bool SingleInstance::claim()
{
    if (m_server)
        return true;
    QDir().mkpath(QFileInfo(m_lockPath).absolutePath());
    auto lock = std::make_unique<QLockFile>(m_lockPath);
    // A lock left by a process that no longer runs is taken over; a live holder keeps it for
    // as long as it runs.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;

    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Only the lock's holder listens, so a socket file left behind is a dead copy's.
    QLocalServer::removeServer(m_socketPath);
    if (!server->listen(m_socketPath)) {
        // The library is still ours; later launches just cannot reach this copy.
        m_lock = std::move(lock);
        return true;
    }
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection())
            answer(socket);
    });
    m_lock = std::move(lock);
    m_server = std::move(server);
    return true;
}

void SingleInstance::answer(QLocalSocket* socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only this user's own processes are answered.
    if (peerUserID(socket->socketDescriptor()) != qint64(::getuid())) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto handle = [this, socket] {
        if (socket->bytesAvailable() > 64) {
            socket->abort();
            return;
        }
        if (!socket->canReadLine())
            return;
        const QByteArray request = socket->readLine();
        if (request == kRequest) {
            socket->write(kAnswer);
            socket->flush();
            Q_EMIT reopenRequested();
        }
        socket->disconnectFromServer();
    };
    connect(socket, &QLocalSocket::readyRead, this, handle);
    handle();
}
