#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/tivolk/EventBus.h"
#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"
#include "testsupport/QueueHost.h"
#include "testsupport/WaitFor.h"

using namespace std::chrono_literals;

namespace {

struct Call {
    const iMsg* handler;
    unsigned int id;
    uintptr_t wparam;
    intptr_t lparam;
    int handledIn;
    std::thread::id thread;
};

// Every call and reset of the handlers of one test, in order.
class Journal {
public:
    void Add(const Call& c) {
        std::lock_guard<std::mutex> lock(mu_);
        calls_.push_back(c);
    }
    void AddReset(const iMsg* h, int tag) {
        std::lock_guard<std::mutex> lock(mu_);
        resets_.emplace_back(h, tag);
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(mu_);
        return calls_;
    }
    size_t Count() {
        std::lock_guard<std::mutex> lock(mu_);
        return calls_.size();
    }
    std::vector<std::pair<const iMsg*, int>> Resets() {
        std::lock_guard<std::mutex> lock(mu_);
        return resets_;
    }

private:
    std::mutex mu_;
    std::vector<Call> calls_;
    std::vector<std::pair<const iMsg*, int>> resets_;
};

class Handler final : public iMsg {
public:
    explicit Handler(Journal* journal = nullptr) : journal_(journal) {}

    intptr_t Run(unsigned int id, uintptr_t wparam, intptr_t lparam, int& handled) override {
        if (journal_)
            journal_->Add({this, id, wparam, lparam, handled, std::this_thread::get_id()});
        calls.fetch_add(1);
        if (onRun)
            onRun(id, handled);
        return result;
    }
    void Reset() override {
        resets.fetch_add(1);
        if (journal_)
            journal_->AddReset(this, resetTag);
        if (onReset)
            onReset();
    }

    std::function<void(unsigned int, int&)> onRun;
    std::function<void()> onReset;
    intptr_t result = 0;
    int resetTag = 0;
    std::atomic<int> calls{0};
    std::atomic<int> resets{0};

private:
    Journal* journal_;
};

// The process-wide bus with a fake millisecond clock and a 1 ms poller period.
class BusTest : public ::testing::Test {
protected:
    void SetUp() override { UseSettings(10s); }
    void TearDown() override {
        tivolk::DestroyBus();
        tivolk::SetBusHost(nullptr);
        host_.reset();
        tivolk::SetBusSettings({});
    }

    QueueHost& Host() {
        if (!host_) {
            host_ = std::make_unique<QueueHost>(&proxy);
            tivolk::SetBusHost(host_.get());
        }
        return *host_;
    }
    void SetClock(uint64_t ms) { clock_->store(ms); }
    // A new bus with the fake clock, a 1 ms poller period and the given Unsubscribe bound.
    void UseSettings(std::chrono::milliseconds unsubscribeWait) {
        tivolk::DestroyBus();
        tivolk::SetBusHost(nullptr);
        tivolk::SetBusSettings({[c = clock_] { return c->load(); }, 1ms, 10s, unsubscribeWait});
    }
    // Waits for two full poller passes: the second one saw the clock as it is now. The poller
    // passes at its period only while a delayed post is pending.
    void WaitTwoPasses() {
        auto bus = tivolk::Bus();
        ASSERT_GT(bus->PendingDelayed(), 0u);
        const uint64_t seen = bus->PollPasses();
        ASSERT_TRUE(WaitFor([&] { return bus->PollPasses() >= seen + 2; }));
    }

    // Handlers live until the bus has ended in TearDown; sorted by ascending address.
    std::vector<Handler*> MakeHandlers(size_t n) {
        std::vector<Handler*> made;
        for (size_t i = 0; i < n; ++i) {
            handlers_.push_back(std::make_unique<Handler>(&journal));
            made.push_back(handlers_.back().get());
        }
        std::sort(made.begin(), made.end(), std::less<Handler*>());
        return made;
    }
    Handler& MakeHandler() { return *MakeHandlers(1)[0]; }

    TivolkProxy proxy;
    Journal journal;

private:
    std::vector<std::unique_ptr<Handler>> handlers_;
    std::shared_ptr<std::atomic<uint64_t>> clock_ = std::make_shared<std::atomic<uint64_t>>(1000);
    std::unique_ptr<QueueHost> host_;
};

TEST_F(BusTest, SubscribeAndUnsubscribeResults) {
    Handler& h = MakeHandler();
    Handler& other = MakeHandler();
    struct Step {
        const char* what;
        std::function<bool()> op;
        bool expected;
    };
    const Step steps[] = {
        {"first subscription", [&] { return proxy.Subscribe(1, &h); }, true},
        {"same handler, same id", [&] { return proxy.Subscribe(1, &h); }, false},
        {"same handler, other id", [&] { return proxy.Subscribe(2, &h); }, true},
        {"null handler", [&] { return proxy.Subscribe(1, nullptr); }, false},
        {"unsubscribe null", [&] { return proxy.Unsubscribe(1, nullptr); }, false},
        {"unsubscribe id without entry", [&] { return proxy.Unsubscribe(3, &h); }, false},
        {"unsubscribe handler not in set", [&] { return proxy.Unsubscribe(1, &other); }, false},
        {"unsubscribe", [&] { return proxy.Unsubscribe(1, &h); }, true},
        {"unsubscribe again", [&] { return proxy.Unsubscribe(1, &h); }, false},
        {"subscribe after unsubscribe", [&] { return proxy.Subscribe(1, &h); }, true},
    };
    for (const Step& s : steps)
        EXPECT_EQ(s.op(), s.expected) << s.what;

    h.result = 7;
    EXPECT_EQ(proxy.Dispatch(1, 10, -20), 7);
    EXPECT_EQ(proxy.Dispatch(4, 0, 0), 0);  // nobody subscribed
    auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 1u);  // once per message despite the second Subscribe
    EXPECT_EQ(calls[0].id, 1u);
    EXPECT_EQ(calls[0].wparam, 10u);
    EXPECT_EQ(calls[0].lparam, -20);
    EXPECT_EQ(calls[0].thread, std::this_thread::get_id());
}

TEST_F(BusTest, HandlersRunInAddressOrderAndTheLastResultWins) {
    auto h = MakeHandlers(2);  // h[0] has the lower address
    h[0]->result = 11;
    h[1]->result = 22;
    h[0]->onRun = [](unsigned int, int& handled) { handled = 1; };
    ASSERT_TRUE(proxy.Subscribe(5, h[1]));
    ASSERT_TRUE(proxy.Subscribe(5, h[0]));

    EXPECT_EQ(proxy.Dispatch(5, 0, 0), 22);
    auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handler, h[0]);
    EXPECT_EQ(calls[1].handler, h[1]);
    EXPECT_EQ(calls[1].handledIn, 1);  // passed on, and the second still ran
}

TEST_F(BusTest, ChangesDuringADispatch) {
    auto h = MakeHandlers(3);
    Handler& late = MakeHandler();
    for (Handler* x : h)
        ASSERT_TRUE(proxy.Subscribe(9, x));
    bool selfRemoved = false;
    // h[0] removes itself and h[1] and adds another handler: it finishes normally, h[1] and
    // the newcomer miss this message, h[2] still gets it.
    h[0]->onRun = [&](unsigned int, int&) {
        selfRemoved = proxy.Unsubscribe(9, h[0]);
        EXPECT_TRUE(proxy.Unsubscribe(9, h[1]));
        EXPECT_TRUE(proxy.Subscribe(9, &late));
        EXPECT_EQ(proxy.Dispatch(10, 0, 0), 0);  // nested dispatch
    };
    h[2]->result = 3;
    EXPECT_EQ(proxy.Dispatch(9, 0, 0), 3);
    EXPECT_TRUE(selfRemoved);
    auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].handler, h[0]);
    EXPECT_EQ(calls[1].handler, h[2]);

    proxy.Dispatch(9, 0, 0);
    EXPECT_EQ(h[0]->calls, 1);
    EXPECT_EQ(h[1]->calls, 0);
    EXPECT_EQ(late.calls, 1);
    EXPECT_EQ(h[2]->calls, 2);
}

// Unsubscribe returns only after a call of the handler running on another thread has ended,
// so the handler's owner may be destroyed right after it.
TEST_F(BusTest, UnsubscribeWaitsForACallOnAnotherThread) {
    Handler& h = MakeHandler();
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    std::atomic<bool> runEnded{false};
    h.onRun = [&](unsigned int, int&) {
        std::unique_lock<std::mutex> lock(mu);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        runEnded = true;
    };
    ASSERT_TRUE(proxy.Subscribe(1, &h));
    std::thread dispatcher([&] { proxy.Dispatch(1, 0, 0); });
    {
        std::unique_lock<std::mutex> lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return entered; }));
    }
    std::atomic<bool> unsubscribed{false};
    bool endedFirst = false;
    std::thread remover([&] {
        unsubscribed = proxy.Unsubscribe(1, &h);
        endedFirst = runEnded;
    });
    auto bus = tivolk::Bus();
    EXPECT_TRUE(WaitFor([&] { return bus->UnsubscribeWaiters() == 1 || unsubscribed; }));
    EXPECT_FALSE(unsubscribed);
    {
        std::lock_guard<std::mutex> lock(mu);
        release = true;
        cv.notify_all();
    }
    remover.join();
    dispatcher.join();
    EXPECT_TRUE(unsubscribed);
    EXPECT_TRUE(endedFirst);
}

// Handlers come and go while other threads dispatch; a handler is destroyed as soon as its
// Unsubscribe returns (the sanitizer reports any call after that).
TEST_F(BusTest, HandlerDestroyedAfterUnsubscribeIsNeverCalled) {
    std::atomic<bool> done{false};
    std::vector<std::thread> dispatchers;
    for (int i = 0; i < 3; ++i) {
        dispatchers.emplace_back([&] {
            while (!done)
                proxy.Dispatch(42, 0, 0);
        });
    }
    for (int i = 0; i < 200; ++i) {
        auto h = std::make_unique<Handler>();
        auto alive = std::make_shared<std::atomic<bool>>(true);
        h->onRun = [alive](unsigned int, int&) { EXPECT_TRUE(alive->load()); };
        ASSERT_TRUE(proxy.Subscribe(42, h.get()));
        ASSERT_TRUE(WaitFor([&] { return h->calls > 0; }));
        ASSERT_TRUE(proxy.Unsubscribe(42, h.get()));
        alive->store(false);
        h.reset();
    }
    done = true;
    for (auto& t : dispatchers)
        t.join();
}

// A handler running on another thread sends to the host while the host thread unsubscribes it:
// the host waits for that call only up to the bound, then serves the send.
TEST_F(BusTest, HostUnsubscribingAHandlerThatSendsToItIsHeldOnlyUpToTheBound) {
    UseSettings(20ms);
    QueueHost& host = Host();
    Handler& sender = MakeHandler();
    Handler& remover = MakeHandler();
    Handler& answer = MakeHandler();
    std::atomic<int> removed{-1};
    std::atomic<int> sent{-1};
    remover.onRun = [&](unsigned int, int&) { removed = proxy.Unsubscribe(1, &sender); };
    sender.onRun = [&](unsigned int, int&) {
        proxy.PostViaHost(3, 0, 0);         // the host unsubscribes this handler first ...
        sent = proxy.SendViaHost(2, 0, 0);  // ... while this send waits behind it
    };
    answer.result = 7;
    ASSERT_TRUE(proxy.Subscribe(1, &sender));
    ASSERT_TRUE(proxy.Subscribe(2, &answer));
    ASSERT_TRUE(proxy.Subscribe(3, &remover));

    std::thread worker([&] { proxy.Dispatch(1, 0, 0); });
    worker.join();
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(sent, 7);
    EXPECT_EQ(proxy.Dispatch(1, 0, 0), 0);
}

TEST_F(BusTest, SendRunsOnTheHostThreadWhileTheSenderWaits) {
    QueueHost& host = Host();
    Handler& h = MakeHandler();
    std::atomic<bool> senderWaiting{false};
    bool waitingDuringRun = false;
    h.onRun = [&](unsigned int, int&) { waitingDuringRun = senderWaiting; };
    h.result = 5;
    ASSERT_TRUE(proxy.Subscribe(3, &h));

    senderWaiting = true;
    EXPECT_EQ(proxy.SendViaHost(3, 1, 2), 5);
    senderWaiting = false;
    EXPECT_TRUE(waitingDuringRun);
    ASSERT_EQ(journal.Count(), 1u);
    EXPECT_EQ(journal.Calls()[0].thread, host.ThreadId());

    // From the host thread itself the send runs at once, nested.
    int result = 0;
    size_t callsRightAfter = 0;
    ASSERT_TRUE(host.RunOnHost([&] {
        result = proxy.SendViaHost(3, 0, 0);
        callsRightAfter = journal.Count();
    }));
    EXPECT_EQ(result, 5);
    EXPECT_EQ(callsRightAfter, 2u);
    EXPECT_EQ(journal.Calls()[1].thread, host.ThreadId());
    EXPECT_EQ(tivolk::Bus()->RecordsInUse(), 0u);
}

TEST_F(BusTest, PostRunsOnTheHostThreadAndRecordsAreReused) {
    QueueHost& host = Host();
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(4, &h));
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(proxy.PostViaHost(4, i, round), 1);
        ASSERT_TRUE(host.Flush());
    }
    auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 12u);
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].wparam, i % 4);
        EXPECT_EQ(calls[i].thread, host.ThreadId());
    }
    auto bus = tivolk::Bus();
    EXPECT_EQ(bus->RecordsInUse(), 0u);
    EXPECT_LE(bus->RecordCount(), 4u);  // the list grows to the load, not to the total
}

TEST_F(BusTest, WithoutAHostOrAfterItsLoopEndedNothingRuns) {
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(6, &h));
    proxy.SetHostWnd(nullptr);
    EXPECT_EQ(proxy.SendViaHost(6, 0, 0), 0);
    EXPECT_EQ(proxy.PostViaHost(6, 0, 0), 0);

    QueueHost& host = Host();
    proxy.SetHostWnd(nullptr);  // leaves the host in place
    EXPECT_EQ(tivolk::BusHost(), &host);
    host.Hold(true);
    EXPECT_EQ(proxy.PostViaHost(6, 0, 0), 1);
    EXPECT_EQ(proxy.PostViaHost(6, 1, 0), 1);
    host.Stop();  // the queued records are discarded back to the bus
    EXPECT_EQ(proxy.SendViaHost(6, 0, 0), 0);
    EXPECT_EQ(proxy.PostViaHost(6, 0, 0), 0);
    auto bus = tivolk::Bus();
    EXPECT_TRUE(WaitFor([&] { return bus->RecordsInUse() == 0; }));
    EXPECT_EQ(h.calls, 0);
}

// Delayed posts keep 64-bit due times: a post near the 32-bit wrap waits its full delay.
TEST_F(BusTest, DelayedPostLeavesOnceItsDueTimeHasPassed) {
    struct Case {
        uint64_t postAt;
        unsigned int delay;
        uint64_t notYet;  // the due time itself: not yet strictly past
    };
    const Case cases[] = {{1000, 0, 1000}, {1000, 100, 1100}, {0xFFFFFFF0ull, 32, 0x100000010ull}};
    QueueHost& host = Host();
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(7, &h));
    size_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postAt);
        SetClock(c.postAt);
        EXPECT_EQ(proxy.PostDelayed(7, c.delay, 0, c.delay), 0);
        SetClock(c.notYet);
        WaitTwoPasses();
        ASSERT_TRUE(host.Flush());
        EXPECT_EQ(journal.Count(), expected);
        SetClock(c.notYet + 1);
        ++expected;
        ASSERT_TRUE(WaitFor([&] { return journal.Count() == expected; }));
        EXPECT_EQ(journal.Calls().back().thread, host.ThreadId());
    }
}

TEST_F(BusTest, TwinDelayedPostsFoldIntoTheFirst) {
    QueueHost& host = Host();
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(8, &h));
    auto bus = tivolk::Bus();
    SetClock(1000);
    proxy.PostDelayed(8, 1, 2, 100);  // due 1100
    SetClock(1050);
    proxy.PostDelayed(8, 1, 2, 100);  // twin: folded, the first keeps its due time
    proxy.PostDelayed(8, 1, 3, 100);  // other lparam: due 1150
    proxy.PostDelayed(8, 2, 2, 0);    // other wparam: due 1050
    EXPECT_EQ(bus->PendingDelayed(), 3u);

    SetClock(1101);
    ASSERT_TRUE(WaitFor([&] { return journal.Count() == 2; }));
    WaitTwoPasses();
    ASSERT_TRUE(host.Flush());
    auto calls = journal.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].wparam, 2u);
    EXPECT_EQ(calls[1].lparam, 2);

    SetClock(1151);
    ASSERT_TRUE(WaitFor([&] { return journal.Count() == 3; }));
    EXPECT_EQ(journal.Calls()[2].lparam, 3);
    EXPECT_EQ(bus->PendingDelayed(), 0u);  // nothing is left to leave
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(journal.Count(), 3u);
    EXPECT_EQ(bus->RecordsInUse(), 0u);
}

// An idle poller waits for work: with nothing pending it makes no passes, however short its
// period; a delayed post wakes it and arrives; and the bus's end stops it at once (a poller
// that missed the stop would be abandoned and keep running).
TEST_F(BusTest, AnIdlePollerWaitsForADelayedPostOrTheEnd) {
    const int threadsBefore = ThreadHelper::RunningCount();
    QueueHost& host = Host();
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(7, &h));
    auto bus = tivolk::Bus();
    for (size_t round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(WaitFor([&] { return bus->PollPasses() > 0; }));
        // At most the pass that found nothing left is still to come; a poller that woke on
        // its period would pass about once a millisecond.
        const uint64_t idle = bus->PollPasses();
        EXPECT_FALSE(WaitFor([&] { return bus->PollPasses() > idle + 1; }, 50ms));

        // Only a woken poller sees the post: its idle wait has no end of its own.
        SetClock(1000);
        proxy.PostDelayed(7, round, 0, 100);  // due 1100
        SetClock(1101);
        ASSERT_TRUE(WaitFor([&] { return journal.Count() == round + 1; }));
        ASSERT_TRUE(host.Flush());
        EXPECT_EQ(bus->PendingDelayed(), 0u);
    }
    bus.reset();
    tivolk::DestroyBus();
    EXPECT_EQ(ThreadHelper::RunningCount(), threadsBefore);
}

TEST_F(BusTest, DueDelayedPostWithoutAHostIsDropped) {
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(7, &h));
    auto bus = tivolk::Bus();
    proxy.PostDelayed(7, 0, 0, 0);
    SetClock(2000);
    EXPECT_TRUE(WaitFor([&] { return bus->PendingDelayed() == 0 && bus->RecordsInUse() == 0; }));
    EXPECT_EQ(h.calls, 0);
}

TEST_F(BusTest, ReleaseResetsEverySubscriptionInOrderAndDropsThem) {
    auto h = MakeHandlers(2);
    h[0]->resetTag = 0;
    h[1]->resetTag = 1;
    ASSERT_TRUE(proxy.Subscribe(0x20, h[1]));
    ASSERT_TRUE(proxy.Subscribe(0x10, h[1]));
    ASSERT_TRUE(proxy.Subscribe(0x10, h[0]));
    proxy.PostDelayed(0x10, 0, 0, 5);

    tivolk::DestroyBus();
    const std::vector<std::pair<const iMsg*, int>> expected = {{h[0], 0}, {h[1], 1}, {h[1], 1}};
    EXPECT_EQ(journal.Resets(), expected);  // 0x10 by address, then 0x20

    EXPECT_EQ(proxy.Dispatch(0x10, 0, 0), 0);
    EXPECT_EQ(proxy.Dispatch(0x20, 0, 0), 0);
    EXPECT_EQ(journal.Count(), 0u);
    EXPECT_EQ(tivolk::Bus()->PendingDelayed(), 0u);
    EXPECT_TRUE(proxy.Subscribe(0x10, h[0]));  // a new, empty bus
}

// Owners going on other threads while the bus ends: one that unsubscribes during the Reset of
// its handler waits for that Reset, and one that has unsubscribed before its turn is not Reset
// any more (it may be gone by then).
TEST_F(BusTest, UnsubscribeDuringTeardownWaitsForTheResetAndSkipsTheGone) {
    Handler& resetting = MakeHandler();
    auto gone = std::make_unique<Handler>();
    ASSERT_TRUE(proxy.Subscribe(0x10, &resetting));  // Reset first: ids ascending
    ASSERT_TRUE(proxy.Subscribe(0x20, gone.get()));
    std::mutex mu;
    std::condition_variable cv;
    bool entered = false, release = false;
    resetting.onReset = [&] {
        std::unique_lock<std::mutex> lock(mu);
        entered = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    };
    auto bus = tivolk::Bus();
    std::thread teardown([] { tivolk::DestroyBus(); });
    {
        std::unique_lock<std::mutex> lock(mu);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return entered; }));
    }
    std::atomic<bool> unsubscribed{false};
    std::thread owner([&] { unsubscribed = proxy.Unsubscribe(0x10, &resetting); });
    EXPECT_TRUE(WaitFor([&] { return bus->UnsubscribeWaiters() == 1 || unsubscribed; }));
    EXPECT_FALSE(unsubscribed);

    EXPECT_TRUE(proxy.Unsubscribe(0x20, gone.get()));
    gone.reset();
    {
        std::lock_guard<std::mutex> lock(mu);
        release = true;
        cv.notify_all();
    }
    teardown.join();
    owner.join();
    EXPECT_TRUE(unsubscribed);
    EXPECT_EQ(resetting.resets, 1);
    EXPECT_NE(tivolk::Bus(), bus);  // the next use made a new bus
}

// A record still queued in the host when the bus ends stays valid; delivered later it runs
// nothing, not even handlers of the new bus, and goes back to its old store.
TEST_F(BusTest, RecordQueuedInTheHostOutlivesTheBus) {
    QueueHost& host = Host();
    Handler& before = MakeHandler();
    Handler& after = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(11, &before));
    host.Hold(true);
    ASSERT_EQ(proxy.PostViaHost(11, 0, 0), 1);
    ASSERT_EQ(proxy.PostViaHost(11, 1, 0), 1);
    tivolk::DestroyBus();
    ASSERT_TRUE(proxy.Subscribe(11, &after));

    host.Hold(false);
    ASSERT_TRUE(host.RunOnHost([&] { EXPECT_EQ(proxy.Dispatch(11, 0, 0), 0); }));
    EXPECT_EQ(before.calls, 0);
    EXPECT_EQ(after.calls, 1);  // only the direct dispatch
    EXPECT_EQ(tivolk::Bus()->RecordsInUse(), 0u);
}

// Payloads of owned posts: a heap record whose deleter notes its tag (a second free would be
// caught by the address sanitizer as well).
struct Payload {
    int tag;
};
std::mutex g_freedMu;
std::vector<int> g_freed;
void FreePayload(uintptr_t wparam, intptr_t) {
    auto* payload = reinterpret_cast<Payload*>(wparam);
    {
        std::lock_guard<std::mutex> lock(g_freedMu);
        g_freed.push_back(payload->tag);
    }
    delete payload;
}
std::vector<int> Freed() {
    std::lock_guard<std::mutex> lock(g_freedMu);
    return g_freed;
}
uintptr_t NewPayload(int tag) {
    return reinterpret_cast<uintptr_t>(new Payload{tag});
}

// Whatever becomes of a post that owns its payload, the payload is freed exactly once, after
// any handler has read it.
TEST_F(BusTest, AnOwnedPayloadIsFreedOnceWhateverBecomesOfThePost) {
    g_freed.clear();
    Handler& h = MakeHandler();
    ASSERT_TRUE(proxy.Subscribe(12, &h));

    // No host: refused and freed at once.
    EXPECT_EQ(proxy.PostOwned(12, NewPayload(1), 0, &FreePayload), 0);
    EXPECT_EQ(Freed(), std::vector<int>{1});

    // Delivered: the handler reads it, then it is freed.
    QueueHost& host = Host();
    std::vector<int> read;
    h.onRun = [&](unsigned int, int&) {
        read.push_back(reinterpret_cast<Payload*>(journal.Calls().back().wparam)->tag);
    };
    ASSERT_EQ(proxy.PostOwned(12, NewPayload(2), 0, &FreePayload), 1);
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(read, std::vector<int>{2});
    EXPECT_EQ(Freed(), (std::vector<int>{1, 2}));

    // A delayed post dropped by the bus's end, and its twin (the same payload) folded into it.
    const uintptr_t twin = NewPayload(3);
    proxy.PostDelayedOwned(12, twin, 0, 1000, &FreePayload);
    proxy.PostDelayedOwned(12, twin, 0, 1000, &FreePayload);
    // Queued in the host when the bus ends: delivered later, it runs nothing.
    host.Hold(true);
    ASSERT_EQ(proxy.PostOwned(12, NewPayload(4), 0, &FreePayload), 1);
    tivolk::DestroyBus();
    EXPECT_EQ(Freed(), (std::vector<int>{1, 2, 3}));
    host.Hold(false);
    ASSERT_TRUE(host.Flush());
    EXPECT_EQ(h.calls, 1);
    EXPECT_EQ(Freed(), (std::vector<int>{1, 2, 3, 4}));

    // Still queued when the host's loop ends: discarded, and freed with it.
    host.Hold(true);
    ASSERT_EQ(proxy.PostOwned(12, NewPayload(5), 0, &FreePayload), 1);
    host.Stop();
    ASSERT_TRUE(WaitFor([] { return Freed().size() == 5; }));
    EXPECT_EQ(Freed().back(), 5);
    // Refused by the ended host.
    EXPECT_EQ(proxy.PostOwned(12, NewPayload(6), 0, &FreePayload), 0);
    EXPECT_EQ(Freed().back(), 6);
    EXPECT_EQ(Freed().size(), 6u);
    EXPECT_EQ(tivolk::Bus()->RecordsInUse(), 0u);
}

// Through the library as the modules load it: instances share one bus, and releasing any
// instance ends every subscription.
TEST(BusInstances, TwoInstancesShareOneBusUntilEitherIsReleased) {
    void* lib = dlopen(VARNEL_BIN_DIR "/libTivolk.so", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto newInstance = reinterpret_cast<NewInstanceFn>(dlsym(lib, "NewInstance"));
    auto deleteInstance = reinterpret_cast<DeleteInstanceFn>(dlsym(lib, "DeleteInstance"));
    ASSERT_TRUE(newInstance && deleteInstance);

    iTivolkProxy* a = newInstance();
    iTivolkProxy* b = newInstance();
    Handler h;
    h.result = 9;
    ASSERT_TRUE(a->Subscribe(0x87002, &h));
    EXPECT_EQ(b->Dispatch(0x87002, 0, 0), 9);
    EXPECT_FALSE(b->Subscribe(0x87002, &h));

    deleteInstance(b);
    EXPECT_EQ(h.resets, 1);
    EXPECT_EQ(a->Dispatch(0x87002, 0, 0), 0);
    EXPECT_EQ(h.calls, 1);
    EXPECT_TRUE(a->Subscribe(0x87002, &h));  // the next use made a new bus
    EXPECT_EQ(a->Dispatch(0x87002, 0, 0), 9);
    deleteInstance(a);
    dlclose(lib);
}

}  // namespace
