#pragma once
// The service connection's byte stream: every message travels enciphered with the value
// cipher in 8-byte blocks (zero-filled to a whole block) and closed by an end marker that is
// written and searched unenciphered. The service's first message after a connection is made
// is enciphered with the default frame key and carries the connection's own key, which both
// directions use from then on.
//
// FrameBuffer is one connection's receive store and key: the receive thread appends raw bytes,
// the work thread cuts whole messages out of them, the send thread seals outgoing messages with
// the same key. Every operation takes the store's lock; each may run on any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

#include "app/client/MessageBuffer.h"
#include "foundation/codec/Blowfish.h"

inline constexpr unsigned char kFrameEndMarker[8] = {0xF8, 0xF9, 0xFA, 0xFB,
                                                     0xFC, 0xFD, 0xFE, 0xFF};
// Sent every few seconds while a connection is ready; dropped by the receiver.
inline constexpr unsigned char kHeartbeatMessage[8] = {'I', '\'', 'M', 'H', 'T', 'B', 'T', 0};
// The longest key text; a first message with a longer text never carries a key.
inline constexpr size_t kMaxKeyMessage = 100;

// Frames the buffer's message in place for sending: zero fill to a multiple of 8, encipher
// with key, append the end marker; length becomes the frame's length. False, buffer
// unchanged, for an empty message or one longer than MessageBuffer::kMaxMessage.
bool FrameMessage(MessageBuffer& buffer, const Blowfish& key);

class FrameBuffer {
public:
    static constexpr size_t kCapacity = 1048576;

    // Keyed with the default frame key, for no connection (0) yet.
    FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    // A new connection attempt, numbered by the caller (never 0, never reused): default
    // frame key, no key taken, nothing buffered.
    void Reset(uint64_t connection);

    // Appends received bytes; returns how many it took. It takes fewer than n only while the
    // store is full and holds a whole frame not yet taken: cut frames with TakeMessage, then
    // append the rest. A frame that alone would fill the store is longer than any message: its
    // bytes are dropped (with a log line) and the stream resumes after its end marker.
    size_t Append(const unsigned char* bytes, size_t n);

    // Cuts the next whole message out of the stream into out: its deciphered bytes (zero fill
    // included) and length, the connection and whether the connection's key had been taken.
    // False when no whole message is buffered. Dropped on the way, with their markers:
    // heartbeats (counted), empty frames and frames whose length is not a multiple of 8 (both
    // silently), frames longer than MessageBuffer::kMaxMessage (with a log line; a frame that
    // long whose marker has not arrived is dropped as it comes, up to its marker).
    bool TakeMessage(MessageBuffer& out);

    // The connection key rule: a message whose text up to its first zero byte holds 1 to
    // kMaxKeyMessage bytes (the message itself at most that zero-filled to whole blocks) makes
    // that text the key of the given connection. False, nothing changed, for a longer message
    // or text, an empty text, another connection than the current one, or a connection whose
    // key was already taken.
    bool SetConnectionKey(const unsigned char* message, size_t length, uint64_t connection);

    // Frames the buffer's message with the key of the given connection (see FrameMessage).
    // False, buffer unchanged, unless that connection is the current one and its key was
    // taken: a message queued for an earlier connection never goes out under another key.
    bool Seal(MessageBuffer& buffer, uint64_t connection);

    uint64_t Connection() const;
    // The current connection when its key was taken, else 0.
    uint64_t KeyedConnection() const;
    size_t Used() const;
    uint64_t HeartbeatsDropped() const;

private:
    bool FindMarker(size_t& at);  // in the buffered bytes, from the last unsearched position
    void Drop(size_t count);      // removes count bytes from the front

    mutable std::mutex mutex_;
    std::unique_ptr<unsigned char[]> area_;
    size_t begin_ = 0;  // buffered bytes are area_[begin_, end_)
    size_t end_ = 0;
    size_t searched_ = 0;    // buffered bytes before this offset hold no marker start
    bool skipping_ = false;  // inside an overlong frame: drop up to its marker
    Blowfish key_;
    bool keyTaken_ = false;
    uint64_t connection_ = 0;
    uint64_t heartbeats_ = 0;
};
