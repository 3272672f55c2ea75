#pragma once
// The host of the event bus: the object that runs sent, posted and delayed bus messages on its
// own thread (in the program, the main frame on the user-interface thread). The library knows
// the host only through this interface and is given it with iTivolkProxy::SetHostWnd.
//
// Contract of a host
//
// Lifetime
// - The host object must stay valid from SetHostWnd until the process ends: SetHostWnd(nullptr)
//   does not remove a host, and the library may call it from any thread at any time (the bus
//   poller posts delayed messages on its own thread). When the host's loop ends the object
//   stays and switches to refusing work, as described below.
//
// SendRecord(record) -> int
// - Called from any thread. Runs the record's handlers on the host thread while the caller
//   waits, by calling DeliverRecord(record, 0) of any iTivolkProxy instance on the host thread,
//   and returns DeliverRecord's result.
// - Called on the host thread itself: call DeliverRecord(record, 0) at once (nested in
//   whatever the host thread is doing) and return its result; never queue it, or the caller
//   would wait for itself.
// - The record stays the bus's: do not free it, do not call Discard on it, do not keep the
//   pointer after returning, and call DeliverRecord for it at most once.
// - When the host cannot deliver (its loop has not started yet, has ended or is ending),
//   return 0 without calling DeliverRecord. A sender must never be left blocked: a send still
//   waiting when the loop ends is answered with 0 at that moment.
//
// PostRecord(record) -> bool
// - Called from any thread, also from the host thread and from handlers run by the host. Only
//   queues the record for a later DeliverRecord(record, 0) on the host thread; never delivers
//   inline and never waits for the host thread.
// - True: the host accepted the record and owns it until it has done exactly one of:
//     * DeliverRecord(record, 0) on the host thread (the bus frees the record), or
//     * record->Discard() on any thread, when it will never deliver it (the loop ended, the
//       queue or the event that carries the record is destroyed undelivered).
//   Either way the bus also frees the payload of a message that owns one (PostOwned).
//   After either, the record must not be touched: it may already carry another message.
// - False: not accepted (the loop has ended); the record stays the bus's and must not be
//   touched.
// - A posted record stays valid until it is delivered or discarded even when the bus that
//   issued it has been destroyed meanwhile ("DeleteInstance"); the bus then drops it (no
//   handler runs, DeliverRecord returns 0).
//
// Records are read-only for the host; the host never makes, copies or frees one.
#include <atomic>
#include <cstdint>

#include "platform/runtime/PlatformRt.h"

// One message in flight through the host, made and reused by the bus.
class VARNEL_INTERFACE EventRecord {
public:
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;

    uint32_t id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    std::atomic<uint32_t> inUse{0};  // 1 while taken, 0 when free

    // Gives a posted record that the host will never deliver back to the bus. Ignored for a
    // record that is being sent.
    virtual void Discard() = 0;

protected:
    EventRecord() = default;
    ~EventRecord() = default;
};

class VARNEL_INTERFACE iBusHost {
public:
    virtual int SendRecord(EventRecord* record) = 0;
    virtual bool PostRecord(EventRecord* record) = 0;

protected:
    ~iBusHost() = default;
};

// The window message that carries a record to the host.
constexpr unsigned int kBusHostMessage = 0x0B75;
