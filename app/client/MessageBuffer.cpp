/*
 * Hands out cleared message buffers and takes them back, keeping a few for reuse and counting
 * those in existence under one mutex.
 */
#include "app/client/MessageBuffer.h"

#include <cstring>

std::unique_ptr<MessageBuffer> BufferPool::Get() {
    std::unique_ptr<MessageBuffer> buffer;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!free_.empty()) {
            buffer = std::move(free_.back());
            free_.pop_back();
        } else {
            ++allocated_;
        }
    }
    if (!buffer)
        buffer = std::make_unique<MessageBuffer>();
    // Clearing happens outside the lock, so other threads don't wait for 128 KiB of zeroing.
    std::memset(buffer->data, 0, sizeof buffer->data);
    buffer->length = 0;
    buffer->written = 0;
    buffer->connection = 0;
    buffer->keyed = false;
    return buffer;
}

void BufferPool::Put(std::unique_ptr<MessageBuffer> buffer) {
    if (!buffer)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    // With 4 buffers already free, a fifth is destroyed and leaves the count.
    if (free_.size() < kMaxFree) {
        free_.push_back(std::move(buffer));
        return;
    }
    --allocated_;
    buffer.reset();
}

size_t BufferPool::FreeCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return free_.size();
}

size_t BufferPool::Allocated() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return allocated_;
}
