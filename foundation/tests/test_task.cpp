#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tasks/Task.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;

void Nap() {
    std::this_thread::sleep_for(50us);
}

TEST(Task, StartsOnlyWhenDoneAndEveryAcceptedStartRuns) {
    RecordingTivolk pools;
    struct Counter {
        std::atomic<int> runs{0};
        std::atomic<bool> hold{false};
        void Run() {
            ++runs;
            while (hold)
                Nap();
        }
    } counter;
    Task<Counter> task(&pools);
    EXPECT_TRUE(task.IsDone());
    task.StopAndWait();  // idle: returns at once
    task.Wait();

    counter.hold = true;
    ASSERT_TRUE(task.StartH(&counter, &Counter::Run));
    EXPECT_TRUE(task.IsBusy());
    EXPECT_FALSE(task.StartL(&counter, &Counter::Run));  // busy: refused
    counter.hold = false;
    task.Wait();
    EXPECT_EQ(counter.runs, 1);
    EXPECT_EQ(pools.WideTasks().size(), 1u);
    EXPECT_EQ(pools.SharedTasks().size(), 0u);

    // A start made the moment the task is done is never wiped by the end of the last run.
    int accepted = 1;
    for (int i = 0; i < 200; ++i) {
        while (!task.StartL(&counter, &Counter::Run)) {
        }
        ++accepted;
    }
    task.Wait();
    pools.JoinAll();
    EXPECT_EQ(counter.runs, accepted);
}

TEST(Task, StopReachesTheProcedureAndANewStartClearsIt) {
    RecordingTivolk pools;
    struct Poller {
        Task<Poller>* task = nullptr;
        std::atomic<int> polls{0};
        void Run() {
            while (task->CanContinue())
                ++polls, Nap();
        }
    } poller;
    Task<Poller> task(&pools);
    poller.task = &task;
    ASSERT_TRUE(task.StartL(&poller, &Poller::Run));
    ASSERT_TRUE(WaitFor([&] { return poller.polls > 0; }));
    task.StopAndWait();
    EXPECT_TRUE(task.IsDone());
    EXPECT_EQ(task.IsStopRequested(), 1);

    ASSERT_TRUE(task.StartL(&poller, &Poller::Run));
    EXPECT_EQ(task.CanContinue(), 1);
    task.Stop();
    task.Wait();
}

// Safety nets: whatever the procedure throws stays in the task, which counts the run as
// failed and can run again; a start that no pool takes is refused and counted the same way.
TEST(Task, AThrowingRunCountsAsFailedAndTheTaskGoesOn) {
    CapturingLog log;
    RecordingTivolk pools;
    struct Work {
        std::atomic<int> runs{0};
        void Throws() { throw std::runtime_error("no luck"); }
        void ThrowsInteger() { throw 713056; }
        void Runs() { ++runs; }
    } work;
    Task<Work> task(&pools);
    for (auto procedure : {&Work::Throws, &Work::ThrowsInteger}) {
        ASSERT_TRUE(task.StartH(&work, procedure));
        task.Wait();
        EXPECT_TRUE(task.IsDone());
    }
    EXPECT_EQ(task.FailedRuns(), 2);
    ASSERT_TRUE(task.StartL(&work, &Work::Runs));
    task.Wait();
    EXPECT_EQ(work.runs, 1);
    EXPECT_EQ(task.FailedRuns(), 2);
    pools.JoinAll();
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"Error: A task's procedure threw: no luck",
                                        "Error: A task's procedure threw the integer 713056."}));

    // Pools that give every task back unrun, as the library's do once the process exits.
    class RefusingPools final : public RecordingTivolk {
    public:
        void RunTask(iTask* task) override { task->Refused(); }
    } refusing;
    Task<Work> refused(&refusing);
    EXPECT_FALSE(refused.StartL(&work, &Work::Runs));
    EXPECT_TRUE(refused.IsDone());
    EXPECT_EQ(refused.FailedRuns(), 1);
    refused.Wait();
    EXPECT_EQ(work.runs, 1);
}

// Once a stop is requested a wait lasts at most the stop wait; the task that did not end is
// reported and stays busy until it does.
TEST(Task, AWaitAfterAStopIsBoundedAndReported) {
    CapturingLog log;
    RecordingTivolk pools;
    struct Stubborn {
        std::atomic<bool> release{false};
        void Run() {
            while (!release)
                Nap();
        }
    } work;
    Task<Stubborn> task(&pools);
    task.SetStopWait(20ms);
    ASSERT_TRUE(task.StartL(&work, &Stubborn::Run));
    task.Stop();
    EXPECT_FALSE(task.WaitForEnd());
    task.Wait();  // bounded as well
    EXPECT_TRUE(task.IsBusy());
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "Error: A task did not end within 20 ms of its stop request.");

    // Released, it ends: waited for without the stop wait's bound, which a loaded machine may
    // exceed before the worker wakes.
    work.release = true;
    EXPECT_TRUE(task.WaitForEnd(std::chrono::minutes(2)));
    pools.JoinAll();
}

TEST(Task, TheEndSignalWakesAWaiterForTheFirstOfSeveralTasks) {
    RecordingTivolk pools;
    struct Holder {
        std::atomic<bool> hold{true};
        void Run() {
            while (hold)
                Nap();
        }
    } first, second;
    TaskEndSignal ended;
    Task<Holder> a(&pools), b(&pools);
    a.SetEndSignal(&ended);
    b.SetEndSignal(&ended);
    ASSERT_TRUE(a.StartH(&first, &Holder::Run));
    ASSERT_TRUE(b.StartH(&second, &Holder::Run));
    std::atomic<bool> woken{false};
    // The period outlasts the test's bound: only a task's end can end the wait in time.
    std::thread waiter([&] {
        woken = ended.WaitFor(std::chrono::minutes(1), [&] { return a.IsDone() || b.IsDone(); });
    });
    second.hold = false;
    EXPECT_TRUE(WaitFor([&] { return woken.load(); }));
    first.hold = false;
    waiter.join();
    a.Wait();
    b.Wait();
    pools.JoinAll();
}

}  // namespace
