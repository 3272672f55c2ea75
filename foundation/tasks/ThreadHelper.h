#pragma once
// The thread object of every long-running thread of every module (the logger's writer, the
// service library's pool workers and bus poller, the side-file workers): Start runs a member
// procedure of an object, or a routine, on a new thread; the procedure polls
// IsStopRequested() (a routine its StopSignal) and returns when it is set. A routine that has
// nothing to do waits on its StopSignal, which ends on a stop, on its period, or when the owner
// hands it work and calls Wake; a wake given while the routine is busy ends its next wait at
// once, so none is lost. Stop requests the end and waits for it at most the stop wait
// (3000 ms); a thread that has not ended by then is abandoned (detached, its shared state kept
// alive) and a diagnostic goes to the log and to standard error. No wait for a thread's end is
// unbounded (a routine's untimed Wait ends on the stop). Stop is the object's last operation.
//
// An abandoned thread goes on running: everything its procedure touches must outlive it. A
// routine therefore owns what it uses (shared_ptr captured by the routine) and never borrows
// from the object that stops it; a member procedure runs on its data object, which its owner
// keeps while the thread may run.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ThreadHelper {
    struct State;

public:
    static constexpr std::chrono::milliseconds kStopWait{3000};

    // What a running routine sees of its thread object. It stays valid for the whole run of
    // the thread, also after the object has abandoned the thread or is gone.
    class StopSignal {
    public:
        bool Requested() const;
        // Waits up to `period`, until a stop is requested or until the owner wakes the thread
        // (Wake); true when a stop was requested.
        bool WaitFor(std::chrono::milliseconds period) const;
        // Waits until a stop is requested or the owner wakes the thread: for a thread that has
        // nothing to do until its owner gives it work. True when a stop was requested.
        bool Wait() const;

    private:
        friend class ThreadHelper;
        explicit StopSignal(State* state) : state_(state) {}
        State* state_;
    };
    using Routine = std::function<void(const StopSignal&)>;

    explicit ThreadHelper(std::chrono::milliseconds stopWait = kStopWait);
    ~ThreadHelper();  // Stop, when the owner has not stopped it
    ThreadHelper(const ThreadHelper&) = delete;
    ThreadHelper& operator=(const ThreadHelper&) = delete;

    // Runs data->procedure() on a new thread. False when a thread runs, procedure or data is
    // missing, the object was stopped, or the thread cannot be started.
    template <class D>
    bool Start(void (D::*procedure)(), D* data) {
        if (!procedure || !data)
            return false;
        return StartThread([procedure, data](const StopSignal&) { (data->*procedure)(); });
    }

    // Runs routine(signal) on a new thread; refused like the member form, and for an empty
    // routine.
    bool Start(Routine routine) {
        if (!routine)
            return false;
        return StartThread(std::move(routine));
    }

    // Requests the end and waits for it at most the stop wait. True when no thread ran or it
    // ended in time; false when it was abandoned. Called by the running procedure itself it
    // only requests the end (false): a thread cannot wait for itself, and the object stays
    // its owner's (the owner's Stop collects the thread).
    bool Stop();
    // The same with a wait of its own (a caller that shares one deadline among several).
    bool Stop(std::chrono::milliseconds wait);

    // Requests the end without waiting for it: the routine's waits end and IsStopRequested
    // turns true. For an owner that waits for the end in a way of its own (one that keeps
    // its event loop going meanwhile); its Stop then collects the thread.
    void RequestStop();

    // Ends the routine's current wait on its signal, or its next one when it is not waiting,
    // without requesting a stop: the owner has given it work. Any thread may call it.
    void Wake();

    bool IsStopRequested() const { return state_->stop.load() != 0; }
    bool IsDone() const { return state_->done.load() != 0; }

    // Threads of this module started by thread objects and still running (abandoned ones
    // included).
    static int RunningCount();

private:
    // Shared with the thread, so an abandoned thread never touches a destroyed object.
    struct State {
        std::atomic<int> done{1};  // 1 while no thread runs
        std::atomic<int> stop{0};
        std::mutex mutex;
        std::condition_variable changed;  // the end of the procedure, a stop request, a wake
        bool signalled = true;            // the event: set when the procedure has returned
        bool woken = false;               // a wake not yet taken by a wait
        std::thread::id running;          // the thread while it runs (written by itself)
    };

    bool StartThread(Routine routine);
    bool OnOwnThread() const;

    std::chrono::milliseconds stopWait_;
    std::shared_ptr<State> state_;
    std::thread thread_;
    bool closed_ = false;
};
