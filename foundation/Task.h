#pragma once
// A unit of work for the service library's worker pools: an object and one of its member
// procedures, run once per start on a pool thread, with the flags by which it is waited for
// and asked to stop. The procedure polls CanContinue() (or IsStopRequested()) and returns when
// a stop was requested.
//
// States: done (idle) -> started (StartL / StartH) -> executing -> done. A start is refused
// while the task is busy. The flags are atomics: they are written on one thread and read on
// another.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "foundation/TivolkBinding.h"
#include "interfaces/iTask.h"

template <class T>
class Task : public iTask {
public:
    using Procedure = void (T::*)();

    // `pools`: the service instance whose pools run the task; null means this module's
    // instance (GetTivolkPtr) at each start.
    explicit Task(iTivolkProxy* pools = nullptr) : pools_(pools) {}

    // A busy task is stopped and waited for: a pool thread may still be inside Execute.
    virtual ~Task() {
        if (IsBusy())
            Stop();
        Wait();
    }

    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Blocks until the task is done and no pool holds it any more (a pool thread lets go of
    // it just after Execute has marked it done); returns at once when both hold. Once Wait
    // has returned, the owner may destroy the task.
    void Wait() override {
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait(lock, [this] { return done_.load() != 0 && held_ == 0; });
    }

    void Stop() override { stop_.store(1); }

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
        if (object && procedure)
            (object->*procedure)();
        std::lock_guard<std::mutex> lock(mutex_);
        object_ = nullptr;
        procedure_ = nullptr;
        done_.store(1);
        ended_.notify_all();
    }

    // The pool holds the task no more.
    void Released() override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_ > 0)
            --held_;
        ended_.notify_all();
    }

    // Starts the procedure on the shared pool. False, with nothing changed, while the task is
    // busy or without the service library.
    bool StartL(T* object, Procedure procedure) { return Start(object, procedure, false); }

    // The same on the pool of 64 threads.
    bool StartH(T* object, Procedure procedure) { return Start(object, procedure, true); }

    void SetPools(iTivolkProxy* pools) { pools_.store(pools); }
    iTivolkProxy* Pools() const {
        iTivolkProxy* pools = pools_.load();
        return pools ? pools : GetTivolkPtr();
    }

private:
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
        }
        if (wide)
            pools->RunTask64(this);
        else
            pools->RunTask(this);
        return true;
    }

    std::mutex mutex_;  // guards object_, procedure_ and held_, orders done_ with Wait
    std::condition_variable ended_;
    int held_ = 0;  // starts handed to a pool that has not yet called Released
    std::atomic<int> done_{1};
    std::atomic<int> stop_{0};
    T* object_ = nullptr;
    Procedure procedure_ = nullptr;
    std::atomic<iTivolkProxy*> pools_;
};
