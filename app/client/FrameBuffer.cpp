/*
 * Cuts a received byte stream into deciphered messages and turns outgoing messages into frames in
 * place. Append adds raw bytes at the end of one flat array; TakeMessage removes frames from its
 * front, with FindMarker locating the end of a frame and Drop moving the start past it. Either
 * side can set skipping_ when a frame grows too long, and TakeMessage clears it at the next
 * marker. Reset opens each connection with the default key, SetConnectionKey then replaces that
 * key once, and Seal refuses to frame anything before this has happened.
 */
#include "app/client/FrameBuffer.h"

#include <algorithm>
#include <cstring>

#include "foundation/bindings/LogBinding.h"
#include "foundation/codec/CipherKeys.h"

bool FrameMessage(MessageBuffer& buffer, const Blowfish& key) {
    const size_t n = buffer.length;
    if (n == 0 || n > MessageBuffer::kMaxMessage)
        return false;
    // 13 bytes are padded to 16 and framed as 24. The longest message, 131,064 bytes, is already a
    // whole number of blocks, so its frame fills the 131,072-byte data area exactly.
    const size_t m = BlowfishPaddedLength(n);
    std::memset(buffer.data + n, 0, m - n);
    key.Encrypt(static_cast<int>(m), buffer.data, buffer.data);
    std::memcpy(buffer.data + m, kFrameEndMarker, sizeof kFrameEndMarker);
    buffer.length = static_cast<uint32_t>(m + sizeof kFrameEndMarker);
    return true;
}

FrameBuffer::FrameBuffer() : area_(new unsigned char[kCapacity]) {
    key_.SetKey(kServiceFrameKey);
}

void FrameBuffer::Reset(uint64_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    key_.SetKey(kServiceFrameKey);
    keyTaken_ = false;
    begin_ = end_ = searched_ = 0;
    skipping_ = false;
    connection_ = connection;
}

// Gives the marker's offset from begin_. A hit leaves searched_ alone, so Append can test for a
// marker and TakeMessage still finds the same one.
bool FrameBuffer::FindMarker(size_t& at) {
    const size_t used = end_ - begin_;
    if (used < sizeof kFrameEndMarker)
        return false;
    // searched_ counts from begin_, not from the start of the area, so it stays valid when Append
    // moves the bytes to the front.
    const unsigned char* from = area_.get() + begin_ + searched_;
    const void* hit = memmem(from, used - searched_, kFrameEndMarker, sizeof kFrameEndMarker);
    if (!hit) {
        // A marker may still begin in the last 7 bytes.
        searched_ = used - (sizeof kFrameEndMarker - 1);
        return false;
    }
    at = static_cast<size_t>(static_cast<const unsigned char*>(hit) - (area_.get() + begin_));
    return true;
}

// Offsets shift with begin_, so the search position must start over. An emptied store goes back to
// offset 0, which saves Append a later move.
void FrameBuffer::Drop(size_t count) {
    begin_ += count;
    if (begin_ >= end_)
        begin_ = end_ = 0;
    searched_ = 0;
}

size_t FrameBuffer::Append(const unsigned char* bytes, size_t n) {
    std::lock_guard<std::mutex> lock(mutex_);
    size_t taken = 0;
    while (taken < n) {
        const size_t used = end_ - begin_;
        // With no marker in a full store, 1,048,569 bytes go and the last 7 stay, since they may
        // be the first part of a marker.
        if (used == kCapacity) {
            size_t at = 0;
            if (FindMarker(at))
                break;  // whole frames first
            LogError("Receive store full without an end marker: %zu bytes dropped",
                     used - (sizeof kFrameEndMarker - 1));
            Drop(used - (sizeof kFrameEndMarker - 1));
            skipping_ = true;
            continue;
        }
        const size_t chunk = std::min(kCapacity - used, n - taken);
        // Bytes move only when the room behind end_ is too short: with begin_ 1,000,000, end_
        // 1,048,000 and a chunk of 1,000, the 48,000 buffered bytes go to the front first.
        if (end_ + chunk > kCapacity) {
            std::memmove(area_.get(), area_.get() + begin_, used);
            begin_ = 0;
            end_ = used;
        }
        std::memcpy(area_.get() + end_, bytes + taken, chunk);
        end_ += chunk;
        taken += chunk;
    }
    return taken;
}

bool FrameBuffer::TakeMessage(MessageBuffer& out) {
    constexpr size_t kMarker = sizeof kFrameEndMarker;
    std::lock_guard<std::mutex> lock(mutex_);
    for (;;) {
        const size_t used = end_ - begin_;
        size_t p = 0;
        if (!FindMarker(p)) {
            if (used < kMarker)
                return false;
            // The frame's marker cannot begin before used - 7.
            const size_t atLeast = used - (kMarker - 1);
            // Only the last 7 bytes are kept, so a marker split between two receives is still
            // recognized.
            if (skipping_) {
                Drop(atLeast);
            } else if (atLeast > MessageBuffer::kMaxMessage) {
                LogError("Received frame of more than %u bytes dropped",
                         MessageBuffer::kMaxMessage);
                Drop(atLeast);
                skipping_ = true;
            }
            return false;
        }
        // This marker closes the overlong frame; the bytes before it are only that frame's tail
        // and must not be deciphered as a message.
        if (skipping_) {
            skipping_ = false;
            Drop(p + kMarker);
            continue;
        }
        // A long frame can arrive complete between two calls, so the length is checked here as
        // well as in the branch without a marker.
        if (p > MessageBuffer::kMaxMessage) {
            LogError("Received frame of %zu bytes dropped: more than %u", p,
                     MessageBuffer::kMaxMessage);
            Drop(p + kMarker);
            continue;
        }
        if (p == 0 || p % Blowfish::kBlockSize != 0) {
            Drop(p + kMarker);
            continue;
        }
        // A heartbeat can be told only after deciphering, so out.data may be overwritten even when
        // the call returns false.
        key_.Decrypt(static_cast<int>(p), area_.get() + begin_, out.data);
        if (p == sizeof kHeartbeatMessage &&
            std::memcmp(out.data, kHeartbeatMessage, sizeof kHeartbeatMessage) == 0) {
            ++heartbeats_;
            Drop(p + kMarker);
            continue;
        }
        out.length = static_cast<uint32_t>(p);
        out.connection = connection_;
        // Read under the same lock as the deciphering, so the flag tells which key this message
        // was deciphered with.
        out.keyed = keyTaken_;
        Drop(p + kMarker);
        return true;
    }
}

// Must run before the next TakeMessage, which would otherwise decipher the following frame with
// the default key.
bool FrameBuffer::SetConnectionKey(const unsigned char* message, size_t length,
                                   uint64_t connection) {
    // A key text of up to kMaxKeyMessage bytes arrives zero-filled to whole blocks.
    if (!message || length > BlowfishPaddedLength(kMaxKeyMessage))
        return false;
    // A 9-byte text arrives as 16 bytes with 7 zeros, and the key is the 9 bytes. The bound
    // matters because a message need not contain a zero.
    const size_t keyLength = strnlen(reinterpret_cast<const char*>(message), length);
    if (keyLength == 0 || keyLength > kMaxKeyMessage)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // The receive thread may have called Reset since the message was cut; its key must not be
    // applied to the newer connection.
    if (connection != connection_ || keyTaken_)
        return false;
    // After a refused key the default one is back and keyTaken_ is still false, so a later message
    // can bring another key.
    if (!key_.SetKey(message, keyLength)) {
        key_.SetKey(kServiceFrameKey);
        return false;
    }
    keyTaken_ = true;
    return true;
}

// The check and the framing share one lock, so Reset cannot change the key between them.
bool FrameBuffer::Seal(MessageBuffer& buffer, uint64_t connection) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection == 0 || connection != connection_ || !keyTaken_)
        return false;
    return FrameMessage(buffer, key_);
}

uint64_t FrameBuffer::Connection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return connection_;
}

uint64_t FrameBuffer::KeyedConnection() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keyTaken_ ? connection_ : 0;
}

size_t FrameBuffer::Used() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return end_ - begin_;
}

uint64_t FrameBuffer::HeartbeatsDropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return heartbeats_;
}
