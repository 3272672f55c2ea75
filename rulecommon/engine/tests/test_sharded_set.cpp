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
    EXPECT_TRUE(set.Insert(L"1\uFF0B;\uFF0B2;"));
    EXPECT_FALSE(set.Insert(L"1\uFF0B;\uFF0B2;"));
    EXPECT_TRUE(set.Insert(L""));
    EXPECT_TRUE(set.Insert(L"b"));
    EXPECT_FALSE(set.Insert(L"c"));  // full
    EXPECT_FALSE(set.Contains(L"c"));
    EXPECT_TRUE(set.Contains(L""));
    EXPECT_EQ(set.Size(), 3u);

    set.Clear();
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_FALSE(set.Contains(L"b"));
    EXPECT_TRUE(set.Insert(L"c"));
}

// Workers insert the same keys at once, each in its own order: every key is new to at most
// one of them, and a set never holds more than its limit, however the inserts interleave.
template <class Key, class MakeKey>
void InsertTheSameKeysOnEightWorkers(size_t limit, MakeKey makeKey) {
    constexpr int kWorkers = 8;
    constexpr int kKeys = 2000;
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
        InsertTheSameKeysOnEightWorkers<std::wstring>(limit, text);
        InsertTheSameKeysOnEightWorkers<uint64_t>(limit, pair);
    }
}

}  // namespace
