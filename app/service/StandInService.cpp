/*
 * Runs a loopback TCP service from a single poll loop, keyed per connection, that answers requests
 * and misbehaves in ways picked by options. Listen must succeed before Run, which then owns the
 * rounds of reading, sending, closing and accepting. An accepted peer is greeted with a random
 * key; later bytes pass through its frame store to HandleMessage, whose answers are sealed, queued
 * by Schedule with due times and written by Flush. Methods called by Run report a peer to be
 * closed by returning false, and Run alone does that closing. Progress is printed as one event
 * line at a time.
 */
#include "app/service/StandInService.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <random>

#include "app/client/FrameBuffer.h"
#include "foundation/codec/CipherKeys.h"

namespace {

constexpr int kHello = 1251;
constexpr int kGeneration = 8981;
constexpr int kSendRule = 1264;
constexpr int kReject = 1249;
constexpr int kPushedRule = 1265;
constexpr int kNoticeTypes[] = {1250, 1255, 1256, 1257};
// Added to the due time after each piece of a split frame, so that consecutive pieces become due
// at different moments.
constexpr int kSplitGapMs = 2;
constexpr size_t kMinKey = 16;
constexpr size_t kMaxKey = kMaxKeyMessage;
// One byte longer than the longest key message, so a message of this length cannot pass for a key
// by its size.
constexpr size_t kLongFirst = kMaxKeyMessage + 1;
// The overlong frame: more than the client's longest message.
constexpr size_t kOversizeBody = MessageBuffer::kDataSize + 8;

// The steady clock does not jump when the system time is set, so due times and silence limits stay
// comparable. The values mean nothing outside this process.
uint64_t NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

// A whole decimal number within [low, high].
bool ParseNumber(const char* text, long long low, long long high, long long& value) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number. The end check refuses trailing text such as "80x". On
    // failure the caller's value is left untouched.
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

// Returns the text after "name=", or null when the argument is something else. With the name
// "--port", "--port=80" gives "80", "--port=" gives an empty string that ParseNumber then refuses,
// and "--portable=1" gives null because the character after the name is not '='. Reading arg[n]
// stays within the string: the first n characters matched, so it is at worst the terminator.
const char* ValueOf(const char* arg, const char* name) {
    const size_t n = std::strlen(name);
    return std::strncmp(arg, name, n) == 0 && arg[n] == '=' ? arg + n + 1 : nullptr;
}

}  // namespace

const char* ServiceUsage() {
    return "usage: quorvex-service [--port=N] [--delay=MS] [--no-answer] [--wrong-sequence]\n"
           "       [--svr-tag-no] [--notice=1250|1255|1256|1257]... [--reject] [--push-rule]\n"
           "       [--split=BYTES] [--coalesce] [--oversize] [--close-after=N] [--long-first]\n"
           "       [--greeting-ms=MS] [--silent-ms=MS] [--idle-ms=MS] [--ready-fd=FD]\n";
}

// Stops at the first bad argument with a message in error; options set by earlier arguments keep
// their new values. A repeated numeric option takes the last value, except notices, which
// accumulate in the order given. Parsing starts at index 1 to pass over the program name.
bool ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        long long n = 0;
        const char* value = nullptr;
        if ((value = ValueOf(arg, "--port"))) {
            // Port 0 is allowed: the system then picks a free port, and Listen reads back which
            // one.
            if (!ParseNumber(value, 0, 65535, n)) {
                error = std::string("bad port: ") + value;
                return false;
            }
            options.port = static_cast<uint16_t>(n);
        } else if ((value = ValueOf(arg, "--delay"))) {
            if (!ParseNumber(value, 0, 600000, n)) {
                error = std::string("bad delay: ") + value;
                return false;
            }
            options.answerDelayMs = static_cast<int>(n);
        } else if ((value = ValueOf(arg, "--notice"))) {
            if (!ParseNumber(value, 0, 99999, n) ||
                std::find(std::begin(kNoticeTypes), std::end(kNoticeTypes), n) ==
                    std::end(kNoticeTypes)) {
                error = std::string("bad notice type: ") + value;
                return false;
            }
            options.notices.push_back(static_cast<int>(n));
        } else if ((value = ValueOf(arg, "--split"))) {
            if (!ParseNumber(value, 1, 1 << 20, n)) {
                error = std::string("bad split size: ") + value;
                return false;
            }
            options.splitBytes = static_cast<size_t>(n);
        } else if ((value = ValueOf(arg, "--close-after"))) {
            if (!ParseNumber(value, 1, 1 << 30, n)) {
                error = std::string("bad frame count: ") + value;
                return false;
            }
            options.closeAfter = static_cast<int>(n);
        } else if ((value = ValueOf(arg, "--greeting-ms"))) {
            if (!ParseNumber(value, 1, 600000, n)) {
                error = std::string("bad greeting time: ") + value;
                return false;
            }
            options.greetingMs = static_cast<int>(n);
        } else if ((value = ValueOf(arg, "--silent-ms"))) {
            if (!ParseNumber(value, 1, 600000, n)) {
                error = std::string("bad silent time: ") + value;
                return false;
            }
            options.silentMs = static_cast<int>(n);
        } else if ((value = ValueOf(arg, "--idle-ms"))) {
            if (!ParseNumber(value, 1, 600000, n)) {
                error = std::string("bad idle time: ") + value;
                return false;
            }
            options.idleMs = static_cast<int>(n);
        } else if ((value = ValueOf(arg, "--ready-fd"))) {
            // Starts at 3 so that standard input, output and error cannot be named.
            if (!ParseNumber(value, 3, std::numeric_limits<int>::max(), n)) {
                error = std::string("bad ready descriptor: ") + value;
                return false;
            }
            options.readyFd = static_cast<int>(n);
        } else if (std::strcmp(arg, "--no-answer") == 0) {
            options.noAnswer = true;
        } else if (std::strcmp(arg, "--wrong-sequence") == 0) {
            options.wrongSequence = true;
        } else if (std::strcmp(arg, "--svr-tag-no") == 0) {
            options.tagNo = true;
        } else if (std::strcmp(arg, "--reject") == 0) {
            options.reject = true;
        } else if (std::strcmp(arg, "--push-rule") == 0) {
            options.pushRule = true;
        } else if (std::strcmp(arg, "--coalesce") == 0) {
            options.coalesce = true;
        } else if (std::strcmp(arg, "--oversize") == 0) {
            options.oversize = true;
        } else if (std::strcmp(arg, "--long-first") == 0) {
            options.longFirst = true;
        } else {
            error = std::string("unknown option: ") + arg;
            return false;
        }
    }
    return true;
}

// One connection and its queue of bytes to send. It owns the descriptor, and peers_ holds it
// through a unique_ptr, so references to a Peer stay valid when the vector moves its elements.
struct StandInService::Peer {
    struct Chunk {
        uint64_t dueMs;
        std::string bytes;
    };
    // Run closes a descriptor itself and sets it to -1 to mark the peer for removal; the check
    // keeps it from being closed a second time here, when the number may already belong to another
    // connection.
    ~Peer() {
        if (fd >= 0)
            close(fd);
    }
    int fd = -1;
    uint64_t id = 0;
    FrameBuffer store;
    uint64_t heartbeats = 0;  // heartbeats the store has dropped and this side has counted
    int frames = 0;           // frames received
    bool greeted = false;     // a heartbeat or a readable message came under the key
    uint64_t heardMs = 0;     // when the last of them came; till the first, when it connected
    // Kept in order of due time, as Schedule does not queue anything earlier than the last chunk.
    // Run and Flush rely on this when they look at the front alone.
    std::deque<Chunk> out;
    size_t unread = 0;  // bytes in out
};

StandInService::StandInService(ServiceOptions options, std::FILE* events)
    : options_(std::move(options)), events_(events) {}

StandInService::~StandInService() {
    // Destroying the peers closes their connections through ~Peer. The event stream is left open
    // for whoever supplied it.
    peers_.clear();
    if (listenFd_ >= 0)
        close(listenFd_);
}

void StandInService::Event(const char* format, ...) {
    if (!events_)
        return;
    va_list args;
    va_start(args, format);
    std::vfprintf(events_, format, args);
    va_end(args);
    std::fputc('\n', events_);
    // Flushed line by line, because stdio holds back output to a pipe or file and a reader waiting
    // for an event would not see it in time.
    std::fflush(events_);
}

// On failure the descriptor may stay open in listenFd_; the destructor closes it.
bool StandInService::Listen(std::string& error) {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    const int on = 1;
    // Lets a restarted service bind the same port while connections of the previous run linger in
    // TIME_WAIT.
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd_, 16) != 0) {
        error = std::string("cannot listen on 127.0.0.1:") + std::to_string(options_.port) + ": " +
                std::strerror(errno);
        return false;
    }
    socklen_t length = sizeof address;
    // Needed for port 0, where the number actually bound is known only after bind.
    getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    return true;
}

// Returns when stopFd reports anything, a hangup included, or when poll fails for a reason other
// than a signal. The poll set is rebuilt each round: index 0 is stopFd, 1 the listening socket,
// and peer i sits at i + 2.
void StandInService::Run(int stopFd) {
    std::vector<pollfd> fds;
    for (;;) {
        const uint64_t now = NowMs();
        int timeout = -1;  // nothing due: wait for the next event
        // Shortens the wait to the nearest due time. At now = 1200, a due time of 1500 gives 300
        // and a further one of 1250 lowers it to 50; one already past gives 0. The negative start
        // value means "no limit", so it must be replaced, not fed to min.
        auto wakeAt = [&](uint64_t dueMs) {
            const int ms = static_cast<int>(
                std::min<uint64_t>(dueMs > now ? dueMs - now : 0, std::numeric_limits<int>::max()));
            timeout = timeout < 0 ? ms : std::min(timeout, ms);
        };
        fds.clear();
        fds.push_back({stopFd, POLLIN, 0});
        // With every place taken and no peer silent long enough to give way, new connections
        // wait in the listening queue.
        short listenEvents = POLLIN;
        if (const Peer* quietest = Quietest()) {
            if (GivesWayAtMs(*quietest) > now) {
                // A waiting connection keeps the listening socket readable, so polling for it with
                // no place free would return at once, round after round. The loop sleeps instead
                // until the quietest peer may be replaced.
                listenEvents = 0;
                wakeAt(GivesWayAtMs(*quietest));
            }
        }
        fds.push_back({listenFd_, listenEvents, 0});
        for (const auto& peer : peers_) {
            short events = POLLIN;
            // POLLOUT is asked for only once the front chunk is due. An idle socket is nearly
            // always writable, and asking earlier would turn the wait into a busy loop.
            if (!peer->out.empty()) {
                if (peer->out.front().dueMs <= now)
                    events |= POLLOUT;
                else
                    wakeAt(peer->out.front().dueMs);
            }
            wakeAt(CloseByMs(*peer));
            fds.push_back({peer->fd, events, 0});
        }
        // After a signal the freshly built entries still have zero revents, so the round goes on
        // with no input but still handles due chunks and expired peers.
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        for (size_t i = 0; i < peers_.size(); ++i) {
            Peer& peer = *peers_[i];
            const auto id = static_cast<unsigned long long>(peer.id);
            // The offset holds because peers_ is neither shortened nor extended inside this loop;
            // removal and Accept come after it.
            const short revents = fds[i + 2].revents;
            bool keep = true;
            if (revents & (POLLIN | POLLHUP | POLLERR))
                keep = Receive(peer);
            // Called whether or not POLLOUT was reported, so an answer just queued by Receive with
            // no delay can leave in the same round. The socket does not block, so a full send
            // buffer costs nothing.
            if (keep)
                keep = Flush(peer);
            // The clock is read anew, as Receive may just have moved heardMs past the now taken at
            // the top of the round.
            if (keep && NowMs() >= CloseByMs(peer)) {
                Event(peer.greeted ? "idle %llu" : "ungreeted %llu", id);
                keep = false;
            }
            // Checked after Flush, so what counts is the backlog left by a peer that does not read
            // fast enough.
            if (keep && peer.unread > kMaxUnread) {
                Event("unread %llu %zu", id, peer.unread);
                keep = false;
            }
            if (!keep) {
                if (peer.fd >= 0) {
                    close(peer.fd);
                    peer.fd = -1;
                }
            }
        }
        peers_.erase(std::remove_if(peers_.begin(), peers_.end(),
                                    [](const std::unique_ptr<Peer>& p) { return p->fd < 0; }),
                     peers_.end());
        // After the closings above, so that the places they freed are taken first.
        if (fds[1].revents & POLLIN)
            Accept();
    }
}

// Null means there is still a free place. Once full, it yields the peer with the oldest heardMs,
// and on a tie the one accepted first, since the vector keeps arrival order.
StandInService::Peer* StandInService::Quietest() const {
    if (peers_.size() < kMaxPeers)
        return nullptr;
    const auto it =
        std::min_element(peers_.begin(), peers_.end(),
                         [](const auto& a, const auto& b) { return a->heardMs < b->heardMs; });
    return it->get();
}

// Until the first heartbeat or readable message, heardMs is the connection time, so a client
// sending only unreadable data cannot extend its greeting time. Connected at 10000 with greetingMs
// 3000, it is closed at 13000; if heard at 12000 with idleMs 5000, the limit becomes 17000.
uint64_t StandInService::CloseByMs(const Peer& peer) const {
    return peer.heardMs +
           static_cast<uint64_t>(peer.greeted ? options_.idleMs : options_.greetingMs);
}

// Matters only when all places are taken: past this time a peer may lose its place to a new
// connection, even if CloseByMs is still ahead.
uint64_t StandInService::GivesWayAtMs(const Peer& peer) const {
    return peer.heardMs + static_cast<uint64_t>(options_.silentMs);
}

void StandInService::Heard(Peer& peer) {
    peer.greeted = true;
    peer.heardMs = NowMs();
}

// Takes connections until the queue is empty or no place can be had; the place is worked out again
// for each one.
void StandInService::Accept() {
    for (;;) {
        Peer* quietest = Quietest();
        if (quietest && NowMs() < GivesWayAtMs(*quietest))
            return;  // no place: the connection waits in the queue
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        // The old peer is dropped only after accept4 has succeeded, so nobody is evicted for a
        // connection that has already gone. The event comes first because erasing destroys the
        // peer and its id.
        if (quietest) {
            Event("replaced %llu", static_cast<unsigned long long>(quietest->id));
            peers_.erase(std::find_if(peers_.begin(), peers_.end(),
                                      [&](const auto& p) { return p.get() == quietest; }));
        }
        const int on = 1;
        // Without this the kernel may hold back small writes and merge them, which would undo the
        // pieces made by the split option.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto peer = std::make_unique<Peer>();
        peer->fd = fd;
        peer->id = ++nextPeer_;
        peer->store.Reset(peer->id);
        peer->heardMs = NowMs();
        Event("connected %llu", static_cast<unsigned long long>(peer->id));
        Greet(*peer);
        peers_.push_back(std::move(peer));
    }
}

// Queues the connection key, 16 to kMaxKey random bytes with no zero byte among them. Nothing is
// written here: the chunk is due at once and leaves in the next round of Run. The generator is
// shared by all connections.
void StandInService::Greet(Peer& peer) {
    static std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> lengths(kMinKey, kMaxKey);
    // Drawn as int, since the standard does not allow character types for this distribution.
    std::uniform_int_distribution<int> bytes(1, 255);
    std::string key(lengths(random), '\0');
    for (char& c : key)
        c = static_cast<char>(bytes(random));

    // Enciphered with the default frame key, before the connection has its own.
    Blowfish initial;
    initial.SetKey(kServiceFrameKey);
    auto buffer = std::make_unique<MessageBuffer>();
    std::vector<std::string> frames;
    // FrameMessage works in place: the finished frame and its new length are read back from the
    // same buffer, which is refilled for each message.
    auto frameWithDefaultKey = [&](const std::string& message) {
        buffer->length = static_cast<uint32_t>(message.size());
        std::memcpy(buffer->data, message.data(), message.size());
        FrameMessage(*buffer, initial);
        frames.emplace_back(reinterpret_cast<const char*>(buffer->data), buffer->length);
    };
    if (options_.longFirst)
        frameWithDefaultKey(std::string(kLongFirst, 'L'));
    frameWithDefaultKey(key);
    // Must come before the Seal below, which enciphers with the store's key. The key frame itself
    // was made with the default key and is not affected.
    peer.store.SetConnectionKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                                peer.id);
    // Coalesced: the first frame under the new key travels in the same write as the key.
    if (options_.coalesce)
        frames.push_back(Seal(peer, std::string(reinterpret_cast<const char*>(kHeartbeatMessage),
                                                sizeof kHeartbeatMessage)));
    Event("key %llu %zu", static_cast<unsigned long long>(peer.id), key.size());
    Schedule(peer, frames, 0);
}

// The message must fit the buffer's data, as it is copied before the store can refuse it;
// AnswerGeneration therefore compares sizes first. A refusal gives an empty string, which puts no
// bytes on the wire.
std::string StandInService::Seal(Peer& peer, const std::string& message) {
    auto buffer = std::make_unique<MessageBuffer>();
    buffer->length = static_cast<uint32_t>(message.size());
    std::memcpy(buffer->data, message.data(), message.size());
    if (!peer.store.Seal(*buffer, peer.id))
        return std::string();
    return std::string(reinterpret_cast<const char*>(buffer->data), buffer->length);
}

void StandInService::Schedule(Peer& peer, const std::vector<std::string>& frames, int delayMs) {
    // The delay applies to the batch as a whole, and a batch cannot overtake an earlier one. If an
    // answer queued at 1000 with a delay of 500 is due at 1500, one queued at 1100 with no delay
    // also waits until 1500.
    uint64_t due = NowMs() + static_cast<uint64_t>(delayMs);
    if (!peer.out.empty())
        due = std::max(due, peer.out.back().dueMs);
    // Joining takes precedence over splitting: with both options set, the batch goes out as one
    // chunk and splitBytes does not cut it.
    if (options_.coalesce) {
        std::string all;
        for (const std::string& frame : frames)
            all += frame;
        peer.unread += all.size();
        peer.out.push_back({due, std::move(all)});
        return;
    }
    for (const std::string& frame : frames) {
        peer.unread += frame.size();
        if (options_.splitBytes == 0) {
            peer.out.push_back({due, frame});
            continue;
        }
        // A 10-byte frame with splitBytes 4 becomes pieces of 4, 4 and 2 bytes due at t, t + 2 and
        // t + 4. The next frame starts at t + 6 in a piece of its own, so no piece holds bytes of
        // two frames.
        for (size_t at = 0; at < frame.size(); at += options_.splitBytes) {
            peer.out.push_back({due, frame.substr(at, options_.splitBytes)});
            due += kSplitGapMs;
        }
    }
}

// Writes the chunks that are due. False means a broken connection; a full send buffer or a signal
// counts as success, with the bytes left in the queue for a later round.
bool StandInService::Flush(Peer& peer) {
    const uint64_t now = NowMs();
    while (!peer.out.empty() && peer.out.front().dueMs <= now) {
        std::string& bytes = peer.out.front().bytes;
        if (bytes.empty()) {
            peer.out.pop_front();
            continue;
        }
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would by default end the whole process.
        const ssize_t n = send(peer.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        // A partial write leaves the rest at the front of the queue, still due, and unread drops
        // only by what the kernel accepted.
        bytes.erase(0, static_cast<size_t>(n));
        peer.unread -= static_cast<size_t>(n);
        if (!bytes.empty())
            return true;
        peer.out.pop_front();
        // Split writes go out one per poll round, a little apart.
        if (options_.splitBytes != 0)
            return true;
    }
    return true;
}

// Reads at most one buffer per round, so one busy peer cannot hold up the others; anything left
// keeps the socket readable for the next poll. False tells Run to close the peer.
bool StandInService::Receive(Peer& peer) {
    unsigned char bytes[65536];
    const ssize_t n = recv(peer.fd, bytes, sizeof bytes, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        Event("closed %llu", static_cast<unsigned long long>(peer.id));
        return false;
    }
    if (n < 0)
        return true;
    auto message = std::make_unique<MessageBuffer>();
    size_t done = 0;
    while (done < static_cast<size_t>(n)) {
        // Append may take fewer bytes than offered, so complete messages are drained before the
        // rest is offered again. The loop ends only if Append takes at least one byte after such a
        // drain.
        done += peer.store.Append(bytes + done, static_cast<size_t>(n) - done);
        for (;;) {
            const bool taken = peer.store.TakeMessage(*message);
            // TakeMessage drops heartbeats inside the store, so they show only as a growing
            // counter. If it reads 5 and 3 were counted, two events follow. This runs before taken
            // is tested, because heartbeats may arrive with no message behind them.
            for (uint64_t seen = peer.store.HeartbeatsDropped(); peer.heartbeats < seen;) {
                ++peer.heartbeats;
                ++peer.frames;
                Heard(peer);
                Event("heartbeat %llu", static_cast<unsigned long long>(peer.id));
            }
            if (!taken)
                break;
            ++peer.frames;
            if (!HandleMessage(peer, BlowfishUnpad(message->data, message->length)))
                return false;
        }
        // Catches the limit when it is reached by heartbeats or unreadable messages; for readable
        // requests HandleMessage makes the same test itself.
        if (options_.closeAfter > 0 && peer.frames >= options_.closeAfter) {
            Event("closing %llu", static_cast<unsigned long long>(peer.id));
            return false;
        }
    }
    return true;
}

// Dispatches on the type in FRAME_HEAD. An unreadable message is reported and the connection kept,
// but it does not count as hearing from the peer. A readable type without a handler does count and
// gets no answer.
bool StandInService::HandleMessage(Peer& peer, const std::string& text) {
    const auto id = static_cast<unsigned long long>(peer.id);
    serialize_utf8 request;
    serialize_utf8* head = request.load(text) ? request.find_child("FRAME_HEAD") : nullptr;
    long long type = 0;
    if (!head || !ParseNumber(head->get_attr("SRVCOMMTYPE").c_str(), 0, 1LL << 31, type)) {
        Event("unreadable %llu %zu", id, text.size());
        return true;
    }
    Event("request %llu %lld", id, type);
    Heard(peer);
    if (type == kHello)
        AnswerHello(peer);
    else if (type == kGeneration)
        AnswerGeneration(peer, request, *head);
    else if (type == kSendRule)
        RecordSharedRule(id, request);
    // Tested after the answer has been queued. Returning false makes Run skip Flush, so chunks
    // still in the queue are discarded with the connection.
    if (options_.closeAfter > 0 && peer.frames >= options_.closeAfter) {
        Event("closing %llu", id);
        return false;
    }
    return true;
}

// Sends nothing back; the result is the event alone. "export" requires ExportRule with a MainRule
// child whose data is not empty.
void StandInService::RecordSharedRule(unsigned long long id, const serialize_utf8& request) {
    const serialize_utf8* exported = request.find_child("ExportRule");
    const bool carried = exported && exported->find_child("MainRule") &&
                         !exported->find_child("MainRule")->get_attr("data").empty();
    std::string uid = request.get_attr("UID");
    // The UID comes from the client, and a space or line break in it would break up the event
    // line. "a b" is printed as "a?b", and bytes outside ASCII become '?' as well, whether char is
    // signed or not.
    for (char& c : uid) {
        if (c <= ' ' || c > '~')
            c = '?';
    }
    Event("shared %llu %s %s", id, carried ? "export" : "none", uid.c_str());
}

// Queues the optional messages in a fixed order: notices as given on the command line, then the
// rejection, then the pushed rule. With none of these options set, a hello gets no answer. The
// answer delay is not applied here.
void StandInService::AnswerHello(Peer& peer) {
    std::vector<std::string> frames;
    auto add = [&](serialize_utf8& message) {
        frames.push_back(Seal(peer, message.generate(true)));
    };
    for (int type : options_.notices) {
        serialize_utf8 message("HEAD");
        serialize_utf8* head = message.add_child("FRAME_HEAD");
        head->set_attr_int("SRVCOMMTYPE", type);
        head->set_attr("SVR_TAG", "YES");
        head->set_attr("NOTICE_TITLE", "Service notice");
        head->set_attr("NOTICE_TEXT", "Notice of type " + std::to_string(type));
        add(message);
    }
    if (options_.reject) {
        serialize_utf8 message("HEAD");
        serialize_utf8* head = message.add_child("FRAME_HEAD");
        head->set_attr_int("SRVCOMMTYPE", kReject);
        head->set_attr("SVR_TAG", "YES");
        head->set_attr("REJECT_TEXT", "This version of the program is no longer served.");
        add(message);
    }
    if (options_.pushRule) {
        serialize_utf8 message("HEAD");
        serialize_utf8* head = message.add_child("FRAME_HEAD");
        head->set_attr_int("SRVCOMMTYPE", kPushedRule);
        head->set_attr("SVR_TAG", "YES");
        serialize_utf8* rule = head->add_child("RULE");
        serialize_utf8* rh = rule->add_child("RH");
        rh->set_attr("RULE_ID", "1");
        rh->set_attr("RULE_NAME", "Pushed rule");
        rh->set_attr("TA", "20");
        rule->add_child("CORE")->set_attr("CORE", "1042");
        add(message);
    }
    if (!frames.empty())
        Schedule(peer, frames, 0);
}

// The answer is the request itself sent back with a changed head. head lies inside request, so
// attributes set on it appear when request is generated.
void StandInService::AnswerGeneration(Peer& peer, serialize_utf8& request, serialize_utf8& head) {
    const auto id = static_cast<unsigned long long>(peer.id);
    const std::string sequence = head.get_attr("SEQUENCE");
    long long number = 0;
    // The bounds of 2^62 either way leave room for number + 1 below without overflow.
    if (!ParseNumber(sequence.c_str(), -(1LL << 62), 1LL << 62, number) ||
        !request.find_child("RULE")) {
        Event("incomplete %llu", id);
        return;
    }
    if (options_.noAnswer) {
        Event("unanswered %llu %lld", id, number);
        return;
    }
    head.set_attr("SVR_TAG", options_.tagNo ? "NO" : "YES");
    // A request numbered 41 is answered as 42, while the event still reports 41.
    if (options_.wrongSequence)
        head.set_attr("SEQUENCE", std::to_string(number + 1));
    const std::string answer = request.generate(true);
    if (answer.size() > MessageBuffer::kMaxMessage) {
        Event("too-large %llu %zu", id, answer.size());
        return;
    }
    std::vector<std::string> frames;
    if (options_.coalesce)
        frames.push_back(Seal(peer, std::string(reinterpret_cast<const char*>(kHeartbeatMessage),
                                                sizeof kHeartbeatMessage)));
    if (options_.oversize) {
        // Zero bytes closed by the frame end marker, put in the queue raw without passing through
        // Seal. It goes ahead of the real answer, so the client meets it first.
        std::string overlong(kOversizeBody, '\0');
        overlong.append(reinterpret_cast<const char*>(kFrameEndMarker), sizeof kFrameEndMarker);
        frames.push_back(std::move(overlong));
    }
    frames.push_back(Seal(peer, answer));
    Schedule(peer, frames, options_.answerDelayMs);
    // Reported when the answer is queued, which may be answerDelayMs or more before its bytes are
    // sent.
    Event("answered %llu %lld", id, number);
}
