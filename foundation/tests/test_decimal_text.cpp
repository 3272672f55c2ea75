/*
 * Checks that DecimalText and AppendDecimal write signed 64-bit values as plain decimal wide text,
 * out to both limits, and that appending keeps what the text already holds.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "foundation/codec/DecimalText.h"

namespace {

TEST(DecimalText, WritesIntegersAsTheCLibraryDoes) {
    const struct {
        long long value;
        const wchar_t* text;
    } cases[] = {
        {0, L"0"},
        {7, L"7"},
        {-1, L"-1"},
        {1000, L"1000"},
        {-40320, L"-40320"},
        {INT_MAX, L"2147483647"},
        {INT_MIN, L"-2147483648"},
        {LLONG_MAX, L"9223372036854775807"},
        {LLONG_MIN, L"-9223372036854775808"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecimalText(c.value), c.text) << c.value;
        EXPECT_EQ(DecimalText(c.value), std::to_wstring(c.value)) << c.value;
    }
}

TEST(DecimalText, AppendsAfterWhatTheTextHolds) {
    std::wstring key = L"3\uFF0B";
    AppendDecimal(key, -12);
    key += L";";
    // LLONG_MIN has no positive counterpart in long long, so a writer that simply negated it would
    // overflow.
    AppendDecimal(key, LLONG_MIN);
    EXPECT_EQ(key, L"3\uFF0B-12;-9223372036854775808");
}

}  // namespace
