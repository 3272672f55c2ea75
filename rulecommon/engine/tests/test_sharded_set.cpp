#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "rulecommon/engine/ShardedSet.h"

namespace {

TEST(ShardedSet, HoldsEachKeyOnceAndRefusesNewKeysWhenFull) {
    TextSet set(3);
    EXPECT_EQ(set.Add(L"1\uFF0B;\uFF0B2;"), TextSet::Added::kNew);
    EXPECT_EQ(set.Add(L"1\uFF0B;\uFF0B2;"), TextSet::Added::kHeld);
    EXPECT_FALSE(set.Insert(L"1\uFF0B;\uFF0B2;"));
    EXPECT_TRUE(set.Insert(L""));
    EXPECT_TRUE(set.Insert(L"b"));
    EXPECT_EQ(set.Add(L"c"), TextSet::Added::kFull);
    EXPECT_FALSE(set.Contains(L"c"));
    EXPECT_EQ(set.Add(L"b"), TextSet::Added::kHeld);
    EXPECT_TRUE(set.Contains(L""));
    EXPECT_EQ(set.Size(), 3u);

    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_FALSE(set.Contains(L"b"));
    EXPECT_TRUE(set.Insert(L"c"));
}

// A set with room for many keys hands its places to the shards in chunks: it still takes in
// exactly as many keys as its limit, also when the places left sit unused in other shards
// (the keys past the first ones all go to one shard here), and refuses the next.
TEST(ShardedSet, AChunkedLimitIsFilledExactly) {
    for (size_t limit : {size_t(10000), size_t(4097), size_t(5000)}) {
        SCOPED_TRACE(limit);
        ShardedSet<uint64_t> set(limit);
        size_t held = 0;
        for (uint64_t k = 0; k < 64; ++k)  // a chunk for most shards
            held += set.Insert(k) ? 1 : 0;
        // Keys that all fall in one shard (by the set's mix of the hash), until one is
        // refused.
        for (uint64_t k = 1000; held <= limit; ++k) {
            if ((k * 0x9E3779B97F4A7C15ull) >> 58 != 0)
                continue;
            if (!set.Insert(k))
                break;
            ++held;
        }
        EXPECT_EQ(held, limit);
        EXPECT_EQ(set.Size(), limit);
        EXPECT_EQ(set.Add(uint64_t(7) << 40), ShardedSet<uint64_t>::Added::kFull);
        EXPECT_EQ(set.Add(3), ShardedSet<uint64_t>::Added::kHeld);
    }
}

// Workers insert the same keys at once, each in its own order: every key is new to at most
// one of them, and a set never holds more than its limit, however the inserts interleave.
template <class Key, class MakeKey>
void InsertTheSameKeysOnEightWorkers(size_t limit, int kKeys, MakeKey makeKey) {
    constexpr int kWorkers = 8;
    ShardedSet<Key> set(limit);
    std::vector<std::atomic<int>> newTo(kKeys);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kKeys; ++i) {
                const int k = (i * 7 + w * 131) % kKeys;
                const Key key = makeKey(k);
                if (set.Insert(key))
                    newTo[k].fetch_add(1);
                EXPECT_TRUE(set.Contains(key) || set.Size() == limit);
            }
        });
    }
    for (auto& t : workers)
        t.join();
    int inserted = 0;
    for (int k = 0; k < kKeys; ++k) {
        EXPECT_LE(newTo[k].load(), 1) << k;
        inserted += newTo[k].load();
        EXPECT_EQ(set.Contains(makeKey(k)), newTo[k].load() == 1) << k;
    }
    EXPECT_EQ(static_cast<size_t>(inserted), std::min<size_t>(limit, kKeys));
    EXPECT_EQ(set.Size(), std::min<size_t>(limit, kKeys));
}

TEST(ShardedSet, WorkersInsertingTheSameKeysAtOnceSeeEachOneNewOnce) {
    auto text = [](int k) { return L"k" + std::to_wstring(k) + L";"; };
    auto pair = [](int k) { return (uint64_t(k % 50) << 32) | uint64_t(k / 50); };
    for (size_t limit : {size_t(5000), size_t(700)}) {
        InsertTheSameKeysOnEightWorkers<std::wstring>(limit, 2000, text);
        InsertTheSameKeysOnEightWorkers<uint64_t>(limit, 2000, pair);
    }
    // A limit whose first places go to the shards in chunks, more keys than it.
    InsertTheSameKeysOnEightWorkers<uint64_t>(4500, 6000, pair);
    InsertTheSameKeysOnEightWorkers<std::wstring>(4500, 6000, text);
}

}  // namespace
