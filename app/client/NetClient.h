#pragma once
// The program's one connection to the service. CNetClient moves byte strings: Send queues a
// message, the send thread frames and writes it; the receive thread reads the stream into the
// receive store (app/client/FrameBuffer.h) and makes and remakes the connection; the work
// thread cuts whole messages out of the store and hands each to the frame handler; the
// heartbeat thread queues a heartbeat every period while the connection is ready.
//
// Frame handler calls, all on the client's threads, never on the caller's:
//   (message, context)  work thread: a message arrived under the connection's key
//   (null, context)     work thread: the connection key was taken; the client is ready
//   (null, null)        receive thread: a connected socket failed, before reconnecting
// The message buffer belongs to the work thread: the handler may write one byte past the
// message (a terminating zero) and must not keep the buffer after it returns.
//
// Threads: Start, Send, Stop and the bus handlers run on the caller's thread (the user
// interface's in the program); Send and the queries may run on any thread. Each connection
// attempt returns to the default frame key, so after every (re)connection nothing is sent until
// the service's key message has arrived, and a message queued for one connection is never sent
// on another. Stop waits for each thread at most the stop wait; a thread that has not ended
// by then is left to end on its own, and keeps the client's shared state alive until it does.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/client/MessageBuffer.h"
#include "foundation/bindings/Msg.h"

// Periods of the service client; tests shorten them.
struct NetClientTiming {
    std::chrono::milliseconds heartbeat{8000};     // between heartbeats
    std::chrono::milliseconds reconnect{1000};     // between connection attempts
    std::chrono::milliseconds connectLimit{5000};  // one connect call
    std::chrono::milliseconds writeLimit{30000};   // one frame's write
    std::chrono::milliseconds stopWait{3000};      // per thread in Stop
};

class CNetClient {
public:
    static constexpr const char* kMsgClassName = "CNetClient";
    static constexpr uint16_t kServicePort = 3825;

    using FrameHandler = std::function<int(MessageBuffer* message, void* context)>;

    using Timing = NetClientTiming;

    // Subscribes MSG_IDLE and MSG_SEND_TEXT on the bus; context goes to every handler call
    // made for a message or a key.
    explicit CNetClient(void* context, Timing timing = Timing());
    ~CNetClient();  // stops what still runs (without Stop's log lines), unsubscribes
    CNetClient(const CNetClient&) = delete;
    CNetClient& operator=(const CNetClient&) = delete;

    // Starts the threads; the receive thread connects to the first host name of the list,
    // moving a name that fails to the end. False (nothing running) when the list is empty,
    // the handler is missing, the client was started before or a thread cannot be started
    // (logged at level "Fatal").
    bool Start(uint16_t port, std::vector<std::string> hostNames, FrameHandler handler);

    // Queues a message. False, nothing queued, when the client is not connected and ready,
    // bytes is null, length is 0, or length is over MessageBuffer::kMaxMessage (logged).
    bool Send(size_t length, const void* bytes);

    // Stops the threads (heartbeat, work, receive, send), closes the socket, drops what is
    // still queued and logs "Stop NetWork!". The client is not started again.
    void Stop();

    bool IsConnected() const;
    bool IsReady() const;  // connected and the connection key was taken

    // Bus handlers: MSG_IDLE does nothing (-1); MSG_SEND_TEXT sends wparam, a NUL-terminated
    // narrow text, and answers 0 whatever the send gave.
    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_SEND_TEXT(const char* text);

private:
    struct Impl;
    void StopThreads(bool logLines);

    std::shared_ptr<Impl> impl_;
    std::unique_ptr<Msg<CNetClient>> msg_;
    bool started_ = false;
    bool stopped_ = false;
};
