#include "services/tivolk/WorkerPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "foundation/tasks/ThreadHelper.h"
#include "services/tivolk/CpuCount.h"
#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {
namespace detail {

// The part of a worker that its thread shares with the pool.
struct PoolWorker {
    std::mutex mu;
    std::condition_variable cv;
    iTask* current = nullptr;  // the task held, until its Execute has returned
    bool ready = false;        // a task was given and not yet started
    bool quit = false;
};

using WorkerPtr = std::shared_ptr<PoolWorker>;

// The state of a pool, shared with its worker threads so that an abandoned thread never
// touches freed memory.
struct PoolCore {
    int limit = kMinPoolLimit;
    std::chrono::milliseconds retry{50};
    std::chrono::milliseconds stopWait{3000};

    mutable std::mutex mu;
    std::condition_variable freed;  // a worker went back to the idle queue, or the pool closed
    std::deque<WorkerPtr> idle;     // front: idle longest
    std::vector<std::pair<WorkerPtr, std::unique_ptr<ThreadHelper>>> all;  // creation order
    int created = 0;
    int waiting = 0;
    bool closed = false;
};

}  // namespace detail

namespace {

using detail::PoolCore;
using detail::PoolWorker;
using detail::WorkerPtr;

// Hands `task` to a worker that no other caller can reach (just taken from the idle queue or
// just made). False when the pool's Shutdown has already told the worker to quit: the task was
// not taken. The worker is woken after the lock is left, so that it does not wake only to wait
// for the lock.
bool Give(PoolWorker& w, iTask* task) {
    {
        std::lock_guard<std::mutex> lock(w.mu);
        if (w.quit || w.current)
            return false;
        w.current = task;
        w.ready = true;
    }
    w.cv.notify_one();
    return true;
}

// The worker thread: run each task given, then go back to the end of the idle queue. A task
// given before the pool closed still runs (its Stop has been called by then), so its owner
// sees it end.
void WorkerLoop(const WorkerPtr& w, const std::shared_ptr<PoolCore>& core) {
    for (;;) {
        iTask* task;
        {
            std::unique_lock<std::mutex> lock(w->mu);
            w->cv.wait(lock, [&] { return w->ready || w->quit; });
            if (!w->ready)
                return;
            w->ready = false;
            task = w->current;
        }
        try {
            task->Execute();
        } catch (const std::exception& e) {
            LogDiagnostic("A pool task threw: %s", e.what());
        } catch (...) {
            LogDiagnostic("A pool task threw an exception that is not a std::exception.");
        }
        bool quit;
        {
            std::lock_guard<std::mutex> lock(w->mu);
            w->current = nullptr;
            quit = w->quit;
        }
        task->Released();  // Shutdown can no longer reach it: the owner may free it now
        if (quit)
            return;
        std::lock_guard<std::mutex> lock(core->mu);
        if (core->closed)
            return;
        core->idle.push_back(w);
        core->freed.notify_one();
    }
}

}  // namespace

int SharedPoolLimit(int cpuCount) {
    return std::max(kMinPoolLimit, 4 * cpuCount + 8);
}

WorkerPool::WorkerPool(int limit, std::chrono::milliseconds retry,
                       std::chrono::milliseconds stopWait)
    : core_(std::make_shared<PoolCore>()) {
    core_->limit = std::max(kMinPoolLimit, limit);
    core_->retry = retry;
    core_->stopWait = stopWait;
}

WorkerPool::~WorkerPool() {
    Shutdown();
}

bool WorkerPool::Run(iTask* task) {
    if (!task)
        return true;
    PoolCore& c = *core_;
    const auto since = std::chrono::steady_clock::now();
    bool reported = false;
    std::unique_lock<std::mutex> lock(c.mu);
    for (;;) {
        if (c.closed)
            return false;
        if (!c.idle.empty()) {
            WorkerPtr w = std::move(c.idle.front());
            c.idle.pop_front();
            // The worker is this caller's alone now; waking it (a system call) outside the
            // pool's lock keeps workers that finish meanwhile from queueing on that lock.
            lock.unlock();
            return Give(*w, task);
        }
        if (c.created < c.limit) {
            auto w = std::make_shared<PoolWorker>();
            Give(*w, task);
            auto thread = std::make_unique<ThreadHelper>(c.stopWait);
            if (thread->Start(
                    [w, core = core_](const ThreadHelper::StopSignal&) { WorkerLoop(w, core); })) {
                c.all.emplace_back(std::move(w), std::move(thread));
                ++c.created;
                return true;
            }
            // No thread could be made now: wait as though every worker were busy.
        }
        if (!reported && std::chrono::steady_clock::now() - since >= c.stopWait) {
            reported = true;
            LogDiagnostic(
                "Every one of the %d workers of a pool has been busy for %lld ms; the "
                "task still waits for one.",
                c.limit, static_cast<long long>(c.stopWait.count()));
        }
        ++c.waiting;
        c.freed.wait_for(lock, c.retry);
        --c.waiting;
    }
}

void WorkerPool::Shutdown() {
    PoolCore& c = *core_;
    std::vector<std::pair<WorkerPtr, std::unique_ptr<ThreadHelper>>> workers;
    {
        std::lock_guard<std::mutex> lock(c.mu);
        if (c.closed)
            return;
        c.closed = true;
        workers.swap(c.all);
        c.idle.clear();
        c.freed.notify_all();
    }
    const auto deadline = std::chrono::steady_clock::now() + c.stopWait;
    for (auto& [w, thread] : workers) {
        std::lock_guard<std::mutex> lock(w->mu);
        if (w->current)
            w->current->Stop();
        w->quit = true;
        w->cv.notify_one();
    }
    for (auto& [w, thread] : workers) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        thread->Stop(std::max(left, std::chrono::milliseconds(0)));
    }
}

int WorkerPool::Limit() const {
    return core_->limit;
}

int WorkerPool::Created() const {
    std::lock_guard<std::mutex> lock(core_->mu);
    return core_->created;
}

int WorkerPool::Idle() const {
    std::lock_guard<std::mutex> lock(core_->mu);
    return static_cast<int>(core_->idle.size());
}

int WorkerPool::Waiting() const {
    std::lock_guard<std::mutex> lock(core_->mu);
    return core_->waiting;
}

namespace {

// The process-wide pools and how they are made. Made at the first use and never destroyed:
// every module releases its instance (and with it the pools) from its own static destructors,
// and those run after this library's, which was loaded later.
struct Pools {
    std::mutex mu;
    PoolSettings settings;
    std::shared_ptr<WorkerPool> shared;
    std::shared_ptr<WorkerPool> wide;
};

Pools& ThePools() {
    static Pools* const pools = new Pools;
    return *pools;
}

}  // namespace

void SetPoolSettings(PoolSettings settings) {
    Pools& p = ThePools();
    std::lock_guard<std::mutex> lock(p.mu);
    p.settings = std::move(settings);
}

std::shared_ptr<WorkerPool> SharedPool() {
    Pools& p = ThePools();
    std::lock_guard<std::mutex> lock(p.mu);
    if (!p.shared && !Exiting()) {
        const int cpus = p.settings.cpuCount ? p.settings.cpuCount() : CachedCpuCount();
        p.shared = std::make_shared<WorkerPool>(SharedPoolLimit(cpus), p.settings.retry,
                                                p.settings.stopWait);
    }
    return p.shared;
}

std::shared_ptr<WorkerPool> WidePool() {
    Pools& p = ThePools();
    std::lock_guard<std::mutex> lock(p.mu);
    if (!p.wide && !Exiting())
        p.wide =
            std::make_shared<WorkerPool>(kWidePoolLimit, p.settings.retry, p.settings.stopWait);
    return p.wide;
}

void DestroyPools() {
    std::shared_ptr<WorkerPool> wide;
    std::shared_ptr<WorkerPool> shared;
    {
        Pools& p = ThePools();
        std::lock_guard<std::mutex> lock(p.mu);
        wide.swap(p.wide);
        shared.swap(p.shared);
    }
    if (wide)
        wide->Shutdown();
    if (shared)
        shared->Shutdown();
}

}  // namespace tivolk

namespace {

// A pool shut down while the caller waited for a worker is replaced by a new one. Without a
// pool (the process is exiting) the task is given back unrun.
void RunOn(std::shared_ptr<tivolk::WorkerPool> (*pool)(), iTask* task) {
    if (!task)
        return;
    for (;;) {
        std::shared_ptr<tivolk::WorkerPool> p = pool();
        if (!p) {
            task->Refused();
            return;
        }
        if (p->Run(task))
            return;
    }
}

}  // namespace

void TivolkProxy::RunTask(iTask* task) {
    RunOn(&tivolk::SharedPool, task);
}

void TivolkProxy::RunTask64(iTask* task) {
    RunOn(&tivolk::WidePool, task);
}
