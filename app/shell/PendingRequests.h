#pragma once
// The generation requests that wait for their answer: sequence number -> the time the request
// was built, in whole seconds. The shell keeps one table; its size tells the rule frame that a
// request is pending (no further generation may start).
//
// Sequence numbers: the table's counter starts at rand() when the first request is entered;
// each request adds rand() % 121 + 1 before it is used, so consecutive numbers strictly
// increase by 1 to 121. Counter and entry change together under the table's lock.
//
// Expiry: a request older than kExpirySeconds is dropped by ExpireOne, at most one per call
// (the frame's timer calls it every 500 ms), so with whole seconds a request expires between 5
// and about 6.5 seconds after it was built. The lock is released before ExpireOne returns; the
// caller tells the user afterwards, never while the table is locked.
//
// Threads: every operation takes the table's lock and may run on any thread (the UI thread
// enters, expires and counts; the service client's work thread takes answers).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

class PendingRequests {
public:
    static constexpr int64_t kExpirySeconds = 5;
    // Whole seconds of a clock that never goes back; tests step it by hand.
    using Clock = std::function<int64_t()>;

    // Without a clock the steady clock is used.
    explicit PendingRequests(Clock clock = {});
    PendingRequests(const PendingRequests&) = delete;
    PendingRequests& operator=(const PendingRequests&) = delete;

    // Advances the counter and enters the request with the current time; returns its number.
    int64_t Add();
    // Removes the request; true when it was waiting.
    bool Take(int64_t sequence);
    size_t Size() const;
    // Drops the first request (in sequence order) older than kExpirySeconds; true, with its
    // number in *sequence when given, when one was dropped.
    bool ExpireOne(int64_t* sequence = nullptr);
    // Requests dropped by ExpireOne so far.
    uint64_t Expired() const;

private:
    Clock clock_;
    mutable std::mutex mutex_;
    std::map<int64_t, int64_t> sent_;  // sequence -> seconds
    int64_t counter_ = 0;
    bool counting_ = false;
    uint64_t expired_ = 0;
};
