// The stand-in service as a program: a raw test client on loopback speaks the wire format
// to build/bin/quorvex-service.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/client/FrameBuffer.h"
#include "app/client/NetClient.h"
#include "app/client/TcpIo.h"
#include "app/service/StandInService.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/ServiceProcess.h"

namespace {

using namespace std::chrono_literals;

// A client of the service written against the wire format alone, one blocking step at a time.
class RawClient {
public:
    explicit RawClient(uint16_t port) {
        in_addr loopback{};
        loopback.s_addr = htonl(INADDR_LOOPBACK);
        fd_ = tcpio::Connect(loopback, port, stop_, 5s).fd;
        store_.Reset(1);
    }
    ~RawClient() {
        if (fd_ >= 0)
            close(fd_);
    }
    bool Connected() const { return fd_ >= 0; }

    // The next message, with whether it came under the connection key; false on a closed
    // connection or after the limit.
    bool Next(std::string& text, bool& keyed, std::chrono::milliseconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        for (;;) {
            if (store_.TakeMessage(*buffer_)) {
                text.assign(reinterpret_cast<const char*>(buffer_->data), buffer_->length);
                keyed = buffer_->keyed;
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            if (left.count() <= 0 ||
                tcpio::WaitFor(fd_, POLLIN, &stop_, left) != tcpio::WaitResult::kReady)
                return false;
            unsigned char bytes[65536];
            int error = 0;
            const ssize_t n = tcpio::ReadSome(fd_, bytes, sizeof bytes, stop_, &error);
            if (n <= 0)
                return false;
            EXPECT_EQ(store_.Append(bytes, static_cast<size_t>(n)), static_cast<size_t>(n));
        }
    }

    // Takes the key message; the key's length, 0 when none came.
    size_t TakeKey() {
        std::string text;
        bool keyed = true;
        while (Next(text, keyed) && !keyed) {
            if (store_.SetConnectionKey(reinterpret_cast<const unsigned char*>(text.data()),
                                        text.size(), 1))
                return strnlen(text.data(), text.size());
            ++refused_;
        }
        return 0;
    }
    int Refused() const { return refused_; }

    // The next message's text up to its zero fill, "" when none comes.
    std::string NextText(std::chrono::milliseconds limit = 10s) {
        std::string text;
        bool keyed = false;
        if (!Next(text, keyed, limit))
            return std::string();
        return std::string(text.c_str());
    }

    void SendMessage(const std::string& message) {
        const std::string frame = Sealed(message);
        ASSERT_FALSE(frame.empty());
        SendRaw(frame);
    }
    void SendRaw(const std::string& bytes) { ASSERT_TRUE(TrySendRaw(bytes)); }
    // False when the service no longer takes the bytes (it closed the connection).
    bool TrySendRaw(const std::string& bytes) {
        int error = 0;
        return tcpio::WriteAll(fd_, bytes.data(), bytes.size(), stop_, 5s, &error) == bytes.size();
    }
    std::string Sealed(const std::string& message) {
        buffer_->length = static_cast<uint32_t>(message.size());
        std::memcpy(buffer_->data, message.data(), message.size());
        if (!store_.Seal(*buffer_, 1))
            return std::string();
        return std::string(reinterpret_cast<const char*>(buffer_->data), buffer_->length);
    }

private:
    tcpio::StopEvent stop_;
    int fd_ = -1;
    FrameBuffer store_;
    std::unique_ptr<MessageBuffer> buffer_ = std::make_unique<MessageBuffer>();
    int refused_ = 0;
};

const std::string kHeartbeat(reinterpret_cast<const char*>(kHeartbeatMessage), 8);

// Whether the service wrote the event line exactly, waiting for it up to limit.
bool WaitForLine(ServiceProcess& service, const std::string& line,
                 std::chrono::milliseconds limit = 20s) {
    return service.WaitUntil(
        [&](const ServiceProcess::Lines& lines) {
            return std::find(lines.begin(), lines.end(), line) != lines.end();
        },
        limit);
}

// count clients connected one after the other (numbered 1 to count by the service), each
// greeted with a heartbeat that the service has seen.
std::vector<std::unique_ptr<RawClient>> GreetedClients(ServiceProcess& service, size_t count) {
    std::vector<std::unique_ptr<RawClient>> clients;
    for (size_t i = 1; i <= count; ++i) {
        auto client = std::make_unique<RawClient>(service.Port());
        if (client->TakeKey() == 0)
            break;
        client->SendMessage(kHeartbeat);
        if (!service.WaitForCount("heartbeat ", i))
            break;
        clients.push_back(std::move(client));
    }
    return clients;
}

TEST(StandInService, AnswersAGenerationRequestWithItsRuleAndSequence) {
    CapturingLog log;
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    RawClient client(service.Port());
    ASSERT_TRUE(client.Connected());
    const size_t keyLength = client.TakeKey();
    EXPECT_GE(keyLength, 1u);
    EXPECT_LE(keyLength, kMaxKeyMessage);

    // Heartbeats and what cannot be read are dropped; the request is answered.
    client.SendMessage(kHeartbeat);
    client.SendMessage("not a message");
    client.SendRaw(std::string(13, 'c') +
                   std::string(reinterpret_cast<const char*>(kFrameEndMarker), 8));
    client.SendMessage(ServiceRequestText(1264));
    // A rule for another user is recorded with its id made safe for one event line.
    serialize_utf8 shared;
    ASSERT_TRUE(shared.load(ServiceRequestText(1264)));
    shared.set_attr("UID", "a b\n\xE5\xBC\xA0");
    shared.add_child("ExportRule")->add_child("MainRule")->set_attr("data", "x");
    client.SendMessage(shared.generate(true));
    client.SendMessage(ServiceRequestText(8981, 4242));
    const std::string answer = client.NextText();
    EXPECT_EQ(ServiceMessageSummary(answer), "8981 YES seq=4242 rule");

    // The answer is the request with "SVR_TAG" added to its "FRAME_HEAD".
    serialize_utf8 sent;
    serialize_utf8 got;
    ASSERT_TRUE(sent.load(ServiceRequestText(8981, 4242)));
    ASSERT_TRUE(got.load(answer));
    got.find_child("FRAME_HEAD")->remove_attr("SVR_TAG");
    EXPECT_EQ(got.generate(), sent.generate());

    EXPECT_TRUE(service.WaitForCount("answered 1 4242", 1));
    EXPECT_EQ(service.Count("heartbeat 1"), 1u);
    EXPECT_EQ(service.Count("unreadable 1 13"), 1u);
    EXPECT_EQ(service.Count("request 1 1264"), 2u);
    EXPECT_EQ(service.Count("shared 1 none"), 1u);
    EXPECT_EQ(service.Count("shared 1 export a?b????"), 1u);
    EXPECT_EQ(service.Count("key 1 " + std::to_string(keyLength)), 1u);
}

TEST(StandInService, ScriptedBehaviours) {
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> answers;  // to a generation request (sequence 7) then a hello
        int refusedFirst = 0;              // messages before the key that are no key
    };
    const Case cases[] = {
        {{"--svr-tag-no"}, {"8981 NO seq=7 rule"}},
        {{"--wrong-sequence", "--delay=150"}, {"8981 YES seq=8 rule"}},
        {{"--no-answer", "--notice=1250"}, {"1250 YES text"}},
        {{"--notice=1255", "--notice=1256", "--notice=1257", "--reject", "--push-rule"},
         {"8981 YES seq=7 rule", "1255 YES text", "1256 YES text", "1257 YES text", "1249 YES text",
          "1265 YES pushed"}},
        {{"--split=3"}, {"8981 YES seq=7 rule"}},
        {{"--coalesce", "--notice=1250"}, {"8981 YES seq=7 rule", "1250 YES text"}},
        {{"--long-first"}, {"8981 YES seq=7 rule"}, 1},
    };
    CapturingLog log;
    for (const Case& c : cases) {
        const std::string name = ::testing::PrintToString(c.options);
        ServiceProcess service(c.options);
        ASSERT_NE(service.Port(), 0) << name;
        RawClient client(service.Port());
        ASSERT_GT(client.TakeKey(), 0u) << name;
        EXPECT_EQ(client.Refused(), c.refusedFirst) << name;
        client.SendMessage(ServiceRequestText(8981, 7));
        client.SendMessage(ServiceRequestText(1251));
        std::vector<std::string> got;
        for (size_t i = 0; i < c.answers.size(); ++i)
            got.push_back(ServiceMessageSummary(client.NextText()));
        EXPECT_EQ(got, c.answers) << name;
    }
}

TEST(StandInService, OversizeFramesAndClosingAfterFrames) {
    CapturingLog log;
    ServiceProcess service({"--oversize", "--close-after=2"});
    RawClient client(service.Port());
    ASSERT_GT(client.TakeKey(), 0u);
    client.SendMessage(ServiceRequestText(8981, 1));
    // The overlong frame is dropped by the reader, the answer follows.
    EXPECT_EQ(ServiceMessageSummary(client.NextText()), "8981 YES seq=1 rule");
    EXPECT_EQ(log.CountContaining("Received frame of "), 1u);
    client.SendMessage(kHeartbeat);
    EXPECT_TRUE(service.WaitForCount("closing 1", 1));
    EXPECT_EQ(client.NextText(), "");  // closed
}

// Connections that never greet under their key lose their places when the greeting time is up,
// so kMaxPeers idle sockets do not lock a later client out; a client that greeted stays.
TEST(StandInService, IdleConnectionsDoNotHoldThePlaces) {
    CapturingLog log;
    ServiceProcess service({"--greeting-ms=500"});
    ASSERT_NE(service.Port(), 0);
    in_addr loopback{};
    loopback.s_addr = htonl(INADDR_LOOPBACK);
    tcpio::StopEvent stop;
    std::vector<int> idle;
    // One at a time, so that no connection waits in the listening socket's queue.
    for (size_t i = 1; i <= StandInService::kMaxPeers; ++i) {
        idle.push_back(tcpio::Connect(loopback, service.Port(), stop, 5s).fd);
        ASSERT_GE(idle.back(), 0);
        ASSERT_TRUE(service.WaitForCount("connected ", i));
    }
    EXPECT_TRUE(service.WaitForCount("ungreeted ", StandInService::kMaxPeers));

    RawClient client(service.Port());
    ASSERT_GT(client.TakeKey(), 0u) << "a later client is greeted";
    client.SendMessage(kHeartbeat);
    // One more idle connection, made after the client: once its time is up, so is the client's.
    const std::string late = std::to_string(StandInService::kMaxPeers + 2);
    idle.push_back(tcpio::Connect(loopback, service.Port(), stop, 5s).fd);
    EXPECT_TRUE(service.WaitForCount("ungreeted " + late, 1));
    client.SendMessage(ServiceRequestText(8981, 5));
    EXPECT_EQ(ServiceMessageSummary(client.NextText()), "8981 YES seq=5 rule");
    EXPECT_EQ(service.Count("ungreeted "), StandInService::kMaxPeers + 1);
    for (int fd : idle) {
        if (fd >= 0)
            close(fd);
    }
}

// Peers that greet and then fall silent hold every place: a new client takes the place of the
// one heard from longest ago, without waiting for the idle time. Stray bytes and an
// unreadable frame are not hearing from a peer; a heartbeat is.
TEST(StandInService, SilentPeersGiveTheirPlacesToNewClients) {
    CapturingLog log;
    ServiceProcess service({"--silent-ms=100", "--idle-ms=600000"});
    ASSERT_NE(service.Port(), 0);
    auto peers = GreetedClients(service, StandInService::kMaxPeers);
    ASSERT_EQ(peers.size(), StandInService::kMaxPeers);
    peers[0]->SendMessage(kHeartbeat);
    ASSERT_TRUE(service.WaitForCount("heartbeat ", StandInService::kMaxPeers + 1));
    peers[1]->SendMessage("not a message");
    ASSERT_TRUE(service.WaitForCount("unreadable 2 ", 1));
    peers[1]->SendRaw("stray");

    RawClient client(service.Port());
    ASSERT_GT(client.TakeKey(), 0u) << "a new client is greeted";
    client.SendMessage(ServiceRequestText(8981, 9));
    EXPECT_EQ(ServiceMessageSummary(client.NextText()), "8981 YES seq=9 rule");
    EXPECT_TRUE(WaitForLine(service, "replaced 2"));
    EXPECT_EQ(peers[1]->NextText(), "");  // closed
    EXPECT_EQ(service.Count("replaced "), 1u);
    EXPECT_EQ(service.Count("idle "), 0u);
    // The peer heard from again keeps its place and is served.
    peers[0]->SendMessage(ServiceRequestText(8981, 10));
    EXPECT_EQ(ServiceMessageSummary(peers[0]->NextText()), "8981 YES seq=10 rule");
}

// With every place held by peers heard from within the silent time, a new client waits in the
// listening queue instead of being turned away or taking a place, and is served as soon as a
// peer leaves.
TEST(StandInService, ANewClientWaitsWhileEveryPeerIsHeardFrom) {
    CapturingLog log;
    ServiceProcess service({"--silent-ms=600000", "--idle-ms=600000"});
    ASSERT_NE(service.Port(), 0);
    auto peers = GreetedClients(service, StandInService::kMaxPeers);
    ASSERT_EQ(peers.size(), StandInService::kMaxPeers);

    RawClient client(service.Port());
    ASSERT_TRUE(client.Connected());
    peers.back().reset();
    ASSERT_GT(client.TakeKey(), 0u) << "the waiting client is greeted";
    client.SendMessage(ServiceRequestText(8981, 3));
    EXPECT_EQ(ServiceMessageSummary(client.NextText()), "8981 YES seq=3 rule");
    EXPECT_EQ(service.Count("closed "), 1u);
    EXPECT_EQ(service.Count("replaced "), 0u);
}

// Peers that greet and then fall silent are closed when the idle time is up, one that sends
// only stray bytes too, and the places they held are free again.
TEST(StandInService, SilentPeersAreClosedWhenTheIdleTimeIsUp) {
    CapturingLog log;
    ServiceProcess service({"--idle-ms=500"});
    ASSERT_NE(service.Port(), 0);
    auto peers = GreetedClients(service, StandInService::kMaxPeers);
    ASSERT_EQ(peers.size(), StandInService::kMaxPeers);
    // The last peer sends bytes that never make a whole frame, as long as it stays.
    const std::string last = "idle " + std::to_string(StandInService::kMaxPeers);
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < end && !WaitForLine(service, last, 20ms) &&
           peers.back()->TrySendRaw("x")) {
    }
    ASSERT_TRUE(service.WaitForCount("idle ", StandInService::kMaxPeers));
    for (const auto& peer : peers)
        EXPECT_EQ(peer->NextText(), "");  // closed

    RawClient client(service.Port());
    ASSERT_GT(client.TakeKey(), 0u);
    client.SendMessage(ServiceRequestText(8981, 4));
    EXPECT_EQ(ServiceMessageSummary(client.NextText()), "8981 YES seq=4 rule");
    EXPECT_EQ(service.Count("replaced "), 0u);
}

// A client that sends requests and never reads the answers is dropped once more than
// kMaxUnread bytes of them wait, instead of making the service grow without limit.
TEST(StandInService, APeerThatNeverReadsIsDropped) {
    CapturingLog log;
    ServiceProcess service;
    ASSERT_NE(service.Port(), 0);
    RawClient client(service.Port());
    ASSERT_GT(client.TakeKey(), 0u);
    serialize_utf8 request;
    ASSERT_TRUE(request.load(ServiceRequestText(8981, 1)));
    request.find_child("RULE")->set_attr("PAD", std::string(100000, 'p'));
    const std::string frame = client.Sealed(request.generate(true));
    ASSERT_FALSE(frame.empty());
    // The socket buffers of both sides take some megabytes before the service has to queue.
    const size_t most = 8 * StandInService::kMaxUnread / frame.size();
    size_t sent = 0;
    while (sent < most && service.Count("unread 1 ") == 0 && client.TrySendRaw(frame))
        ++sent;
    EXPECT_TRUE(service.WaitForCount("unread 1 ", 1)) << sent << " requests sent";
    EXPECT_EQ(service.Count("closed 1"), 0u);
}

TEST(StandInService, OptionsAreCheckedBeforeAnythingRuns) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
    };
    const Case cases[] = {
        {{"--port=0", "--delay=10", "--notice=1250", "--split=5", "--close-after=3",
          "--greeting-ms=20", "--silent-ms=30", "--idle-ms=40", "--ready-fd=3"},
         true},
        {{"--ready-fd=2"}, false},
        {{"--ready-fd="}, false},
        {{"--greeting-ms=0"}, false},
        {{"--silent-ms=0"}, false},
        {{"--idle-ms=600001"}, false},
        {{"--notice=1251"}, false},
        {{"--port=70000"}, false},
        {{"--port="}, false},
        {{"--delay=-1"}, false},
        {{"--split=0"}, false},
        {{"--close-after=x"}, false},
        {{"--answer"}, false},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"quorvex-service"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ServiceOptions options;
        std::string error;
        EXPECT_EQ(ParseServiceOptions(static_cast<int>(argv.size()), argv.data(), options, error),
                  c.ok)
            << c.args[0];
        EXPECT_EQ(error.empty(), c.ok) << c.args[0];
    }
    // The program's client, heartbeating at its period, is never silent long enough to give its
    // place, let alone to be closed.
    const ServiceOptions defaults;
    EXPECT_GE(std::chrono::milliseconds(defaults.silentMs), 2 * NetClientTiming().heartbeat);
    EXPECT_GT(defaults.idleMs, defaults.silentMs);
}

}  // namespace
