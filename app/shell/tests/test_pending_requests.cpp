// The pending-request table: sequence numbers and expiry, on a clock the test steps.
#include <gtest/gtest.h>

#include <vector>

#include "app/shell/PendingRequests.h"

namespace {

TEST(PendingRequests, SequenceNumbersStrictlyIncreaseBySmallSteps) {
    int64_t now = 1000;
    PendingRequests table([&] { return now; });
    int64_t previous = table.Add();
    EXPECT_GE(previous, 1);
    for (int i = 0; i < 500; ++i) {
        const int64_t next = table.Add();
        EXPECT_GE(next - previous, 1);
        EXPECT_LE(next - previous, 121);
        previous = next;
    }
    EXPECT_EQ(table.Size(), 501u);
    EXPECT_TRUE(table.Take(previous));
    EXPECT_FALSE(table.Take(previous));  // an answer counts once
    EXPECT_FALSE(table.Take(previous + 1000));
    EXPECT_EQ(table.Size(), 500u);
}

// A request expires once it is more than five seconds old, one per call in sequence order;
// an answer taken before that stops it from expiring.
TEST(PendingRequests, ExpiresOnePerCallAfterFiveSeconds) {
    int64_t now = 50;
    PendingRequests table([&] { return now; });
    const int64_t first = table.Add();
    const int64_t second = table.Add();
    now = 51;
    const int64_t third = table.Add();
    const int64_t answered = table.Add();

    now = 55;
    EXPECT_FALSE(table.ExpireOne());  // exactly five seconds: still waiting
    EXPECT_TRUE(table.Take(answered));
    now = 56;
    std::vector<int64_t> expired;
    for (int64_t sequence = 0; table.ExpireOne(&sequence);)
        expired.push_back(sequence);
    EXPECT_EQ(expired, (std::vector<int64_t>{first, second}));
    EXPECT_EQ(table.Size(), 1u);
    now = 57;
    int64_t sequence = 0;
    EXPECT_TRUE(table.ExpireOne(&sequence));
    EXPECT_EQ(sequence, third);
    EXPECT_FALSE(table.ExpireOne());
    EXPECT_EQ(table.Size(), 0u);
}

}  // namespace
