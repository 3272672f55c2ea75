#pragma once
// The thread object of every long-running thread: Start runs a member procedure of an object
// on a new thread; the procedure polls IsStopRequested() and returns when it is set. Stop
// requests the end and waits for it at most the stop wait (3000 ms); a thread that has not
// ended by then is abandoned (detached, its shared state kept alive) and a diagnostic is
// logged. No wait is unbounded. Stop is the object's last operation.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class ThreadHelper {
public:
    static constexpr std::chrono::milliseconds kStopWait{3000};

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
        return StartThread([procedure, data] { (data->*procedure)(); });
    }

    void Stop();

    bool IsStopRequested() const { return state_->stop.load() != 0; }
    bool IsDone() const { return state_->done.load() != 0; }

private:
    // Shared with the thread, so an abandoned thread never touches a destroyed object.
    struct State {
        std::atomic<int> done{1};  // 1 while no thread runs
        std::atomic<int> stop{0};
        std::mutex mutex;
        std::condition_variable ended;  // the event: signalled when the procedure returns
        bool signalled = true;
    };

    bool StartThread(std::function<void()> procedure);

    std::chrono::milliseconds stopWait_;
    std::shared_ptr<State> state_;
    std::thread thread_;
    bool closed_ = false;
};
