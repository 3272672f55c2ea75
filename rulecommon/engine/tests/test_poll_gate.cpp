// The gate of a walk's polls, on a clock the test moves: which polls ask whether the run is over.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "rulecommon/engine/PollGate.h"

using namespace std::chrono_literals;

namespace {

int64_t g_nowNs = 0;  // the gate's clock (one thread)

PollGate::TimePoint Now() {
    return PollGate::TimePoint(std::chrono::nanoseconds(g_nowNs));
}

// Makes `polls` polls, the clock moved by cost(i) before poll i, each ask answered by
// answer(ask's number from 0); gives the polls (from 0) that asked.
std::vector<int> Asks(
    PollGate& gate, int polls, const std::function<std::chrono::nanoseconds(int)>& cost,
    const std::function<bool(int)>& answer = [](int) { return false; }) {
    std::vector<int> asked;
    for (int i = 0; i < polls; ++i) {
        g_nowNs += cost(i).count();
        const int ask = static_cast<int>(asked.size());
        if (gate.Over([&] {
                asked.push_back(i);
                return answer(ask);
            })) {
            EXPECT_TRUE(answer(ask));
        }
    }
    return asked;
}

// The polls from each ask to the next.
std::vector<int> Gaps(const std::vector<int>& asks) {
    std::vector<int> gaps;
    for (size_t k = 1; k < asks.size(); ++k)
        gaps.push_back(asks[k] - asks[k - 1]);
    return gaps;
}

}  // namespace

TEST(PollGate, CheapPollsAskLessOftenUpToTheLargestStrideAndSlowOnesEveryTime) {
    g_nowNs = 0;
    PollGate cheap(&Now);
    const std::vector<int> asks = Asks(cheap, 10000, [](int) { return 10ns; });
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks.front(), 0);  // the first poll asks
    const std::vector<int> gaps = Gaps(asks);
    const std::vector<int> growing(gaps.begin(), gaps.begin() + 12);
    EXPECT_EQ(growing, (std::vector<int>{1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 1024}));
    for (int gap : gaps)
        EXPECT_LE(gap, static_cast<int>(PollGate::kMaxStride));

    // Polls that take as long as the spacing between asks, or longer: each one asks.
    for (const auto cost :
         {std::chrono::nanoseconds(PollGate::kSpacing), std::chrono::nanoseconds(20ms)}) {
        PollGate slow(&Now);
        EXPECT_EQ(Asks(slow, 50, [&](int) { return cost; }).size(), 50u);
    }

    // Polls of 10 µs: an ask about every millisecond or less, never much more.
    PollGate middle(&Now);
    const std::vector<int> middleGaps = Gaps(Asks(middle, 5000, [](int) { return 10us; }));
    for (size_t k = 8; k < middleGaps.size(); ++k) {
        EXPECT_LE(middleGaps[k], 100) << k;
        EXPECT_GE(middleGaps[k], 25) << k;
    }
}

// Polls that turn dear at once after a long stretch of cheap ones: the ask after the change
// comes at most kMaxStride polls later, and the next one a poll later.
TEST(PollGate, AfterPollsTurnDearTheStrideFallsAtTheNextAsk) {
    g_nowNs = 0;
    PollGate gate(&Now);
    constexpr int kCheap = 5000;
    const std::vector<int> asks = Asks(gate, kCheap + PollGate::kMaxStride + 10, [](int i) {
        return i < kCheap ? 10ns : std::chrono::nanoseconds(5ms);
    });
    std::vector<int> late;
    for (int ask : asks) {
        if (ask >= kCheap)
            late.push_back(ask);
    }
    ASSERT_GE(late.size(), 2u);
    EXPECT_LT(late[0] - kCheap, static_cast<int>(PollGate::kMaxStride));
    EXPECT_EQ(late[1] - late[0], 1);
    EXPECT_EQ(gate.Stride(), 1u);
}

// An answer "over" is asked again on the very next poll, whatever the stride was, and a later
// answer "no" lets the stride grow again from 1.
TEST(PollGate, AnOverAnswerIsAskedAgainOnTheNextPoll) {
    g_nowNs = 0;
    PollGate gate(&Now);
    const std::vector<int> asks = Asks(
        gate, 5000, [](int) { return 10ns; }, [](int ask) { return ask >= 12 && ask < 15; });
    ASSERT_GE(asks.size(), 20u);
    const std::vector<int> gaps = Gaps(asks);
    EXPECT_EQ(gaps[11], 1024);  // the stride had grown
    EXPECT_EQ(std::vector<int>(gaps.begin() + 12, gaps.begin() + 18),
              (std::vector<int>{1, 1, 1, 2, 4, 8}));
}
