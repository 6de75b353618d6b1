/*
 * Checks that one running copy holds each library: a first SingleInstance claims the library, and
 * a later claim of the same path fails. A later launch's handOver reaches the holder and raises
 * reopenRequested exactly once. Different libraries get different socket paths and both claim, and
 * a lock and socket file left by a dead copy do not stop a new claim. A connection that sends
 * something other than the request is closed without a reopen, and destroying the holder frees the
 * library for the next claim.
 */
#include "shell/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFuture>
#include <QHostInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent/QtConcurrentRun>

// One running copy per library: the lock, the hand-over of a later launch, and what is left
// behind by a copy that died.
class tst_SingleInstance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString library(const QString& name = QStringLiteral("a")) const
    {
        // Each name gets its own library under the temporary folder, e.g. "one" gives
        // <tmp>/one/Tuckery/library.json, so tests with different names never share a lock.
        return m_dir.filePath(name + QStringLiteral("/Tuckery/library.json"));
    }

    // A later launch, run beside the event loop that the holder answers on.
    static QFuture<bool> launchAgain(const QString& libraryPath)
    {
        // handOver blocks, so it runs on a worker thread; on the main thread it would wait while
        // the holder's event loop, which must answer it, stood still.
        return QtConcurrent::run([libraryPath] { return SingleInstance(libraryPath).handOver(5000); });
    }

private Q_SLOTS:
    // Runs once before every other slot, so each SingleInstance built later already sees
    // XDG_RUNTIME_DIR inside the temporary folder.
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", m_dir.filePath(QStringLiteral("runtime")).toUtf8()); }

    void secondCopyHandsOverToTheHolder()
    {
        SingleInstance holder(library());
        QVERIFY(holder.claim());
        QSignalSpy reopened(&holder, &SingleInstance::reopenRequested);

        SingleInstance later(library());
        QVERIFY(!later.claim()); // the library is taken
        QFuture<bool> handed = launchAgain(library());
        // QTRY_VERIFY keeps turning the main event loop while it polls, which lets the holder
        // accept the worker's connection and answer it.
        QTRY_VERIFY(handed.isFinished());
        QVERIFY(handed.result());
        QCOMPARE(reopened.count(), 1);
    }

    void copiesOfOtherLibrariesRunSideBySide()
    {
        SingleInstance first(library(QStringLiteral("one")));
        SingleInstance second(library(QStringLiteral("two")));
        QVERIFY(first.claim());
        QVERIFY(second.claim());
        QVERIFY(first.socketPath() != second.socketPath());
    }

    void nobodyAnswersWhenNoCopyRuns()
    {
        // With no copy claiming this library, handOver answers false even with 0 as its argument.
        QVERIFY(!SingleInstance(library(QStringLiteral("none"))).handOver(0));
    }

    void whatADeadCopyLeftIsTakenOver()
    {
        const QString path = library(QStringLiteral("dead"));
        SingleInstance instance(path);
        // A lock of a process that no longer runs, and its socket file.
        QVERIFY(QDir().mkpath(QFileInfo(instance.lockPath()).absolutePath()));
        QFile lock(instance.lockPath());
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\ntuckery\n" + QHostInfo::localHostName().toUtf8() + "\n");
        lock.close();
        // An empty ordinary file sits where the socket goes, so the claim below must get past it
        // and still be reachable by a later launch.
        QVERIFY(QDir().mkpath(QFileInfo(instance.socketPath()).absolutePath()));
        QFile socket(instance.socketPath());
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();

        QVERIFY(instance.claim());
        QSignalSpy reopened(&instance, &SingleInstance::reopenRequested);
        QFuture<bool> handed = launchAgain(path);
        QTRY_VERIFY(handed.isFinished());
        QVERIFY(handed.result());
        QCOMPARE(reopened.count(), 1);
    }

    void anythingButTheRequestIsRefused()
    {
        SingleInstance holder(library(QStringLiteral("strict")));
        QVERIFY(holder.claim());
        QSignalSpy reopened(&holder, &SingleInstance::reopenRequested);
        QLocalSocket client;
        client.connectToServer(holder.socketPath());
        QVERIFY(client.waitForConnected(30000));
        // Two hundred 'x' bytes are not a valid request; the holder must close the connection,
        // seen as UnconnectedState, without emitting reopenRequested.
        client.write(QByteArray(200, 'x'));
        client.flush();
        QTRY_COMPARE(client.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(reopened.count(), 0);
    }

    void lockIsReleasedWhenTheHolderEnds()
    {
        const QString path = library(QStringLiteral("released"));
        {
            SingleInstance holder(path);
            QVERIFY(holder.claim());
        }
        SingleInstance next(path);
        QVERIFY(next.claim());
    }
};

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_SingleInstance.moc"
