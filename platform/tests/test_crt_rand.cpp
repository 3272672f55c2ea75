/*
 * Checks the seeded generator: known first draws for seed 1, a bounded range, the same sequence
 * after reseeding, and equal first draws on two threads given equal seeds.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/runtime/crt_rand.h"

TEST(CrtRand, SeededSequenceMatchesTheClassicGenerator) {
    crt_srand(1);
    // The first draws of the classic generator after seed 1.
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected)
        EXPECT_EQ(crt_rand(), e);
}

TEST(CrtRand, StaysInRangeAndReseedRepeats) {
    crt_srand(12345);
    std::vector<int> first;
    for (int i = 0; i < 1000; ++i) {
        int r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
        first.push_back(r);
    }
    crt_srand(12345);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(crt_rand(), first[i]);
}

TEST(CrtRand, EachThreadHasItsOwnState) {
    crt_srand(7);
    int here = crt_rand();
    int there = -1;
    std::thread t([&] {
        crt_srand(7);
        there = crt_rand();
        crt_srand(99);  // must not disturb the main thread
    });
    // The join must come before there is read: the thread writes it by reference, and the
    // comparison would otherwise race with that write.
    t.join();
    EXPECT_EQ(here, there);
    crt_srand(7);
    EXPECT_EQ(crt_rand(), here);
}
