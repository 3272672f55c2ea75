#pragma once
// The process-wide event bus. Handlers (iMsg) subscribe to 32-bit message ids; a message runs
// its handlers at once on the caller's thread (Dispatch), on the host's thread through the
// bus host (Send, Post, see iBusHost.h), or through the host once a delay has passed
// (PostDelayed, carried by the poller thread).
//
// Handlers run in ascending address order, without any bus lock held, so a handler may
// subscribe, unsubscribe, dispatch, send or post. A handler subscribed during a dispatch does
// not receive that message; one unsubscribed before its turn does not either. Unsubscribe
// waits (bounded) for calls of that handler for that id in flight on other threads, so once it
// returns the handler is not called for that id any more and its owner may go. Calls on the
// unsubscribing thread itself are not waited for: a handler may unsubscribe itself.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/tasks/ThreadHelper.h"
#include "interfaces/iBusHost.h"
#include "interfaces/iMsg.h"
#include "interfaces/iTivolkProxy.h"

namespace tivolk {

namespace detail {
struct BusCore;
}

struct BusSettings {
    std::function<uint64_t()> clock;  // ms; empty: plat::TickMs
    // The poller's longest pause while a delayed post is pending; with none pending it waits
    // for one (or the bus's end) and makes no passes.
    std::chrono::milliseconds pollPeriod{50};
    std::chrono::milliseconds stopWait{3000};         // teardown: wait for the poller
    std::chrono::milliseconds unsubscribeWait{3000};  // Unsubscribe: wait for calls in flight
};

class EventBus {
public:
    explicit EventBus(BusSettings settings = {});  // starts the poller
    EventBus(const EventBus&) = delete;
    EventBus& operator=(const EventBus&) = delete;
    ~EventBus();  // Shutdown

    bool Subscribe(unsigned int id, iMsg* handler);
    bool Unsubscribe(unsigned int id, iMsg* handler);
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam);
    int Send(iBusHost* host, unsigned int id, uintptr_t wparam, intptr_t lparam);
    // A post with a deleter owns its payload: the deleter runs once, with wparam and lparam,
    // when the message ends (delivered, refused, dropped or discarded); see iTivolkProxy.h.
    int Post(iBusHost* host, unsigned int id, uintptr_t wparam, intptr_t lparam,
             PayloadDeleter deleter = nullptr);
    // Posted through the host current at due time once `delayMs` has passed; a message with
    // the same id, wparam and lparam already pending absorbs this one (it keeps its own due
    // time, and takes this one's deleter when it has none: the payload is the same). Always 0.
    int PostDelayed(unsigned int id, uintptr_t wparam, intptr_t lparam, unsigned int delayMs,
                    PayloadDeleter deleter = nullptr);
    // Runs a record that the host hands back: its handlers run on this thread. A posted record
    // is freed (with its payload). A record of another (destroyed) bus is freed without
    // running anything (0).
    int Deliver(EventRecord* record);

    // Stops the poller (bounded), calls Reset on every subscription (ids ascending, handlers by
    // ascending address) and drops them, and drops pending delayed posts. An Unsubscribe made
    // meanwhile waits for the Reset of its handler in progress, and a handler unsubscribed
    // before its turn is not Reset. Records the host still holds stay valid until it delivers
    // or discards them.
    void Shutdown();

    // For tests and diagnostics.
    size_t RecordCount() const;
    size_t RecordsInUse() const;
    size_t PendingDelayed() const;
    uint64_t PollPasses() const;     // poller passes completed
    int UnsubscribeWaiters() const;  // Unsubscribe calls waiting for calls in flight

private:
    std::shared_ptr<detail::BusCore> core_;
    ThreadHelper poller_;
};

// How the process-wide bus is made; applies to buses made after the call.
void SetBusSettings(BusSettings settings);

// The process-wide bus, made at its first use (see also DestroyBus in Lifetime.h); null once
// the process is exiting and no bus exists (none is made anew then).
std::shared_ptr<EventBus> Bus();

// A record handed to DeliverRecord when no bus can be reached: given back (with its payload)
// without running anything.
void DropRecord(EventRecord* record);

// The process-wide host. SetHostWnd ignores null; this setter (for tests) takes it.
void SetBusHost(iBusHost* host);
iBusHost* BusHost();

}  // namespace tivolk
