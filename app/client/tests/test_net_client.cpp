// The service client against the stand-in service (build/bin/quorvex-service) on loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "app/client/NetClient.h"
#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/FakeTivolk.h"
#include "testsupport/ServiceProcess.h"
#include "testsupport/WaitFor.h"

namespace {

using namespace std::chrono_literals;

// The frame handler's calls, recorded.
class Recorder {
public:
    // The returned handler holds a plain pointer to this recorder, so the recorder must outlive
    // the client's calls. A null message reports an event: with a context it is a new key, without
    // one a lost connection. The lock is needed because the client calls from its own thread while
    // the test reads the results.
    CNetClient::FrameHandler Handler() {
        return [this](MessageBuffer* message, void* context) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!message) {
                (context ? keys_ : losses_)++;
                // The tests give the client the recorder's address as its context, so any other
                // non-null value means the context was not passed through unchanged.
                if (context && context != this)
                    wrongContext_ = true;
                return 0;
            }
            // Writes one byte past the message. Even the longest one, 131064 bytes, leaves room
            // for it in the 131072 bytes of data.
            message->data[message->length] = 0;  // as the dispatcher does
            messages_.push_back(
                ServiceMessageSummary(reinterpret_cast<const char*>(message->data)));
            return static_cast<int>(message->length);
        };
    }
    int Keys() {
        std::lock_guard<std::mutex> lock(mutex_);
        return keys_;
    }
    int Losses() {
        std::lock_guard<std::mutex> lock(mutex_);
        return losses_;
    }
    // Returns a copy, so a test can sort it while the handler goes on adding to the original.
    std::vector<std::string> Messages() {
        std::lock_guard<std::mutex> lock(mutex_);
        return messages_;
    }
    bool WrongContext() {
        std::lock_guard<std::mutex> lock(mutex_);
        return wrongContext_;
    }

private:
    std::mutex mutex_;
    int keys_ = 0;
    int losses_ = 0;
    bool wrongContext_ = false;
    std::vector<std::string> messages_;
};

// Sends the characters without the terminating zero; false means the client refused the text.
bool SendText(CNetClient& client, const std::string& text) {
    return client.Send(text.size(), text.data());
}

class NetClientTest : public ::testing::Test {
protected:
    // The bus is installed before a test body makes its client and removed after that client is
    // gone. The destructor body runs before the members are destroyed, so the pointer never refers
    // to a dead bus.
    NetClientTest() { SetTivolkPtr(&bus); }
    ~NetClientTest() override { SetTivolkPtr(nullptr); }

    // A one-hour heartbeat keeps heartbeats out of tests that do not ask for them, and the 20 ms
    // reconnect keeps retries short. The other timings keep their defaults.
    static CNetClient::Timing Fast() {
        CNetClient::Timing timing;
        timing.heartbeat = 1h;
        timing.reconnect = 20ms;
        return timing;
    }

    FakeTivolk bus;
    CapturingLog log;
    Recorder recorder;
};

TEST_F(NetClientTest, KeyReadyAndAnswersAcrossTheServicesWaysOfWriting) {
    struct Case {
        std::vector<std::string> options;
        // Listed in sorted order, because the received messages are sorted before the comparison.
        std::vector<std::string> messages;  // for a generation request (11) and a hello
        // Part of a log line this case must produce exactly once; null when there is nothing to
        // check.
        const char* logged = nullptr;
    };
    const Case cases[] = {
        {{}, {"8981 YES seq=11 rule"}},
        {{"--split=5"}, {"8981 YES seq=11 rule"}},
        // The key, a heartbeat under the new key and later several frames in one read.
        {{"--coalesce", "--notice=1250", "--notice=1255"},
         {"1250 YES text", "1255 YES text", "8981 YES seq=11 rule"}},
        {{"--oversize"}, {"8981 YES seq=11 rule"}, "Received frame of "},
        {{"--delay=200", "--wrong-sequence", "--svr-tag-no"}, {"8981 NO seq=12 rule"}},
        {{"--reject", "--push-rule", "--notice=1256", "--notice=1257"},
         {"1249 YES text", "1256 YES text", "1257 YES text", "1265 YES pushed",
          "8981 YES seq=11 rule"}},
        {{"--no-answer", "--notice=1250"}, {"1250 YES text"}},
        // A long first message is no key: ready only with the key that follows.
        {{"--long-first"}, {"8981 YES seq=11 rule"},
         "Service message of 104 bytes without a connection key ignored"},
    };
    // Each case gets its own service, recorder and client, but the log is shared by all of them,
    // so an expected line must not appear in any earlier case.
    for (const Case& c : cases) {
        const std::string name = ::testing::PrintToString(c.options);
        ServiceProcess service(c.options);
        ASSERT_NE(service.Port(), 0) << name;
        Recorder calls;
        CNetClient client(&calls, Fast());
        EXPECT_FALSE(SendText(client, "early"));  // not ready: nothing queued
        ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"}, calls.Handler())) << name;
        // Being connected is not enough to send: the client is ready only once it has the
        // service's key.
        ASSERT_TRUE(WaitFor([&] { return client.IsReady(); })) << name;
        EXPECT_TRUE(client.IsConnected());
        // The handler's key call is waited for separately, as it need not have been recorded by
        // the time IsReady turns true.
        ASSERT_TRUE(WaitFor([&] { return calls.Keys() == 1; })) << name;

        ASSERT_TRUE(SendText(client, ServiceRequestText(8981, 11))) << name;
        ASSERT_TRUE(SendText(client, ServiceRequestText(1251))) << name;
        // The hello's answers come after the generation answer would have.
        ASSERT_TRUE(service.WaitForCount("request 1 1251", 1)) << name;
        // Waits for at least the expected number, so a surplus message fails in the comparison
        // below and not as a timeout here.
        ASSERT_TRUE(WaitFor([&] { return calls.Messages().size() >= c.messages.size(); }))
            << name;
        std::vector<std::string> got = calls.Messages();
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.messages) << name;
        EXPECT_EQ(calls.Keys(), 1) << name;
        EXPECT_EQ(calls.Losses(), 0) << name;
        EXPECT_FALSE(calls.WrongContext());
        if (c.logged) {
            EXPECT_EQ(log.CountContaining(c.logged), 1u) << name;
        }
        client.Stop();
    }
    // Covers the log of all cases together: none of these ways of writing may cost a failed
    // connect.
    EXPECT_EQ(log.CountContaining("Connect Server Failed"), 0u);
}

TEST_F(NetClientTest, HeartbeatsAtTheInjectedPeriodAndTextsFromTheBus) {
    ServiceProcess service;
    CNetClient::Timing timing = Fast();
    timing.heartbeat = 30ms;
    CNetClient client(&recorder, timing);
    ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"}, recorder.Handler()));
    ASSERT_TRUE(service.WaitForCount("heartbeat 1", 3));

    // The bus: a text to send, and the tick that does nothing.
    const std::string text = "a text from the bus";
    // The bus carries the text as a pointer cast to an integer, so text must stay alive through
    // the call.
    EXPECT_EQ(bus.Dispatch(MSG_SEND_TEXT, reinterpret_cast<uintptr_t>(text.c_str()), 0), 0);
    // The service reads the frame but finds no request in it, so it reports "unreadable" with the
    // length: 19, the text without the zero fill that makes it 24 on the wire.
    EXPECT_TRUE(service.WaitForCount("unreadable 1 " + std::to_string(text.size()), 1));
    EXPECT_EQ(bus.Dispatch(MSG_IDLE, 0, 0), -1);
    client.Stop();
    // Checked after Stop, when no further handler call can add a message.
    EXPECT_TRUE(recorder.Messages().empty());  // heartbeats never reach the handler
}

TEST_F(NetClientTest, SendRefusesWhatCannotBeFramed) {
    ServiceProcess service;
    CNetClient client(&recorder, Fast());
    ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"}, recorder.Handler()));
    ASSERT_TRUE(WaitFor([&] { return client.IsReady(); }));

    const std::string longest(MessageBuffer::kMaxMessage, 'x');
    EXPECT_FALSE(client.Send(0, longest.data()));
    EXPECT_FALSE(client.Send(5, nullptr));
    // One byte over the limit. The joined string is a temporary that lives until the end of this
    // statement, long enough for the call.
    EXPECT_FALSE(client.Send(longest.size() + 1, (longest + "x").data()));
    // Only the overlong message leaves this line; the empty and the null one are refused without
    // it.
    EXPECT_EQ(log.Count("Error: Message of 131065 bytes not sent: more than 131064"), 1u);
    EXPECT_TRUE(client.Send(longest.size(), longest.data()));
    EXPECT_TRUE(service.WaitForCount("unreadable 1 131064", 1));

    // Start is refused once started, and without hosts or handler.
    EXPECT_FALSE(client.Start(service.Port(), {"127.0.0.1"}, recorder.Handler()));
    CNetClient other(&recorder, Fast());
    EXPECT_FALSE(other.Start(service.Port(), {}, recorder.Handler()));
    EXPECT_FALSE(other.Start(service.Port(), {"127.0.0.1"}, nullptr));
}

TEST_F(NetClientTest, ReconnectsWithANewKeyAfterTheServiceCloses) {
    ServiceProcess service({"--close-after=3"});
    CNetClient client(&recorder, Fast());
    ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"}, recorder.Handler()));

    // Keep sending while the service closes every third frame: every frame that reaches it
    // reads back, so none went out under another connection's key.
    int sent = 0;
    // The condition itself sends, so each poll of WaitFor puts out one more request. A false from
    // SendText is normal between two connections and is just not counted.
    ASSERT_TRUE(WaitFor([&] {
        if (SendText(client, ServiceRequestText(1251)))
            ++sent;
        std::this_thread::sleep_for(1ms);
        return service.Count("connected 4") == 1;
    }));
    // Reaching the fourth connection takes three closes after three frames each, so at least 9
    // sends succeeded. There may be more, since a frame accepted by the client can still be lost
    // in a close.
    EXPECT_GE(sent, 9);
    // The service reports the fourth connection before its key need have reached the handler,
    // hence another wait.
    EXPECT_TRUE(WaitFor([&] { return recorder.Keys() >= 4; }));
    EXPECT_GE(recorder.Losses(), 3);   // one call per lost connection
    // A loss is reported only for a connection that had delivered its key, so losses cannot
    // outnumber keys.
    EXPECT_LE(recorder.Losses(), recorder.Keys());
    client.Stop();
    EXPECT_EQ(service.Count("unreadable"), 0u);
    EXPECT_GE(service.Count("closing"), 3u);
}

TEST_F(NetClientTest, TriesTheHostNamesInTurn) {
    ServiceProcess service;
    CNetClient client(&recorder, Fast());
    // Nothing listens on the first address.
    ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.2", "127.0.0.1"}, recorder.Handler()));
    ASSERT_TRUE(WaitFor([&] { return client.IsReady(); }));
    // The log names the address and port that failed.
    EXPECT_EQ(log.Count("Error: Connect Server Failed :111 (127.0.0.2:" +
                        std::to_string(service.Port()) + ")"),
              1u);
    client.Stop();
}

TEST_F(NetClientTest, StopEndsEveryThreadWithinTheWait) {
    ServiceProcess service;
    CNetClient client(&recorder, Fast());
    ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"}, recorder.Handler()));
    ASSERT_TRUE(WaitFor([&] { return client.IsReady(); }));

    // A steady clock, so a change of the system time cannot distort the measured wait.
    const auto begin = std::chrono::steady_clock::now();
    client.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.IsReady());
    EXPECT_FALSE(SendText(client, "after stop"));
    EXPECT_TRUE(service.WaitForCount("closed 1", 1));

    const std::vector<std::string> lines = log.Lines();
    EXPECT_EQ(log.Count("Debug: Client Network Exit With Exit Signal"), 1u);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Debug: Stop NetWork!");
    EXPECT_EQ(log.CountContaining("TerminateThread"), 0u);
    EXPECT_EQ(recorder.Losses(), 0);  // a stop is no lost connection
}

TEST_F(NetClientTest, StopLeavesAThreadThatDoesNotEndAndSaysSo) {
    ServiceProcess service;
    CNetClient::Timing timing = Fast();
    // A short wait, since this test makes Stop use it up on a thread that will not end.
    timing.stopWait = 100ms;
    // These objects are declared outside the client's block because the thread left behind still
    // uses them after the client is destroyed.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> returned{false};
    {
        CNetClient client(&recorder, timing);
        ASSERT_TRUE(client.Start(service.Port(), {"127.0.0.1"},
                                 [&, released](MessageBuffer*, void*) {
                                     // A promise can be set only once and a second call would
                                     // throw, so this handler relies on being called a single
                                     // time; it is still blocked in that call when Stop begins.
                                     entered.set_value();
                                     released.wait();  // the key's handler call blocks
                                     returned = true;
                                     return 0;
                                 }));
        // Stop must not start before the handler is blocked, or the thread could end in time and
        // nothing would be left behind.
        entered.get_future().wait();
        const auto begin = std::chrono::steady_clock::now();
        client.Stop();
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
        EXPECT_EQ(log.Count("Debug: TerminateThread WorkThread for time out"), 1u);
        // Together with the line above: the blocked thread is the only one given up, and the
        // others ended within the wait.
        EXPECT_EQ(log.CountContaining("TerminateThread"), 1u);
        EXPECT_EQ(log.Lines().back(), "Debug: Stop NetWork!");
    }
    // The client is gone; the left thread still has what it uses, and ends once released.
    release.set_value();
    // Waits for the thread's last use of this function's locals before they go out of scope.
    EXPECT_TRUE(WaitFor([&] { return returned.load(); }));
}

}  // namespace
