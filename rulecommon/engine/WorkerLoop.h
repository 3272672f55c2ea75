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
// A step that may walk long polls IsOver(), which applies the idle limit too: the stop and
// finished flags are read on every call, the clock only on the calls a gate of the thread lets
// through (PollGate.h: about every millisecond, at least every PollGate::kMaxStride-th call),
// and a run with nothing new for the limit ends (kIdle). A walk whose candidates cost as
// little as a call of IsOver puts a gate of its own in front of it. The clock is injectable
// (Config::clock): tests move it instead of waiting.
//
// What the workers share is kept apart by how often it changes, each part on a cache line of
// its own, so that a write of one worker does not take from the others a line they only read:
// the settings (read on every step), the run's end and counts (written once or seldom), and
// the idle clock of callers outside a worker. Each worker keeps its own idle clock in its Run
// (the produced count it saw last and when it saw it change), which IsOver on that worker's
// thread uses: a worker that sees the count change resets its own clock, and the run is idle
// when one worker has seen no change for the limit; one clock that every worker reset on
// every problem made every problem a write that all the others had to fetch again. A caller of
// IsOver that is not inside Run (a test, a tool) uses the shared clock, started with the run.
// A worker that arrives when the run is already over (stopped or finished) leaves at once,
// without a step and without writing anything the others read.
// The first reason recorded is the run's (End); a run stopped or finished before any worker
// recorded one keeps RunEnd::kOpen. The notice of a short run follows from it (RunNotice).
//
// Reset begins a new run (the engine's Prepare and SetWanted); Configure and Reset run while
// no worker runs. Run, IsOver and Finish may run on every worker at once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "rulecommon/engine/PollGate.h"
#include "rulecommon/engine/RunEnd.h"

class RHData;

class WorkerLoop {
public:
    static constexpr std::chrono::milliseconds kIdleLimit{10000};
    static constexpr int kThrowLimit = 8;
    using Clock = PollGate::Clock;
    using TimePoint = PollGate::TimePoint;

    // What an integer thrown out of a step means.
    enum class OnThrow {
        kAttemptFails,  // the attempt failed; the worker makes its next one
        kStepFails,     // the step failed, as one that finds nothing: the worker ends
    };

    struct Config {
        OnThrow onThrow = OnThrow::kAttemptFails;
        int throwLimit = kThrowLimit;  // attempts in a row that all threw: the run ends (>= 1)
        std::chrono::milliseconds idleLimit = kIdleLimit;
        Clock clock = &PollGate::SteadyNow;  // of the idle limit and of IsOver's gates
    };

    explicit WorkerLoop(RHData& head);
    WorkerLoop(const WorkerLoop&) = delete;
    WorkerLoop& operator=(const WorkerLoop&) = delete;

    void Configure(const Config& config);
    void SetIdleLimit(std::chrono::milliseconds limit) { m_idleLimitMs.store(limit.count()); }

    // A new run: no end recorded, no attempt counted, the idle clock started; the first worker
    // of the run starts it again. Configure starts it too.
    void Reset();

    // One worker's loop (see above).
    void Run(const std::function<bool()>& step);

    // For steps: stopped or finished; or nothing new for the idle limit, which then ends the
    // run (the clock read on the calls the thread's gate lets through).
    bool IsOver();

    // Ends the run: the reason is recorded unless one was, or the run was stopped or finished
    // before; finished is set.
    void Finish(RunEnd end);

    // How the run ended (kOpen while it runs).
    RunEnd End() const { return m_end.load(); }
    // Attempts whose step threw an integer in this run.
    int ThrownAttempts() const { return m_thrown.load(); }

private:
    struct Worker;  // one Run's own idle clock (WorkerLoop.cpp)
    class WorkerScope;
    static thread_local Worker* t_worker;  // the clock of the Run on this thread
    static constexpr size_t kLine = 64;

    void StartClock();
    bool IdleTooLong(TimePoint now);
    bool IdleTooLong(Worker& worker, TimePoint now);
    int64_t Ticks(TimePoint t) const { return t.time_since_epoch().count(); }

    // Read on every step; written while no worker runs, or seldom (SetIdleLimit).
    alignas(kLine) RHData& m_head;
    OnThrow m_onThrow = OnThrow::kAttemptFails;
    int m_throwLimit = kThrowLimit;
    std::atomic<long long> m_idleLimitMs{kIdleLimit.count()};
    Clock m_clock = &PollGate::SteadyNow;
    // Written once per worker or per run.
    alignas(kLine) std::atomic<bool> m_started{false};
    std::atomic<RunEnd> m_end{RunEnd::kOpen};
    std::atomic<int> m_thrown{0};
    // The shared idle clock: started with the run, reset by callers outside Run.
    alignas(kLine) std::atomic<int64_t> m_lastProgress{0};  // the clock's ticks
    std::atomic<int> m_lastProduced{0};
};
