/*
 * Checks the step pool with small cases worked by hand and with a slow reference that counts
 * through every number. A pool is set up with a count for each row and a number of steps; its
 * sequences hold row indices, and no row may occur more often than its count. DrawSequence gives a
 * random sequence, while NextSequence gives the one that follows in a fixed cyclic order.
 * Admissible states the rule for both, and CountedNext builds the reference walk on it. Random
 * cases use fixed seeds, so a failure can be repeated.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/ZZSStepPool.h"

namespace {

using Seq = std::vector<int>;

// A count of zero or below forbids the row altogether. With counts {2, -3, 1}, {0, 0} passes and
// {2, 2} does not.
bool Admissible(const Seq& seq, const std::vector<int>& counts) {
    for (size_t row = 0; row < counts.size(); ++row) {
        if (std::count(seq.begin(), seq.end(), static_cast<int>(row)) > std::max(counts[row], 0))
            return false;
    }
    return true;
}

// The enumeration counted through one number at a time: the walk as its definition reads.
Seq CountedNext(const Seq& seq, const std::vector<int>& counts, const Seq& distinct) {
    // The sequence is read as a number in base k, first entry most significant, each digit being a
    // row's position in distinct. With distinct {0, 2}, {0, 2} is 01 = 1, and the next number, 10
    // = 2, reads {2, 0}.
    const uint64_t k = distinct.size();
    uint64_t total = 1;
    for (size_t i = 0; i < seq.size(); ++i)
        total *= k;
    uint64_t number = 0;
    for (int row : seq)
        number =
            number * k + static_cast<uint64_t>(std::find(distinct.begin(), distinct.end(), row) -
                                               distinct.begin());
    Seq next(seq.size());
    // Ends only if some admissible sequence exists, so callers must use counts that cover the
    // steps. An admissible start comes back to itself at the latest.
    for (;;) {
        number = number + 1 == total ? 0 : number + 1;
        uint64_t rest = number;
        // Digits come out least significant first, so the entries are filled from the back.
        for (size_t i = next.size(); i-- > 0;) {
            next[i] = distinct[rest % k];
            rest /= k;
        }
        if (Admissible(next, counts))
            return next;
    }
}

}  // namespace

TEST(StepPool, InitListsEnabledRowsByTheirCounts) {
    ZZSStepPool pool;
    ASSERT_TRUE(pool.Init({2, -3, 1, 0}, 2));
    EXPECT_EQ(pool.GetPool(), (Seq{0, 0, 2}));
    EXPECT_EQ(pool.GetDistinct(), (Seq{0, 2}));
    // Two distinct rows in two steps give 2^2 = 4 numbers; the total includes the inadmissible {2,
    // 2}.
    EXPECT_EQ(pool.GetTotal(), 4u);

    ASSERT_TRUE(pool.Init(std::vector<int>(20, 10), 10));
    EXPECT_EQ(pool.GetTotal(), 10240000000000u);  // 20^10
    ASSERT_TRUE(pool.Init({}, 0));
    // With no steps there is one sequence, the empty one.
    EXPECT_EQ(pool.GetTotal(), 1u);
    EXPECT_TRUE(pool.DrawSequence().empty());
}

TEST(StepPool, InitRefusesStepsThePoolCannotDraw) {
    ZZSStepPool pool;
    // The counts put three entries in the pool, so 4 and 11 ask for too many, and -1 is no length
    // at all.
    for (int steps : {4, -1, 11}) {
        EXPECT_FALSE(pool.Init({2, -3, 1}, steps)) << steps;
        EXPECT_TRUE(pool.DrawSequence().empty()) << steps;
        // The argument has the refused length, clamped at zero for -1, so the empty result does
        // not come from a mismatch with the requested steps.
        EXPECT_TRUE(pool.NextSequence(Seq(static_cast<size_t>(std::max(steps, 0)), 0)).empty());
    }
    // Here the pool's 200 entries would cover eleven draws; the same counts are accepted with ten
    // steps above, so the step count itself is what is refused.
    EXPECT_FALSE(pool.Init(std::vector<int>(20, 10), 11));
}

TEST(StepPool, DrawsWithoutReplacementAndReachesEverySequence) {
    crt_srand(7);
    const std::vector<int> counts{2, -3, 1};
    ZZSStepPool pool;
    ASSERT_TRUE(pool.Init(counts, 2));
    std::set<Seq> seen;
    for (int i = 0; i < 200; ++i) {
        const Seq seq = pool.DrawSequence();
        ASSERT_EQ(seq.size(), 2u);
        ASSERT_TRUE(Admissible(seq, counts));
        seen.insert(seq);
    }
    EXPECT_EQ(seen, (std::set<Seq>{{0, 0}, {0, 2}, {2, 0}}));
}

TEST(StepPool, NextSequenceWalksTheAdmissibleCycle) {
    ZZSStepPool pool;
    ASSERT_TRUE(pool.Init({2, -3, 1}, 2));
    EXPECT_EQ(pool.NextSequence({0, 2}), (Seq{2, 0}));
    EXPECT_EQ(pool.NextSequence({2, 0}), (Seq{0, 0}));  // {2, 1} is [2, 2]: row 2 once only
    EXPECT_EQ(pool.NextSequence({0, 0}), (Seq{0, 2}));
    EXPECT_TRUE(pool.NextSequence({0, 1}).empty());  // a disabled row
    EXPECT_TRUE(pool.NextSequence({0}).empty());     // a wrong length

    ASSERT_TRUE(pool.Init({0, 1}, 1));
    EXPECT_EQ(pool.NextSequence({1}), (Seq{1}));  // the only sequence
}

TEST(StepPool, NextSequenceAgreesWithCountingThroughTheNumbers) {
    crt_srand(11);
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<int> counts(static_cast<size_t>(1 + crt_rand() % 4));
        int poolSize = 0;
        for (int& c : counts) {
            c = crt_rand() % 5 - 1;
            poolSize += std::max(c, 0);
        }
        // An empty pool gets zero steps, which also avoids a remainder by zero; otherwise the
        // steps run from 1 to at most 4 and never exceed the pool.
        const int steps = poolSize == 0 ? 0 : crt_rand() % std::min(poolSize, 4) + 1;
        ZZSStepPool pool;
        ASSERT_TRUE(pool.Init(counts, steps));
        const Seq distinct = pool.GetDistinct();
        if (steps == 0)
            continue;
        // From drawn (admissible) sequences and from any sequence of the pool's rows.
        for (int i = 0; i < 20; ++i) {
            Seq seq = pool.DrawSequence();
            // Odd rounds overwrite the draw with arbitrary enabled rows, which may exceed their
            // counts. NextSequence must still find the first admissible sequence after such a
            // number.
            if (i % 2) {
                for (int& row : seq)
                    row = distinct[static_cast<size_t>(crt_rand()) % distinct.size()];
            }
            ASSERT_EQ(pool.NextSequence(seq), CountedNext(seq, counts, distinct));
        }
    }
}

TEST(StepPool, NextSequenceWrapsAcrossBillionsOfNumbersAtOnce) {
    ZZSStepPool pool;
    ASSERT_TRUE(pool.Init(std::vector<int>(20, 1), 10));
    // The largest admissible sequence; counting through to the smallest would take 20^8 steps.
    EXPECT_EQ(pool.NextSequence({19, 18, 17, 16, 15, 14, 13, 12, 11, 10}),
              (Seq{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The last place already holds the highest row, so the place before it moves from 8 to 9 and
    // the last takes the smallest unused row, 8.
    EXPECT_EQ(pool.NextSequence({0, 1, 2, 3, 4, 5, 6, 7, 8, 19}),
              (Seq{0, 1, 2, 3, 4, 5, 6, 7, 9, 8}));
}

TEST(StepPool, WorkersDrawAndStepConcurrently) {
    // Init finishes before the threads start, and they then share the pool without a lock of their
    // own. A failed call would return an empty sequence and miss the expected length of 4.
    ZZSStepPool pool;
    ASSERT_TRUE(pool.Init({3, 2, 1}, 4));
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&pool] {
            for (int i = 0; i < 300; ++i) {
                const Seq seq = pool.DrawSequence();
                EXPECT_EQ(pool.NextSequence(pool.NextSequence(seq)).size(), 4u);
            }
        });
    }
    for (auto& t : workers)
        t.join();
}
