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
#include "rulecommon/engine/PollGate.h"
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

PollGate::TimePoint FakeNow() {
    return PollGate::TimePoint(std::chrono::nanoseconds(g_nowNs.load()));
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

TEST(WorkerLoop, TheIdleLimitEndsARunBetweenStepsAndInsideALongStep) {
    const WorkerLoop::Config config{WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow};
    // Steps of 1 ms that make nothing but never run out.
    const Outcome between = RunOnce(config, [](int, RHData&) {
        Advance(1ms);
        return true;
    });
    EXPECT_EQ(between.end, RunEnd::kIdle);
    EXPECT_EQ(between.produced, 0);
    EXPECT_EQ(between.steps, 101);

    // One step that walks until the loop says the run is over.
    const auto walk = [&](std::chrono::nanoseconds pollCost) {
        FreshRun run(config);
        int steps = 0;
        std::chrono::nanoseconds idle{};
        run.loop.Run([&] {
            ++steps;
            run.head.produced.fetch_add(1);  // progress first: the clock starts from here
            const int64_t begun = g_nowNs.load();
            while (!run.loop.IsOver())
                Advance(pollCost);
            idle = std::chrono::nanoseconds(g_nowNs.load() - begun);
            return false;  // what a step gives when the run is over
        });
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(run.loop.End(), RunEnd::kIdle);
        EXPECT_EQ(run.head.finished.load(), 1);
        EXPECT_EQ(run.head.stopped.load(), 0);
        return idle;
    };
    // Whatever a poll costs, the step ends soon after the limit: within the spacing of the
    // loop's asks, or one poll when a poll takes longer. Once the clock was read on every 256th
    // poll, and a search of slow polls ran on for seconds past the limit.
    for (const std::chrono::nanoseconds cost : {10ns, 1000ns, 100000ns, 1000000ns, 20000000ns}) {
        SCOPED_TRACE(testing::Message() << "a poll of " << cost.count() << " ns");
        const std::chrono::nanoseconds idle = walk(cost);
        EXPECT_GT(idle, 100ms);
        EXPECT_LE(idle, 100ms + PollGate::kSpacing + cost);
    }
}

// A stop ends a walking step on the poll that follows it, however long the walk asked nothing
// of the clock.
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

// Each worker keeps its own idle clock: one that walks a long step without making anything
// sees what another worker makes and does not end the run as idle while problems come, though
// they come over more than the limit.
TEST(WorkerLoop, AWalkingWorkerSeesTheProgressOfAnother) {
    RHData head;
    head.wanted.store(20);
    head.limit.store(1000);
    WorkerLoop loop(head);
    loop.Configure({WorkerLoop::OnThrow::kAttemptFails, 4, 100ms, &FakeNow});
    std::atomic<bool> walking{false};
    std::atomic<long> polls{0};
    std::thread walker([&] {
        loop.Run([&] {
            walking.store(true);
            while (!loop.IsOver())
                polls.fetch_add(1);
            return false;
        });
    });
    while (!walking.load())
        std::this_thread::yield();
    // 40 problems 10 ms apart, then nothing is left: the run is exhausted, not idle. After each
    // one the walker has polled often enough to have asked the clock at least once.
    loop.Run([&] {
        Advance(10ms);
        const int made = head.produced.fetch_add(1) + 1;
        const long seen = polls.load();
        while (polls.load() < seen + 2 * static_cast<long>(PollGate::kMaxStride) &&
               head.finished.load() == 0)
            std::this_thread::yield();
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
