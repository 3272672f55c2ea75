#pragma once
// The bus needs a host on the user-interface thread. The host takes event records and hands
// each back to the bus with iTivolkProxy::DeliverRecord on its own thread.
#include <atomic>
#include <cstdint>

#include "platform/runtime/PlatformRt.h"

// One message in flight through the host. Records belong to the bus and are reused.
struct EventRecord {
    uint32_t id = 0;
    uintptr_t wparam = 0;
    intptr_t lparam = 0;
    std::atomic<uint32_t> inUse{0};  // 1 while taken, 0 when free
};

class VARNEL_INTERFACE iBusHost {
public:
    // Runs the record's handlers on the host thread and returns DeliverRecord's result.
    // Called from the host thread itself it delivers at once. Returns 0 when the host can no
    // longer deliver (its loop has ended); the record is then left to the caller.
    virtual intptr_t SendRecord(EventRecord* record, bool* delivered) = 0;
    // Queues the record for delivery on the host thread; false when it was not accepted.
    virtual bool PostRecord(EventRecord* record) = 0;

protected:
    ~iBusHost() = default;
};

// The window message that carries a record to the host.
constexpr unsigned int kBusHostMessage = 0x0B75;
