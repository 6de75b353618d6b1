#include "common/ParallelChunks.h"

#include <QThread>
#include <QThreadPool>

namespace ParallelChunks {

void runOnThreads(int helpers, const std::function<void()>& take)
{
    if (helpers <= 0) {
        take();
        return;
    }
    QThreadPool pool;
    pool.setMaxThreadCount(helpers);
    for (int i = 0; i < helpers; ++i)
        pool.start(take);
    take();
    // The calling thread returns only once every chunk is taken: a helper that has not started
    // yet would find nothing to do.
    pool.clear();
    pool.waitForDone();
}

int helpersFor(qsizetype count, qsizetype chunk, qsizetype parallelFrom)
{
    if (count < parallelFrom || chunk <= 0)
        return 0;
    // No more threads than the application's pool runs: its limit is the application's.
    const int threads = std::min(QThread::idealThreadCount(), QThreadPool::globalInstance()->maxThreadCount());
    return int(std::min<qsizetype>(threads, (count + chunk - 1) / chunk)) - 1;
}

} // namespace ParallelChunks
