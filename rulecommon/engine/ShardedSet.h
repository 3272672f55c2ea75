#pragma once
// ShardedSet: a set that every worker of a run adds to and asks at once (what a run has seen or
// tried, kept distinct: texts, or numbers that stand for them). The keys are spread by their
// hash over shards, each with its own lock on cache lines of its own, so workers that touch
// different keys seldom wait for each other; one lock for the whole set made the workers of a
// run take turns. TextSet is the set of wide texts.
//
// A set may have a limit: it then never holds more keys than that, and a new key that finds it
// full is refused. The places under the limit are handed to the shards a chunk at a time while
// many are left, and one at a time near the limit; a shard uses its own places first, then
// takes new ones from the limit, and once the limit is given out, places that other shards took
// and have not used. So a set refuses a key only when every place holds a key, as one count of
// the whole set did, without that count being a line that every insert of every worker writes.
// A set without a limit counts nothing shared.
//
// A shard keeps its keys (a text with its characters) in memory of its own, taken from the heap
// in blocks: a worker that adds a key seldom goes to the heap for it, where a block freed by
// another thread (the last run's keys) is cold to it. Clear keeps that memory for the next keys
// of a shard that held few (sets cleared for every attempt of a search), and gives back that of
// one that held many.
//
// Insert, Add and Contains may run on several threads at once; Clear runs while no other thread
// uses the set.
#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory_resource>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>

// How a shard stores its keys: as they are, or a text in the shard's own memory, which texts
// are looked up in without a copy.
template <class Key>
struct ShardedSetKeys {
    using Stored = Key;
    using Hash = std::hash<Key>;
    using Equal = std::equal_to<Key>;
    static const Key& View(const Key& key) { return key; }
};

template <>
struct ShardedSetKeys<std::wstring> {
    using Stored = std::pmr::wstring;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::wstring_view text) const {
            return std::hash<std::wstring_view>()(text);
        }
    };
    using Equal = std::equal_to<>;
    static std::wstring_view View(const std::wstring& key) { return key; }
};

template <class Key>
class ShardedSet {
public:
    static constexpr size_t kNoLimit = std::numeric_limits<size_t>::max();

    // What Add did with a key.
    enum class Added {
        kNew,   // it was new and is held now
        kHeld,  // it was held already
        kFull,  // it was new, and the set full: it is not held
    };

    explicit ShardedSet(size_t limit = kNoLimit) : m_limit(limit) {}
    ShardedSet(const ShardedSet&) = delete;
    ShardedSet& operator=(const ShardedSet&) = delete;

    Added Add(const Key& key) {
        Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.lock);
        Keys& keys = shard.Held();
        if (keys.count(Traits::View(key)) != 0)
            return Added::kHeld;
        // A place is taken before the key goes in, so that workers adding at once never take
        // the set beyond its limit, not even for a moment.
        if (m_limit != kNoLimit && !TakePlace(shard))
            return Added::kFull;
        keys.emplace(Traits::View(key));
        shard.size.store(shard.size.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        return Added::kNew;
    }

    // True when the key was new and the set had room for it (it is then held).
    bool Insert(const Key& key) { return Add(key) == Added::kNew; }

    bool Contains(const Key& key) const {
        const Shard& shard = ShardOf(key);
        std::lock_guard<std::mutex> lock(shard.lock);
        return shard.keys && shard.keys->count(Traits::View(key)) != 0;
    }

    // Keys held, with those that have taken their place and are going in.
    size_t Size() const {
        size_t held = 0;
        if (m_limit == kNoLimit) {
            for (const Shard& shard : m_shards)
                held += shard.size.load(std::memory_order_relaxed);
            return held;
        }
        size_t unused = 0;
        for (const Shard& shard : m_shards)
            unused += shard.credit.load();
        const size_t given = m_given.load();
        return given - std::min(unused, given);
    }

    // No other thread uses the set meanwhile, so no lock is taken, and shards that hold
    // nothing are only looked at (sets of a search may be cleared for every attempt).
    void Clear() {
        if (m_given.load(std::memory_order_relaxed) != 0)
            m_given.store(0, std::memory_order_relaxed);
        for (Shard& shard : m_shards) {
            if (shard.credit.load(std::memory_order_relaxed) != 0)
                shard.credit.store(0, std::memory_order_relaxed);
            if (!shard.keys || shard.keys->empty())
                continue;
            shard.size.store(0, std::memory_order_relaxed);
            if (shard.keys->size() <= kKeepMemoryUpTo) {
                shard.keys->clear();
            } else {
                shard.keys.reset();
                shard.memory.release();
            }
        }
    }

private:
    static constexpr int kShardBits = 6;
    // Places a shard takes at once while more than kFewLeft are left.
    static constexpr size_t kChunk = 32;
    static constexpr size_t kFewLeft = 2 * kChunk << kShardBits;

    using Traits = ShardedSetKeys<Key>;
    using Keys = std::pmr::unordered_set<typename Traits::Stored, typename Traits::Hash,
                                         typename Traits::Equal>;
    // Clear keeps the memory of a shard that held at most this many keys.
    static constexpr size_t kKeepMemoryUpTo = 1024;
    static std::pmr::pool_options MemoryOptions() {
        std::pmr::pool_options options;
        options.max_blocks_per_chunk = 256;
        options.largest_required_pool_block = 4096;
        return options;
    }

    struct alignas(64) Shard {
        mutable std::mutex lock;
        std::pmr::unsynchronized_pool_resource memory{MemoryOptions()};
        std::optional<Keys> keys;       // made at the first key, in `memory`
        std::atomic<size_t> size{0};    // keys->size(), written under the lock
        std::atomic<size_t> credit{0};  // places taken from the limit and not used yet

        Keys& Held() {
            if (!keys)
                keys.emplace(&memory);
            return *keys;
        }
    };

    static bool TakeCredit(Shard& shard) {
        size_t credit = shard.credit.load();
        while (credit > 0) {
            if (shard.credit.compare_exchange_weak(credit, credit - 1))
                return true;
        }
        return false;
    }

    // One place under the limit for a new key of the shard (whose lock is held).
    bool TakePlace(Shard& shard) {
        if (TakeCredit(shard))
            return true;
        size_t given = m_given.load();
        while (given < m_limit) {
            if (m_limit - given > kFewLeft) {
                // A chunk, of which the shard keeps the rest. While the rest is on its way to
                // the shard the grant counts as open, so that a shard that finds the limit
                // given out waits for it rather than refuse a key with places still unused.
                m_granting.fetch_add(1);
                if (m_given.compare_exchange_weak(given, given + kChunk)) {
                    shard.credit.fetch_add(kChunk - 1);
                    m_granting.fetch_sub(1);
                    return true;
                }
                m_granting.fetch_sub(1);
            } else if (m_given.compare_exchange_weak(given, given + 1)) {
                return true;
            }
        }
        // The limit is given out: a place that another shard took and has not used.
        while (m_granting.load() != 0)
            std::this_thread::yield();
        for (Shard& other : m_shards) {
            if (TakeCredit(other))
                return true;
        }
        return false;
    }

    // The hash mixed (Fibonacci hashing) so that its high bits pick the shard: integer keys
    // hash to themselves, and the shard's own table buckets by the low bits.
    Shard& ShardOf(const Key& key) const {
        const uint64_t mixed = static_cast<uint64_t>(std::hash<Key>()(key)) * 0x9E3779B97F4A7C15ull;
        return m_shards[mixed >> (64 - kShardBits)];
    }

    const size_t m_limit;
    mutable std::array<Shard, size_t(1) << kShardBits> m_shards;
    // Places handed to the shards (at most the limit), and chunks on their way to a shard.
    alignas(64) std::atomic<size_t> m_given{0};
    std::atomic<int> m_granting{0};
};

using TextSet = ShardedSet<std::wstring>;
