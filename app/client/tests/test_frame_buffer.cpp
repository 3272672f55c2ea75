// Wire framing, the receive store and the buffer pool.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/client/FrameBuffer.h"
#include "app/client/MessageBuffer.h"
#include "foundation/codec/CipherKeys.h"
#include "testsupport/CapturingLog.h"

namespace {

using Bytes = std::string;

// The length 8 is passed explicitly because these are raw bytes, not zero-terminated text. The
// marker is F8 to FF in rising order, as the last 16 digits of the heartbeat's wire bytes below
// show.
const Bytes kMarker(reinterpret_cast<const char*>(kFrameEndMarker), 8);
const Bytes kHeartbeat(reinterpret_cast<const char*>(kHeartbeatMessage), 8);

Blowfish Keyed(const Bytes& key) {
    Blowfish bf;
    bf.SetKey(reinterpret_cast<const unsigned char*>(key.data()), key.size());
    return bf;
}

// Frames in place: length goes in as the message size and comes back as the wire size, so 9 bytes
// return as 24. The copy is unchecked, so the message must not be longer than the buffer's data.
// The check is an EXPECT because gtest's ASSERT macros cannot be used in a function that returns a
// value.
Bytes Framed(const Bytes& message, const Blowfish& key) {
    auto buffer = std::make_unique<MessageBuffer>();
    buffer->length = static_cast<uint32_t>(message.size());
    std::memcpy(buffer->data, message.data(), message.size());
    EXPECT_TRUE(FrameMessage(*buffer, key));
    return Bytes(reinterpret_cast<const char*>(buffer->data), buffer->length);
}

Bytes Hex(const Bytes& bytes) {
    static const char* digits = "0123456789ABCDEF";
    Bytes out;
    // The unsigned loop variable matters: a signed char of 0x80 or more would shift to a negative
    // index into digits.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Every message the store hands out, as bytes.
std::vector<Bytes> TakeAll(FrameBuffer& store) {
    // Takes until the store has no complete frame left, so a partly received frame stays inside
    // for a later Append. The single buffer is refilled on each turn, which is why its bytes are
    // copied out.
    std::vector<Bytes> out;
    auto buffer = std::make_unique<MessageBuffer>();
    while (store.TakeMessage(*buffer))
        out.emplace_back(reinterpret_cast<const char*>(buffer->data), buffer->length);
    return out;
}

// For input the store must accept whole. A failed ASSERT here leaves only this helper, not the
// calling test; tests that expect a short count call the store's own Append instead.
void Append(FrameBuffer& store, const Bytes& bytes) {
    ASSERT_EQ(store.Append(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()),
              bytes.size());
}

// Gives a message the form it has after a round trip: zeros up to the next multiple of 8. Nine
// bytes become 16, while eight stay eight, with no extra block.
Bytes Padded(Bytes message) {
    message.resize(BlowfishPaddedLength(message.size()), '\0');
    return message;
}

class FrameBufferTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so line counts start at zero there, but the blocks
    // within one test share this log.
    CapturingLog log;
    Blowfish defaultKey = Keyed(kServiceFrameKey);
};

TEST_F(FrameBufferTest, FrameBytesOfTheWire) {
    // The heartbeat under the default frame key: one block and the marker.
    const Bytes heartbeat = Framed(kHeartbeat, defaultKey);
    // A fixed expected value. The cases below encipher with the same Blowfish class on both sides,
    // so a change in the cipher or the default key would cancel out there and shows only here.
    EXPECT_EQ(Hex(heartbeat), "4EA0DCA1B15C72CCF8F9FAFBFCFDFEFF");

    struct Case {
        size_t length;
        size_t wire;
    };
    // Wire size is the padded length plus 8 for the marker: 1 to 8 bytes give 8 + 8 = 16, and 9 to
    // 16 give 16 + 8 = 24. The longest message, 131064 bytes, is already a multiple of 8, so with
    // its marker it fills the 131072 bytes of data exactly.
    for (const Case& c : {Case{1, 16}, Case{7, 16}, Case{8, 16}, Case{9, 24}, Case{16, 24},
                          Case{MessageBuffer::kMaxMessage, MessageBuffer::kDataSize}}) {
        const Bytes message(c.length, 'a');
        const Bytes wire = Framed(message, defaultKey);
        ASSERT_EQ(wire.size(), c.wire) << c.length;
        EXPECT_EQ(wire.substr(wire.size() - 8), kMarker);
        // Zero fill, then ECB blocks enciphered one by one.
        Bytes plain = Padded(message);
        Bytes cipher(plain.size(), '\0');
        defaultKey.Encrypt(static_cast<int>(plain.size()),
                           reinterpret_cast<const unsigned char*>(plain.data()),
                           reinterpret_cast<unsigned char*>(cipher.data()));
        EXPECT_EQ(wire.substr(0, wire.size() - 8), cipher) << c.length;
    }

    // Nothing to frame, or too long to fit the buffer with its fill and marker.
    auto buffer = std::make_unique<MessageBuffer>();
    buffer->length = 0;
    EXPECT_FALSE(FrameMessage(*buffer, defaultKey));
    // 131065 bytes would pad to 131072 and leave no room for the marker. Only the length is set,
    // so the refusal must come before the data is touched.
    buffer->length = MessageBuffer::kMaxMessage + 1;
    EXPECT_FALSE(FrameMessage(*buffer, defaultKey));
    // A refused message keeps its length, so the caller can still tell it was not framed.
    EXPECT_EQ(buffer->length, MessageBuffer::kMaxMessage + 1);
}

TEST_F(FrameBufferTest, KeyMessageThenMessagesUnderTheConnectionKey) {
    FrameBuffer store;
    store.Reset(7);
    const Bytes key = "k3y-of-this-connection";
    const Bytes eight = "12345678";
    const Bytes nine = "123456789";
    Append(store, Framed(key, defaultKey));

    auto buffer = std::make_unique<MessageBuffer>();
    // The key arrives as an ordinary message under the default key, hence keyed is false. Its 22
    // characters come out as 24 bytes with the zero fill, and the store does not adopt it by
    // itself: KeyedConnection stays 0 until SetConnectionKey is called.
    ASSERT_TRUE(store.TakeMessage(*buffer));
    EXPECT_FALSE(buffer->keyed);
    EXPECT_EQ(buffer->connection, 7u);
    EXPECT_EQ(buffer->length, 24u);
    EXPECT_EQ(store.KeyedConnection(), 0u);
    // All 24 bytes are handed over, yet the key must be the 22 characters without the fill; the
    // frames made with connectionKey below read back only if the store stops at the first zero.
    ASSERT_TRUE(store.SetConnectionKey(buffer->data, buffer->length, 7));
    EXPECT_EQ(store.KeyedConnection(), 7u);
    EXPECT_FALSE(store.SetConnectionKey(buffer->data, buffer->length, 7));  // taken once

    const Blowfish connectionKey = Keyed(key);
    // These frames are appended only after the key is set, as the store deciphers with the key it
    // holds when the message is taken.
    Append(store, Framed(eight, connectionKey) + Framed(nine, connectionKey));
    ASSERT_TRUE(store.TakeMessage(*buffer));
    EXPECT_TRUE(buffer->keyed);
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(buffer->data), buffer->length), eight);
    ASSERT_TRUE(store.TakeMessage(*buffer));
    // Nine bytes come back as sixteen, the last seven of them zero.
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(buffer->data), buffer->length), Padded(nine));
    EXPECT_FALSE(store.TakeMessage(*buffer));

    // Sealed with the connection key, for this connection only.
    buffer->length = 9;
    std::memcpy(buffer->data, nine.data(), 9);
    // The second argument names the connection the message is meant for. Since 6 is not the
    // current one, the message is refused and left as it was, so the next call can seal the same
    // bytes for 7.
    EXPECT_FALSE(store.Seal(*buffer, 6));
    ASSERT_TRUE(store.Seal(*buffer, 7));
    EXPECT_EQ(Bytes(reinterpret_cast<const char*>(buffer->data), buffer->length),
              Framed(nine, connectionKey));

    // A new connection: default key again, nothing sealed for the old one.
    store.Reset(8);
    // Sealing grew the length to 24 (16 bytes of cipher and the marker), so it is set back. The
    // data is still ciphertext, which does not matter because only refusals follow.
    buffer->length = 9;
    EXPECT_FALSE(store.Seal(*buffer, 7));
    EXPECT_FALSE(store.Seal(*buffer, 8));  // no key yet
    EXPECT_EQ(buffer->length, 9u);
}

TEST_F(FrameBufferTest, KeyRule) {
    struct Case {
        Bytes message;  // as taken, zero fill included
        bool key;
    };
    // Two limits apply, one to the text and one to the whole message. 100 and 101 characters both
    // pad to 104 bytes, so there the text length decides; the four-character text fails because
    // its message is 4 + 108 = 112 bytes. Literals with inner zeros need an explicit length, or
    // they would end at the first one.
    const Case cases[] = {
        {Padded(Bytes(100, 'k')), true},
        {Padded(Bytes(1, 'k')), true},
        {Padded(Bytes(101, 'k')), false},             // text too long for a key
        {Bytes(8, '\0'), false},                      // empty text
        {Bytes(4, 'k') + Bytes(108, '\0'), false},    // message longer than any key message
        {Bytes("ab\0cd", 5) + Bytes(3, '\0'), true},  // the text ends at the first zero
    };
    for (const Case& c : cases) {
        FrameBuffer store;
        store.Reset(1);
        EXPECT_EQ(store.SetConnectionKey(reinterpret_cast<const unsigned char*>(c.message.data()),
                                         c.message.size(), 1),
                  c.key)
            << c.message.size();
        EXPECT_EQ(store.KeyedConnection(), c.key ? 1u : 0u);
        // A key for an earlier connection is never taken.
        FrameBuffer other;
        // The store is at connection 2 while the key is offered for 1, so even the texts accepted
        // above are refused.
        other.Reset(2);
        EXPECT_FALSE(other.SetConnectionKey(
            reinterpret_cast<const unsigned char*>(c.message.data()), c.message.size(), 1));
    }
    // "ab" became the key: a message sealed with it reads back.
    FrameBuffer store;
    store.Reset(1);
    const Bytes key("ab\0cd\0\0\0", 8);
    ASSERT_TRUE(store.SetConnectionKey(reinterpret_cast<const unsigned char*>(key.data()), 8, 1));
    // The frame is made with the two-character key alone; had the store kept "cd" or the zeros as
    // part of the key, it would decipher to something else.
    Append(store, Framed("hello", Keyed("ab")));
    EXPECT_EQ(TakeAll(store), std::vector<Bytes>{Padded("hello")});
}

TEST_F(FrameBufferTest, SplitCoalescedCorruptAndHeartbeatInput) {
    const Bytes first = "first message, more than a block";
    const Bytes second = "second";
    // The five parts take 40, 16, 21, 8 and 16 bytes on the wire. Only the first and last may come
    // out, and the three between them must not disturb the cut of the frame that follows.
    const Bytes stream = Framed(first, defaultKey) + Framed(kHeartbeat, defaultKey) +
                         Bytes(13, 'x') + kMarker +  // length not a multiple of 8
                         kMarker +                   // empty frame
                         Framed(second, defaultKey);
    const std::vector<Bytes> expected = {Padded(first), Padded(second)};

    {  // coalesced: everything in one read
        // No Reset is needed: a new store already deciphers with the default key.
        FrameBuffer store;
        Append(store, stream);
        EXPECT_EQ(TakeAll(store), expected);
        EXPECT_EQ(store.HeartbeatsDropped(), 1u);
        // Dropped frames must give back their bytes as well, or they would pile up in the store.
        EXPECT_EQ(store.Used(), 0u);
    }
    {  // split at every byte: a message comes out once its marker is complete
        FrameBuffer store;
        std::vector<Bytes> got;
        for (size_t i = 0; i < stream.size(); ++i) {
            Append(store, stream.substr(i, 1));
            for (Bytes& m : TakeAll(store))
                got.push_back(std::move(m));
            // The first frame is 40 bytes long, so after 39 the marker lacks just its last byte
            // and nothing may have come out yet.
            if (i + 1 == Framed(first, defaultKey).size() - 1) {
                EXPECT_TRUE(got.empty()) << "handed out before its marker";
            }
        }
        EXPECT_EQ(got, expected);
    }
    // Heartbeats, empty frames and frames of a wrong length are dropped without a log line, in
    // both blocks above.
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(FrameBufferTest, OversizeFramesAreDroppedAndTheStreamResumes) {
    const Bytes after = "after the overlong frame";
    // 131072 is a multiple of 8, so the frame fails for its length alone and not for a broken
    // block.
    const Bytes overlong(MessageBuffer::kMaxMessage + 8, 'o');
    const Bytes stream = overlong + kMarker + Framed(after, defaultKey);

    {  // arriving whole
        FrameBuffer store;
        Append(store, stream);
        EXPECT_EQ(TakeAll(store), std::vector<Bytes>{Padded(after)});
        EXPECT_EQ(log.CountContaining("Received frame of 131072 bytes dropped"), 1u);
    }
    {  // arriving in pieces: dropped as it comes, the store stays small
        FrameBuffer store;
        const Bytes longer = Bytes(200000, 'o') + kMarker + Framed(after, defaultKey);
        std::vector<Bytes> got;
        for (size_t at = 0; at < longer.size(); at += 4000) {
            Append(store, longer.substr(at, 4000));
            for (Bytes& m : TakeAll(store))
                got.push_back(std::move(m));
            // The overlong bytes are discarded while they arrive, so the store holds at most one
            // full frame plus the latest piece, far less than the 200000 bytes sent.
            EXPECT_LE(store.Used(), MessageBuffer::kDataSize + 4000);
        }
        EXPECT_EQ(got, std::vector<Bytes>{Padded(after)});
        // One line for the whole frame, although it is dropped over many pieces. Its final length
        // is unknown when dropping starts, so the text gives the limit and not a size as in the
        // block above.
        EXPECT_EQ(log.CountContaining("Received frame of more than 131064 bytes dropped"), 1u);
    }
    {  // the longest message still passes
        FrameBuffer store;
        const Bytes longest(MessageBuffer::kMaxMessage, 'L');
        Append(store, Framed(longest, defaultKey));
        EXPECT_EQ(TakeAll(store), std::vector<Bytes>{longest});
    }
}

TEST_F(FrameBufferTest, AFullStoreCutsWholeFramesBeforeDroppingAnything) {
    FrameBuffer store;
    const Bytes message(4000, 'm');
    const Bytes frame = Framed(message, defaultKey);
    Bytes stream;
    // Ends at least five frames of 4008 bytes beyond the capacity, so a single Append cannot take
    // the stream.
    while (stream.size() < FrameBuffer::kCapacity + 5 * frame.size())
        stream += frame;
    const size_t frames = stream.size() / frame.size();

    size_t done =
        store.Append(reinterpret_cast<const unsigned char*>(stream.data()), stream.size());
    EXPECT_EQ(done, FrameBuffer::kCapacity);  // full: the rest waits
    std::vector<Bytes> got = TakeAll(store);
    // The count Append returns is where the caller must resume. Taking messages makes room for the
    // rest, and a frame cut in two at the capacity is completed by the next call.
    while (done < stream.size()) {
        done += store.Append(reinterpret_cast<const unsigned char*>(stream.data()) + done,
                             stream.size() - done);
        for (Bytes& m : TakeAll(store))
            got.push_back(std::move(m));
    }
    EXPECT_EQ(got.size(), frames);
    EXPECT_EQ(got.back(), message);
    EXPECT_TRUE(log.Lines().empty());

    // Without any marker the store cannot be cut: the overlong bytes go, later frames come.
    FrameBuffer flooded;
    const Bytes flood(FrameBuffer::kCapacity + 100000, 'f');
    // Unlike above, nothing here could be taken to make room, so the store discards from the flood
    // itself and still reports every byte as accepted, which the helper asserts.
    Append(flooded, flood);
    EXPECT_LE(flooded.Used(), FrameBuffer::kCapacity);
    // The leading marker closes what is left of the flood; without it the good frame would count
    // as the flood's tail and be lost too.
    Append(flooded, kMarker + frame);
    EXPECT_EQ(TakeAll(flooded), std::vector<Bytes>{message});
    EXPECT_EQ(log.CountContaining("Receive store full without an end marker"), 1u);
}

// Random streams of valid, heartbeat, corrupt, empty and overlong frames, cut into random
// pieces: exactly the valid messages come out, in order, and nothing reads or writes out of
// bounds (the suite runs under AddressSanitizer).
TEST_F(FrameBufferTest, FuzzRandomFramesInRandomChunks) {
    // The fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 random(20240611);
    auto uniform = [&](size_t low, size_t high) {
        return std::uniform_int_distribution<size_t>(low, high)(random);
    };
    // Bytes stop at 0xF7, just below the marker's F8 to FF, so noise cannot end a frame early and
    // break the expected list.
    auto noise = [&](size_t n) {  // never holds a marker byte
        Bytes b(n, '\0');
        for (char& c : b)
            c = static_cast<char>(uniform(0, 0xF7));
        return b;
    };
    for (int round = 0; round < 60; ++round) {
        FrameBuffer store;
        Bytes stream;
        std::vector<Bytes> expected;
        for (int part = 0; part < 40; ++part) {
            // Out of 20 values, 0 to 11 give valid messages (0 one near the maximum length), 12
            // and 13 heartbeats, 14 and 15 broken lengths, 16 an empty frame, 17 an overlong one,
            // and 18 and 19 whole blocks of noise.
            const size_t kind = uniform(0, 19);
            if (kind < 12) {
                const size_t n =
                    kind == 0 ? uniform(MessageBuffer::kMaxMessage - 64, MessageBuffer::kMaxMessage)
                              : uniform(1, 3000);
                Bytes message = noise(n);
                stream += Framed(message, defaultKey);
                expected.push_back(Padded(message));
            } else if (kind < 14) {
                stream += Framed(kHeartbeat, defaultKey);
            } else if (kind < 16) {
                // A multiple of 8 plus 1 to 7 is never whole blocks, so this frame must vanish.
                stream += noise(uniform(0, 400) * 8 + uniform(1, 7)) + kMarker;
            } else if (kind < 17) {
                stream += kMarker;
            } else if (kind < 18) {
                stream += noise(uniform(MessageBuffer::kMaxMessage + 1, 200000)) + kMarker;
            } else {
                // Whole blocks of noise: a frame that deciphers to garbage, handed out as such.
                const Bytes blocks = noise(uniform(1, 4) * 8);
                Bytes plain(blocks.size(), '\0');
                // Frames carry no checksum, so the store cannot tell noise from a message; the
                // test deciphers the blocks itself to learn what should come out.
                defaultKey.Decrypt(static_cast<int>(blocks.size()),
                                   reinterpret_cast<const unsigned char*>(blocks.data()),
                                   reinterpret_cast<unsigned char*>(plain.data()));
                stream += blocks + kMarker;
                expected.push_back(plain);
            }
        }
        std::vector<Bytes> got;
        auto message = std::make_unique<MessageBuffer>();
        size_t at = 0;
        while (at < stream.size()) {
            const size_t piece = uniform(0, 9) == 0 ? uniform(1, 400000) : uniform(1, 9000);
            const size_t n = std::min(piece, stream.size() - at);
            size_t done = 0;
            while (done < n) {
                done += store.Append(
                    reinterpret_cast<const unsigned char*>(stream.data()) + at + done, n - done);
                ASSERT_LE(store.Used(), FrameBuffer::kCapacity);
                // Cut sometimes, or when the store is full.
                if (done < n || uniform(0, 2) == 0) {
                    while (store.TakeMessage(*message)) {
                        ASSERT_LE(message->length, MessageBuffer::kMaxMessage);
                        got.emplace_back(reinterpret_cast<const char*>(message->data),
                                         message->length);
                    }
                }
            }
            at += n;
        }
        // The last piece may have been appended without a take, so the remaining messages are
        // collected before counting.
        for (Bytes& m : TakeAll(store))
            got.push_back(std::move(m));
        // Must be an ASSERT: the loop below indexes expected with positions of got.
        ASSERT_EQ(got.size(), expected.size()) << "round " << round;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "round " << round << " message " << i;
    }
}

TEST(BufferPool, KeepsOnlyAFewFreeBuffers) {
    BufferPool pool;
    std::vector<std::unique_ptr<MessageBuffer>> taken;
    for (int i = 0; i < 20; ++i)
        taken.push_back(pool.Get());
    // Allocated also counts buffers that are handed out: all 20 are in use here and none is free.
    EXPECT_EQ(pool.Allocated(), 20u);
    taken[0]->length = 5;
    taken[0]->data[0] = 'x';
    for (auto& b : taken)
        pool.Put(std::move(b));
    EXPECT_EQ(pool.FreeCount(), BufferPool::kMaxFree);
    // Buffers put back beyond the limit are released, so the count falls from 20 to the number
    // kept.
    EXPECT_EQ(pool.Allocated(), BufferPool::kMaxFree);
    // Reused buffers come back empty.
    for (size_t i = 0; i < BufferPool::kMaxFree; ++i) {
        // Holding each buffer in taken forces the pool to hand out a different one every time, so
        // all the kept ones are checked, including the one written to above if it was kept.
        auto b = pool.Get();
        EXPECT_EQ(b->length, 0u);
        EXPECT_EQ(b->data[0], 0);
        taken.push_back(std::move(b));
    }
    // Still the same count, so these buffers were reused and not newly made.
    EXPECT_EQ(pool.Allocated(), BufferPool::kMaxFree);
}

}  // namespace
