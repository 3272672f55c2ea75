#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "platform/qthost/QtBusHost.h"
#include "testsupport/FakeTivolk.h"

namespace {

constexpr unsigned int kId = 0x88100;

class Record final : public EventRecord {
public:
    explicit Record(uintptr_t wparam = 0) {
        id = kId;
        this->wparam = wparam;
        inUse = 1;
    }
    void Discard() override {
        ++discarded;
        inUse = 0;
    }
    std::atomic<int> discarded{0};
};

// Answers wparam + 1 and notes the thread it ran on.
class Handler final : public iMsg {
public:
    intptr_t Run(unsigned int, uintptr_t wparam, intptr_t, int&) override {
        ++runs;
        thread = std::this_thread::get_id();
        return static_cast<intptr_t>(wparam) + 1;
    }
    void Reset() override {}
    std::atomic<int> runs{0};
    std::thread::id thread;
};

class QtBusHostTest : public ::testing::Test {
protected:
    QtBusHostTest() : app_(argc_, argv_) { bus_.Subscribe(kId, &handler_); }

    // Runs fn once the event loop runs, then the loop until someone quits it.
    template <class Fn>
    void RunLoop(Fn fn) {
        QMetaObject::invokeMethod(&app_, fn, Qt::QueuedConnection);
        app_.exec();
    }

    // Runs start once the loop runs, then the loop until done() holds (checked on this
    // thread; other threads only change atomics, they never touch the loop).
    template <class Fn, class Done>
    void RunLoopUntil(Fn start, Done done) {
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (done())
                QCoreApplication::quit();
        });
        check.start(1);
        RunLoop(start);
    }

    // Runs fn on another thread and returns its result; the wait is bounded so that a sender
    // left blocked shows as a failure, not as a hung test.
    static int OnOtherThread(std::function<int()> fn, bool* finished) {
        std::packaged_task<int()> task(std::move(fn));
        std::future<int> result = task.get_future();
        std::thread thread(std::move(task));
        *finished = result.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!*finished) {
            thread.detach();
            return -1;
        }
        thread.join();
        return result.get();
    }

    static inline int argc_ = 1;
    static inline char arg0_[] = "qthost_tests";
    static inline char* argv_[] = {arg0_, nullptr};
    QCoreApplication app_;
    FakeTivolk bus_;
    Handler handler_;
};

TEST_F(QtBusHostTest, SendFromTheHostThreadRunsAtOnce) {
    QtBusHost host(&bus_);
    Record record(41);
    EXPECT_EQ(host.SendRecord(&record), 42);  // even before the loop runs
    EXPECT_EQ(handler_.thread, std::this_thread::get_id());
}

TEST_F(QtBusHostTest, SendFromAnotherThreadWaitsForTheHostThread) {
    QtBusHost host(&bus_);
    Record record(9);
    std::atomic<int> result{0};
    std::atomic<bool> finished{false};
    std::thread sender;
    RunLoopUntil(
        [&] {
            sender = std::thread([&] {
                result = host.SendRecord(&record);
                finished = true;
            });
        },
        [&] { return finished.load(); });
    const std::thread::id sendThread = sender.get_id();
    sender.join();
    EXPECT_EQ(result, 10);
    EXPECT_EQ(handler_.thread, std::this_thread::get_id());
    EXPECT_NE(sendThread, std::this_thread::get_id());
}

TEST_F(QtBusHostTest, SendsFromOtherThreadsAnswerZeroBeforeAndAfterTheLoop) {
    QtBusHost host(&bus_);
    Record record(1);
    bool finished = false;
    EXPECT_EQ(OnOtherThread([&] { return host.SendRecord(&record); }, &finished), 0);
    EXPECT_TRUE(finished);
    RunLoop([] { QCoreApplication::quit(); });
    EXPECT_EQ(OnOtherThread([&] { return host.SendRecord(&record); }, &finished), 0);
    EXPECT_TRUE(finished);
    EXPECT_EQ(handler_.runs, 0);
    EXPECT_FALSE(host.PostRecord(&record));  // refused after the loop: the record stays the bus's
    EXPECT_EQ(record.discarded, 0);
}

TEST_F(QtBusHostTest, SendWaitingWhenTheLoopEndsIsAnswered) {
    QtBusHost host(&bus_);
    Record first(1), second(100);
    std::promise<int> secondResult;
    std::future<int> secondDone = secondResult.get_future();
    // The first message's handler starts a second sender and ends the loop at once.
    class Quitter final : public iMsg {
    public:
        explicit Quitter(std::function<void()> fn) : fn_(std::move(fn)) {}
        intptr_t Run(unsigned int, uintptr_t wparam, intptr_t, int&) override {
            if (wparam == 1)
                fn_();
            return static_cast<intptr_t>(wparam) + 1;
        }
        void Reset() override {}

    private:
        std::function<void()> fn_;
    } quitter([&] {
        std::thread([&] { secondResult.set_value(host.SendRecord(&second)); }).detach();
        QCoreApplication::quit();
    });
    bus_.Subscribe(kId, &quitter);
    RunLoop([&] { host.SendRecord(&first); });

    ASSERT_EQ(secondDone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const int result = secondDone.get();
    // Delivered before the loop ended, or answered 0 without running: never left waiting.
    if (handler_.runs == 2) {
        EXPECT_EQ(result, 101);
    } else {
        EXPECT_EQ(handler_.runs, 1);
        EXPECT_EQ(result, 0);
    }
}

TEST_F(QtBusHostTest, PostIsDeliveredOnTheHostThread) {
    QtBusHost host(&bus_);
    Record record(5);
    std::atomic<bool> accepted{false};
    std::thread poster;
    RunLoopUntil([&] { poster = std::thread([&] { accepted = host.PostRecord(&record); }); },
                 [&] { return handler_.runs == 1; });
    poster.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(handler_.thread, std::this_thread::get_id());
    EXPECT_EQ(bus_.delivered, 1);
    EXPECT_EQ(record.discarded, 0);
}

TEST_F(QtBusHostTest, UndeliveredPostGivesItsRecordBack) {
    Record record(5);
    {
        QtBusHost host(&bus_);
        ASSERT_TRUE(host.PostRecord(&record));
    }
    EXPECT_EQ(record.discarded, 1);
    EXPECT_EQ(handler_.runs, 0);

    // Posted while the loop is ending: the loop does not reach it, the end gives it back.
    Record later(6);
    QtBusHost host(&bus_);
    bool accepted = false;
    RunLoop([&] {
        QCoreApplication::quit();
        accepted = host.PostRecord(&later);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(later.discarded, 1);
    EXPECT_EQ(handler_.runs, 0);
}

// The host with the service library as the program loads it: sends and posts made through the
// bus run their handlers on the host thread.
TEST_F(QtBusHostTest, CarriesTheRealBusMessagesToTheHostThread) {
    void* lib = dlopen(VARNEL_BIN_DIR "/libTivolk.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto newInstance = reinterpret_cast<NewInstanceFn>(dlsym(lib, "NewInstance"));
    auto deleteInstance = reinterpret_cast<DeleteInstanceFn>(dlsym(lib, "DeleteInstance"));
    ASSERT_TRUE(newInstance && deleteInstance);
    iTivolkProxy* bus = newInstance();
    Handler handler;
    ASSERT_TRUE(bus->Subscribe(kId, &handler));
    {
        QtBusHost host(bus);
        bus->SetHostWnd(&host);
        std::atomic<int> sent{0};
        std::atomic<int> posted{0};
        std::thread sender;
        RunLoopUntil(
            [&] {
                sender = std::thread([&] {
                    sent = bus->SendViaHost(kId, 20, 0);
                    posted = bus->PostViaHost(kId, 30, 0);
                });
            },
            [&] { return handler.runs == 2; });
        sender.join();
        EXPECT_EQ(sent, 21);
        EXPECT_EQ(posted, 1);
        EXPECT_EQ(handler.runs, 2);
        EXPECT_EQ(handler.thread, std::this_thread::get_id());
        EXPECT_EQ(bus->SendViaHost(kId, 40, 0), 41);  // the host thread itself: at once
    }
    deleteInstance(bus);  // the bus ends; the host it was given is gone with this test
}

}  // namespace
