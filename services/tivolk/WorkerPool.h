#pragma once
// The library's two process-wide worker pools: the shared pool (RunTask) and the wide pool of
// 64 threads (RunTask64). A pool calls only Execute, Stop, Released and Refused of a task. Workers
// are made on demand up to the pool's limit and reused; when every worker is busy the caller waits
// until one becomes idle, so a pool never holds more tasks than workers (a wait longer than
// 3000 ms is reported in the log once per call). The worker that has been idle longest takes
// the next task. No exception leaves a worker: one thrown by Execute is logged and the worker
// goes on with its next task.
//
// A task that no pool can take (the process is exiting, see Lifetime.h) is given back at once
// with Refused() instead of Execute and Released: for the task, a run that failed.
#include <chrono>
#include <functional>
#include <memory>

#include "interfaces/iTask.h"

namespace tivolk {

namespace detail {
struct PoolCore;
}

constexpr int kWidePoolLimit = 64;
constexpr int kMinPoolLimit = 4;

// The shared pool's limit for a processor count: 4 x processors + 8, never below 4.
int SharedPoolLimit(int cpuCount);

class WorkerPool {
public:
    // `retry`: the longest a caller waits before looking for a free worker again (and the
    // step in which a long wait is noticed).
    // `stopWait`: how long Shutdown waits for running tasks before abandoning their threads.
    WorkerPool(int limit, std::chrono::milliseconds retry, std::chrono::milliseconds stopWait);
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;
    ~WorkerPool();  // Shutdown

    // Hands the task to a worker and returns once a worker holds it. A null task is ignored
    // (true). False only when the pool has been shut down; the task was then not taken.
    bool Run(iTask* task);

    // Asks every running task to stop (in creation order of the workers), ends every worker
    // and waits for them, all within one stopWait; threads still running then are abandoned
    // and reported in the log. Callers waiting in Run are released with false. A worker holds
    // its task until the task's Execute has returned and then calls its Released(); a task
    // must outlive that call.
    void Shutdown();

    int Limit() const;
    int Created() const;  // workers made so far
    int Idle() const;     // workers waiting for a task
    int Waiting() const;  // callers of Run waiting for a free worker

private:
    std::shared_ptr<detail::PoolCore> core_;
};

// How the process-wide pools are made; a pool keeps the settings it was made with.
struct PoolSettings {
    std::function<int()> cpuCount;  // empty: CachedCpuCount()
    std::chrono::milliseconds retry{50};
    std::chrono::milliseconds stopWait{3000};
};
void SetPoolSettings(PoolSettings settings);

// The process-wide pools, each made at its first use (see also DestroyPools in Lifetime.h);
// null once the process is exiting and the pool does not exist.
std::shared_ptr<WorkerPool> SharedPool();
std::shared_ptr<WorkerPool> WidePool();

}  // namespace tivolk
