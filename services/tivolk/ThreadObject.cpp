/*
 * Runs one routine on its own thread and ends it by request within a bounded wait. The object and
 * the thread each hold the `State` block through a shared_ptr, so it outlives whichever lets go
 * first. Stop sets `stopRequested` and the thread answers with `finished`; both directions use the
 * same mutex and condition variable. After the wait, Stop joins a thread that answered and
 * detaches one that did not.
 */
#include "services/tivolk/ThreadObject.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/base/MsClock.h"
#include "platform/runtime/crt_rand.h"

namespace tivolk {

struct StopSignal::State {
    std::mutex mu;
    std::condition_variable cv;
    bool stopRequested = false;
    bool finished = false;
};

namespace {
std::atomic<int> g_running{0};
}  // namespace

bool StopSignal::Requested() const {
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->stopRequested;
}

bool StopSignal::WaitFor(std::chrono::milliseconds period) const {
    std::unique_lock<std::mutex> lock(state_->mu);
    // The predicate makes a request set before the call return at once and keeps a spurious wakeup
    // from counting as one.
    return state_->cv.wait_for(lock, period, [this] { return state_->stopRequested; });
}

ThreadObject::~ThreadObject() {
    Stop();
}

bool ThreadObject::Start(Routine routine) {
    // A routine that returned by itself leaves `thread_` joinable, so Stop must join it before
    // another Start; assigning over a joinable std::thread would terminate the process.
    if (!routine || !Finished() || thread_.joinable())
        return false;
    auto state = std::make_shared<StopSignal::State>();
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    // Counted before the thread exists, so that its own decrement cannot come first.
    g_running.fetch_add(1);
    try {
        thread_ = std::thread([state, address, routine = std::move(routine)] {
            crt_srand(static_cast<unsigned int>(address + plat::TickMs()));
            routine(StopSignal(state.get()));
            {
                std::lock_guard<std::mutex> lock(state->mu);
                state->finished = true;
            }
            state->cv.notify_all();
            g_running.fetch_sub(1);
        });
    } catch (const std::system_error& e) {
        g_running.fetch_sub(1);
        std::fprintf(stderr, "tivolk: cannot start a thread: %s\n", e.what());
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool ThreadObject::Stop(std::chrono::milliseconds wait) {
    if (!thread_.joinable())
        return true;
    if (thread_.get_id() == std::this_thread::get_id()) {
        // A routine that ends its own thread object cannot wait for itself.
        std::lock_guard<std::mutex> lock(state_->mu);
        state_->stopRequested = true;
        thread_.detach();
        return false;
    }
    bool ended;
    {
        std::unique_lock<std::mutex> lock(state_->mu);
        state_->stopRequested = true;
        state_->cv.notify_all();
        ended = state_->cv.wait_for(lock, wait, [this] { return state_->finished; });
    }
    if (ended) {
        thread_.join();
        return true;
    }
    thread_.detach();
    std::fprintf(stderr, "tivolk: a thread did not end within %lld ms and was abandoned\n",
                 static_cast<long long>(wait.count()));
    return false;
}

bool ThreadObject::Finished() const {
    if (!state_)
        return true;
    std::lock_guard<std::mutex> lock(state_->mu);
    return state_->finished || !thread_.joinable();
}

int ThreadObject::RunningCount() {
    return g_running.load();
}

}  // namespace tivolk
