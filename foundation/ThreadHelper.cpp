/*
 * Runs a procedure on its own thread and ends it within a bounded wait. StartThread resets the
 * shared flags and launches; after the procedure returns, the thread sets done, then signalled.
 * Stop raises the stop flag, waits on signalled, and then joins or detaches.
 */
#include "foundation/ThreadHelper.h"

#include <cstdint>
#include <system_error>

#include "foundation/LogBinding.h"
#include "platform/base/MsClock.h"
#include "platform/runtime/crt_rand.h"

ThreadHelper::ThreadHelper(std::chrono::milliseconds stopWait)
    : stopWait_(stopWait), state_(std::make_shared<State>()) {}

ThreadHelper::~ThreadHelper() {
    if (!closed_)
        Stop();
}

bool ThreadHelper::StartThread(std::function<void()> procedure) {
    if (closed_ || state_->done.load() == 0)
        return false;
    // A thread that has ended by itself leaves its handle behind; collect it first.
    if (thread_.joinable())
        thread_.join();

    state_->stop.store(0);
    // Cleared before the thread exists: done later, this could overwrite the 1 of a procedure that
    // returns at once.
    state_->done.store(0);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->signalled = false;
    }
    const auto seed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) + plat::TickMs());
    try {
        thread_ = std::thread([state = state_, procedure = std::move(procedure), seed] {
            // Each thread draws its own sequence.
            crt_srand(seed);
            procedure();
            state->done.store(1);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->signalled = true;
            state->ended.notify_all();
        });
    } catch (const std::system_error&) {
        // Back to the idle state, so a later start may be tried and Stop returns without waiting.
        state_->done.store(1);
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->signalled = true;
        return false;
    }
    return true;
}

void ThreadHelper::Stop() {
    if (closed_)
        return;
    closed_ = true;
    // Nothing was ever started, or the last start failed.
    if (!thread_.joinable() && state_->done.load() == 1)
        return;

    state_->stop.store(1);
    bool ended;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        // The predicate also catches a thread that signalled before this wait began.
        ended = state_->ended.wait_for(lock, stopWait_, [this] { return state_->signalled; });
    }
    if (ended) {
        thread_.join();  // the procedure has returned; only the thread's exit remains
        return;
    }
    thread_.detach();
    // IsDone() is true from here on, although the abandoned procedure may still be running.
    state_->done.store(1);
    LogError("Thread did not end within %lld ms of Stop and was abandoned.",
             static_cast<long long>(stopWait_.count()));
}
