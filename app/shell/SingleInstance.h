#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

// One running copy per library file. The copy that holds the library's lock listens on a local
// socket that only this user can reach; a later launch asks it to bring its window forward and
// ends, so the library file is never written by two processes.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `libraryPath` is the library file the copy would open (empty: none can be written).
    explicit SingleInstance(const QString& libraryPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Asks the copy that holds the library to come forward; true once it has answered.
    bool handOver(int timeoutMs);
    // Takes the library's lock and listens for later launches; false when another copy holds
    // the lock.
    bool claim();
    bool claimed() const { return m_lock != nullptr; }

    QString lockPath() const { return m_lockPath; }
    QString socketPath() const { return m_socketPath; }

Q_SIGNALS:
    // A later launch asked for the library window.
    void reopenRequested();

private:
    void answer(QLocalSocket* socket);

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
