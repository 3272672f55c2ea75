#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LogBinding.h"
#include "foundation/ThreadHelper.h"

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

class CapturingLog final : public iLog {
public:
    void LogA(const wchar_t* level, const char* format, va_list args) override {
        char text[512];
        std::vsnprintf(text, sizeof(text), format, args);
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(std::string(level[0] == L'E' ? "Error:" : "Other:") + text);
    }
    void LogW(const wchar_t*, const wchar_t*, va_list) override {}
    std::mutex mutex;
    std::vector<std::string> lines;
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
    SetLogInstance(&log);
    Worker w(20ms);
    ASSERT_TRUE(w.helper.Start(&Worker::IgnoresStop, &w));
    w.started.get_future().wait();

    w.helper.Stop();  // returns after the wait although the thread still runs
    EXPECT_TRUE(w.helper.IsDone());
    EXPECT_EQ(w.runs, 0);
    {
        std::lock_guard<std::mutex> lock(log.mutex);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].rfind("Error:", 0), 0u);
    }
    SetLogInstance(nullptr);

    // The abandoned thread finishes on its own later without touching freed state.
    std::future<void> finished = w.finished.get_future();
    w.release.set_value();
    finished.wait();
    EXPECT_EQ(w.runs, 1);
}

}  // namespace
