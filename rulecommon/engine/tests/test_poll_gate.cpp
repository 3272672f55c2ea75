// The gate of a walk's polls: which polls ask whether the run is over.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rulecommon/engine/PollGate.h"

namespace {

// Makes `polls` polls, each ask answered by answer(ask's number from 0); gives the polls (from
// 0) that asked.
std::vector<int> Asks(
    PollGate& gate, int polls, const std::function<bool(int)>& answer = [](int) { return false; }) {
    std::vector<int> asked;
    for (int i = 0; i < polls; ++i) {
        const int ask = static_cast<int>(asked.size());
        const bool over = gate.Over([&] {
            asked.push_back(i);
            return answer(ask);
        });
        EXPECT_EQ(over, static_cast<int>(asked.size()) > ask && answer(ask)) << i;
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

// The first poll asks, then every kStride-th: however long the walk has run, an ask is never
// further away (a gate that stretched its stride while the polls were cheap once let a walk
// whose polls had turned dear ask nothing for seconds).
TEST(PollGate, TheFirstPollAsksThenEveryStrideth) {
    PollGate gate;
    const int polls = 100 * static_cast<int>(PollGate::kStride);
    const std::vector<int> asks = Asks(gate, polls);
    ASSERT_FALSE(asks.empty());
    EXPECT_EQ(asks.front(), 0);
    EXPECT_EQ(asks.size(), 100u);
    for (int gap : Gaps(asks))
        EXPECT_EQ(gap, static_cast<int>(PollGate::kStride));
}

// An answer "over" is asked again on the very next poll, while it stays "over"; a later "no"
// goes back to the stride.
TEST(PollGate, AnOverAnswerIsAskedAgainOnTheNextPoll) {
    PollGate gate;
    const std::vector<int> asks = Asks(gate, 20 * static_cast<int>(PollGate::kStride),
                                       [](int ask) { return ask >= 3 && ask < 6; });
    const int stride = static_cast<int>(PollGate::kStride);
    std::vector<int> gaps = Gaps(asks);
    ASSERT_GE(gaps.size(), 8u);
    gaps.resize(8);
    EXPECT_EQ(gaps, (std::vector<int>{stride, stride, stride, 1, 1, 1, stride, stride}));
}
