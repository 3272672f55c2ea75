/*
 * Pins down the observable behaviour of the switch set YouHuaSt, the bracket counts Bracket and
 * the function IntWeight. The two records are filled from a serialize_utf8 node or written into
 * one, and then their fields, texts and attributes are compared with literal values. Bracket is
 * also run through its step table and its check, whose failure messages arrive in the fixture's
 * service_.notices. IntWeight is a plain table of inputs and results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/Bracket.h"
#include "numkinds/IntWeight.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/tests/NumTestSupport.h"

namespace {

// Arguments go from the innermost kind outwards: parentheses, square brackets, braces. Counts(2,
// 1, 0) therefore prints as [1](2).
Bracket Counts(unsigned int small, unsigned int middle, unsigned int large) {
    Bracket b;
    b.m_small = small;
    b.m_middle = middle;
    b.m_large = large;
    return b;
}

const std::wstring kNoneText = L"\u65E0\u62EC\u53F7";  // 无括号
const std::wstring kFewerRound =
    L"[ ] \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E ( ) \u4E2A\u6570\uFF01";
const std::wstring kFewerSquare =
    L"{ } \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E [ ] \u4E2A\u6570\uFF01";
// Expected when GetMinSteps is greater than the number of steps passed to the check.
const std::wstring kTooMany =
    L"\u8BF7\u68C0\u67E5\u62EC\u53F7\u4E2A\u6570\u592A\u591A\uFF01\uFF08\u76F8\u5BF9\u4E8E\u603B"
    L"\u8BA1\u7B97\u6B65\u6570\uFF09";

}  // namespace

class RecordsTest : public WithService {};

TEST_F(RecordsTest, YouHuaStLoadKeepsTheConversionsApart) {
    serialize_utf8 node("YOUHUA");
    node.set_attr("X3F", "1");
    node.set_attr("F3X", "1");
    node.set_attr("X2F", "1");
    node.set_attr("F2X", "1");
    // A switch loads as 1 for a positive number and as 0 for a negative one or for text that is no
    // number, so "2" is stored as 1.
    node.set_attr("A0", "2");
    node.set_attr("0A", "-1");
    node.set_attr("E0", "abc");
    YouHuaSt yh;
    ASSERT_TRUE(yh.Load(&node));
    // The four conversions exclude each other: with all of them set in the node, only X3F stays
    // on.
    EXPECT_EQ(yh.m_switch[YouHuaSt::kX3F], 1);
    EXPECT_EQ(yh.m_switch[YouHuaSt::kF3X], 0);
    EXPECT_EQ(yh.m_switch[YouHuaSt::kX2F], 0);
    EXPECT_EQ(yh.m_switch[YouHuaSt::kF2X], 0);
    EXPECT_EQ(yh.m_switch[YouHuaSt::kA0], 1);
    EXPECT_EQ(yh.m_switch[YouHuaSt::k0A], 0);
    EXPECT_EQ(yh.m_switch[YouHuaSt::kE0], 0);

    serialize_utf8 f3x("YOUHUA");
    f3x.set_attr("F3X", "1");
    f3x.set_attr("F2X", "1");
    // yh still has X3F on from the first node, and that must not keep the new F3X from loading.
    // F3X in turn wins over F2X.
    ASSERT_TRUE(yh.Load(&f3x));
    EXPECT_TRUE(yh.IsOn(YouHuaSt::kF3X));
    EXPECT_FALSE(yh.IsOn(YouHuaSt::kF2X));
    EXPECT_EQ(yh.GetText(), L"\u6709\u4F18\u5316");  // 有优化

    EXPECT_FALSE(yh.Load(nullptr));                  // clears every switch
    EXPECT_EQ(yh.GetText(), L"\u65E0\u4F18\u5316");  // 无优化
}

TEST_F(RecordsTest, YouHuaStWritesTwentyKeysInOrder) {
    YouHuaSt yh;
    yh.m_mask = 0x15200;
    yh.Set(YouHuaSt::kFM1, 1);
    yh.Set(YouHuaSt::kDX, 1);
    serialize_utf8 node("YOUHUA");
    yh.Generate(&node);
    std::vector<std::string> keys;
    // Starts at 1 because a new node already holds one entry before any attribute is set.
    for (size_t i = 1; i < node.attrs().size(); ++i)
        keys.push_back(node.attrs()[i].first);
    // Compares the whole sequence, so a moved, missing or extra key fails. Switches that are off
    // are written too, as "0".
    EXPECT_EQ(keys, (std::vector<std::string>{"A0", "0A", "S0",  "M1",  "1M",  "D1", "M0",
                                              "0M", "0D", "E0",  "FM1", "FZ0", "PX", "MX",
                                              "SX", "DX", "X2F", "F2X", "X3F", "F3X"}));
    EXPECT_EQ(node.get_attr("FM1"), "1");
    EXPECT_EQ(node.get_attr("A0"), "0");

    YouHuaSt back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_TRUE(back.IsOn(YouHuaSt::kFM1));
    EXPECT_TRUE(back.IsOn(YouHuaSt::kDX));
    EXPECT_EQ(back.m_mask, 0u);  // the mask is not part of the node form
    const YouHuaSt copy = yh;
    EXPECT_EQ(copy.m_mask, 0x15200u);
    EXPECT_TRUE(copy.IsOn(YouHuaSt::kDX));
}

TEST_F(RecordsTest, BracketNodeFormAndTexts) {
    serialize_utf8 node("ADVANCE");
    Counts(2, 1, 0).Generate(&node);
    EXPECT_EQ(node.get_attr("SBRACKET"), "2");
    EXPECT_EQ(node.get_attr("MBRACKET"), "1");
    EXPECT_EQ(node.get_attr("BBRACKET"), "0");

    serialize_utf8 in("ADVANCE");
    // A count above kMaxCount becomes 0 and is not cut down to the limit, while kMaxCount itself
    // is accepted.
    in.set_attr("SBRACKET", std::to_string(Bracket::kMaxCount + 1));
    in.set_attr("MBRACKET", "-1");  // negative, read as unsigned
    in.set_attr("BBRACKET", std::to_string(Bracket::kMaxCount));
    Bracket b;
    ASSERT_TRUE(b.Load(&in));
    EXPECT_EQ(b.m_small, 0u);
    EXPECT_EQ(b.m_middle, 0u);
    EXPECT_EQ(b.m_large, Bracket::kMaxCount);
    // A null node leaves the counts as they were, unlike YouHuaSt, which clears its switches.
    EXPECT_FALSE(b.Load(nullptr));
    EXPECT_EQ(b.m_large, Bracket::kMaxCount);

    EXPECT_EQ(Counts(0, 0, 0).GetText(), kNoneText);
    EXPECT_EQ(Counts(2, 1, 0).GetText(), L"[1](2)");
    EXPECT_EQ(Counts(3, 2, 1).GetText(), L"{1}[2](3)");
    EXPECT_EQ(Counts(0, 0, 2).GetText(), L"{2}");
}

TEST_F(RecordsTest, BracketMinimumStepsTable) {
    // Rows (square brackets, braces); columns 0 to 6 parentheses; X not supported.
    const int X = 100;
    struct Row {
        unsigned int middle, large;
        int steps[7];
    };
    // Row {1, 0}, column 2 holds 4, so Counts(2, 1, 0) needs at least 4 steps. X is the value
    // GetMinSteps really returns for an unsupported combination, so those cells are checked as
    // well.
    const Row table[] = {
        {0, 0, {0, 2, 3, 5, 7, 9, 11}},  {1, 0, {X, 3, 4, 5, 7, 9, 11}},
        {2, 0, {X, X, 5, 6, 7, 9, 11}},  {3, 0, {X, X, X, 8, 9, 10, 11}},
        {4, 0, {X, X, X, X, 11, X, X}},  {1, 1, {X, 4, 5, 6, 7, 9, 11}},
        {2, 1, {X, X, 6, 7, 8, 9, 11}},  {3, 1, {X, X, X, 8, 9, 10, 11}},
        {4, 1, {X, X, X, X, 11, X, X}},  {2, 2, {X, X, 7, 8, 9, 10, 11}},
        {3, 2, {X, X, X, 9, 10, 11, X}}, {4, 2, {X, X, X, X, 11, X, X}},
    };
    for (const Row& row : table)
        for (unsigned int s = 0; s <= 6; ++s)
            EXPECT_EQ(Counts(s, row.middle, row.large).GetMinSteps(), row.steps[s])
                << s << " " << row.middle << " " << row.large;
    // Every combination outside the table.
    EXPECT_EQ(Counts(3, 3, 3).GetMinSteps(), X);
    EXPECT_EQ(Counts(0, 0, 1).GetMinSteps(), X);
    EXPECT_EQ(Counts(7, 0, 0).GetMinSteps(), X);
    EXPECT_EQ(Counts(4, 4, 3).GetMinSteps(), X);
}

TEST_F(RecordsTest, BracketCheck) {
    EXPECT_EQ(Counts(2, 3, 0).CheckMessage(100), kFewerRound);
    EXPECT_EQ(Counts(3, 2, 3).CheckMessage(100), kFewerSquare);
    EXPECT_EQ(Counts(2, 1, 0).CheckMessage(3), kTooMany);  // needs 4 steps
    EXPECT_EQ(Counts(2, 1, 0).CheckMessage(4), L"");
    // GetMinSteps gives 100 here and the bound is inclusive, so 100 steps are just enough.
    EXPECT_EQ(Counts(3, 3, 3).CheckMessage(100), L"");  // unsupported passes the dialog's bound

    EXPECT_TRUE(Counts(1, 0, 0).Check(2));
    EXPECT_TRUE(service_.notices.empty());
    EXPECT_FALSE(Counts(1, 0, 0).Check(1));
    EXPECT_FALSE(Counts(0, 1, 0).Check(10));
    // Only the two failed checks leave a notice, in call order.
    EXPECT_EQ(service_.notices, (std::vector<std::wstring>{kTooMany, kFewerRound}));
}

TEST_F(RecordsTest, IntWeightTable) {
    // Each factor of ten adds 2: 3500 is 35 x 100 and gives 7 + 4 = 11, and 1000000000 gives 9 x 2
    // = 18. Zero and negative numbers give 0.
    const std::pair<int, int> cases[] = {{1, 0},       {7, 3},        {10, 2},         {100, 4},
                                         {35, 7},      {3500, 11},    {0, 0},          {-5, 0},
                                         {INT_MIN, 0}, {INT_MAX, 42}, {1000000000, 18}};
    for (const auto& [n, weight] : cases)
        EXPECT_EQ(IntWeight(n), weight) << n;
}
