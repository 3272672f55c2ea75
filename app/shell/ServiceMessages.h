#pragma once
// The shell's messages with the service: the request frame around every request, the hello
// after each connection key, and the dispatcher that the service client calls for every
// message it receives (its frame handler, Handler()).
//
// Request frame: a request body is a node tree whose root is "HEAD". The frame adds the child
// "FRAME_HEAD" with, in this order, "SEQUENCE" (generation requests only: the number enters
// the pending table), "SRVCOMMTYPE", "VERSION" (the program's version), "SYSID", "FULLID",
// "MD6" (empty) and "PT" = "1", and one empty child "FDMD6"; the tree is written with the
// noise pair.
//
// Received messages: the root's child "FRAME_HEAD" must say "SVR_TAG" "YES"; its
// "SRVCOMMTYPE" selects what happens. Everything for the user interface is posted as a record
// that the message owns (BusPost): the frame's handlers run on the UI thread and borrow
// it; nothing is shown or sent synchronously from the client's thread.
//   type              posts                  wparam               from "FRAME_HEAD"
//   1249              MSG_SERVICE_REJECTED   const std::wstring*  "REJECT_TEXT"
//   1250, 1255, 1256  MSG_SHOW_NOTICES       const ServiceNotice* "NOTICE_TITLE", "NOTICE_TEXT"
//   1257              MSG_SHOW_MESSAGE       const ServiceNotice* the same
//   1262              MSG_OPEN_URL           const std::wstring*  "URL": only an http or https
//                                                                 address without blanks
//   1265              MSG_RULE_RECEIVED      const serialize_utf8* its child "RULE"
//   8981: an answer whose "SEQUENCE" is taken from the pending table goes to the core queue
//   whole; one no longer pending posts MSG_NOTICE_TEXT (const std::wstring*) with
//   kLateAnswerNotice.
// Unreadable messages, other tags and other types are dropped.
//
// Bus requests answered (subscribed while the object lives; in place of the frame's own):
//   MSG_SERVICE_REQUEST      wparam const std::string* body, lparam type -> SendRequest, 1 or 0
//   MSG_SERVICE_READY        1 when the client is connected and ready, else 0
//   MSG_FRAME_SERVICE_STATE  0 when ready, else 0xFFFFFF
//
// Threads: the dispatcher runs on the client's work thread (and receive thread for a lost
// connection); BuildRequestFrame, SendRequest and ExpirePending on any thread (the UI's).
// The client is set before it starts and cleared after it has stopped.
#include <atomic>
#include <cstdint>
#include <string>

#include "app/client/NetClient.h"
#include "foundation/bindings/Msg.h"

class CoreQueue;
class PendingRequests;
class serialize_utf8;

// A notice or message from the service, as posted to the frame.
struct ServiceNotice {
    std::wstring title;
    std::wstring text;
};

// The two posts of a notice (the message owns the record).
template <>
struct BusPayload<MSG_SHOW_NOTICES> : BusArgs<const ServiceNotice*> {};
template <>
struct BusPayload<MSG_SHOW_MESSAGE> : BusArgs<const ServiceNotice*> {};

class ServiceMessages {
public:
    static constexpr const char* kMsgClassName = "ServiceMessages";

    // Request types.
    static constexpr int kHello = 1251;
    static constexpr int kSendRule = 1264;
    static constexpr int kAssertReport = 1266;
    static constexpr int kGeneration = 8981;
    // Answer types.
    static constexpr int kReject = 1249;
    static constexpr int kNotice = 1250;
    static constexpr int kNotice2 = 1255;
    static constexpr int kNotice3 = 1256;
    static constexpr int kMessage = 1257;
    static constexpr int kUrl = 1262;
    static constexpr int kSharedRule = 1265;

    static constexpr size_t kMaxUrl = 2048;

    static constexpr const wchar_t* kLateAnswerNotice =
        L"服务器的应答来得太晚，这次请求已经作废，请重新生成题目。";
    static constexpr const wchar_t* kNoAnswerNotice = L"服务器没有及时应答，请稍后重新生成题目。";

    // Subscribes the bus requests above.
    ServiceMessages(PendingRequests& pending, CoreQueue& core);
    ~ServiceMessages();
    ServiceMessages(const ServiceMessages&) = delete;
    ServiceMessages& operator=(const ServiceMessages&) = delete;

    // The client that requests go through; null when there is none.
    void SetClient(CNetClient* client);
    // True when the client exists, is connected and has its connection key.
    bool ClientReady() const;

    // The frame text of a request body; "" when the body does not parse. A generation request
    // enters the pending table.
    std::string BuildRequestFrame(const std::string& requestText, int type);
    // Builds the frame and queues it on the client. True, with nothing sent, for a body that
    // does not parse; false without a client or when it refuses. A refused generation request
    // stays pending and expires.
    bool SendRequest(int type, const std::string& requestText);
    // An empty "HEAD" as request 1251.
    bool SendHello();

    // The client's frame handler (CNetClient::Start), with this object as the context.
    CNetClient::FrameHandler Handler();
    int DispatchServiceMessage(MessageBuffer* message, void* context);

    // The frame's expiry tick: drops at most one request older than the limit and, once the
    // table is unlocked, posts kNoAnswerNotice. True when one expired.
    bool ExpirePending();

    // Bus handlers.
    intptr_t f_MSG_SERVICE_REQUEST(const std::string* body, int type);
    intptr_t f_MSG_SERVICE_READY();
    intptr_t f_MSG_FRAME_SERVICE_STATE();

private:
    void HandleMessage(const char* text);
    void HandleGenerationAnswer(serialize_utf8& root, serialize_utf8& head);

    PendingRequests& pending_;
    CoreQueue& core_;
    std::string version_;
    std::atomic<CNetClient*> client_{nullptr};
    Msg<ServiceMessages> msg_;
};

// Posts a user notice (MSG_NOTICE_TEXT) whose text the message owns.
void PostUserNotice(const std::wstring& text);
