#pragma once
// One message on its way to or from the service, and the pool that reuses message buffers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct MessageBuffer {
    static constexpr uint32_t kDataSize = 131072;
    // The longest message: its zero fill and end marker still fit the data area, and a reader
    // may put a terminating zero right after it.
    static constexpr uint32_t kMaxMessage = kDataSize - 8;  // 131,064

    uint32_t length = 0;  // bytes of the message (of the frame once framed for sending)
    unsigned char data[kDataSize];
    uint32_t written = 0;  // bytes actually written to the socket
    // The connection the message was received on or queued for (FrameBuffer's numbering),
    // and whether it was received under that connection's own key.
    uint64_t connection = 0;
    bool keyed = false;
};

// Free buffers kept for reuse. Get and Put may run on any thread.
class BufferPool {
public:
    // More free buffers than this are let go.
    static constexpr size_t kMaxFree = 4;

    // A free buffer or a new one, with a zero-filled data area and no length.
    std::unique_ptr<MessageBuffer> Get();
    // Keeps the buffer when fewer than kMaxFree are free, else frees it. Null does nothing.
    void Put(std::unique_ptr<MessageBuffer> buffer);

    size_t FreeCount() const;
    size_t Allocated() const;  // buffers made by this pool and not freed

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<MessageBuffer>> free_;
    size_t allocated_ = 0;
};
