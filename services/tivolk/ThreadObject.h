#pragma once
// The thread object that carries every pool worker and the bus poller.
//
// Stopping is cooperative: Stop sets the stop request, wakes the routine and waits a bounded
// time for it to return. A thread that does not end in time is abandoned (detached) and a
// diagnostic goes to stderr; everything the routine touches must therefore be owned through
// shared_ptr captured by the routine, never borrowed from the object that stops it.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tivolk {

// What a running routine sees of its thread object.
class StopSignal {
public:
    bool Requested() const;
    // Waits up to `period` or until a stop is requested; true when a stop was requested.
    bool WaitFor(std::chrono::milliseconds period) const;

private:
    friend class ThreadObject;
    struct State;
    explicit StopSignal(State* state) : state_(state) {}
    State* state_;
};

class ThreadObject {
public:
    using Routine = std::function<void(const StopSignal&)>;

    ThreadObject() = default;
    ThreadObject(const ThreadObject&) = delete;
    ThreadObject& operator=(const ThreadObject&) = delete;
    ~ThreadObject();  // Stop with the default wait

    // Starts a thread that seeds crt_srand with this object's address plus the millisecond
    // clock, then runs the routine. Refused (false) while a thread runs, for an empty
    // routine, or when no thread can be made.
    bool Start(Routine routine);

    // Asks the routine to end and waits up to `wait` for it. True when it ended in time (or
    // no thread ran); false when it had to be abandoned.
    bool Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(3000));

    // True while no thread of this object runs (also before the first start).
    bool Finished() const;

    // Threads of this kind currently running in the process (abandoned ones included).
    static int RunningCount();

private:
    std::shared_ptr<StopSignal::State> state_;
    std::thread thread_;
};

}  // namespace tivolk
