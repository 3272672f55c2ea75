#include "rulecommon/engine/WorkerLoop.h"

#include <algorithm>

#include "foundation/records/RHData.h"

// One Run's own idle clock: the produced count it saw last and when it first saw it, and the
// gate of its IsOver calls. The worker's thread finds it through t_worker while the Run lasts
// (a pool thread runs the loops of several engines one after another, never two at once).
struct WorkerLoop::Worker {
    const WorkerLoop* loop;
    int lastProduced;
    TimePoint lastProgress;
    PollGate gate{};
};

thread_local WorkerLoop::Worker* WorkerLoop::t_worker = nullptr;

// Makes a Run's clock its thread's for as long as the Run lasts, an exception included.
class WorkerLoop::WorkerScope {
public:
    explicit WorkerScope(Worker& worker) : m_outer(t_worker) { t_worker = &worker; }
    ~WorkerScope() { t_worker = m_outer; }
    WorkerScope(const WorkerScope&) = delete;
    WorkerScope& operator=(const WorkerScope&) = delete;

private:
    Worker* m_outer;
};

WorkerLoop::WorkerLoop(RHData& head) : m_head(head) {
    StartClock();
}

void WorkerLoop::Configure(const Config& config) {
    m_onThrow = config.onThrow;
    m_throwLimit = std::max(1, config.throwLimit);
    m_idleLimitMs.store(config.idleLimit.count());
    m_clock = config.clock ? config.clock : &PollGate::SteadyNow;
    StartClock();
}

void WorkerLoop::Reset() {
    m_end.store(RunEnd::kOpen);
    m_thrown.store(0);
    m_started.store(false);
    StartClock();
}

void WorkerLoop::StartClock() {
    m_lastProduced.store(m_head.produced.load());
    m_lastProgress.store(Ticks(m_clock()));
}

bool WorkerLoop::IdleTooLong(TimePoint now) {
    const int produced = m_head.produced.load();
    if (produced != m_lastProduced.load()) {
        m_lastProduced.store(produced);
        m_lastProgress.store(Ticks(now));
        return false;
    }
    const TimePoint since{TimePoint::duration(m_lastProgress.load())};
    return now - since > std::chrono::milliseconds(m_idleLimitMs.load());
}

bool WorkerLoop::IdleTooLong(Worker& worker, TimePoint now) {
    const int produced = m_head.produced.load(std::memory_order_relaxed);
    if (produced != worker.lastProduced) {
        worker.lastProduced = produced;
        worker.lastProgress = now;
        return false;
    }
    return now - worker.lastProgress >
           std::chrono::milliseconds(m_idleLimitMs.load(std::memory_order_relaxed));
}

bool WorkerLoop::IsOver() {
    if (m_head.finished.load() != 0 || m_head.stopped.load() != 0)
        return true;
    Worker* worker = t_worker;
    const bool inRun = worker && worker->loop == this;
    // A caller outside a Run of this loop (a test, a tool) asks through a gate of its thread.
    thread_local PollGate outside;
    PollGate& gate = inRun ? worker->gate : outside;
    if (!gate.Due())
        return false;
    const TimePoint now = m_clock();
    const bool idle = inRun ? IdleTooLong(*worker, now) : IdleTooLong(now);
    gate.Asked(idle, now);
    if (!idle)
        return false;
    Finish(RunEnd::kIdle);
    return true;
}

void WorkerLoop::Finish(RunEnd end) {
    if (m_head.finished.load() == 0 && m_head.stopped.load() == 0) {
        RunEnd open = RunEnd::kOpen;
        m_end.compare_exchange_strong(open, end);
    }
    if (m_head.finished.load() == 0)
        m_head.finished.store(1);
}

void WorkerLoop::Run(const std::function<bool()>& step) {
    // A run already over is left at once: nothing to do, and nothing to tell the others.
    if (m_head.stopped.load() != 0 || m_head.finished.load() != 0)
        return;
    if (!m_started.load() && !m_started.exchange(true))
        StartClock();
    // The worker's own clock starts where the run's did.
    Worker worker{this, m_lastProduced.load(),
                  TimePoint(TimePoint::duration(m_lastProgress.load()))};
    const WorkerScope scope(worker);
    int thrownInARow = 0;
    for (;;) {
        bool more;
        try {
            more = step();
            thrownInARow = 0;
        } catch (int) {
            m_thrown.fetch_add(1);
            if (m_onThrow == OnThrow::kStepFails || ++thrownInARow >= m_throwLimit) {
                Finish(RunEnd::kThrows);
                break;
            }
            more = true;
        }
        if (m_head.produced.load() >= m_head.limit.load()) {
            Finish(RunEnd::kProduced);
            break;
        }
        if (!more) {
            Finish(RunEnd::kExhausted);
            break;
        }
        if (m_head.stopped.load() != 0 || m_head.finished.load() != 0)
            break;
        if (IdleTooLong(worker, m_clock())) {
            Finish(RunEnd::kIdle);
            break;
        }
    }
    if (m_head.finished.load() == 0)
        m_head.finished.store(1);
}
