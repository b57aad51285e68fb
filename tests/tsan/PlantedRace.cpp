// Data races planted in workers that Qt starts, one through QtConcurrent and one through the thread
// pool: the worker and the main thread both write a plain int with nothing ordering them. The
// ThreadSanitizer build must report each on the worker's line below whatever the suppressions say
// about Qt, GDAL and glibc: a suppression broad enough to take in Qt's thread pool or QtConcurrent's
// tasks (any frame of a report's stacks) would hide races in our own code run by Qt's workers.

#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

int byConcurrent = 0, byPool = 0;
std::atomic<bool> concurrentWrote{false}, poolWrote{false};

// Not inlined, so that the reports name them.
[[gnu::noinline]] void concurrentWorkerWrites() {
    byConcurrent = 1;  // planted race
    concurrentWrote = true;
}

[[gnu::noinline]] void poolWorkerWrites() {
    byPool = 1;  // planted race
    poolWrote = true;
}

// A relaxed load waits for the worker's write in time only: it orders nothing, so the worker's
// write and the main thread's write after it race.
void waitFor(const std::atomic<bool>& flag) {
    while (!flag.load(std::memory_order_relaxed)) std::this_thread::yield();
}

}  // namespace

int main() {
    QFuture<void> work = QtConcurrent::run(concurrentWorkerWrites);
    waitFor(concurrentWrote);
    byConcurrent = 2;
    work.waitForFinished();

    QThreadPool::globalInstance()->start(poolWorkerWrites);
    waitFor(poolWrote);
    byPool = 2;
    QThreadPool::globalInstance()->waitForDone();

    std::printf("%d %d\n", byConcurrent, byPool);
    return 0;
}
