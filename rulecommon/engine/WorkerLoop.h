#pragma once
// WorkerLoop: the one generation loop of every engine's workers, and what the workers of a run
// share beside the rule head's counters: the idle clock, the way the run ended and the count
// of attempts that threw.
//
// An engine core keeps one WorkerLoop with its run data, bound to the run's rule head, and
// configures it (Configure): what an integer thrown by the number kinds (713055 to 713060) out
// of a step means, how many such attempts in a row end the run, and the idle limit. Each
// worker (the core's _StartRunning) calls Run with its step: a function that makes one attempt
// and answers true to go on, false when nothing is left. The worker repeats the step until one
// of these ends the run, then sets finished, which ends every other worker:
//   - the step answers false: the run is exhausted (RunEnd::kExhausted);
//   - produced reaches the limit (kProduced);
//   - the run is stopped or finished elsewhere (Stop, the limit adjustment, another worker);
//   - nothing new was produced for the idle limit (kIdle), 10 s unless configured;
//   - an integer thrown out of the step: with OnThrow::kAttemptFails the attempt failed and
//     the worker goes on; with OnThrow::kStepFails the step failed and the worker ends. An
//     integer "repeats on every attempt" when `throwLimit` attempts in a row of one worker all
//     threw, no attempt returning in between; that ends the run (kThrows), as does a step
//     that failed by a throw.
// No integer of the number kinds leaves Run; other exceptions are not caught.
//
// A step that may walk long polls IsOver(), which reads the stop and finished flags and nothing
// else: a poll costs two loads, and a walk whose candidates cost as little puts a gate in front
// of it (PollGate.h). The idle limit is watched apart from the walks, so that no walk's polls
// decide when a run with nothing new ends:
//   - the engine's master calls WatchIdle on every cycle (kMasterPeriod, iEngine.h): the run
//     that has made nothing new for the idle limit is finished (kIdle), and every walk sees it
//     at its next ask. A run therefore ends within the idle limit, one master cycle and the
//     time its walks take to reach their next ask, whatever the steps walk and however many
//     workers run them;
//   - each worker's Run checks the limit between its steps too, so a run of short steps ends
//     on time also where no master runs (benchmarks, tools).
// The clock is injectable (Config::clock): tests move it instead of waiting.
//
// The idle clocks: each worker keeps its own in its Run (the produced count it saw last and
// when it saw it change), which only that worker reads and writes; one clock that every worker
// reset on every problem made every problem a write that all the others had to fetch again.
// The watch keeps the loop's own clock: started by the run's first worker (the watch finds
// nothing idle before it), then moved on by the watch alone.
// What the workers share is kept apart by how often it changes, each part on a cache line of
// its own: the settings (read on every step), the run's end and counts (written once or
// seldom), and the watch's clock.
// A worker that arrives when the run is already over (stopped or finished) leaves at once,
// without a step and without writing anything the others read.
// The first reason recorded is the run's (End); a run stopped or finished before any worker
// recorded one keeps RunEnd::kOpen. The notice of a short run follows from it (RunNotice).
//
// Reset begins a new run (the engine's Prepare and SetWanted); Configure and Reset run while
// no worker runs. Run, IsOver and Finish may run on every worker at once, WatchIdle beside
// them on one thread (the master).
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/RunEnd.h"

class WorkerLoop {
public:
    static constexpr std::chrono::milliseconds kIdleLimit{10000};
    static constexpr int kThrowLimit = 8;
    using TimePoint = std::chrono::steady_clock::time_point;
    using Clock = TimePoint (*)();

    static TimePoint SteadyNow() { return std::chrono::steady_clock::now(); }

    // What an integer thrown out of a step means.
    enum class OnThrow {
        kAttemptFails,  // the attempt failed; the worker makes its next one
        kStepFails,     // the step failed, as one that finds nothing: the worker ends
    };

    struct Config {
        OnThrow onThrow = OnThrow::kAttemptFails;
        int throwLimit = kThrowLimit;  // attempts in a row that all threw: the run ends (>= 1)
        std::chrono::milliseconds idleLimit = kIdleLimit;
        Clock clock = &SteadyNow;  // of the idle limit
    };

    explicit WorkerLoop(RHData& head);
    WorkerLoop(const WorkerLoop&) = delete;
    WorkerLoop& operator=(const WorkerLoop&) = delete;

    void Configure(const Config& config);
    void SetIdleLimit(std::chrono::milliseconds limit) { m_idleLimitMs.store(limit.count()); }
    // The clock of the idle limit (tests); while no worker runs. The run's clock starts anew.
    void SetClock(Clock clock);

    // A new run: no end recorded, no attempt counted, the idle clock started; the first worker
    // of the run starts it again. Configure starts it too.
    void Reset();

    // One worker's loop (see above).
    void Run(const std::function<bool()>& step);

    // For steps: the run is stopped or finished (and its walks are to end).
    bool IsOver() const {
        return m_head.finished.load(std::memory_order_relaxed) != 0 ||
               m_head.stopped.load(std::memory_order_relaxed) != 0;
    }

    // The idle watch (the engine's master, on every cycle): a run that has made nothing new for
    // the idle limit, by the loop's clock, is finished as idle. True when the run is over.
    bool WatchIdle();

    // Ends the run: the reason is recorded unless one was, or the run was stopped or finished
    // before; finished is set.
    void Finish(RunEnd end);

    // A worker of this run has come and started the run's idle clock.
    bool Begun() const { return m_clockStarted.load(); }
    // How the run ended (kOpen while it runs).
    RunEnd End() const { return m_end.load(); }
    // Attempts whose step threw an integer in this run.
    int ThrownAttempts() const { return m_thrown.load(); }

private:
    struct Worker;  // one Run's own idle clock (WorkerLoop.cpp)
    static constexpr size_t kLine = 64;

    void StartClock();
    bool IdleTooLong(Worker& worker, TimePoint now) const;
    int64_t Ticks(TimePoint t) const { return t.time_since_epoch().count(); }

    // Read on every step; written while no worker runs, or seldom (SetIdleLimit).
    alignas(kLine) RHData& m_head;
    OnThrow m_onThrow = OnThrow::kAttemptFails;
    int m_throwLimit = kThrowLimit;
    std::atomic<long long> m_idleLimitMs{kIdleLimit.count()};
    Clock m_clock = &SteadyNow;
    // Written once per worker or per run.
    alignas(kLine) std::atomic<bool> m_started{false};  // a worker of this run came
    std::atomic<bool> m_clockStarted{false};            // and started the run's clock
    std::atomic<RunEnd> m_end{RunEnd::kOpen};
    std::atomic<int> m_thrown{0};
    // The watch's idle clock: started with the run, moved on by the watch.
    alignas(kLine) std::atomic<int64_t> m_lastProgress{0};  // the clock's ticks
    std::atomic<int> m_lastProduced{0};
};
