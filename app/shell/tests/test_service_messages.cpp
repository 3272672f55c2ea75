// The service messages: the request frame, the dispatcher's handling of every message type
// (posted records that the frame borrows), the late answer and the expiry of requests.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/CoreQueue.h"
#include "app/shell/PendingRequests.h"
#include "app/shell/ServiceMessages.h"
#include "app/shell/tests/ShellTestKit.h"

namespace {

using namespace shelltest;

class ServiceMessagesTest : public RealBusTest {
protected:
    ServiceMessagesTest() {
        rules[RULE_INTEGER] = &rule;
        pending = std::make_unique<PendingRequests>([this] { return now.load(); });
        core = std::make_unique<CoreQueue>();
        messages = std::make_unique<ServiceMessages>(*pending, *core);
    }
    ~ServiceMessagesTest() override {
        messages.reset();
        core.reset();
    }

    // Hands a received message to the dispatcher as the client's work thread does, then waits
    // until the host thread has run what it posted.
    int Receive(const std::string& text) {
        auto buffer = std::make_unique<MessageBuffer>();
        std::memcpy(buffer->data, text.data(), text.size());
        buffer->length = static_cast<uint32_t>(text.size());
        const int result = messages->DispatchServiceMessage(buffer.get(), messages.get());
        FlushHost();
        return result;
    }

    TestRule rule{RULE_INTEGER};
    std::atomic<int64_t> now{1000};
    std::unique_ptr<PendingRequests> pending;
    std::unique_ptr<CoreQueue> core;
    std::unique_ptr<ServiceMessages> messages;
};

// A message from the service: "HEAD" with "FRAME_HEAD" holding the tag, the type and pairs.
std::string Message(const std::string& type,
                    const std::vector<std::pair<std::string, std::string>>& pairs,
                    const std::string& tag = "YES") {
    serialize_utf8 root("HEAD");
    serialize_utf8* head = root.add_child("FRAME_HEAD");
    head->set_attr("SVR_TAG", tag);
    head->set_attr("SRVCOMMTYPE", type);
    for (const auto& [name, value] : pairs)
        head->set_attr(name, value);
    return root.generate(true);
}

TEST_F(ServiceMessagesTest, TheRequestFrameWrapsTheBody) {
    serialize_utf8 body("HEAD");
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(RuleText(1, L"Sums")));
    body.add_child_copy(&rule);

    const std::string frame = messages->BuildRequestFrame(body.generate(), 8981);
    EXPECT_NE(frame.find(serialize_utf8::kNoiseName), std::string::npos);
    serialize_utf8 read;
    ASSERT_TRUE(read.load(frame));
    EXPECT_EQ(read.get_name(), "HEAD");
    ASSERT_EQ(read.children().size(), 2u);
    EXPECT_EQ(read.children()[0]->generate(), rule.generate());
    const serialize_utf8* head = read.children()[1];
    EXPECT_EQ(head->get_name(), "FRAME_HEAD");
    std::vector<std::string> names;
    for (const auto& pair : head->attrs())
        names.push_back(pair.first);
    EXPECT_EQ(names, (std::vector<std::string>{"FRAME_HEAD", "SEQUENCE", "SRVCOMMTYPE", "VERSION",
                                               "SYSID", "FULLID", "MD6", "PT"}));
    EXPECT_EQ(head->get_attr("SRVCOMMTYPE"), "8981");
    EXPECT_EQ(head->get_attr("VERSION"), ToUtf8(GetModuleVersion()));
    EXPECT_EQ(head->get_attr("PT"), "1");
    ASSERT_EQ(head->children().size(), 1u);
    EXPECT_EQ(head->children()[0]->generate(), serialize_utf8("FDMD6").generate());
    EXPECT_EQ(pending->Size(), 1u);
    const int64_t first = std::stoll(head->get_attr("SEQUENCE"));
    EXPECT_TRUE(pending->Take(first));

    // The next generation request is numbered 1 to 121 higher; other requests carry no number
    // and wait for nothing; a body that does not parse gives no frame.
    read.load(messages->BuildRequestFrame(body.generate(), 8981));
    const int64_t second = std::stoll(read.find_child("FRAME_HEAD")->get_attr("SEQUENCE"));
    EXPECT_GE(second - first, 1);
    EXPECT_LE(second - first, 121);
    read.load(messages->BuildRequestFrame(serialize_utf8("HEAD").generate(), 1251));
    EXPECT_EQ(read.find_child("FRAME_HEAD")->get_attr("SRVCOMMTYPE"), "1251");
    EXPECT_EQ(read.find_child("FRAME_HEAD")->attrs().size(), 7u);
    EXPECT_EQ(messages->BuildRequestFrame("no tree", 8981), "");
    EXPECT_EQ(pending->Size(), 1u);

    // Without a client nothing goes out; a body that does not parse is nothing to send.
    EXPECT_FALSE(messages->SendRequest(1251, serialize_utf8("HEAD").generate()));
    EXPECT_TRUE(messages->SendRequest(1251, "no tree"));
    EXPECT_FALSE(messages->ClientReady());
    const std::string text = serialize_utf8("HEAD").generate();
    EXPECT_EQ(bus->Dispatch(MSG_SERVICE_REQUEST, reinterpret_cast<uintptr_t>(&text), 1251), 0);
    EXPECT_EQ(bus->Dispatch(MSG_SERVICE_READY, 0, 0), 0);
    EXPECT_EQ(bus->Dispatch(MSG_FRAME_SERVICE_STATE, 0, 0), 0xFFFFFF);
}

// Every message for the user interface is posted with a record of its own; what the
// dispatcher cannot use is dropped without a word.
TEST_F(ServiceMessagesTest, EachTypeReachesTheFrameAsAnOwnedRecord) {
    serialize_utf8 shared("HEAD");
    serialize_utf8* head = shared.add_child("FRAME_HEAD");
    head->set_attr("SVR_TAG", "YES");
    head->set_attr("SRVCOMMTYPE", "1265");
    serialize_utf8 rule;
    rule.load(RuleText(1, L"Shared"));
    head->add_child_copy(&rule);

    struct Case {
        std::string message;
        unsigned int id;  // 0: nothing posted
        std::wstring title = L"";
        std::wstring text = L"";
    };
    const Case cases[] = {
        {Message("1249", {{"REJECT_TEXT", "版本太旧"}}), MSG_SERVICE_REJECTED, L"", L"版本太旧"},
        {Message("1250", {{"NOTICE_TITLE", "T"}, {"NOTICE_TEXT", "通知"}}), MSG_SHOW_NOTICES, L"T",
         L"通知"},
        {Message("1255", {{"NOTICE_TITLE", "T2"}, {"NOTICE_TEXT", "n2"}}), MSG_SHOW_NOTICES, L"T2",
         L"n2"},
        {Message("1256", {{"NOTICE_TEXT", "n3"}}), MSG_SHOW_NOTICES, L"", L"n3"},
        {Message("1257", {{"NOTICE_TITLE", "M"}, {"NOTICE_TEXT", "m"}}), MSG_SHOW_MESSAGE, L"M",
         L"m"},
        {Message("1262", {{"URL", "https://example.org/a?b=1"}}), MSG_OPEN_URL, L"",
         L"https://example.org/a?b=1"},
        {Message("1262", {{"URL", "HTTP://Example.org"}}), MSG_OPEN_URL, L"",
         L"HTTP://Example.org"},
        // Addresses that would open a file or run a program, and malformed ones.
        {Message("1262", {{"URL", "file:///etc/passwd"}}), 0},
        {Message("1262", {{"URL", "/usr/bin/xterm"}}), 0},
        {Message("1262", {{"URL", "http://a b"}}), 0},
        {Message("1262", {{"URL", "http://"}}), 0},
        {Message("1262", {{"URL", "https://x/" + std::string(3000, 'a')}}), 0},
        {shared.generate(true), MSG_RULE_RECEIVED},
        {Message("1265", {}), 0},  // no rule
        {Message("1250", {{"NOTICE_TEXT", "n"}}, "NO"), 0},
        {Message("1250", {{"NOTICE_TEXT", "n"}}, ""), 0},
        {Message("12x", {{"NOTICE_TEXT", "n"}}), 0},
        {Message("1251", {}), 0},
        {Message("4711", {}), 0},
        {serialize_utf8("HEAD").generate(), 0},
        {"not a node tree", 0},
    };
    for (const Case& c : cases) {
        const size_t before = observer->Posts().size();
        EXPECT_EQ(Receive(c.message), static_cast<int>(c.message.size()));
        const std::vector<BusObserver::Posted> posts = observer->Posts();
        if (c.id == 0) {
            EXPECT_EQ(posts.size(), before) << c.message;
            continue;
        }
        ASSERT_EQ(posts.size(), before + 1) << c.message;
        EXPECT_EQ(posts.back().id, c.id);
        EXPECT_EQ(posts.back().title, c.title);
        EXPECT_EQ(posts.back().text, c.text);
        if (c.id == MSG_RULE_RECEIVED) {
            EXPECT_EQ(posts.back().node, rule.generate());
        }
    }
    EXPECT_TRUE(observer->Notices().empty());
    EXPECT_EQ(log.CountContaining("Service address refused"), 5u);

    // A message that fills the buffer to its last byte is read safely.
    auto full = std::make_unique<MessageBuffer>();
    std::memset(full->data, 'x', MessageBuffer::kDataSize);
    full->length = MessageBuffer::kMaxMessage;
    EXPECT_EQ(messages->DispatchServiceMessage(full.get(), messages.get()),
              static_cast<int>(MessageBuffer::kMaxMessage));
    // A lost connection is nothing to the dispatcher; a key without a client sends nothing.
    EXPECT_EQ(messages->DispatchServiceMessage(nullptr, nullptr), 0);
    EXPECT_EQ(messages->DispatchServiceMessage(nullptr, messages.get()), 0);
    EXPECT_EQ(log.CountContaining("Hello to the service not sent"), 1u);
}

// An answer counts only for a pending request: it then reaches the core queue, which runs it;
// an answer whose request is no longer waiting gives the late-answer notice and nothing else.
TEST_F(ServiceMessagesTest, OnlyAPendingAnswerReachesTheCoreQueue) {
    serialize_utf8 body("HEAD");
    serialize_utf8 ruleNode;
    ruleNode.load(RuleText(1, L"Sums", 9));
    body.add_child_copy(&ruleNode);
    serialize_utf8 answer;
    ASSERT_TRUE(answer.load(messages->BuildRequestFrame(body.generate(), 8981)));
    serialize_utf8* head = answer.find_child("FRAME_HEAD");
    head->set_attr("SVR_TAG", "YES");
    const std::string sequence = head->get_attr("SEQUENCE");

    Receive(answer.generate(true));
    EXPECT_EQ(pending->Size(), 0u);
    ASSERT_TRUE(WaitFor([&] { return observer->SetCount() == 1; }));
    EXPECT_EQ(observer->Sets()[0].cells, 9);

    // The same answer again, and one for a number never sent.
    Receive(answer.generate(true));
    head->set_attr("SEQUENCE", std::to_string(std::stoll(sequence) + 1));
    Receive(answer.generate(true));
    head->set_attr("SEQUENCE", "");
    Receive(answer.generate(true));
    EXPECT_EQ(observer->Notices(),
              std::vector<std::wstring>(3, ServiceMessages::kLateAnswerNotice));
    FlushHost();
    EXPECT_TRUE(WaitFor([&] { return !core->IsBusy() && core->Waiting() == 0; }));
    EXPECT_EQ(observer->SetCount(), 1u);
    EXPECT_EQ(rule.created.load(), 1);
}

// Requests that get no answer expire one per tick; the notice is posted once the table is
// unlocked again (its handler can read the table).
TEST_F(ServiceMessagesTest, ExpiredRequestsAreToldAfterTheTableIsUnlocked) {
    std::vector<size_t> sizesSeen;
    observer->onNotice = [&] { sizesSeen.push_back(pending->Size()); };
    const std::string body = serialize_utf8("HEAD").generate();
    messages->BuildRequestFrame(body, 8981);
    messages->BuildRequestFrame(body, 8981);
    now += 5;
    EXPECT_FALSE(messages->ExpirePending());
    now += 1;
    EXPECT_TRUE(messages->ExpirePending());
    FlushHost();
    EXPECT_EQ(observer->Notices(), std::vector<std::wstring>{ServiceMessages::kNoAnswerNotice});
    EXPECT_TRUE(messages->ExpirePending());
    EXPECT_FALSE(messages->ExpirePending());
    FlushHost();
    EXPECT_EQ(observer->Notices().size(), 2u);
    EXPECT_EQ(sizesSeen, (std::vector<size_t>{1, 0}));
}

}  // namespace
