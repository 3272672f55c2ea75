#pragma once
// A stand-in for the service the program talks to, for running the program and its tests on
// one machine. It listens on 127.0.0.1, greets every connection with a key message (enciphered
// with the default frame key) and from then on speaks under that connection's key: a
// generation request (type 8981) comes back as it was sent, with "SVR_TAG" "YES" added to its
// "FRAME_HEAD"; a hello request (type 1251) is answered with the notices, reject and pushed
// rule the options ask for; heartbeats are dropped, and what it cannot read is ignored. Every
// frame it sends stays within the sizes the client accepts, unless told to send oversize ones.
//
// It runs on one thread: Run polls the listening socket, the connections and a stop
// descriptor. One line per event goes to the event stream (see Run).
//
// A local peer cannot make it hold without limit: at most kMaxPeers connections at once, a
// connection that has not greeted under its key within the greeting time is closed (so idle
// sockets do not keep the places), a greeted peer that sends no heartbeat or readable message
// within the idle time is closed, and a peer that leaves more than kMaxUnread bytes of answers
// unread is dropped. Only a whole heartbeat or readable message counts as hearing from a peer:
// stray bytes and unreadable frames do not. With every place taken, a new connection waits in
// the listening queue until a peer leaves, or takes the place of the peer heard from longest
// ago once that one has been silent for the silent time; a peer heard from within the silent
// time never gives its place. The program's client sends a heartbeat every 8 s, well within
// both times.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"

struct ServiceOptions {
    uint16_t port = 3825;        // 0: any free port
    int answerDelayMs = 0;       // generation answers go out this much later
    bool noAnswer = false;       // generation requests get no answer
    bool wrongSequence = false;  // answers carry the request's "SEQUENCE" plus one
    bool tagNo = false;          // answers carry "SVR_TAG" "NO"
    std::vector<int> notices;    // types 1250, 1255, 1256, 1257 sent at hello
    bool reject = false;         // a reject (1249) at hello
    bool pushRule = false;       // a pushed rule (1265) at hello
    size_t splitBytes = 0;       // writes of at most this many bytes, a little apart (0: whole)
    bool coalesce = false;       // the frames of one answer in one write, with a heartbeat
    bool oversize = false;       // an overlong frame before every generation answer
    int closeAfter = 0;          // close a connection after this many frames from it (0: never)
    bool longFirst = false;      // a 101-byte message before the key message
    int greetingMs = 5000;       // a connection that sends nothing under its key by then is
                                 // closed (a heartbeat or a readable message greets)
    int silentMs = 16000;        // a peer not heard from for this long may give its place
    int idleMs = 30000;          // a greeted peer not heard from for this long is closed
    int readyFd = -1;            // the program writes "port N" here once it listens, then
                                 // closes it (-1: none); a script waits on it
};

// Reads the command line ("--port=N", "--delay=MS", "--no-answer", "--wrong-sequence",
// "--svr-tag-no", "--notice=TYPE" (repeatable), "--reject", "--push-rule", "--split=BYTES",
// "--coalesce", "--oversize", "--close-after=N", "--long-first", "--greeting-ms=MS",
// "--silent-ms=MS", "--idle-ms=MS", "--ready-fd=FD"). False with a message for anything else.
bool ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options,
                         std::string& error);
const char* ServiceUsage();

class StandInService {
public:
    static constexpr size_t kMaxPeers = 64;
    static constexpr size_t kMaxUnread = size_t{4} << 20;

    StandInService(ServiceOptions options, std::FILE* events);
    ~StandInService();
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // Binds 127.0.0.1 on the options' port; false with a message when it cannot.
    bool Listen(std::string& error);
    uint16_t Port() const { return port_; }

    // Serves until stopFd becomes readable. Event lines (C is the connection's number):
    // "connected C", "key C LENGTH", "heartbeat C", "request C TYPE", "unreadable C BYTES",
    // "incomplete C" (a generation request without "RULE" or "SEQUENCE"), "answered C SEQUENCE",
    // "unanswered C SEQUENCE", "too-large C BYTES", "closing C" (after the frame limit), "closed C"
    // (the peer closed or failed), "ungreeted C" (closed: no greeting within the greeting time),
    // "idle C" (closed: not heard from within the idle time), "replaced C" (closed: silent, its
    // place taken by a new connection), "unread C BYTES" (dropped: more than kMaxUnread bytes not
    // taken), "shared C RULE UID" (a rule sent to another user, type 1264: RULE is "export" when
    // the request carries an export tree with its main rule, else "none"; UID is the receiving
    // user's id with every byte outside '!' to '~' as '?').
    void Run(int stopFd);

private:
    struct Peer;
    void Accept();
    void Greet(Peer& peer);
    void Heard(Peer& peer);                         // a heartbeat or a readable message came
    uint64_t CloseByMs(const Peer& peer) const;     // closed when not heard from by then
    uint64_t GivesWayAtMs(const Peer& peer) const;  // its place may be taken from then on
    // With every place taken, the peer heard from longest ago; else none.
    Peer* Quietest() const;
    bool Receive(Peer& peer);  // false when the connection is to be closed
    bool HandleMessage(Peer& peer, const std::string& text);
    void AnswerHello(Peer& peer);
    void AnswerGeneration(Peer& peer, serialize_utf8& request, serialize_utf8& head);
    void RecordSharedRule(unsigned long long id, const serialize_utf8& request);
    std::string Seal(Peer& peer, const std::string& message);
    void Schedule(Peer& peer, const std::vector<std::string>& frames, int delayMs);
    bool Flush(Peer& peer);  // writes what is due; false on a write error
    void Event(const char* format, ...) __attribute__((format(printf, 2, 3)));

    ServiceOptions options_;
    std::FILE* events_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    uint64_t nextPeer_ = 0;
    std::vector<std::unique_ptr<Peer>> peers_;
};
