#pragma once

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

namespace ParallelChunks {

// Runs `take` on the calling thread and on up to `helpers` threads of a private pool; returns
// once every one of them is done.
void runOnThreads(int helpers, const std::function<void()>& take);

// How many threads besides the calling one work through `count` indexes in chunks of `chunk`:
// none below `parallelFrom` indexes, else as many as the processor runs side by side (at most as
// many as the application's thread pool runs), less one.
int helpersFor(qsizetype count, qsizetype chunk, qsizetype parallelFrom);

} // namespace ParallelChunks

// Runs `work(state, first, end)` over the indexes [0, count) in consecutive chunks of `chunk`,
// on the calling thread and, from `parallelFrom` indexes on, on several threads; each thread
// has a `State` of its own for all the chunks it takes. `work` answers false to stop: no chunk
// starts after that. Answers whether every chunk was worked through. An exception (out of
// memory, say) stops the work as well, and is thrown again on the calling thread once every
// thread is done: it never leaves a thread of the pool.
template <typename State, typename Work>
bool runInChunks(qsizetype count, qsizetype chunk, qsizetype parallelFrom, Work work)
{
    std::atomic<qsizetype> next = 0;
    std::atomic<bool> failed = false;
    std::mutex errorLock;
    std::exception_ptr error;
    ParallelChunks::runOnThreads(ParallelChunks::helpersFor(count, chunk, parallelFrom), [&] {
        try {
            State state;
            for (;;) {
                const qsizetype first = next.fetch_add(chunk, std::memory_order_relaxed);
                if (first >= count || failed.load(std::memory_order_relaxed))
                    return;
                if (!work(state, first, std::min(first + chunk, count))) {
                    failed = true;
                    return;
                }
            }
        } catch (...) {
            failed = true;
            const std::lock_guard lock(errorLock);
            if (!error)
                error = std::current_exception();
        }
    });
    if (error)
        std::rethrow_exception(error);
    return !failed;
}
