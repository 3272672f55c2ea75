// Wire frames split anywhere, with the dispatcher behind them: the receive store cuts the
// stream into messages as the client's work thread does (the first message may carry the
// connection key), and every keyed message goes to the shell's service messages.
//
// Input: one byte that sets how the stream is cut into pieces, then records of a kind byte
// and a length-prefixed body (fuzz/Input.h): an even kind is a message framed as the service
// frames it (the default frame key until the connection key was taken, the connection's key
// after), an odd kind bytes put on the wire as they stand.
//
// Round trip: when the stream holds only framed messages, every non-empty message of at
// most MessageBuffer::kMaxMessage bytes comes out whole, zero filled to whole blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/client/FrameBuffer.h"
#include "app/shell/CoreQueue.h"
#include "app/shell/PendingRequests.h"
#include "app/shell/ServiceMessages.h"
#include "foundation/codec/CipherKeys.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Input.h"
#include "fuzz/Scratch.h"

namespace {

constexpr uint64_t kConnection = 7;

struct Shell {
    PendingRequests pending{[] { return int64_t{1000}; }};
    CoreQueue core;
    std::unique_ptr<ServiceMessages> messages;
    Shell() {
        fuzz::TheBus();
        messages = std::make_unique<ServiceMessages>(pending, core);
    }
};

Shell& TheShell() {
    static Shell* shell = new Shell;  // kept to the end: its bus outlives every module's use
    return *shell;
}

// The message framed with the current key of the store (the default frame key before the
// connection key was taken); "" for what FrameMessage refuses.
std::string Framed(FrameBuffer& store, bool keyed, const std::string& text) {
    auto buffer = std::make_unique<MessageBuffer>();
    if (text.size() > MessageBuffer::kMaxMessage)
        return "";
    std::memcpy(buffer->data, text.data(), text.size());
    buffer->length = static_cast<uint32_t>(text.size());
    bool ok = false;
    if (keyed) {
        ok = store.Seal(*buffer, kConnection);
    } else {
        Blowfish key;
        key.SetKey(kServiceFrameKey);
        ok = FrameMessage(*buffer, key);
    }
    return ok ? std::string(reinterpret_cast<const char*>(buffer->data), buffer->length) : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Shell& shell = TheShell();
    fuzz::Input input(data, size);
    const unsigned cut = input.Byte();

    FrameBuffer store;
    store.Reset(kConnection);
    auto message = std::make_unique<MessageBuffer>();
    std::vector<std::string> sent;  // framed messages, in order, zero filled
    std::vector<std::string> taken;
    bool raw = false;
    unsigned piece = 0;

    // Feeds the bytes in pieces, taking every whole message after each piece as the work
    // thread does.
    auto feed = [&](const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t want = 1 + (cut + 1u) * (piece++ * 2u + 1u) % 512u;
            const size_t n = want < bytes.size() - at ? want : bytes.size() - at;
            size_t done = 0;
            while (done < n) {
                const size_t took = store.Append(
                    reinterpret_cast<const unsigned char*>(bytes.data()) + at + done, n - done);
                done += took;
                while (store.TakeMessage(*message)) {
                    taken.emplace_back(reinterpret_cast<const char*>(message->data),
                                       message->length);
                    if (message->keyed)
                        shell.messages->DispatchServiceMessage(message.get(), shell.messages.get());
                    else if (store.SetConnectionKey(message->data, message->length,
                                                    message->connection))
                        shell.messages->DispatchServiceMessage(nullptr, nullptr);
                }
                if (took == 0 && done < n)
                    return;  // a full store that holds no whole frame: the rest is lost
            }
            at += n;
        }
    };

    while (!input.Empty()) {
        const uint8_t kind = input.Byte();
        const std::string body = input.Long();
        if (kind & 1) {
            raw = true;
            feed(body);
            continue;
        }
        const std::string frame = Framed(store, store.KeyedConnection() == kConnection, body);
        if (frame.empty())
            continue;
        std::string filled = body;
        filled.resize((body.size() + 7) / 8 * 8, '\0');
        if (filled !=
            std::string(reinterpret_cast<const char*>(kHeartbeatMessage), sizeof kHeartbeatMessage))
            sent.push_back(filled);
        feed(frame);
    }

    if (!raw && taken != sent)
        fuzz::Fault("frames", "the framed messages did not come out as they went in (" +
                                  std::to_string(sent.size()) + " sent, " +
                                  std::to_string(taken.size()) + " taken)");
    return 0;
}
