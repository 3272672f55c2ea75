#pragma once
// One running program per data folder (the user's, foundation/dirs/UserDataDir.h: an installed
// program's folder may not be writable, and runs with different data folders, as tests in
// parallel, never meet). The first start holds a lock on the file kLockFileName in the data
// folder for as long as the object lives (the system lets it go when the process ends, so a
// file left behind by a crash blocks nothing) and listens on the socket file kSocketName beside
// it. A later start finds the lock held, connects to that socket and asks the first program to
// show its window maximised and in front, then ends.
//
// Only the user reaches the channel: the data folder is made with mode 0700, the socket file
// has mode 0600, and each side checks the other's credentials (SO_PEERCRED): the first program
// serves only peers of its own user, and a later start believes only a listener of its own user
// on a socket file of that user (never one reached through a symbolic link). A socket file left
// by a program that ended without removing it is replaced by the next first start: that start
// holds the lock, so nobody else serves there. When the channel cannot be made, the start goes
// on without it and the log says why.
//
// What stands at either name and is not what the program makes there (at the lock's: anything
// but a regular file, or another user's file this user may not open; at the socket's: anything
// but a socket of this user, such as a folder, a link, a pipe or a regular file) is moved
// aside as it is, to "<name>.damaged" (then "-2", ...), never followed and never deleted, and
// logged; so the lock holds and two runs never share one data folder. An entry another start
// put there between the look and the move is put back. A later start that finds the lock held but
// cannot reach the running program (no channel, the channel in another user's hands, no answer)
// logs why and still ends as kAlreadyRunning: the lock proves that the program runs in this folder.
//
// Threads: Acquire and the destructor on the owner's thread. The listener thread serves every
// connection at once, each with its own deadline (the peer wait), at most kMaxWaiting at a time
// (the oldest goes first), so a slow peer never holds up the next; it sleeps until a connection,
// a byte or a deadline comes. A show request reaches the first program on that thread: the
// callback must hand the work to the user-interface thread (post it) and return.
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "foundation/tasks/ThreadHelper.h"

class SingleInstance {
public:
    static constexpr const char* kLockFileName = ".varnel.lock";
    static constexpr const char* kSocketName = ".varnel.socket";
    // How long either side waits for the other's bytes.
    static constexpr std::chrono::milliseconds kPeerWait{1000};
    static constexpr size_t kMaxWaiting = 16;

    enum class Result {
        kFirst,           // this start holds the lock (and listens, unless Listening() is false)
        kAlreadyRunning,  // another start holds the lock (or, without a lock, answered);
                          // Signalled() says whether it answered
        kUnlocked,        // the lock file cannot be made (the folder is not writable, or what
                          // stands at its name cannot be moved aside) and no other start
                          // answers: this start goes on without the lock
    };

    // folder: the data folder (UTF-8); "" when there is none (no lock file then).
    explicit SingleInstance(std::string folder, std::chrono::milliseconds peerWait = kPeerWait);
    ~SingleInstance();  // stops listening, removes the socket file, lets the lock go
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock or asks the running program to show itself. onShowRequest runs on the
    // listener thread for every later start while this object lives.
    Result Acquire(std::function<void()> onShowRequest);

    // Whether the running program took the request (after kAlreadyRunning).
    bool Signalled() const { return signalled_; }
    // Whether this start serves later ones (after kFirst or kUnlocked).
    bool Listening() const { return listenFd_ >= 0; }

private:
    bool Listen(std::function<void()> onShowRequest);
    // Asks the running program to show itself; false with the reason in *why when it did not
    // take the request.
    bool AskToShow(std::string* why);

    std::string folder_;
    std::chrono::milliseconds peerWait_;
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFd_ = -1;      // an eventfd: written once to wake the listener for its stop
    dev_t socketDev_ = 0;  // the socket file this start made
    ino_t socketIno_ = 0;
    bool signalled_ = false;
    ThreadHelper listener_;
};
