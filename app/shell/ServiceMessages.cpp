/*
 * Wraps outgoing request texts in a service frame and sorts incoming messages by their type
 * number. A request passes through BuildRequestFrame to the current client; a received buffer is
 * terminated, parsed and either posted to the frame as an owned record or, for a generation
 * answer, handed whole to the core queue. The pending table links the two directions:
 * BuildRequestFrame enters a number, and the matching answer takes it out. Requests that get no
 * answer leave through ExpirePending, which has to be called repeatedly.
 */
#include "app/shell/ServiceMessages.h"

#include <charconv>
#include <memory>

#include "app/shell/CoreQueue.h"
#include "app/shell/PendingRequests.h"
#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"
#include "platform/base/MsClock.h"
#include "platform/runtime/crt_rand.h"

namespace {

// A whole decimal text (an optional '-' and digits) as a 64-bit number.
bool ReadNumber(const std::string& text, int64_t& value) {
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops quietly at the first character that is not part of the number, so comparing
    // with end is what refuses "1265x". A value too large for 64 bits sets the error code instead.
    return !text.empty() && error == std::errc() && at == end;
}

// An address the user's browser may be asked to open: http or https, no blanks, no controls.
bool IsWebAddress(const std::wstring& url) {
    if (url.size() > ServiceMessages::kMaxUrl)
        return false;
    std::wstring lower;
    for (wchar_t c : url) {
        // The last range holds the control characters 0x80 to 0x9F; letters beyond ASCII from 0xA0
        // upwards pass.
        if (c <= L' ' || c == 0x7F || (c >= 0x80 && c < 0xA0))
            return false;
        lower += (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const std::wstring prefix(scheme);
        if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0)
            return true;
    }
    return false;
}

// The record is moved into the message, so the caller must not use it afterwards. A failed post is
// only logged.
template <unsigned int Id, class T>
void Post(std::unique_ptr<T> record) {
    if (BusPost<Id>(GetTivolkPtr(), std::move(record)) == 0)
        LogError("Service message for the frame (0x%X) could not be posted", Id);
}

}  // namespace

void PostUserNotice(const std::wstring& text) {
    Post<MSG_NOTICE_TEXT>(std::make_unique<std::wstring>(text));
}

ServiceMessages::ServiceMessages(PendingRequests& pending, CoreQueue& core)
    : pending_(pending), core_(core), version_(ToUtf8(GetModuleVersion())) {
    msg_.Subscribe<MSG_SERVICE_REQUEST, &ServiceMessages::f_MSG_SERVICE_REQUEST>(this);
    msg_.Subscribe<MSG_SERVICE_READY, &ServiceMessages::f_MSG_SERVICE_READY>(this);
    msg_.Subscribe<MSG_FRAME_SERVICE_STATE, &ServiceMessages::f_MSG_FRAME_SERVICE_STATE>(this);
}

ServiceMessages::~ServiceMessages() {
    msg_.UnsubscribeAll();
}

void ServiceMessages::SetClient(CNetClient* client) {
    client_.store(client);
}

bool ServiceMessages::ClientReady() const {
    // The pointer is loaded once, so the null test and both calls see the same client even if
    // SetClient runs in between.
    CNetClient* client = client_.load();
    return client && client->IsConnected() && client->IsReady();
}

std::string ServiceMessages::BuildRequestFrame(const std::string& requestText, int type) {
    serialize_utf8 root;
    if (!root.load(requestText))
        return std::string();
    serialize_utf8* head = root.add_child("FRAME_HEAD");
    if (!head)
        return std::string();
    // The number enters the table before anything is sent, so an answer arriving at once on the
    // client's thread already finds it. A body that does not parse has returned above and leaves
    // no entry behind.
    if (type == kGeneration)
        head->set_attr("SEQUENCE", std::to_string(pending_.Add()));
    head->add_child("FDMD6");
    head->set_attr_int("SRVCOMMTYPE", type);
    head->set_attr("VERSION", version_);
    head->set_attr("SYSID", "");
    head->set_attr("FULLID", "");
    head->set_attr("MD6", "");
    head->set_attr("PT", "1");
    return root.generate(true);
}

bool ServiceMessages::SendRequest(int type, const std::string& requestText) {
    const std::string frame = BuildRequestFrame(requestText, type);
    if (frame.empty())
        return true;
    CNetClient* client = client_.load();
    return client && client->Send(frame.size(), frame.data());
}

bool ServiceMessages::SendHello() {
    serialize_utf8 hello("HEAD");
    return SendRequest(kHello, hello.generate(false));
}

CNetClient::FrameHandler ServiceMessages::Handler() {
    return [this](MessageBuffer* message, void* context) {
        return DispatchServiceMessage(message, context);
    };
}

int ServiceMessages::DispatchServiceMessage(MessageBuffer* message, void* context) {
    // A null message is a signal rather than data: with a context it leads to the hello, without
    // one nothing is done.
    if (!message) {
        if (context) {
            // The connection key was taken: a fresh seed for this thread, then the hello.
            crt_srand(static_cast<unsigned int>(plat::TickMs()));
            if (!SendHello())
                LogError("Hello to the service not sent");
        }
        return 0;
    }
    // The length is capped so that the zero written next lands at index kMaxMessage at the
    // furthest; the buffer therefore needs one byte beyond that limit. HandleMessage takes a C
    // string and relies on this zero.
    const uint32_t length =
        message->length < MessageBuffer::kMaxMessage ? message->length : MessageBuffer::kMaxMessage;
    message->data[length] = 0;
    HandleMessage(reinterpret_cast<const char*>(message->data));
    return static_cast<int>(length);
}

void ServiceMessages::HandleMessage(const char* text) {
    serialize_utf8 root;
    if (!root.load(text))
        return;
    serialize_utf8* head = root.find_child("FRAME_HEAD");
    if (!head || head->get_attr("SVR_TAG") != "YES")
        return;
    int64_t type = 0;
    if (!ReadNumber(head->get_attr("SRVCOMMTYPE"), type))
        return;
    switch (type) {
        case kReject:
            Post<MSG_SERVICE_REJECTED>(
                std::make_unique<std::wstring>(head->get_attr_w("REJECT_TEXT")));
            break;
        case kNotice:
        case kNotice2:
        case kNotice3:
        case kMessage: {
            auto notice = std::make_unique<ServiceNotice>();
            notice->title = head->get_attr_w("NOTICE_TITLE");
            notice->text = head->get_attr_w("NOTICE_TEXT");
            if (type == kMessage)
                Post<MSG_SHOW_MESSAGE>(std::move(notice));
            else
                Post<MSG_SHOW_NOTICES>(std::move(notice));
            break;
        }
        case kUrl: {
            auto url = std::make_unique<std::wstring>(head->get_attr_w("URL"));
            if (IsWebAddress(*url))
                Post<MSG_OPEN_URL>(std::move(url));
            else
                LogError("Service address refused: not an http or https address");
            break;
        }
        case kSharedRule:
            if (serialize_utf8* rule = head->find_child("RULE")) {
                // The rule node belongs to the local root, which is gone when this function
                // returns, while the posted record is handled later. It is therefore written out
                // and parsed again into a tree of its own.
                auto copy = std::make_unique<serialize_utf8>();
                if (copy->load(rule->generate(false)))
                    Post<MSG_RULE_RECEIVED>(std::move(copy));
            }
            break;
        case kGeneration:
            HandleGenerationAnswer(root, *head);
            break;
        default:
            break;
    }
}

void ServiceMessages::HandleGenerationAnswer(serialize_utf8& root, serialize_utf8& head) {
    int64_t sequence = 0;
    // Take runs only when the number could be read, so an answer with a missing or malformed
    // SEQUENCE also ends in the late-answer notice.
    if (ReadNumber(head.get_attr("SEQUENCE"), sequence) && pending_.Take(sequence)) {
        core_.Post(root.generate(false));
        return;
    }
    PostUserNotice(kLateAnswerNotice);
}

bool ServiceMessages::ExpirePending() {
    // One call drops at most one request, so three overdue requests need three calls and give
    // three notices.
    if (!pending_.ExpireOne())
        return false;
    PostUserNotice(kNoAnswerNotice);  // the table is unlocked again
    return true;
}

intptr_t ServiceMessages::f_MSG_SERVICE_REQUEST(const std::string* body, int type) {
    if (!body)
        return 0;
    // 1 does not prove that something was sent: SendRequest also returns true for a body that does
    // not parse.
    return SendRequest(type, *body) ? 1 : 0;
}

intptr_t ServiceMessages::f_MSG_SERVICE_READY() {
    return ClientReady() ? 1 : 0;
}

intptr_t ServiceMessages::f_MSG_FRAME_SERVICE_STATE() {
    // The sense is the reverse of f_MSG_SERVICE_READY: here zero means ready.
    return ClientReady() ? 0 : 0xFFFFFF;
}
