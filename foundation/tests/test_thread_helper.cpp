#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "foundation/tasks/ThreadHelper.h"
#include "testsupport/CapturingLog.h"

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

}  // namespace
