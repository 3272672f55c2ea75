#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "foundation/tasks/ThreadHelper.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;

// A worker whose procedure either honours the stop flag or waits for the test's release.
class Worker {
public:
    explicit Worker(std::chrono::milliseconds stopWait = ThreadHelper::kStopWait)
        : helper(stopWait) {}

    void Cooperative() {
        threadId = std::this_thread::get_id();
        started.set_value();
        while (!helper.IsStopRequested())
            std::this_thread::sleep_for(1ms);
        ++runs;
    }
    void IgnoresStop() {
        started.set_value();
        release.get_future().wait();
        ++runs;
        finished.set_value();
    }
    void Quick() { ++runs; }

    ThreadHelper helper;
    std::promise<void> started;
    std::promise<void> release;
    std::promise<void> finished;
    std::atomic<int> runs{0};
    std::thread::id threadId;
};

TEST(ThreadHelper, RunsTheProcedureOnItsOwnThreadUntilStopped) {
    Worker w;
    ASSERT_TRUE(w.helper.Start(&Worker::Cooperative, &w));
    w.started.get_future().wait();
    EXPECT_NE(w.threadId, std::this_thread::get_id());
    EXPECT_FALSE(w.helper.IsDone());
    EXPECT_FALSE(w.helper.Start(&Worker::Quick, &w));  // running: refused, nothing changes
    EXPECT_FALSE(w.helper.IsStopRequested());

    w.helper.Stop();
    EXPECT_TRUE(w.helper.IsDone());
    EXPECT_EQ(w.runs, 1);
    EXPECT_FALSE(w.helper.Start(&Worker::Quick, &w));  // a stopped object stays stopped
}

TEST(ThreadHelper, RefusesMissingProcedureOrData) {
    Worker w;
    EXPECT_FALSE(w.helper.Start<Worker>(nullptr, &w));
    EXPECT_FALSE(w.helper.Start(&Worker::Quick, static_cast<Worker*>(nullptr)));
    EXPECT_TRUE(w.helper.IsDone());
}

TEST(ThreadHelper, StartsAgainAfterTheThreadHasEnded) {
    Worker w;
    ASSERT_TRUE(w.helper.Start(&Worker::Quick, &w));
    while (!w.helper.IsDone())
        std::this_thread::yield();
    ASSERT_TRUE(w.helper.Start(&Worker::Quick, &w));
    w.helper.Stop();
    EXPECT_EQ(w.runs, 2);
}

TEST(ThreadHelper, StopWithoutThreadOnlyCloses) {
    Worker w;
    w.helper.Stop();
    EXPECT_TRUE(w.helper.IsDone());
    EXPECT_FALSE(w.helper.Start(&Worker::Quick, &w));
}

TEST(ThreadHelper, ThreadIgnoringStopIsAbandonedAfterTheWaitAndLogged) {
    CapturingLog log;
    Worker w(20ms);
    ASSERT_TRUE(w.helper.Start(&Worker::IgnoresStop, &w));
    w.started.get_future().wait();

    EXPECT_FALSE(w.helper.Stop());  // returns after the wait although the thread still runs
    EXPECT_TRUE(w.helper.IsDone());
    EXPECT_EQ(w.runs, 0);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].rfind("Error: Thread did not end within 20 ms", 0), 0u);

    // The abandoned thread finishes on its own later without touching freed state.
    std::future<void> finished = w.finished.get_future();
    w.release.set_value();
    finished.wait();
    EXPECT_EQ(w.runs, 1);
}

// A routine pauses on its signal: the pause ends as soon as the stop is requested, so Stop
// returns well inside its wait. A routine that stops its own object only requests the end;
// the owner's Stop collects the thread.
TEST(ThreadHelper, ARoutinePausesOnItsSignalAndMayStopItself) {
    ThreadHelper pausing(std::chrono::seconds(60));
    std::promise<void> paused;
    ASSERT_TRUE(pausing.Start([&](const ThreadHelper::StopSignal& stop) {
        paused.set_value();
        while (!stop.WaitFor(std::chrono::seconds(60))) {
        }
        EXPECT_TRUE(stop.Requested());
    }));
    paused.get_future().wait();
    EXPECT_TRUE(pausing.Stop());
    EXPECT_FALSE(pausing.Start([](const ThreadHelper::StopSignal&) {}));  // stopped for good

    ThreadHelper self;
    std::promise<bool> selfStop;
    ASSERT_TRUE(self.Start([&](const ThreadHelper::StopSignal& stop) {
        const bool ended = self.Stop();
        selfStop.set_value(!ended && stop.Requested());
    }));
    EXPECT_TRUE(selfStop.get_future().get());
    EXPECT_TRUE(self.Stop());
    EXPECT_EQ(ThreadHelper::RunningCount(), 0);
}

// The owner wakes a routine that waits for work without stopping it: a wake ends the wait in
// progress, timed or not, and one given while the routine is busy ends its next wait at once.
TEST(ThreadHelper, AWakeEndsTheRoutinesWaitWithoutAStop) {
    ThreadHelper helper(std::chrono::seconds(60));
    std::promise<void> busy;
    std::promise<void> waiting;
    std::promise<bool> afterBusy;
    std::promise<bool> timed;
    std::atomic<int> untimedWakes{0};
    ASSERT_TRUE(helper.Start([&](const ThreadHelper::StopSignal& stop) {
        busy.get_future().wait();
        afterBusy.set_value(stop.Wait());
        waiting.set_value();
        timed.set_value(stop.WaitFor(std::chrono::seconds(60)));
        while (!stop.Wait())
            untimedWakes.fetch_add(1);
    }));
    helper.Wake();  // the routine is busy: kept for its next wait
    busy.set_value();
    auto afterBusyEnded = afterBusy.get_future();
    ASSERT_EQ(afterBusyEnded.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(afterBusyEnded.get());

    waiting.get_future().wait();
    helper.Wake();
    auto timedEnded = timed.get_future();
    ASSERT_EQ(timedEnded.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(timedEnded.get());

    helper.Wake();
    ASSERT_TRUE(WaitFor([&] { return untimedWakes.load() == 1; }));
    EXPECT_FALSE(helper.IsStopRequested());
    EXPECT_TRUE(helper.Stop());  // the untimed wait ends on the stop
    EXPECT_EQ(untimedWakes.load(), 1);
}

// An owner that waits for the end in a way of its own requests it first: the routine's
// untimed wait ends at once, while the thread goes on until its routine returns, and the
// owner's Stop collects it.
TEST(ThreadHelper, ARequestedStopEndsTheWaitWithoutWaitingForTheThread) {
    ThreadHelper helper(std::chrono::seconds(60));
    std::promise<bool> waitEnded;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ASSERT_TRUE(helper.Start([&waitEnded, released](const ThreadHelper::StopSignal& stop) {
        waitEnded.set_value(stop.Wait());
        released.wait();
    }));
    helper.RequestStop();
    EXPECT_TRUE(helper.IsStopRequested());
    auto ended = waitEnded.get_future();
    ASSERT_EQ(ended.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(ended.get());
    EXPECT_FALSE(helper.IsDone());  // RequestStop did not wait for the routine
    release.set_value();
    EXPECT_TRUE(helper.Stop());
    EXPECT_TRUE(helper.IsDone());
}

}  // namespace
