/*
 * Runs tasks through TivolkProxy and checks how the process-wide pools place them: RunTask feeds
 * the shared pool, RunTask64 the wide one. GateTask holds a worker inside Execute until the test
 * lets it go, WaitFor waits for a state to be reached, and the pool's counts and the recorded
 * thread ids then show which worker was used. Pool settings are global, so the fixture destroys
 * the pools and replaces the settings around each of its tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/tasks/ThreadHelper.h"
#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"
#include "services/tivolk/WorkerPool.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/WaitFor.h"

using namespace std::chrono_literals;

namespace {

// A task that runs until it is opened or, when it honours stops, until Stop is called. A pool
// may hold a task until its Execute has returned, so each test ends the pools before its tasks.
class GateTask final : public iTask {
public:
    // With honourStop false only Open ends Execute; Stop is still counted.
    explicit GateTask(bool honourStop = true) : honourStop_(honourStop) {}

    void Execute() override {
        std::unique_lock<std::mutex> lock(mu_);
        started_ = true;
        thread_ = std::this_thread::get_id();
        cv_.notify_all();
        // The wait releases mu_, so Open, Stop and the getters work while Execute is blocked. The
        // flags are tested before sleeping, so a gate opened in advance lets its task run straight
        // through.
        cv_.wait(lock, [&] { return open_ || (honourStop_ && stopCalls_ > 0); });
        // Set before Execute returns: a finished task does not yet mean an idle worker.
        finished_ = true;
    }
    void Stop() override {
        std::lock_guard<std::mutex> lock(mu_);
        ++stopCalls_;
        cv_.notify_all();
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mu_);
        open_ = true;
        cv_.notify_all();
    }

    bool Started() {
        std::lock_guard<std::mutex> lock(mu_);
        return started_;
    }
    bool Finished() {
        std::lock_guard<std::mutex> lock(mu_);
        return finished_;
    }
    int StopCalls() {
        std::lock_guard<std::mutex> lock(mu_);
        return stopCalls_;
    }
    std::thread::id Thread() {
        std::lock_guard<std::mutex> lock(mu_);
        return thread_;
    }

    void Wait() override {}
    void StopAndWait() override {}
    int CanContinue() override { return 1; }
    int IsStopRequested() override { return 0; }
    int IsBusy() override { return 0; }
    int IsDone() override { return 0; }

private:
    const bool honourStop_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool open_ = false;
    bool started_ = false;
    bool finished_ = false;
    int stopCalls_ = 0;
    // Holds the default id until Execute begins. Wait for Started() before comparing, as two
    // default ids are equal.
    std::thread::id thread_;
};

// Each task has its own heap block because a mutex cannot be moved, and the pools are given raw
// pointers that must stay valid.
std::vector<std::unique_ptr<GateTask>> MakeTasks(int n) {
    std::vector<std::unique_ptr<GateTask>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(std::make_unique<GateTask>());
    return tasks;
}

class WorkerPoolTest : public ::testing::Test {
protected:
    void SetUp() override { Configure(1, 10s); }
    void TearDown() override {
        tivolk::DestroyPools();
        tivolk::SetPoolSettings({});
    }
    static void Configure(int cpus, std::chrono::milliseconds stopWait) {
        tivolk::DestroyPools();
        // The count is captured by value because the function is called after Configure has
        // returned.
        tivolk::SetPoolSettings({[cpus] { return cpus; }, 1ms, stopWait});
    }

    TivolkProxy proxy;
};

TEST(WorkerPoolLimits, SharedLimitFollowsProcessorsAndNeverFallsBelowFour) {
    struct Case {
        int cpus;
        int limit;
    };
    // The values fit four per processor plus eight: 2 gives 16, 8 gives 40, -1 gives 4. For -5 the
    // sum is -12, which is raised to 4.
    for (const Case& c : {Case{1, 12}, Case{2, 16}, Case{8, 40}, Case{-1, 4}, Case{-5, 4}}) {
        EXPECT_EQ(tivolk::SharedPoolLimit(c.cpus), c.limit) << c.cpus << " processors";
    }
    // Here cpus is the limit asked of the pool itself: 0 and 3 are raised to 4, while 5 and 64 are
    // kept.
    for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{4, 4}, Case{5, 5}, Case{64, 64}}) {
        EXPECT_EQ(tivolk::WorkerPool(c.cpus, 1ms, 1s).Limit(), c.limit) << "asked " << c.cpus;
    }
}

TEST_F(WorkerPoolTest, ProcessWidePoolsTakeTheInjectedProcessorCount) {
    Configure(8, 10s);
    EXPECT_EQ(tivolk::SharedPool()->Limit(), 40);
    EXPECT_EQ(tivolk::WidePool()->Limit(), 64);
    // Configure destroys the pools, so the next SharedPool() is built with the new count.
    Configure(1, 10s);
    EXPECT_EQ(tivolk::SharedPool()->Limit(), 12);
}

TEST_F(WorkerPoolTest, NullTaskIsIgnoredAndMakesNoWorker) {
    // Compared with a count taken beforehand, so threads that already run do not matter.
    const int threads = ThreadHelper::RunningCount();
    proxy.RunTask(nullptr);
    proxy.RunTask64(nullptr);
    EXPECT_EQ(ThreadHelper::RunningCount(), threads);
    EXPECT_EQ(tivolk::SharedPool()->Created(), 0);
    EXPECT_EQ(tivolk::WidePool()->Created(), 0);
}

// One processor: the shared pool grows to 12 workers; the 13th task waits for a free worker
// and runs on the one whose task ended.
TEST_F(WorkerPoolTest, ThirteenthTaskWaitsForTheWorkerThatBecomesIdle) {
    auto tasks = MakeTasks(12);
    for (auto& t : tasks)
        proxy.RunTask(t.get());
    auto pool = tivolk::SharedPool();
    EXPECT_EQ(pool->Created(), 12);
    for (auto& t : tasks)
        ASSERT_TRUE(WaitFor([&] { return t->Started(); }));

    GateTask thirteenth;
    std::atomic<bool> handedOver{false};
    // RunTask blocks while all 12 workers are busy, so it needs a thread of its own; called here,
    // it would keep the test from ever opening a gate.
    std::thread caller([&] {
        proxy.RunTask(&thirteenth);
        handedOver = true;
    });
    // Shows that the caller has reached the pool. Without this, the checks below could pass merely
    // because its thread had not run yet.
    ASSERT_TRUE(WaitFor([&] { return pool->Waiting() == 1; }));
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(thirteenth.Started());
    EXPECT_EQ(pool->Created(), 12);

    tasks[5]->Open();
    ASSERT_TRUE(WaitFor([&] { return thirteenth.Started(); }));
    // The task can start before RunTask returns, so handedOver is certain only after the join.
    caller.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(thirteenth.Thread(), tasks[5]->Thread());
    EXPECT_EQ(pool->Created(), 12);

    thirteenth.Open();
    for (auto& t : tasks)
        t->Open();
    tivolk::DestroyPools();  // before the tasks go
}

TEST_F(WorkerPoolTest, WorkerIdleLongestTakesTheNextTask) {
    auto first = MakeTasks(3);
    for (auto& t : first)
        proxy.RunTask64(t.get());
    for (auto& t : first)
        ASSERT_TRUE(WaitFor([&] { return t->Started(); }));
    auto pool = tivolk::WidePool();
    // Workers become idle in the order 2, 0, 1, so second[0] must run on the thread of first[2],
    // second[1] on that of first[0] and second[2] on that of first[1].
    const int releaseOrder[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        first[releaseOrder[i]]->Open();
        // Each worker must be idle before the next gate opens, or the order of idling would be
        // left to the scheduler.
        ASSERT_TRUE(WaitFor([&] { return pool->Idle() == i + 1; }));
    }
    auto second = MakeTasks(3);
    for (int i = 0; i < 3; ++i) {
        proxy.RunTask64(second[i].get());
        // The new tasks stay gated, so a worker already reused cannot become idle and be picked
        // again.
        ASSERT_TRUE(WaitFor([&] { return second[i]->Started(); }));
        EXPECT_EQ(second[i]->Thread(), first[releaseOrder[i]]->Thread()) << "task " << i;
    }
    EXPECT_EQ(pool->Created(), 3);
    for (auto& t : second)
        t->Open();
    tivolk::DestroyPools();
}

TEST_F(WorkerPoolTest, TeardownStopsRunningTasksAndWaitsThenANewPoolServes) {
    auto shared = MakeTasks(3);
    auto wide = MakeTasks(3);
    for (int i = 0; i < 3; ++i) {
        proxy.RunTask(shared[i].get());
        proxy.RunTask64(wide[i].get());
    }
    // Teardown must meet tasks that are already inside Execute.
    for (auto* set : {&shared, &wide}) {
        for (auto& t : *set)
            ASSERT_TRUE(WaitFor([&] { return t->Started(); }));
    }
    auto oldPool = tivolk::SharedPool();

    tivolk::DestroyPools();
    for (auto* set : {&shared, &wide}) {
        for (auto& t : *set) {
            EXPECT_EQ(t->StopCalls(), 1);
            EXPECT_TRUE(t->Finished());  // waited for, not abandoned
        }
    }
    EXPECT_EQ(ThreadHelper::RunningCount(), 0);

    GateTask later;
    // Opened before it is handed over, so it ends without a Stop.
    later.Open();
    proxy.RunTask(&later);
    ASSERT_TRUE(WaitFor([&] { return later.Finished(); }));
    EXPECT_NE(tivolk::SharedPool(), oldPool);
    EXPECT_EQ(tivolk::SharedPool()->Created(), 1);
    tivolk::DestroyPools();
}

// A task that ignores Stop delays teardown only by the stop wait; its thread is abandoned and
// ends later without touching the destroyed pool.
TEST_F(WorkerPoolTest, TeardownAbandonsATaskThatDoesNotStop) {
    // The stubborn task uses up the whole stop wait, so a short one keeps the test quick.
    Configure(1, 20ms);
    GateTask stubborn(/*honourStop=*/false);
    proxy.RunTask(&stubborn);
    ASSERT_TRUE(WaitFor([&] { return stubborn.Started(); }));

    tivolk::DestroyPools();
    EXPECT_EQ(stubborn.StopCalls(), 1);
    EXPECT_FALSE(stubborn.Finished());
    EXPECT_EQ(ThreadHelper::RunningCount(), 1);

    stubborn.Open();
    // The abandoned thread still uses the task's mutex and flags, so it must end before stubborn
    // leaves scope.
    EXPECT_TRUE(WaitFor([] { return ThreadHelper::RunningCount() == 0; }));
    EXPECT_TRUE(stubborn.Finished());
}

// A caller waiting for a free worker when the pool is destroyed hands its task to the new pool.
TEST_F(WorkerPoolTest, CallerWaitingDuringTeardownMovesToTheNewPool) {
    auto tasks = MakeTasks(12);
    for (auto& t : tasks)
        proxy.RunTask(t.get());
    auto pool = tivolk::SharedPool();
    GateTask waiting;
    std::thread caller([&] { proxy.RunTask(&waiting); });
    ASSERT_TRUE(WaitFor([&] { return pool->Waiting() == 1; }));

    tivolk::DestroyPools();
    ASSERT_TRUE(WaitFor([&] { return waiting.Started(); }));
    caller.join();
    // No Stop reached it, so the old pool never ran it as one of its own tasks.
    EXPECT_EQ(waiting.StopCalls(), 0);
    EXPECT_NE(tivolk::SharedPool(), pool);
    waiting.Open();
    tivolk::DestroyPools();
}

// Whatever a task throws stays in its worker: it is logged, the task is let go of, and the
// same worker runs the next task.
TEST_F(WorkerPoolTest, AThrowingTaskIsLoggedAndItsWorkerGoesOn) {
    CapturingLog log;
    class Throwing final : public iTask {
    public:
        void Execute() override {
            thread = std::this_thread::get_id();
            throw std::runtime_error("broken task");
        }
        void Released() override { released = true; }
        void Wait() override {}
        void Stop() override {}
        void StopAndWait() override {}
        int CanContinue() override { return 1; }
        int IsStopRequested() override { return 0; }
        int IsBusy() override { return 0; }
        int IsDone() override { return 0; }
        std::atomic<bool> released{false};
        // Needs no lock: it is written before the throw and read after released was seen true.
        std::thread::id thread;
    } throwing;
    proxy.RunTask64(&throwing);
    auto pool = tivolk::WidePool();
    // Release alone is not enough: if the worker were not idle yet, the next task could get a
    // second worker.
    ASSERT_TRUE(WaitFor([&] { return throwing.released.load() && pool->Idle() == 1; }));

    GateTask next;
    next.Open();
    proxy.RunTask64(&next);
    ASSERT_TRUE(WaitFor([&] { return next.Finished(); }));
    EXPECT_EQ(next.Thread(), throwing.thread);
    EXPECT_EQ(pool->Created(), 1);
    // Comparing the whole list also shows that nothing else was logged.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"Error: A pool task threw: broken task"});
    tivolk::DestroyPools();
}

}  // namespace
