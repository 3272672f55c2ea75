/*
 * Runs the splitter and the bracket stripper over tables of texts, with the same checks for each
 * row. The first test shows which operator wins and that a text without a main operator leaves the
 * outputs alone. The second shows when a pair counts as enclosing and how the flag behaves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rulecommon/plugin/ExprSplit.h"

namespace {

// Texts below: ＝ \uFF1D, ＞ \uFF1E, ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7,
// … \u2026, « \u00AB, » \u00BB, 〖 \u3016, 〗 \u3017.
TEST(ExprSplit, SplitsAtTheRightmostLoosestOperatorOutsideBrackets) {
    struct Case {
        std::wstring text;
        wchar_t op;
        std::wstring left, right;
    };
    // 12÷4×3 splits at × because both operators have class 32 and the right one wins. In 7÷2＝3……1
    // both ellipses have class 0, so the second is taken and the first stays at the end of the
    // left part.
    const std::vector<Case> cases = {
        {L"3\uFF0B4\u00D75", L'\uFF0B', L"3", L"4\u00D75"},
        {L"3\u00D74\uFF0B5", L'\uFF0B', L"3\u00D74", L"5"},
        {L"8\uFF0D3\uFF0D2", L'\uFF0D', L"8\uFF0D3", L"2"},
        {L"(3\uFF0B4)\u00D75", L'\u00D7', L"(3\uFF0B4)", L"5"},
        {L" (3\uFF0B4) ", L'\uFF0B', L"3", L"4"},
        {L"[(3\uFF0B4)]", L'\uFF0B', L"3", L"4"},
        {L"12\u00F74\u00D73", L'\u00D7', L"12\u00F74", L"3"},
        {L"3\uFF0B4\uFF1D7", L'\uFF1D', L"3\uFF0B4", L"7"},
        {L"(3\uFF0B4)\uFF1D7", L'\uFF1D', L"(3\uFF0B4)", L"7"},
        {L"8\uFF1E(3\uFF0B4)", L'\uFF1E', L"8", L"(3\uFF0B4)"},
        {L"3\uFF1D(1\uFF0B2)", L'\uFF1D', L"3", L"(1\uFF0B2)"},
        {L"7\u00F72\uFF1D3\u2026\u20261", L'\u2026', L"7\u00F72\uFF1D3\u2026", L"1"},
        {L"\u00AB2\uFF0B3\u00BB\u00D7\u30164\u3017", L'\u00D7', L"\u00AB2\uFF0B3\u00BB",
         L"\u30164\u3017"},
    };
    for (const Case& c : cases) {
        wchar_t op = 0;
        std::wstring left, right;
        ASSERT_TRUE(SplitAtMainOperator(c.text, op, left, right));
        EXPECT_EQ(op, c.op);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(right, c.right);
    }

    // None of these has an operator at depth 0: the ＋ of "(3＋4)(5)" is at depth 1, and in
    // "((3＋4)", whose first opener never closes, it is at depth 2.
    for (const std::wstring& text : {std::wstring(L"12"), std::wstring(L"(3\uFF0B4)(5)"),
                                     std::wstring(), std::wstring(L"((3\uFF0B4)")}) {
        // Marker values, so that any write by a failed split shows.
        wchar_t op = L'?';
        std::wstring left = L"l", right = L"r";
        EXPECT_FALSE(SplitAtMainOperator(text, op, left, right));
        EXPECT_EQ(op, L'?');
        EXPECT_EQ(left + right, L"lr");
    }
}

TEST(ExprSplit, EnclosedOnlyWhenTheFirstOpenerClosesLast) {
    // "(3)(4)" begins with an opener and ends with a closer, yet the first opener closes at index
    // 2 of 5, so nothing is removed.
    const std::vector<std::pair<std::wstring, std::wstring>> table = {
        {L"((3\uFF0B4))", L"3\uFF0B4"},
        {L" ( 3\uFF0B4 ) ", L"3\uFF0B4"},
        {L"{[5]}", L"5"},
        {L"  7 ", L"7"},
        {L"(3\uFF0B4)\uFF1D7", L"(3\uFF0B4)\uFF1D7"},
        {L"8\uFF1E(3\uFF0B4)", L"8\uFF1E(3\uFF0B4)"},
        {L"3\uFF1D(1\uFF0B2)", L"3\uFF1D(1\uFF0B2)"},
        {L"(3)\u00D7(4)", L"(3)\u00D7(4)"},
        {L"(3)(4)", L"(3)(4)"},
        {L"((3)", L"((3)"},
        {L"()", L""},
        {L"", L""},
    };
    for (const auto& [text, stripped] : table) {
        int flag = 0;
        EXPECT_EQ(StripEnclosingBrackets(text, &flag), stripped);
        // No text of the table holds «, so removing other pairs must leave the flag at 0.
        EXPECT_EQ(flag, 0);
    }
    int flag = 0;
    // The « pair comes to the front only after the round pair is gone, so the flag is set in the
    // second pass.
    EXPECT_EQ(StripEnclosingBrackets(L"(\u00AB3\u00BB)", &flag), L"3");
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(StripEnclosingBrackets(L"(2)", &flag), L"2");
    EXPECT_EQ(flag, 1);  // never reset
    // Without a flag pointer the pair is removed all the same.
    EXPECT_EQ(StripEnclosingBrackets(L"\u00AB3\u00BB"), L"3");
}

}  // namespace
