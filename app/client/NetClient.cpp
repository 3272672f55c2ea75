/*
 * Runs one service connection with four threads that share a reference-counted Impl. Outgoing
 * bytes go from Queue through the list to SendThread, which seals and writes them; incoming bytes
 * go from RecvThread through Deliver into the store, where WorkThread cuts messages for the
 * handler. Connect numbers each attempt and resets the store with that number, and queued buffers
 * carry it, so leftovers of an earlier connection can be recognized. Idle threads sleep on
 * condition variables under wakeMutex while socket calls watch the stop event, so a stop must
 * first set the event and then wake the sleepers.
 */
#include "app/client/NetClient.h"

#include <errno.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>

#include "app/client/FrameBuffer.h"
#include "app/client/TcpIo.h"
#include "foundation/bindings/LogBinding.h"
#include "foundation/tasks/SafeList.h"
#include "foundation/tasks/ThreadHelper.h"

using std::chrono::milliseconds;

namespace {

// These values index kThreadNames, threads, running and ended, so a new thread needs an entry in
// the names, in the stop order and in the constructor's list of helpers.
enum ThreadIndex { kSend, kWork, kRecv, kHeartBeat, kThreadCount };
constexpr const char* kThreadNames[kThreadCount] = {"SendThread", "WorkThread", "RecvThread",
                                                    "HeartBeatThread"};
// Stop's order.
constexpr ThreadIndex kStopOrder[kThreadCount] = {kHeartBeat, kWork, kRecv, kSend};
// While the receive store is full of whole frames, the receive thread looks again this often.
constexpr milliseconds kFullStoreRetry{5};

}  // namespace

// Each Runner holds a reference as well as the client, so the state lives until the last of them
// lets go.
struct CNetClient::Impl {
    // One socket; closed when the last thread using it lets it go, so a socket number is never
    // reused while a thread still writes to it.
    struct Connection {
        Connection(int f, uint64_t i) : fd(f), id(i) {}
        ~Connection() { close(fd); }
        const int fd;
        const uint64_t id;
    };

    // Runs one thread procedure holding the shared state, and frees itself at its end.
    struct Runner {
        std::shared_ptr<Impl> impl;
        ThreadIndex index;
        void Run() {
            // The Runner is freed only when Run returns, which keeps state valid up to the ended
            // flag below. That release may be the last one and destroy the Impl on this thread.
            std::unique_ptr<Runner> self(this);
            Impl& state = *impl;
            switch (index) {
                case kSend:
                    state.SendThread();
                    break;
                case kWork:
                    state.WorkThread();
                    break;
                case kRecv:
                    state.RecvThread();
                    break;
                default:
                    state.HeartBeatThread();
                    break;
            }
            state.ended[index].store(true);
        }
    };

    Impl(void* ctx, const Timing& t)
        : context(ctx),
          timing(t),
          threads{ThreadHelper(t.stopWait), ThreadHelper(t.stopWait), ThreadHelper(t.stopWait),
                  ThreadHelper(t.stopWait)} {}

    bool Stopping() const { return stopEvent.IsSet(); }

    // Waits the period unless the client stops first; true when it stops.
    bool WaitStopped(milliseconds period) {
        // The predicate is tested again after every wakeup, so false means that the whole period
        // has passed.
        std::unique_lock<std::mutex> lock(wakeMutex);
        return stopCv.wait_for(lock, period, [this] { return Stopping(); });
    }

    // A wake event: its flag and the one thread that waits for it.
    struct WakeEvent {
        bool set = false;
        std::condition_variable cv;
    };

    // The flag stays set until a wait clears it, so a wake that comes before the wait is not lost.
    // Several wakes merge into one; the woken thread must therefore handle everything pending, not
    // a single item.
    void Wake(WakeEvent& event) {
        {
            std::lock_guard<std::mutex> lock(wakeMutex);
            event.set = true;
        }
        event.cv.notify_one();
    }

    // Waits until the event is set (and clears it) or the client stops: an idle thread sleeps
    // until one of them comes.
    void WaitWake(WakeEvent& event) {
        std::unique_lock<std::mutex> lock(wakeMutex);
        event.cv.wait(lock, [&] { return event.set || Stopping(); });
        event.set = false;
    }

    // After the stop event is set: wakes every waiting thread.
    void WakeAll() {
        { std::lock_guard<std::mutex> lock(wakeMutex); }
        // Taking the mutex once before notifying closes a gap: a thread that found the stop event
        // unset holds the mutex until it sleeps, so the notification cannot fall between its test
        // and its sleep.
        stopCv.notify_all();
        sendWake.cv.notify_all();
        workWake.cv.notify_all();
    }

    // The returned reference keeps the descriptor open while the caller uses it, even if
    // Disconnect runs meanwhile.
    std::shared_ptr<Connection> Current() {
        std::lock_guard<std::mutex> lock(socketMutex);
        return connection;
    }

    // Both tests are needed: Disconnect leaves the store's key in place until the next Connect,
    // and a fresh socket is connected before its key has arrived.
    bool IsReady() const { return connected.load() && store.KeyedConnection() != 0; }

    // Exceptions end here so that the calling thread goes on with its loop. The handler's return
    // value is not used, and after a stop no further call begins.
    void CallHandler(MessageBuffer* message, void* ctx) {
        if (Stopping())
            return;
        try {
            handler(message, ctx);
        } catch (const std::exception& e) {
            LogError("Service frame handler failed: %s", e.what());
        } catch (...) {
            LogError("Service frame handler failed");
        }
    }

    // Copies without checking the length: Send has limited it to kMaxMessage, and a heartbeat is 8
    // bytes.
    bool Queue(const void* bytes, size_t length) {
        const uint64_t id = store.KeyedConnection();
        if (id == 0 || !connected.load())
            return false;
        std::unique_ptr<MessageBuffer> buffer = pool.Get();
        std::memcpy(buffer->data, bytes, length);
        buffer->length = static_cast<uint32_t>(length);
        // If the connection is replaced after the id was read, the buffer carries the old number
        // and SendThread drops it.
        buffer->connection = id;
        // Queued before the wake, so the send thread finds the message when it looks.
        queue.PushBack(std::move(buffer));
        Wake(sendWake);
        return true;
    }

    int Connect();
    void Disconnect();
    void Deliver(const unsigned char* bytes, size_t n);
    void SendThread();
    void WorkThread();
    void RecvThread();
    void HeartBeatThread();

    void* const context;
    const Timing timing;
    FrameHandler handler;  // set by Start before any thread runs
    uint16_t port = 0;
    std::vector<std::string> hosts;  // the receive thread's once started
    uint64_t lastConnection = 0;     // the receive thread's once started

    BufferPool pool;
    SafeList<std::unique_ptr<MessageBuffer>> queue;
    FrameBuffer store;
    tcpio::StopEvent stopEvent;

    std::mutex socketMutex;
    std::shared_ptr<Connection> connection;
    std::atomic<bool> connected{false};

    std::mutex wakeMutex;  // guards the wake events' flags
    std::condition_variable stopCv;
    WakeEvent sendWake;
    WakeEvent workWake;

    ThreadHelper threads[kThreadCount];
    bool running[kThreadCount] = {};
    std::atomic<bool> ended[kThreadCount] = {};
};

// Returns 0 when connected, otherwise an error code. Only the receive thread calls it, which is
// why lastConnection and hosts need no lock.
int CNetClient::Impl::Connect() {
    if (connected.load())
        return 0;
    // The first number is 1, leaving 0 to mean no connection. The store is reset before a socket
    // exists, so the first bytes received meet an empty store and the default key.
    const uint64_t id = ++lastConnection;
    store.Reset(id);

    int error = 0;
    const std::vector<in_addr> addresses = tcpio::ResolveIPv4(hosts.front(), &error);
    for (const in_addr& address : addresses) {
        const tcpio::ConnectResult result =
            tcpio::Connect(address, port, stopEvent, timing.connectLimit);
        // Failing to create a socket says nothing about the host, so the list keeps its order.
        if (result.noSocket) {
            LogErrorW(L"Create Client Socket Failed :%d", result.error);
            return result.error;
        }
        if (result.fd >= 0) {
            auto made = std::make_shared<Connection>(result.fd, id);
            // The socket and its flag change under one lock, as they do in Disconnect.
            std::lock_guard<std::mutex> lock(socketMutex);
            connection = std::move(made);
            connected.store(true);
            return 0;
        }
        error = result.error;
        if (Stopping())
            return error;
    }
    // Covers a lookup that succeeded but gave no address; returning 0 would look like a
    // connection.
    if (error == 0)
        error = -1;
    LogError("Connect Server Failed :%d (%s:%u)", error, hosts.front().c_str(),
             static_cast<unsigned>(port));
    // After a failure {a, b, c} becomes {b, c, a}, so the next attempt tries b. Start guarantees
    // at least one name.
    std::rotate(hosts.begin(), hosts.begin() + 1, hosts.end());
    return error;
}

// A second call finds no connection and only clears the flag again, so the receive thread and
// StopThreads can both call it.
void CNetClient::Impl::Disconnect() {
    std::shared_ptr<Connection> old;
    {
        std::lock_guard<std::mutex> lock(socketMutex);
        old.swap(connection);
        connected.store(false);
    }
    // Wakes a write in progress; the socket closes when the writer lets it go.
    if (old)
        shutdown(old->fd, SHUT_RDWR);
}

// Returns once all bytes are stored or the client stops. With room for 100,000 of 131,072 bytes,
// the first pass stores 100,000 and the remaining 31,072 wait until the work thread has cut frames
// out.
void CNetClient::Impl::Deliver(const unsigned char* bytes, size_t n) {
    size_t done = 0;
    for (;;) {
        done += store.Append(bytes + done, n - done);
        Wake(workWake);
        if (done == n || WaitStopped(kFullStoreRetry))
            return;
    }
}

void CNetClient::Impl::SendThread() {
    while (!Stopping()) {
        std::unique_ptr<MessageBuffer> buffer;
        // The queue is tried before sleeping because one wake may stand for several messages.
        if (!queue.PopFront(buffer)) {
            WaitWake(sendWake);
            continue;
        }
        std::shared_ptr<Connection> current = Current();
        // The socket and the store are compared with the buffer separately, because Connect resets
        // the store before it publishes the new socket. In between, the old socket still matches
        // an old message, but Seal refuses it.
        if (!current || current->id != buffer->connection ||
            !store.Seal(*buffer, buffer->connection)) {
            LogError("Message queued for an earlier connection dropped");
        } else {
            int error = 0;
            // Read after Seal, which has raised length from the message's size to the frame's.
            const uint32_t size = buffer->length;
            buffer->written = static_cast<uint32_t>(tcpio::WriteAll(
                current->fd, buffer->data, size, stopEvent, timing.writeLimit, &error));
            if (buffer->written < size)
                LogError("SendMsg error!");
        }
        pool.Put(std::move(buffer));
    }
}

void CNetClient::Impl::WorkThread() {
    while (!Stopping()) {
        // Fewer bytes than a marker cannot hold a whole frame, so no pool buffer is fetched for
        // them. One buffer then serves all messages of this round.
        if (store.Used() >= sizeof kFrameEndMarker) {
            std::unique_ptr<MessageBuffer> message = pool.Get();
            while (!Stopping() && store.TakeMessage(*message)) {
                // An unkeyed message can only set the key; its text is not passed to the handler,
                // which gets a null message instead.
                if (message->keyed) {
                    CallHandler(message.get(), context);
                } else if (store.SetConnectionKey(message->data, message->length,
                                                  message->connection)) {
                    CallHandler(nullptr, context);
                } else {
                    LogError("Service message of %u bytes without a connection key ignored",
                             message->length);
                }
            }
            pool.Put(std::move(message));
        }
        // Bytes appended during the round have set the flag again, so this wait returns at once
        // and nothing is left lying.
        WaitWake(workWake);
    }
}

void CNetClient::Impl::RecvThread() {
    std::vector<unsigned char> buffer(MessageBuffer::kDataSize);
    while (!Stopping()) {
        const std::shared_ptr<Connection> current = Current();
        int error = 0;
        // Before the first connection there is no socket, and -1 leads into the same path as a
        // failed read. A result of 0, the peer's close, goes there too.
        const ssize_t n =
            current ? tcpio::ReadSome(current->fd, buffer.data(), buffer.size(), stopEvent, &error)
                    : -1;
        if (n > 0) {
            Deliver(buffer.data(), static_cast<size_t>(n));
            continue;
        }
        if (Stopping())
            break;
        // Must come before Disconnect, which clears the flag. On the first pass the flag is still
        // false, so the handler is not told of a loss.
        if (connected.load())
            CallHandler(nullptr, nullptr);
        for (;;) {
            // Connect returns 0 at once while connected is set, so the old socket has to be given
            // up first.
            Disconnect();
            if (Stopping() || Connect() == 0)
                break;
            if (WaitStopped(timing.reconnect))
                break;
        }
    }
    LogDebug("Client Network Exit With Exit Signal");
}

void CNetClient::Impl::HeartBeatThread() {
    // The period runs from the thread's start, not from the moment the key arrives, so a new
    // connection's first heartbeat may come sooner than a full period.
    while (!WaitStopped(timing.heartbeat)) {
        if (IsReady())
            Queue(kHeartbeatMessage, sizeof kHeartbeatMessage);
    }
}

CNetClient::CNetClient(void* context, Timing timing)
    : impl_(std::make_shared<Impl>(context, timing)), msg_(std::make_unique<Msg<CNetClient>>()) {
    msg_->Subscribe<MSG_IDLE, &CNetClient::f_MSG_IDLE>(this);
    msg_->Subscribe<MSG_SEND_TEXT, &CNetClient::f_MSG_SEND_TEXT>(this);
}

CNetClient::~CNetClient() {
    msg_.reset();  // no bus call reaches the client from here on
    if (!stopped_)
        StopThreads(false);
}

bool CNetClient::Start(uint16_t port, std::vector<std::string> hostNames, FrameHandler handler) {
    if (started_ || stopped_ || hostNames.empty() || !handler)
        return false;
    // Set before anything can fail, so a failed start cannot be repeated on the same client.
    started_ = true;
    Impl& state = *impl_;
    // The threads read these fields without a lock, so they must be complete before the first
    // thread starts.
    state.handler = std::move(handler);
    state.hosts = std::move(hostNames);
    state.port = port;
    state.store.Reset(0);

    for (ThreadIndex index : {kSend, kWork, kRecv, kHeartBeat}) {
        bool made = false;
        if (state.stopEvent.Valid()) {
            // Once its thread has started, the Runner frees itself in Run; only a failed start
            // leaves it to be deleted here.
            auto* runner = new Impl::Runner{impl_, index};
            made = state.threads[index].Start(&Impl::Runner::Run, runner);
            if (!made)
                delete runner;
        }
        if (!made) {
            LogFatal("Create %s Failed With Error %d", kThreadNames[index],
                     state.stopEvent.Valid() ? errno : EMFILE);
            // Threads started earlier in the loop are already running: if the receive thread
            // fails, the send and work threads must be stopped.
            StopThreads(false);
            stopped_ = true;
            return false;
        }
        state.running[index] = true;
    }
    return true;
}

bool CNetClient::Send(size_t length, const void* bytes) {
    if (!bytes || length == 0)
        return false;
    if (length > MessageBuffer::kMaxMessage) {
        LogError("Message of %zu bytes not sent: more than %u", length, MessageBuffer::kMaxMessage);
        return false;
    }
    return impl_->Queue(bytes, length);
}

void CNetClient::Stop() {
    if (stopped_)
        return;
    stopped_ = true;
    StopThreads(true);
}

void CNetClient::StopThreads(bool logLines) {
    Impl& state = *impl_;
    // Waiting threads test the stop event when they wake, so it has to be set before WakeAll.
    state.stopEvent.Set();
    state.WakeAll();
    for (ThreadIndex index : kStopOrder) {
        state.threads[index].Stop();
        // Run sets ended as its last step, so a started thread without it has outlasted its wait.
        if (state.running[index] && !state.ended[index].load() && logLines)
            LogDebug("TerminateThread %s for time out", kThreadNames[index]);
    }
    state.Disconnect();
    std::unique_ptr<MessageBuffer> left;
    while (state.queue.PopFront(left))
        state.pool.Put(std::move(left));
    if (logLines)
        LogDebug("Stop NetWork!");
}

bool CNetClient::IsConnected() const {
    return impl_->connected.load();
}

bool CNetClient::IsReady() const {
    return impl_->IsReady();
}

intptr_t CNetClient::f_MSG_IDLE() {
    return -1;
}

intptr_t CNetClient::f_MSG_SEND_TEXT(const char* text) {
    // The terminating zero is not counted: "abc" queues 3 bytes. Send refuses an empty text
    // because its length is 0.
    if (text)
        Send(std::strlen(text), text);
    return 0;
}
