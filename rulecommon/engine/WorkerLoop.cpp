/*
 * Repeats a worker's step and decides after each attempt whether the run goes on. Workers meet
 * only through atomics: the head's counters and flags, and the end recorded here. Whichever worker
 * or watch call finds a reason to end passes it to Finish, and the others leave when they next
 * read the flags. Reset must come before a run's first worker, since it reopens the end and clears
 * the started marks.
 */
#include "rulecommon/engine/WorkerLoop.h"

#include <algorithm>

// One Run's own idle clock: the produced count it saw last and when it first saw it.
struct WorkerLoop::Worker {
    int lastProduced;
    TimePoint lastProgress;
};

WorkerLoop::WorkerLoop(RHData& head) : m_head(head) {
    StartClock();
}

void WorkerLoop::Configure(const Config& config) {
    m_onThrow = config.onThrow;
    m_throwLimit = std::max(1, config.throwLimit);
    m_idleLimitMs.store(config.idleLimit.count());
    SetClock(config.clock);
}

void WorkerLoop::SetClock(Clock clock) {
    m_clock = clock ? clock : &SteadyNow;
    StartClock();
}

void WorkerLoop::Reset() {
    m_end.store(RunEnd::kOpen);
    m_thrown.store(0);
    m_started.store(false);
    m_clockStarted.store(false);
    StartClock();
}

void WorkerLoop::StartClock() {
    m_lastProduced.store(m_head.produced.load());
    m_lastProgress.store(Ticks(m_clock()));
}

bool WorkerLoop::WatchIdle() {
    if (IsOver())
        return true;
    if (!m_clockStarted.load())
        return false;  // no worker has begun: nothing can be idle yet
    const TimePoint now = m_clock();
    const int produced = m_head.produced.load();
    // Any change of the count restarts the idle time, a drop as well as a rise.
    if (produced != m_lastProduced.load()) {
        m_lastProduced.store(produced);
        m_lastProgress.store(Ticks(now));
        return false;
    }
    const TimePoint since{TimePoint::duration(m_lastProgress.load())};
    if (now - since <= std::chrono::milliseconds(m_idleLimitMs.load()))
        return false;
    Finish(RunEnd::kIdle);
    return true;
}

bool WorkerLoop::IdleTooLong(Worker& worker, TimePoint now) const {
    const int produced = m_head.produced.load(std::memory_order_relaxed);
    if (produced != worker.lastProduced) {
        worker.lastProduced = produced;
        worker.lastProgress = now;
        return false;
    }
    return now - worker.lastProgress >
           std::chrono::milliseconds(m_idleLimitMs.load(std::memory_order_relaxed));
}

void WorkerLoop::Finish(RunEnd end) {
    // The reason goes in before finished is set, so whoever sees finished set by this call also
    // finds the end. The exchange succeeds only from kOpen, so a later reason cannot replace the
    // first.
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
    // The plain load spares later workers the write; the exchange lets exactly one start the
    // clock. m_clockStarted follows StartClock, so the watch never measures from a stale time.
    if (!m_started.load() && !m_started.exchange(true)) {
        StartClock();
        m_clockStarted.store(true);
    }
    // The worker's own clock starts as it comes (the watch keeps the run's).
    Worker worker{m_head.produced.load(), m_clock()};
    int thrownInARow = 0;
    for (;;) {
        bool more;
        try {
            more = step();
            thrownInARow = 0;
        } catch (int) {
            m_thrown.fetch_add(1);
            // With a limit of 8, seven throws and then a normal return start the count again at 0;
            // the eighth throw in a row ends the run.
            if (m_onThrow == OnThrow::kStepFails || ++thrownInARow >= m_throwLimit) {
                Finish(RunEnd::kThrows);
                break;
            }
            more = true;
        }
        // Tested before `more`, so a step that reaches the limit and also answers false counts as
        // produced, not exhausted.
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
    // Needed when the loop broke on a stop: Finish was not called on that path, so finished may
    // still be 0.
    if (m_head.finished.load() == 0)
        m_head.finished.store(1);
}
