#pragma once
// A unit of work for the service library's worker pools: an object and one of its member
// procedures, run once per start on a pool thread, with the flags by which it is waited for
// and asked to stop. The procedure polls CanContinue() (or IsStopRequested()) and returns when
// a stop was requested.
//
// States: done (idle) -> started (StartL / StartH) -> executing -> done. A start is refused
// while the task is busy. The flags are atomics: they are written on one thread and read on
// another.
//
// Safety nets
// - No exception leaves Execute: one thrown by the procedure is logged and the run counts as
//   failed (FailedRuns); the pool thread and the process go on.
// - A start that no pool takes (the process is exiting) is refused and counts as failed.
// - Waits are bounded once a stop has been requested: Wait then lasts at most the stop wait
//   (3000 ms) and reports a task still running in the log. Without a stop request Wait lasts
//   as long as the run (a generation run may take minutes).
// - The memory of a task that a pool still holds cannot be given back: the destructor stops
//   the task and waits until the pool lets go of it, reporting every stop wait that runs out.
//   An owner that cannot afford that abandons a task that did not end instead of destroying
//   it (iEngine does).
#include <cxxabi.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>

#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/iTask.h"

// Lets one thread wait for the first of several tasks to end: each task given the signal
// (Task::SetEndSignal) notifies it once it is done. The waiter checks its condition (a task
// IsDone) under WaitFor, so an end between the check and the wait is never missed.
class TaskEndSignal {
public:
    void Notify() {
        { std::lock_guard<std::mutex> lock(mutex_); }
        changed_.notify_all();
    }
    // Waits until `done` holds or `period` has passed; returns `done`'s last answer.
    template <class Done>
    bool WaitFor(std::chrono::milliseconds period, Done done) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, period, done);
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
};

template <class T>
class Task : public iTask {
public:
    using Procedure = void (T::*)();
    static constexpr std::chrono::milliseconds kStopWait{3000};

    // `pools`: the service instance whose pools run the task; null means this module's
    // instance (GetTivolkPtr) at each start.
    explicit Task(iTivolkProxy* pools = nullptr) : pools_(pools) {}

    // A busy task is stopped and waited for until the pool lets go of it: a pool thread may
    // still be inside Execute.
    virtual ~Task() {
        if (IsBusy())
            Stop();
        while (!WaitForEnd()) {
        }
    }

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Blocks until the task is done and no pool holds it any more (a pool thread lets go of
    // it just after Execute has marked it done); returns at once when both hold. Once a stop
    // has been requested it waits at most the stop wait (see WaitForEnd).
    void Wait() override { WaitForEnd(); }

    // Wait that tells how it ended: true when the task is done and let go of; false when a
    // stop was requested and the task did not end within the stop wait after that (reported
    // in the log; the task stays busy and must not be destroyed while a pool holds it).
    bool WaitForEnd() {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [&] { return Ended() || stop_.load() != 0; });
        return WaitLocked(lock, stopWait_);
    }

    // Waits at most `wait` for the task to end, stop request or not (a caller that shares one
    // deadline among several tasks); true when it ended, false (reported) when it did not.
    bool WaitForEnd(std::chrono::milliseconds wait) {
        std::unique_lock<std::mutex> lock(mutex_);
        return WaitLocked(lock, wait);
    }

    void Stop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(1);
        ended_.notify_all();
    }

    // Stops a busy task; waits in every case, so that a task just done is also let go of.
    void StopAndWait() override {
        if (IsBusy())
            Stop();
        Wait();
    }

    int CanContinue() override { return stop_.load() == 0 ? 1 : 0; }
    int IsStopRequested() override { return stop_.load(); }
    int IsBusy() override { return done_.load() == 0 ? 1 : 0; }
    int IsDone() override { return done_.load(); }

    // Runs the procedure once on the pool thread. Object and procedure are cleared before the
    // task is marked done, so a start made as soon as it is done is never wiped; nothing of
    // the task is touched once the lock is left (its owner may destroy it then).
    void Execute() override {
        T* object;
        Procedure procedure;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            object = object_;
            procedure = procedure_;
        }
        bool failed = false;
        if (object && procedure) {
            try {
                (object->*procedure)();
            } catch (abi::__forced_unwind&) {
                throw;  // a thread being cancelled must unwind
            } catch (const std::exception& e) {
                failed = true;
                LogDiagnostic("A task's procedure threw: %s", e.what());
            } catch (int code) {
                failed = true;
                LogDiagnostic("A task's procedure threw the integer %d.", code);
            } catch (...) {
                failed = true;
                LogDiagnostic("A task's procedure threw an exception of an unknown type.");
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        object_ = nullptr;
        procedure_ = nullptr;
        if (failed)
            failed_.fetch_add(1);
        done_.store(1);
        // No waiter on ended_ is woken here: a wait ends only once the pool has let go of the
        // task as well (Released), and waking it twice would cost its thread a second wake-up.
        if (endSignal_)
            endSignal_->Notify();
    }

    // The pool holds the task no more.
    void Released() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ > 0)
            --held_;
        ended_.notify_all();
    }

    // No pool took the start (called within RunTask, on the starting thread): it ends as a
    // failed run, and Start reports it refused.
    void Refused() override {
        std::lock_guard<std::mutex> lock(mutex_);
        object_ = nullptr;
        procedure_ = nullptr;
        refused_.store(true);
        failed_.fetch_add(1);
        done_.store(1);
        if (held_ > 0)
            --held_;
        ended_.notify_all();
        if (endSignal_)
            endSignal_->Notify();
    }

    // Starts the procedure on the shared pool. False, with nothing changed, while the task is
    // busy or without the service library; false, counted as a failed run, when no pool took
    // it.
    bool StartL(T* object, Procedure procedure) { return Start(object, procedure, false); }

    // The same on the pool of 64 threads.
    bool StartH(T* object, Procedure procedure) { return Start(object, procedure, true); }

    void SetPools(iTivolkProxy* pools) { pools_.store(pools); }
    iTivolkProxy* Pools() const {
        iTivolkProxy* pools = pools_.load();
        return pools ? pools : GetTivolkPtr();
    }

    // Runs that failed: the procedure threw, or no pool took the start.
    int FailedRuns() const { return failed_.load(); }

    // The signal notified each time a run ends (null: none). It must outlive every run of
    // the task; set it while the task is done.
    void SetEndSignal(TaskEndSignal* signal) {
        std::lock_guard<std::mutex> lock(mutex_);
        endSignal_ = signal;
    }

    // How long a wait lasts after a stop request (tests shorten it). Set it while no other
    // thread waits for the task.
    void SetStopWait(std::chrono::milliseconds wait) {
        std::lock_guard<std::mutex> lock(mutex_);
        stopWait_ = wait;
    }
    std::chrono::milliseconds StopWait() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopWait_;
    }

private:
    bool Ended() const { return done_.load() != 0 && held_ == 0; }

    bool WaitLocked(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds wait) {
        if (ended_.wait_for(lock, wait, [this] { return Ended(); }))
            return true;
        lock.unlock();
        LogDiagnostic("A task did not end within %lld ms of its stop request.",
                      static_cast<long long>(wait.count()));
        return false;
    }

    bool Start(T* object, Procedure procedure, bool wide) {
        iTivolkProxy* pools = Pools();
        if (!pools)
            return false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (done_.load() == 0)
                return false;
            object_ = object;
            procedure_ = procedure;
            stop_.store(0);
            done_.store(0);
            ++held_;
            refused_.store(false);
        }
        if (wide)
            pools->RunTask64(this);
        else
            pools->RunTask(this);
        // A pool that cannot take the task calls Refused before RunTask returns; one that took
        // it may have run it already, but no other start can have begun meanwhile. Read without
        // the lock, which a pool thread running the task may be holding just now.
        return !refused_.load();
    }

    std::mutex mutex_;  // guards object_, procedure_, held_; orders done_ with Wait
    std::condition_variable ended_;
    int held_ = 0;                      // starts handed to a pool that has not yet called Released
    std::atomic<bool> refused_{false};  // the last start was refused by the pools
    std::chrono::milliseconds stopWait_{kStopWait};
    TaskEndSignal* endSignal_ = nullptr;  // under mutex_
    std::atomic<int> done_{1};
    std::atomic<int> stop_{0};
    std::atomic<int> failed_{0};
    T* object_ = nullptr;
    Procedure procedure_ = nullptr;
    std::atomic<iTivolkProxy*> pools_;
};
