#pragma once
// ShardedSet: a set that every worker of a run adds to and asks at once (what a run has seen or
// tried, kept distinct: texts, or numbers that stand for them). The keys are spread by their
// hash over shards, each with its own lock on a cache line of its own, so workers that touch
// different keys seldom wait for each other; one lock for the whole set made the workers of a
// run take turns. TextSet is the set of wide texts.
//
// A set may have a limit: it then never holds more keys than that, and a new key that finds it
// full is refused. Insert and Contains may run on several threads at once; Clear runs while no
// other thread uses the set.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_set>

template <class Key>
class ShardedSet {
public:
    explicit ShardedSet(size_t limit = std::numeric_limits<size_t>::max()) : m_limit(limit) {}
    ShardedSet(const ShardedSet&) = delete;
    ShardedSet& operator=(const ShardedSet&) = delete;

    // True when the key was new and the set had room for it (it is then held).
    bool Insert(const Key& key) {
        Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.lock);
        if (shard.keys.count(key) != 0)
            return false;
        // A place is taken before the key goes in, so that workers adding at once never take
        // the set beyond its limit, not even for a moment.
        size_t size = m_size.load(std::memory_order_relaxed);
        do {
            if (size >= m_limit)
                return false;
        } while (!m_size.compare_exchange_weak(size, size + 1, std::memory_order_relaxed));
        shard.keys.insert(key);
        return true;
    }

    bool Contains(const Key& key) const {
        const Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.lock);
        return shard.keys.count(key) != 0;
    }

    // Keys held.
    size_t Size() const { return m_size.load(std::memory_order_relaxed); }

    void Clear() {
        for (Shard& shard : m_shards) {
            std::lock_guard<std::mutex> lock(shard.lock);
            shard.keys.clear();
        }
        m_size.store(0, std::memory_order_relaxed);
    }

private:
    static constexpr int kShardBits = 6;
    struct alignas(64) Shard {
        mutable std::mutex lock;
        std::unordered_set<Key> keys;
    };

    // The hash mixed (Fibonacci hashing) so that its high bits pick the shard: integer keys
    // hash to themselves, and the shard's own table buckets by the low bits.
    Shard& ShardOf(const Key& key) const {
        const uint64_t mixed = static_cast<uint64_t>(std::hash<Key>()(key)) * 0x9E3779B97F4A7C15ull;
        return m_shards[mixed >> (64 - kShardBits)];
    }

    const size_t m_limit;
    std::atomic<size_t> m_size{0};
    mutable std::array<Shard, size_t(1) << kShardBits> m_shards;
};

using TextSet = ShardedSet<std::wstring>;
