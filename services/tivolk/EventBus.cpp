#include "services/tivolk/EventBus.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/MsClock.h"
#include "services/tivolk/Lifetime.h"
#include "services/tivolk/TivolkProxy.h"

namespace tivolk {
namespace detail {

struct RecordStore;

struct BusRecord final : EventRecord {
    enum class Kind { Send, Post };

    explicit BusRecord(RecordStore* owner) : store(owner) {}
    void Discard() override;

    RecordStore* const store;
    Kind kind = Kind::Post;
    PayloadDeleter deleter = nullptr;  // a post that owns its payload
    // While the record is in use it keeps its store alive, so a record held by the host
    // outlives the bus that issued it.
    std::shared_ptr<RecordStore> hold;
};

// Every record a bus has made; they are reused and freed with the store, which lives as long
// as its bus or any record in use.
struct RecordStore : std::enable_shared_from_this<RecordStore> {
    mutable std::mutex mu;
    std::vector<std::unique_ptr<BusRecord>> records;
    std::vector<BusRecord*> free;

    BusRecord* Take(BusRecord::Kind kind, unsigned int id, uintptr_t wparam, intptr_t lparam,
                    PayloadDeleter deleter = nullptr) {
        BusRecord* r;
        {
            std::lock_guard<std::mutex> lock(mu);
            if (free.empty()) {
                records.push_back(std::make_unique<BusRecord>(this));
                r = records.back().get();
            } else {
                r = free.back();
                free.pop_back();
            }
            r->hold = shared_from_this();
            r->inUse.store(1);
        }
        r->kind = kind;
        r->deleter = deleter;
        r->id = id;
        r->wparam = wparam;
        r->lparam = lparam;
        return r;
    }

    // Gives a record back and frees the payload it owns, once; the store may end with it when
    // its bus is gone.
    static void Release(BusRecord* r) {
        std::shared_ptr<RecordStore> keep;
        PayloadDeleter deleter;
        uintptr_t wparam;
        intptr_t lparam;
        {
            RecordStore& s = *r->store;
            std::lock_guard<std::mutex> lock(s.mu);
            if (r->inUse.load() == 0)
                return;
            deleter = r->deleter;
            wparam = r->wparam;
            lparam = r->lparam;
            r->deleter = nullptr;
            keep = std::move(r->hold);
            r->inUse.store(0);
            s.free.push_back(r);
        }
        if (deleter)
            deleter(wparam, lparam);
    }
};

void BusRecord::Discard() {
    if (kind == Kind::Post)
        RecordStore::Release(this);
}

struct InFlight {
    iMsg* handler;
    unsigned int id;
    std::thread::id thread;
};

struct BusCore {
    explicit BusCore(BusSettings s) : settings(std::move(s)) {
        if (!settings.clock)
            settings.clock = &plat::TickMs;
    }
    ~BusCore() {
        for (auto& [due, r] : delayed)
            RecordStore::Release(r);
    }

    BusSettings settings;

    // Subscriptions: per id the handlers by address, each with the sequence number of its
    // subscription (a dispatch skips handlers subscribed after it began). Sets stay in the map
    // when they become empty, so a dispatch can keep a reference to one while unlocked.
    mutable std::mutex subsMu;
    std::condition_variable callEnded;
    std::map<unsigned int, std::map<iMsg*, uint64_t>> subs;
    uint64_t subSeq = 0;
    bool subsClosed = false;
    std::vector<InFlight> inFlight;
    int unsubscribeWaiters = 0;

    std::shared_ptr<RecordStore> store = std::make_shared<RecordStore>();

    mutable std::mutex delayedMu;
    std::multimap<uint64_t, BusRecord*> delayed;  // due time (64-bit ms) -> record
    bool delayedClosed = false;
    std::atomic<uint64_t> passes{0};
    std::atomic<bool> shutDown{false};

    // Runs fn, a call of handler for id, without the subscriptions' lock (held on entry and on
    // return) and marked in flight on this thread, so that Unsubscribe of that handler for that
    // id on another thread waits for it.
    template <class Fn>
    void CallUnlocked(std::unique_lock<std::mutex>& lock, iMsg* handler, unsigned int id, Fn fn) {
        const auto self = std::this_thread::get_id();
        inFlight.push_back({handler, id, self});
        lock.unlock();
        auto endCall = [&] {
            lock.lock();
            for (auto f = inFlight.rbegin(); f != inFlight.rend(); ++f) {
                if (f->handler == handler && f->id == id && f->thread == self) {
                    *f = inFlight.back();
                    inFlight.pop_back();
                    break;
                }
            }
            if (unsubscribeWaiters > 0)
                callEnded.notify_all();
        };
        try {
            fn();
        } catch (...) {
            endCall();
            throw;
        }
        endCall();
    }
};

void PostThroughHost(BusRecord* r) {
    iBusHost* host = BusHost();
    if (!host || !host->PostRecord(r))
        RecordStore::Release(r);
}

// One pass posts the first delayed post whose due time is below now; several due posts leave
// one after another at once. With nothing pending the poller waits until a delayed post is
// added (PostDelayed wakes it) or the bus ends: an idle bus does not wake. With a post pending
// it waits until just after the post's due time, but never longer than the poll period, which
// stays the longest wait while there is work (and lets a clock that jumps, as in tests, be seen
// within a period).
void PollLoop(BusCore& core, const ThreadHelper::StopSignal& stop) {
    while (!stop.Requested()) {
        BusRecord* due = nullptr;
        bool pending = false;
        uint64_t untilDue = 0;  // ms until the first pending post's due time is past
        {
            std::lock_guard<std::mutex> lock(core.delayedMu);
            auto first = core.delayed.begin();
            if (first != core.delayed.end()) {
                const uint64_t now = core.settings.clock();
                if (first->first < now) {
                    due = first->second;
                    core.delayed.erase(first);
                } else {
                    pending = true;
                    untilDue = first->first - now + 1;
                }
            }
        }
        core.passes.fetch_add(1);
        if (due) {
            PostThroughHost(due);
            continue;
        }
        if (!pending) {
            stop.Wait();
            continue;
        }
        const auto period = core.settings.pollPeriod;
        stop.WaitFor(untilDue < static_cast<uint64_t>(period.count())
                         ? std::chrono::milliseconds(untilDue)
                         : period);
    }
}

}  // namespace detail

using detail::BusCore;
using detail::BusRecord;
using detail::RecordStore;

EventBus::EventBus(BusSettings settings)
    : core_(std::make_shared<BusCore>(std::move(settings))), poller_(core_->settings.stopWait) {
    poller_.Start(
        [core = core_](const ThreadHelper::StopSignal& stop) { detail::PollLoop(*core, stop); });
}

EventBus::~EventBus() {
    Shutdown();
}

bool EventBus::Subscribe(unsigned int id, iMsg* handler) {
    if (!handler)
        return false;
    BusCore& c = *core_;
    std::lock_guard<std::mutex> lock(c.subsMu);
    if (c.subsClosed)
        return false;
    return c.subs[id].emplace(handler, ++c.subSeq).second;
}

bool EventBus::Unsubscribe(unsigned int id, iMsg* handler) {
    if (!handler)
        return false;
    BusCore& c = *core_;
    std::unique_lock<std::mutex> lock(c.subsMu);
    auto set = c.subs.find(id);
    if (set == c.subs.end() || set->second.erase(handler) == 0)
        return false;

    const auto self = std::this_thread::get_id();
    auto callsElsewhere = [&] {
        return std::any_of(c.inFlight.begin(), c.inFlight.end(), [&](const detail::InFlight& f) {
            return f.handler == handler && f.id == id && f.thread != self;
        });
    };
    ++c.unsubscribeWaiters;
    const bool ended =
        c.callEnded.wait_for(lock, c.settings.unsubscribeWait, [&] { return !callsElsewhere(); });
    --c.unsubscribeWaiters;
    if (!ended) {
        LogDiagnostic(
            "Unsubscribing a handler of bus id 0x%X while a call of it still runs "
            "after %lld ms.",
            id, static_cast<long long>(c.settings.unsubscribeWait.count()));
    }
    return true;
}

int EventBus::Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) {
    BusCore& c = *core_;
    intptr_t result = 0;
    int handled = 0;

    std::unique_lock<std::mutex> lock(c.subsMu);
    if (c.subsClosed)
        return 0;
    auto found = c.subs.find(id);
    if (found == c.subs.end())
        return 0;
    const std::map<iMsg*, uint64_t>& handlers = found->second;
    const uint64_t begun = c.subSeq;
    iMsg* previous = nullptr;  // handlers are non-null: upper_bound(nullptr) is the first
    for (;;) {
        if (c.subsClosed)
            break;  // the bus ended while a handler ran
        auto it = handlers.upper_bound(previous);
        while (it != handlers.end() && it->second > begun)
            ++it;
        if (it == handlers.end())
            break;
        iMsg* handler = it->first;
        previous = handler;
        c.CallUnlocked(lock, handler, id,
                       [&] { result = handler->Run(id, wparam, lparam, handled); });
    }
    return static_cast<int>(result);
}

int EventBus::Send(iBusHost* host, unsigned int id, uintptr_t wparam, intptr_t lparam) {
    if (!host)
        return 0;
    BusRecord* r = core_->store->Take(BusRecord::Kind::Send, id, wparam, lparam);
    int result;
    try {
        result = host->SendRecord(r);
    } catch (...) {
        RecordStore::Release(r);
        throw;
    }
    RecordStore::Release(r);
    return result;
}

int EventBus::Post(iBusHost* host, unsigned int id, uintptr_t wparam, intptr_t lparam,
                   PayloadDeleter deleter) {
    if (!host) {
        if (deleter)
            deleter(wparam, lparam);
        return 0;
    }
    BusRecord* r = core_->store->Take(BusRecord::Kind::Post, id, wparam, lparam, deleter);
    if (host->PostRecord(r))
        return 1;
    RecordStore::Release(r);
    return 0;
}

int EventBus::PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int delayMs,
                          PayloadDeleter deleter) {
    BusCore& c = *core_;
    const uint64_t due = c.settings.clock() + delayMs;
    BusRecord* r = c.store->Take(BusRecord::Kind::Post, id, wparam, lparam, deleter);
    {
        std::unique_lock<std::mutex> lock(c.delayedMu);
        BusRecord* twin = nullptr;
        if (!c.delayedClosed) {
            for (const auto& [when, pending] : c.delayed) {
                if (pending->id == id && pending->wparam == wparam && pending->lparam == lparam) {
                    twin = pending;
                    break;
                }
            }
            if (!twin) {
                // A post that is now the first to become due wakes the poller, which waits for
                // the one due before it, or for any when none was pending.
                const auto added = c.delayed.emplace(due, r);
                const bool first = added == c.delayed.begin();
                lock.unlock();
                if (first)
                    poller_.Wake();
                return 0;
            }
            // The same payload: the pending message frees it, and only it.
            if (!twin->deleter)
                twin->deleter = deleter;
            r->deleter = nullptr;
        }
    }
    RecordStore::Release(r);  // closed: its payload is freed with it
    return 0;
}

int EventBus::Deliver(EventRecord* record) {
    if (!record)
        return 0;
    auto* r = static_cast<BusRecord*>(record);
    if (r->inUse.load() == 0)
        return 0;  // already given back
    int result = 0;
    if (r->store == core_->store.get())
        result = Dispatch(r->id, r->wparam, r->lparam);
    if (r->kind == BusRecord::Kind::Post)
        RecordStore::Release(r);
    return result;
}

void EventBus::Shutdown() {
    BusCore& c = *core_;
    if (c.shutDown.exchange(true))
        return;
    poller_.Stop(c.settings.stopWait);

    // Closed, every handler still subscribed is Reset, ids ascending and handlers by address.
    // A Reset is marked in flight like a call: an owner unsubscribing meanwhile waits for the
    // Reset of its handler, and a handler unsubscribed before its turn is not Reset. Reset runs
    // without the bus lock: a handler's own lock may be held by a thread about to call the bus.
    {
        std::unique_lock<std::mutex> lock(c.subsMu);
        c.subsClosed = true;  // no set is added from here on
        for (auto& [id, handlers] : c.subs) {
            for (auto it = handlers.begin(); it != handlers.end();) {
                iMsg* handler = it->first;
                c.CallUnlocked(lock, handler, id, [handler] { handler->Reset(); });
                it = handlers.upper_bound(handler);
            }
        }
        c.subs.clear();
    }

    std::multimap<uint64_t, BusRecord*> pending;
    {
        std::lock_guard<std::mutex> lock(c.delayedMu);
        pending.swap(c.delayed);
        c.delayedClosed = true;
    }
    for (auto& [due, r] : pending)
        RecordStore::Release(r);
}

size_t EventBus::RecordCount() const {
    std::lock_guard<std::mutex> lock(core_->store->mu);
    return core_->store->records.size();
}

size_t EventBus::RecordsInUse() const {
    std::lock_guard<std::mutex> lock(core_->store->mu);
    return core_->store->records.size() - core_->store->free.size();
}

size_t EventBus::PendingDelayed() const {
    std::lock_guard<std::mutex> lock(core_->delayedMu);
    return core_->delayed.size();
}

uint64_t EventBus::PollPasses() const {
    return core_->passes.load();
}

int EventBus::UnsubscribeWaiters() const {
    std::lock_guard<std::mutex> lock(core_->subsMu);
    return core_->unsubscribeWaiters;
}

namespace {

// The process-wide bus and how it is made. Made at the first use and never destroyed: every
// module releases its instance (and with it the bus) from its own static destructors, and
// those run after this library's, which was loaded later.
struct Buses {
    std::mutex mu;
    BusSettings settings;
    std::shared_ptr<EventBus> bus;
};

Buses& TheBuses() {
    static Buses* const buses = new Buses;
    return *buses;
}

std::atomic<iBusHost*> g_host{nullptr};

}  // namespace

void SetBusSettings(BusSettings settings) {
    Buses& b = TheBuses();
    std::lock_guard<std::mutex> lock(b.mu);
    b.settings = std::move(settings);
}

std::shared_ptr<EventBus> Bus() {
    Buses& b = TheBuses();
    std::lock_guard<std::mutex> lock(b.mu);
    if (!b.bus && !Exiting())
        b.bus = std::make_shared<EventBus>(b.settings);
    return b.bus;
}

void DropRecord(EventRecord* record) {
    auto* r = static_cast<BusRecord*>(record);
    if (r && r->kind == BusRecord::Kind::Post)
        RecordStore::Release(r);
}

void SetBusHost(iBusHost* host) {
    g_host.store(host);
}
iBusHost* BusHost() {
    return g_host.load();
}

// The bus stays the process-wide one while it shuts down, so that an owner unsubscribing
// meanwhile reaches it (and waits for the Reset of its handler); the next use after that
// makes a new bus.
void DestroyBus() {
    Buses& b = TheBuses();
    std::shared_ptr<EventBus> bus;
    {
        std::lock_guard<std::mutex> lock(b.mu);
        bus = b.bus;
    }
    if (!bus)
        return;
    bus->Shutdown();
    std::lock_guard<std::mutex> lock(b.mu);
    if (b.bus == bus)
        b.bus.reset();
}

}  // namespace tivolk

// Without a bus (the process is exiting) every operation answers as if it failed; an owned
// payload is freed and a record handed back is given back.
bool TivolkProxy::Subscribe(unsigned int id, iMsg* handler) {
    auto bus = tivolk::Bus();
    return handler && bus && bus->Subscribe(id, handler);
}

bool TivolkProxy::Unsubscribe(unsigned int id, iMsg* handler) {
    auto bus = tivolk::Bus();
    return handler && bus && bus->Unsubscribe(id, handler);
}

int TivolkProxy::Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) {
    auto bus = tivolk::Bus();
    return bus ? bus->Dispatch(id, wparam, lparam) : 0;
}

int TivolkProxy::SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) {
    auto bus = tivolk::Bus();
    return bus ? bus->Send(tivolk::BusHost(), id, wparam, lparam) : 0;
}

int TivolkProxy::PostViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) {
    return PostOwned(id, wparam, lparam, nullptr);
}

int TivolkProxy::PostOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                           PayloadDeleter deleter) {
    if (auto bus = tivolk::Bus())
        return bus->Post(tivolk::BusHost(), id, wparam, lparam, deleter);
    if (deleter)
        deleter(wparam, lparam);
    return 0;
}

int TivolkProxy::PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam,
                             unsigned int delayMs) {
    return PostDelayedOwned(id, wparam, lparam, delayMs, nullptr);
}

int TivolkProxy::PostDelayedOwned(unsigned int id, uintptr_t wparam, intptr_t lparam,
                                  unsigned int delayMs, PayloadDeleter deleter) {
    if (auto bus = tivolk::Bus())
        return bus->PostDelayed(id, wparam, lparam, delayMs, deleter);
    if (deleter)
        deleter(wparam, lparam);
    return 0;
}

int TivolkProxy::DeliverRecord(EventRecord* record, intptr_t /*ignored*/) {
    if (auto bus = tivolk::Bus())
        return bus->Deliver(record);
    tivolk::DropRecord(record);
    return 0;
}

// A null host leaves the current one in place.
void TivolkProxy::SetHostWnd(iBusHost* host) {
    if (host)
        tivolk::SetBusHost(host);
}
