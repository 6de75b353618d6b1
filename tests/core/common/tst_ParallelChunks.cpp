// Work split into chunks over threads: an exception on any thread stops the work and reaches
// the caller.
#include "common/ParallelChunks.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>

#include <atomic>
#include <new>

class ParallelChunksTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Out of memory on a helper thread (reading a large file, say): the exception is thrown
    // again on the calling thread once every thread is done, never out of a thread of the pool.
    void anExceptionOnAHelperThreadReachesTheCaller()
    {
        if (ParallelChunks::helpersFor(1000, 1, 1) == 0)
            QSKIP("one thread only here: there is no helper thread");
        QThread* const caller = QThread::currentThread();
        std::atomic<bool> thrown = false;
        bool threw = false;
        try {
            runInChunks<int>(1000, 1, 1, [&](int&, qsizetype, qsizetype) {
                if (QThread::currentThread() != caller) {
                    thrown = true;
                    throw std::bad_alloc();
                }
                // The calling thread waits for a helper to fail, so that the failure is a
                // helper's.
                const QDeadlineTimer deadline(60000);
                while (!thrown && !deadline.hasExpired())
                    QThread::yieldCurrentThread();
                return true;
            });
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        QVERIFY(thrown);
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(ParallelChunksTest)
#include "tst_ParallelChunks.moc"
