#include "foundation/tasks/ThreadHelper.h"

#include <cstdint>
#include <system_error>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/MsClock.h"
#include "platform/runtime/crt_rand.h"

namespace {
std::atomic<int> g_running{0};
}  // namespace

bool ThreadHelper::StopSignal::Requested() const {
    return state_->stop.load() != 0;
}

// A wait ends on a stop or a wake and takes the wake, so the next wait waits again.
bool ThreadHelper::StopSignal::WaitFor(std::chrono::milliseconds period) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait_for(lock, period,
                             [this] { return state_->stop.load() != 0 || state_->woken; });
    state_->woken = false;
    return state_->stop.load() != 0;
}

bool ThreadHelper::StopSignal::Wait() const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    state_->changed.wait(lock, [this] { return state_->stop.load() != 0 || state_->woken; });
    state_->woken = false;
    return state_->stop.load() != 0;
}

ThreadHelper::ThreadHelper(std::chrono::milliseconds stopWait)
    : stopWait_(stopWait), state_(std::make_shared<State>()) {}

// Destroyed by its own thread (an owner that ends from within the procedure): the thread is
// let go, and ends when the procedure returns.
ThreadHelper::~ThreadHelper() {
    if (closed_)
        return;
    if (OnOwnThread()) {
        RequestStop();
        thread_.detach();
        return;
    }
    Stop();
}

bool ThreadHelper::OnOwnThread() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return !state_->signalled && state_->running == std::this_thread::get_id();
}

void ThreadHelper::RequestStop() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop.store(1);
    state_->changed.notify_all();
}

void ThreadHelper::Wake() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->woken = true;
    state_->changed.notify_all();
}

int ThreadHelper::RunningCount() {
    return g_running.load();
}

bool ThreadHelper::StartThread(Routine routine) {
    if (closed_ || state_->done.load() == 0)
        return false;
    // A thread that has ended by itself leaves its handle behind; collect it first.
    if (thread_.joinable())
        thread_.join();

    state_->stop.store(0);
    state_->done.store(0);
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->signalled = false;
        state_->woken = false;
    }
    const auto seed = static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) + plat::TickMs());
    g_running.fetch_add(1);
    try {
        thread_ = std::thread([state = state_, routine = std::move(routine), seed] {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->running = std::this_thread::get_id();
            }
            // Each thread draws its own sequence.
            crt_srand(seed);
            routine(StopSignal(state.get()));
            state->done.store(1);
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->running = std::thread::id();
                state->signalled = true;
                state->changed.notify_all();
            }
            g_running.fetch_sub(1);
        });
    } catch (const std::system_error& e) {
        g_running.fetch_sub(1);
        state_->done.store(1);
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->signalled = true;
        LogDiagnostic("A thread could not be started: %s", e.what());
        return false;
    }
    return true;
}

bool ThreadHelper::Stop() {
    return Stop(stopWait_);
}

bool ThreadHelper::Stop(std::chrono::milliseconds wait) {
    if (OnOwnThread()) {
        RequestStop();  // touches only the shared state: the owner may be using the object
        return false;
    }
    if (closed_)
        return true;
    closed_ = true;
    if (!thread_.joinable() && state_->done.load() == 1)
        return true;

    RequestStop();
    bool ended;
    {
        std::unique_lock<std::mutex> lock(state_->mutex);
        ended = state_->changed.wait_for(lock, wait, [this] { return state_->signalled; });
    }
    if (ended) {
        thread_.join();  // the procedure has returned; only the thread's exit remains
        return true;
    }
    thread_.detach();
    state_->done.store(1);
    LogDiagnostic("Thread did not end within %lld ms of Stop and was abandoned.",
                  static_cast<long long>(wait.count()));
    return false;
}
