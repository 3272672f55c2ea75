#pragma once
// One running program per data folder (the user's, foundation/dirs/UserDataDir.h: an installed
// program's folder may not be writable, and runs with different data folders, as tests in
// parallel, never meet). The first start holds a lock on the file kLockFileName in the data
// folder for as long as the object lives (the system lets it go when the process ends, so a
// file left behind by a crash blocks nothing) and listens on a local socket of that folder (an
// abstract Unix socket named after the user and the folder). A later start finds the lock held,
// connects to that socket and asks the first program to show its window maximised and in
// front, then ends.
//
// Threads: Acquire and the destructor on the owner's thread. The show request reaches the
// first program on its listener thread: the callback must hand the work to the UI thread
// (post it) and return.
#include <functional>
#include <memory>
#include <string>

#include "foundation/tasks/ThreadHelper.h"

class SingleInstance {
public:
    static constexpr const char* kLockFileName = ".varnel.lock";

    enum class Result {
        kFirst,           // this start holds the lock and listens
        kAlreadyRunning,  // another start holds the lock; it was asked to show its window
        kUnlocked,        // the lock file cannot be made (the folder is not writable) and no
                          // other start answers: this start goes on without the lock
    };

    // folder: the data folder (UTF-8); "" when there is none (no lock file then).
    explicit SingleInstance(std::string folder);
    ~SingleInstance();  // stops listening, lets the lock go
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock or asks the running program to show itself. onShowRequest runs on the
    // listener thread for every later start while this object lives.
    Result Acquire(std::function<void()> onShowRequest);

    // Whether the running program took the request (after kAlreadyRunning).
    bool Signalled() const { return signalled_; }

private:
    struct Listener;
    bool Listen(std::function<void()> onShowRequest);
    bool AskToShow();

    std::string folder_;
    std::string socketName_;  // abstract name, without the leading zero byte
    int lockFd_ = -1;
    int listenFd_ = -1;
    int wakeFd_ = -1;  // an eventfd: written once to wake the listener for its stop
    bool signalled_ = false;
    ThreadHelper listener_;
};
