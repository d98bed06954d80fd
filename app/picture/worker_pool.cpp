// The worker pool: one helper thread per core beyond the first, made on first use and kept for
// the life of the process (they are never joined: the process ends them). A run numbers its
// pieces of work; every taking part thread claims the next number until none is left.
#include "app/picture/worker_pool.h"

#include <algorithm>
#include <atomic>

#include "runtime/core/platform.h"

namespace {

constexpr int32_t kMostThreads = 64;

struct WorkerPool {
    PlatformSemaphore wake;     // one count for each helper place in the current run
    PlatformSemaphore settled;  // one count for each helper place whose claiming has ended
    std::atomic<bool> busy;     // a run is using the helpers
    WorkersWork work;           // the current run's work ...
    void* context;              // ... its context ...
    int32_t count;              // ... and its number of pieces
    std::atomic<int32_t> next;  // the next unclaimed piece
    int32_t helpers;            // helper threads running
};

WorkerPool gPool;  // made once, by makePool

void claimUntilDone(WorkersWork work, void* context, int32_t count) {
    for (int32_t index = gPool.next.fetch_add(1); index < count; index = gPool.next.fetch_add(1)) {
        work(context, index);
    }
}

// The run's record is written before wake is posted and stays until every place has settled,
// so a helper reads it whole however late it wakes.
void helperLoop(void*) {
    for (;;) {
        PlatformSemaphoreWait(&gPool.wake);
        claimUntilDone(gPool.work, gPool.context, gPool.count);
        PlatformSemaphorePost(&gPool.settled, 1);
    }
}

// A helper that cannot be started leaves the pool with those already running.
void makePool() {
    if (!PlatformSemaphoreInit(&gPool.wake)) {
        return;
    }
    if (!PlatformSemaphoreInit(&gPool.settled)) {
        PlatformSemaphoreDelete(&gPool.wake);
        return;
    }
    const int32_t cores = std::min(PlatformCoreCount(), kMostThreads);
    while (gPool.helpers + 1 < cores && PlatformThreadStart(helperLoop, nullptr)) {
        ++gPool.helpers;
    }
}

void runAlone(WorkersWork work, void* context, int32_t count) {
    for (int32_t index = 0; index < count; ++index) {
        work(context, index);
    }
}

}  // namespace

int32_t WorkersThreadCount() {
    static const bool made = (makePool(), true);  // once, whichever thread comes first
    (void)made;
    return gPool.helpers + 1;
}

void WorkersRun(WorkersWork work, void* context, int32_t count, int32_t threadLimit) {
    const int32_t available = WorkersThreadCount();
    const int32_t threads = threadLimit > 0 ? std::min(threadLimit, available) : available;
    if (threads <= 1 || count <= 1 || gPool.busy.exchange(true, std::memory_order_acquire)) {
        runAlone(work, context, count);
        return;
    }
    gPool.work = work;
    gPool.context = context;
    gPool.count = count;
    gPool.next.store(0);
    const int32_t places = std::min(threads, count) - 1;
    PlatformSemaphorePost(&gPool.wake, places);
    claimUntilDone(work, context, count);
    // Every piece is claimed; each place settles once its claimer has finished its last piece.
    for (int32_t place = 0; place < places; ++place) {
        PlatformSemaphoreWait(&gPool.settled);
    }
    gPool.busy.store(false, std::memory_order_release);
}
