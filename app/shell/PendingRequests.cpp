/*
 * Tracks waiting requests in a map from sequence number to start second. An entry leaves through
 * Take or ExpireOne, whichever locks first; the other then no longer finds it.
 */
#include "app/shell/PendingRequests.h"

#include <chrono>

#include "platform/runtime/crt_rand.h"

namespace {

int64_t SteadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

PendingRequests::PendingRequests(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(SteadySeconds)) {}

int64_t PendingRequests::Add() {
    // Read before locking, so the supplied clock function never runs under the mutex.
    const int64_t now = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!counting_) {
        counter_ = crt_rand();
        counting_ = true;
    }
    // A draw of 250 gives 250 % 121 + 1 = 9, moving 100 to 109.
    counter_ += crt_rand() % 121 + 1;
    sent_[counter_] = now;
    return counter_;
}

bool PendingRequests::Take(int64_t sequence) {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_.erase(sequence) == 1;
}

size_t PendingRequests::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sent_.size();
}

bool PendingRequests::ExpireOne(int64_t* sequence) {
    const int64_t now = clock_();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sent_.begin(); it != sent_.end(); ++it) {
        // Entered at second 10, a request survives second 15 and is dropped from 16 on.
        if (now - it->second > kExpirySeconds) {
            if (sequence)
                *sequence = it->first;
            sent_.erase(it);
            ++expired_;
            return true;
        }
    }
    return false;
}

uint64_t PendingRequests::Expired() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return expired_;
}
