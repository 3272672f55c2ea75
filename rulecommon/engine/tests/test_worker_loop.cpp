// The one worker loop with stand-in steps, and the notice each way of ending a run gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/RunEnd.h"
#include "rulecommon/engine/WorkerLoop.h"

using namespace std::chrono_literals;

namespace {

constexpr int kRangeEmpty = 713055;  // what the number kinds throw for an empty range

struct Outcome {
    RunEnd end;
    int steps;
    int thrown;
    int produced;
};

// A fresh head that wants 5 and may produce 10, and its loop so configured.
struct FreshRun {
    explicit FreshRun(const WorkerLoop::Config& config) {
        head.wanted.store(5);
        head.limit.store(10);
        loop.Configure(config);
    }
    RHData head;
    WorkerLoop loop{head};
};

// One worker over `step` (called with the attempt's number from 0) on a fresh run.
Outcome RunOnce(const WorkerLoop::Config& config, const std::function<bool(int, RHData&)>& step) {
    FreshRun run(config);
    int steps = 0;
    run.loop.Run([&] { return step(steps++, run.head); });
    EXPECT_EQ(run.head.finished.load(), 1);  // every other worker ends too
    return {run.loop.End(), steps, run.loop.ThrownAttempts(), run.head.produced.load()};
}

// The loops' clock in the tests that move it (the walking worker's test reads it on two threads).
std::atomic<int64_t> g_nowNs{0};

WorkerLoop::TimePoint FakeNow() {
    return WorkerLoop::TimePoint(std::chrono::nanoseconds(g_nowNs.load()));
}

void Advance(std::chrono::nanoseconds by) {
    g_nowNs.fetch_add(by.count());
}

bool Produce(RHData& head) {
    head.produced.fetch_add(1);
    return true;
}

}  // namespace

TEST(WorkerLoop, EndsByTheFirstOfItsBoundsAndRecordsWhich) {
    using OnThrow = WorkerLoop::OnThrow;
    const WorkerLoop::Config attempt{OnThrow::kAttemptFails, 4, 10s};
    const WorkerLoop::Config stepFails{OnThrow::kStepFails, 4, 10s};
    struct Case {
        const char* what;
        WorkerLoop::Config config;
        std::function<bool(int, RHData&)> step;
        Outcome expected;
    };
    const Case cases[] = {
        {"every step makes one: the limit",
         attempt,
         [](int, RHData& h) { return Produce(h); },
         {RunEnd::kProduced, 10, 0, 10}},
        {"nothing left after three",
         attempt,
         [](int i, RHData& h) { return i < 3 ? Produce(h) : false; },
         {RunEnd::kExhausted, 4, 0, 3}},
        {"stopped in the second step",
         attempt,
         [](int i, RHData& h) {
             if (i == 1)
                 h.stopped.store(1);
             return Produce(h);
         },
         {RunEnd::kOpen, 2, 0, 2}},
        {"every attempt throws",
         attempt,
         [](int, RHData&) -> bool { throw kRangeEmpty; },
         {RunEnd::kThrows, 4, 4, 0}},
        {"throws with a success between them",
         attempt,
         [](int i, RHData& h) {
             if (i % 4 != 3)
                 throw kRangeEmpty;
             return Produce(h);
         },
         {RunEnd::kProduced, 40, 30, 10}},
        {"three throws, then nothing left",
         attempt,
         [](int i, RHData&) -> bool {
             if (i < 3)
                 throw kRangeEmpty;
             return false;
         },
         {RunEnd::kExhausted, 4, 3, 0}},
        {"the step fails by its first throw",
         stepFails,
         [](int i, RHData& h) {
             if (i == 2)
                 throw kRangeEmpty;
             return Produce(h);
         },
         {RunEnd::kThrows, 3, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome got = RunOnce(c.config, c.step);
        EXPECT_EQ(got.end, c.expected.end);
        EXPECT_EQ(got.steps, c.expected.steps);
        EXPECT_EQ(got.thrown, c.expected.thrown);
        EXPECT_EQ(got.produced, c.expected.produced);
    }
}

TEST(WorkerLoop, TheIdleLimitEndsARunBetweenStepsAndTheWatchEndsItInsideALongStep) {
    const WorkerLoop::Config config{WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow};
    // Steps of 1 ms that make nothing but never run out.
    const Outcome between = RunOnce(config, [](int, RHData&) {
        Advance(1ms);
        return true;
    });
    EXPECT_EQ(between.end, RunEnd::kIdle);
    EXPECT_EQ(between.produced, 0);
    EXPECT_EQ(between.steps, 101);

    // One step that walks until the loop says the run is over. Its polls never read the
    // clock: however long it walks, only the watch (the engine's master, one call a cycle)
    // ends the run as idle, at the first cycle past the limit. Once the polls read the clock
    // through gates whose strides grew with cheap polls, and a walk whose polls had turned
    // dear ran on far past the limit.
    const auto walk = [&](std::chrono::nanoseconds pollCost, long pollsPerCycle) {
        FreshRun run(config);
        long polls = 0;
        std::chrono::nanoseconds idle{};
        run.loop.Run([&] {
            run.head.produced.fetch_add(1);  // progress first: the clock starts from here
            EXPECT_FALSE(run.loop.WatchIdle());
            const int64_t begun = g_nowNs.load();
            while (!run.loop.IsOver()) {
                Advance(pollCost);
                if (++polls % pollsPerCycle == 0)
                    run.loop.WatchIdle();
            }
            idle = std::chrono::nanoseconds(g_nowNs.load() - begun);
            return false;  // what a step gives when the run is over
        });
        EXPECT_EQ(run.loop.End(), RunEnd::kIdle);
        EXPECT_EQ(run.head.finished.load(), 1);
        EXPECT_EQ(run.head.stopped.load(), 0);
        return idle;
    };
    struct Case {
        std::chrono::nanoseconds pollCost;
        long pollsPerCycle;
    };
    for (const Case& c : {Case{10ns, 1000000}, Case{1000ns, 1000}, Case{20ms, 1}, Case{20ms, 5}}) {
        SCOPED_TRACE(testing::Message() << "a poll of " << c.pollCost.count() << " ns, "
                                        << c.pollsPerCycle << " a cycle");
        const std::chrono::nanoseconds idle = walk(c.pollCost, c.pollsPerCycle);
        const std::chrono::nanoseconds cycle = c.pollCost * c.pollsPerCycle;
        EXPECT_GT(idle, 100ms);
        EXPECT_LE(idle, 100ms + cycle);
    }

    // Polls alone end nothing, however far the clock moved.
    FreshRun run(config);
    run.loop.Run([&] {
        Advance(1h);
        for (int i = 0; i < 100000; ++i)
            EXPECT_FALSE(run.loop.IsOver());
        EXPECT_TRUE(run.loop.WatchIdle());
        EXPECT_TRUE(run.loop.IsOver());
        return true;
    });
    EXPECT_EQ(run.loop.End(), RunEnd::kIdle);
}

// The watch finds nothing idle before the run's first worker came: a run prepared long before
// it was started gets its whole limit.
TEST(WorkerLoop, TheWatchCountsFromTheFirstWorker) {
    FreshRun run({WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow});
    Advance(1h);
    EXPECT_FALSE(run.loop.WatchIdle());
    int steps = 0;
    run.loop.Run([&] {
        EXPECT_FALSE(run.loop.WatchIdle());
        Advance(60ms);
        EXPECT_FALSE(run.loop.WatchIdle());
        Advance(60ms);
        EXPECT_TRUE(run.loop.WatchIdle());
        ++steps;
        return true;
    });
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(run.loop.End(), RunEnd::kIdle);
}

// A stop ends a walking step on the poll that follows it.
TEST(WorkerLoop, AStopEndsAWalkingStepOnItsNextPoll) {
    FreshRun run({WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow});
    int polls = 0;
    run.loop.Run([&] {
        while (!run.loop.IsOver()) {
            Advance(10ns);
            if (++polls == 50000)
                run.head.stopped.store(1);
        }
        return false;
    });
    EXPECT_EQ(polls, 50000);
    EXPECT_EQ(run.loop.End(), RunEnd::kOpen);
}

// The watch sees what any worker makes: while one worker walks a long step without making
// anything, problems that another makes 10 ms apart, over more than the limit, keep the run
// from ending as idle.
TEST(WorkerLoop, TheWatchSeesTheProgressOfEveryWorker) {
    RHData head;
    head.wanted.store(20);
    head.limit.store(1000);
    WorkerLoop loop(head);
    loop.Configure({WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow});
    std::atomic<bool> walking{false};
    std::thread walker([&] {
        loop.Run([&] {
            walking.store(true);
            while (!loop.IsOver())
                std::this_thread::yield();
            return false;
        });
    });
    while (!walking.load())
        std::this_thread::yield();
    // 40 problems 10 ms apart, the watch called after each (a master cycle), then nothing is
    // left: the run is exhausted, not idle.
    loop.Run([&] {
        Advance(10ms);
        const int made = head.produced.fetch_add(1) + 1;
        EXPECT_FALSE(loop.WatchIdle());
        return made < 40;
    });
    walker.join();
    EXPECT_EQ(loop.End(), RunEnd::kExhausted);
    EXPECT_EQ(head.produced.load(), 40);
}

TEST(WorkerLoop, TheFirstReasonStaysAndResetBeginsANewRun) {
    RHData head;
    head.wanted.store(5);
    head.limit.store(10);
    WorkerLoop loop(head);
    loop.Configure({WorkerLoop::OnThrow::kAttemptFails, 2, 10s});

    // Several workers that all find nothing: one reason, recorded once.
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i)
        workers.emplace_back([&] { loop.Run([] { return false; }); });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(loop.End(), RunEnd::kExhausted);
    loop.Finish(RunEnd::kIdle);  // the run was over: nothing changes
    EXPECT_EQ(loop.End(), RunEnd::kExhausted);
    // A worker that arrives now leaves at once, without a step.
    int late = 0;
    loop.Run([&] {
        ++late;
        return false;
    });
    EXPECT_EQ(late, 0);
    EXPECT_EQ(loop.End(), RunEnd::kExhausted);

    // A stopped run records nothing of its own, and a worker that arrives then makes no
    // attempt.
    head.finished.store(0);
    loop.Reset();
    EXPECT_EQ(loop.End(), RunEnd::kOpen);
    head.stopped.store(1);
    loop.Run([&]() -> bool {
        ++late;
        throw kRangeEmpty;
    });
    EXPECT_EQ(late, 0);
    EXPECT_EQ(loop.End(), RunEnd::kOpen);
    EXPECT_EQ(loop.ThrownAttempts(), 0);

    head.stopped.store(0);
    head.finished.store(0);
    loop.Reset();
    EXPECT_EQ(loop.ThrownAttempts(), 0);
    loop.Run([]() -> bool { throw kRangeEmpty; });
    EXPECT_EQ(loop.End(), RunEnd::kThrows);
    EXPECT_EQ(loop.ThrownAttempts(), 2);
}

TEST(RunNotice, AShortRunStatesAMaximumOnlyWhenItTriedEverything) {
    const std::wstring most =
        L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709"
        L"3"
        L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
    const std::wstring limited =
        L"\u5728\u9650\u5B9A\u65F6\u95F4\u5185\u53EA\u751F\u6210\u4E86"
        L"3"
        L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\uFF0C\u8BF7\u8C03\u6574\u53D6\u503C\u8303\u56F4"
        L"\u6216\u4FEE\u6539\u89C4\u5219\uFF01";
    struct Case {
        bool stopped;
        int produced;
        RunEnd end;
        std::wstring notice;
    };
    const Case cases[] = {
        {false, 3, RunEnd::kExhausted, most}, {false, 3, RunEnd::kOpen, most},
        {false, 3, RunEnd::kProduced, most},  {false, 3, RunEnd::kIdle, limited},
        {false, 3, RunEnd::kThrows, limited}, {true, 3, RunEnd::kIdle, L""},
        {true, 3, RunEnd::kExhausted, L""},   {false, 5, RunEnd::kIdle, L""},
        {false, 6, RunEnd::kExhausted, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stopped " << c.stopped << " produced " << c.produced
                                        << " end " << static_cast<int>(c.end));
        EXPECT_EQ(RunNotice(c.stopped, c.produced, 5, c.end), c.notice);
    }
}
