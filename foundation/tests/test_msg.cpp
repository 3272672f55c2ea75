/*
 * Checks Msg, which binds message ids on a bus to member functions of one subscriber object. Most
 * tests put a fake bus in place, send ids through it and compare both the answers and the
 * diagnostic texts the binding publishes on that same bus. Two further tests cover threads: a
 * handler whose binding gains an id from another thread while it runs, and bindings destroyed
 * under constant dispatch on the real bus. The last test checks the length limits of StrFormat.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/dirs/ProgramDir.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

// OnA mixes both parameters into its answer and records the object it ran on, so a test sees that
// the arguments arrived and which subscriber was called.
class Owner {
public:
    static constexpr const char* kMsgClassName = "Owner";

    intptr_t OnA(uintptr_t wparam, intptr_t lparam, int& handled) {
        handled = 1;
        lastOwner = this;
        return 1000 + static_cast<intptr_t>(wparam) + lparam;
    }
    intptr_t OnB(uintptr_t, intptr_t, int&) { return 2; }

    Owner* lastOwner = nullptr;
};

class MsgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus);
        bus.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics);
    }
    // Bindings local to a test body are destroyed before this runs, so they can still end their
    // subscriptions on the fake bus.
    void TearDown() override { SetTivolkPtr(nullptr); }

    int Send(unsigned int id, uintptr_t wparam = 0, intptr_t lparam = 0) {
        return bus.Dispatch(id, wparam, lparam);
    }

    FakeTivolk bus;
    DiagnosticRecorder diagnostics;
};

// Builds the whole expected text, so a diagnostic with another method, number or condition fails
// the comparison.
std::string Diagnostic(const char* method, int line, const char* condition) {
    return std::string("[foundation/MsgCenter/Msg::Msg<class Owner>::") + method + ":" +
           std::to_string(line) + "]-[" + condition + "]";
}

TEST_F(MsgTest, FirstHandlerAndFirstSubscriberStay) {
    Owner first, second;
    Msg<Owner> msg;
    msg.Subscribe(&first, 0x88100, &Owner::OnA);
    msg.Subscribe(&first, 0x88100, &Owner::OnB);  // the first handler of the id stays
    EXPECT_TRUE(diagnostics.texts.empty());
    msg.Subscribe(&second, 0x88101, &Owner::OnB);  // a second subscriber is refused

    // OnA answers 1000 + 5 + 7; OnB would have answered 2, so this shows which handler was kept.
    EXPECT_EQ(Send(0x88100, 5, 7), 1012);
    EXPECT_EQ(first.lastOwner, &first);
    EXPECT_EQ(second.lastOwner, nullptr);
    EXPECT_EQ(Send(0x88101), 2);  // the id is taken, its handler runs on the first subscriber
    EXPECT_EQ(diagnostics.texts,
              std::vector<std::string>{Diagnostic("Subscribe", 48, "m_ClassPtr == cPtr")});
}

TEST_F(MsgTest, NullSubscriberOrHandlerIsReportedAndAnswersMinusOne) {
    Owner owner;
    Msg<Owner> msg;
    msg.Subscribe(nullptr, 0x88100, &Owner::OnA);
    // The answer -1 comes from the binding, as the bus answers 0 for an id whose binding is gone.
    // The id is thus subscribed even though the subscriber was null.
    EXPECT_EQ(Send(0x88100), -1);  // no subscriber recorded yet
    msg.Subscribe(&owner, 0x88101, nullptr);
    EXPECT_EQ(Send(0x88101), -1);  // no handler
    // Exactly two texts: the faulty Subscribe calls report, while the two sends that answer -1 add
    // nothing.
    EXPECT_EQ(diagnostics.texts, (std::vector<std::string>{Diagnostic("Subscribe", 40, "cPtr"),
                                                           Diagnostic("Subscribe", 41, "fPtr")}));
}

TEST_F(MsgTest, UnknownIdAnswersMinusOneWithOneDiagnostic) {
    Owner owner;
    Msg<Owner> msg;
    msg.Subscribe(&owner, 0x88100, &Owner::OnA);
    int handled = 0;
    // Run is called directly because the bus has no subscription for this id and would not pass it
    // on.
    EXPECT_EQ(msg.Run(0x88999, 0, 0, handled), -1);
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(diagnostics.texts, std::vector<std::string>{Diagnostic("Run", 119, "0")});
}

TEST_F(MsgTest, ResetAnswersMinusOneForEveryId) {
    Owner owner;
    Msg<Owner> msg;
    msg.Subscribe(&owner, 0x88100, &Owner::OnA);
    msg.Reset();
    int handled = 0;
    EXPECT_EQ(msg.Run(0x88100, 0, 0, handled), -1);
    EXPECT_EQ(owner.lastOwner, nullptr);
}

TEST_F(MsgTest, DestructionEndsEverySubscription) {
    Owner owner;
    auto msg = std::make_unique<Msg<Owner>>();
    msg->Subscribe(&owner, 0x88100, &Owner::OnA);
    msg->Subscribe(&owner, 0x88101, &Owner::OnB);
    // Kept only as the key for the IsSubscribed checks; it is not dereferenced after the reset.
    iMsg* handler = msg.get();
    ASSERT_TRUE(bus.IsSubscribed(0x88101, handler));
    msg.reset();
    EXPECT_FALSE(bus.IsSubscribed(0x88100, handler));
    EXPECT_FALSE(bus.IsSubscribed(0x88101, handler));
    EXPECT_EQ(Send(0x88100), 0);
}

// A handler subscribes a further id of its own binding from another thread and waits for it:
// this blocks for good if Run kept the binding locked while the handler runs.
class SelfSubscriber {
public:
    static constexpr const char* kMsgClassName = "SelfSubscriber";

    intptr_t OnFirst(uintptr_t, intptr_t, int&) {
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        // Another thread is needed because a recursive lock would let the handler's own thread
        // through and hide the problem.
        std::thread other([this, &done] {
            msg.Subscribe(this, 0x88201, &SelfSubscriber::OnSecond);
            done.set_value();
        });
        // The limited wait turns a deadlock into the answer -2; joining straight away would hang
        // the whole test run.
        if (finished.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            other.detach();  // the binding is stuck; let the test report it
            return -2;
        }
        other.join();
        return 1;
    }
    intptr_t OnSecond(uintptr_t, intptr_t, int&) { return 2; }

    Msg<SelfSubscriber> msg;
};

TEST_F(MsgTest, HandlerMaySubscribeWhileItRuns) {
    SelfSubscriber owner;
    owner.msg.Subscribe(&owner, 0x88200, &SelfSubscriber::OnFirst);
    ASSERT_EQ(Send(0x88200), 1);
    EXPECT_EQ(Send(0x88201), 2);
}

class Counter {
public:
    static constexpr const char* kMsgClassName = "Counter";
    intptr_t OnA(uintptr_t, intptr_t, int&) { return ++calls; }
    // Atomic because the dispatching thread raises it while the test thread polls it.
    std::atomic<int> calls{0};
};

// Bindings are destroyed while another thread dispatches their id on the service library's
// bus: once the destructor has begun no call may reach the binding (the thread sanitizer
// reports one that does).
TEST(MsgOnTheRealBus, DestroyedWhileAnotherThreadDispatches) {
    SetProgramDir(VARNEL_BIN_DIR);
    SetTivolkPtr(nullptr);
    // With the pointer cleared and the program directory set, this yields the service library's
    // bus instead of a fake.
    iTivolkProxy* bus = GetTivolkPtr();
    ASSERT_NE(bus, nullptr);
    std::atomic<bool> done{false};
    std::thread dispatcher([&] {
        while (!done)
            bus->Dispatch(0x88100, 0, 0);
    });
    for (int i = 0; i < 100; ++i) {
        // Declared before the binding, so the owner is still alive while the binding is being
        // destroyed.
        Counter owner;
        auto msg = std::make_unique<Msg<Counter>>();
        msg->Subscribe(&owner, 0x88100, &Counter::OnA);
        // Waits until the dispatcher has reached this binding at least once, so the reset meets a
        // thread that is really calling it.
        while (owner.calls == 0)
            std::this_thread::yield();
        msg.reset();
    }
    done = true;
    // The dispatcher uses the raw bus pointer, so it must end before the bus is released.
    dispatcher.join();
    ReleaseTivolkPtr();
    SetProgramDir("");
}

TEST(StrFormat, FormatsAndNeverOverruns) {
    EXPECT_EQ(StrFormat("[%s::%s:%d]-[%s]", "a.cpp", "C::F", 7, "x"), "[a.cpp::C::F:7]-[x]");
    EXPECT_EQ(StrFormat("%s", ""), "");
    for (size_t size : {255u, 256u, 257u}) {  // around the short texts' buffer
        // The appended digit makes the results 256, 257 and 258 characters long.
        const std::string text(size, 'z');
        EXPECT_EQ(StrFormat("%s%d", text.c_str(), 5), text + "5") << size;
    }
    // The longest result that is kept whole, as one place of the buffer goes to the terminator;
    // anything longer is cut to this length.
    const std::string fits(kStrFormatBuffer - 1, 'x');
    EXPECT_EQ(StrFormat("%s", fits.c_str()), fits);
    const std::string longer(kStrFormatBuffer + 5000, 'y');
    EXPECT_EQ(StrFormat("%s", longer.c_str()), longer.substr(0, kStrFormatBuffer - 1));
    EXPECT_EQ(StrFormat("%sab", fits.c_str()).size(), kStrFormatBuffer - 1);
}

}  // namespace
