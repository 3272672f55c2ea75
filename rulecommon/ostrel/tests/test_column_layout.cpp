#include <gtest/gtest.h>

#include <cwctype>
#include <string>
#include <vector>

#include "rulecommon/ostrel/ColumnLayout.h"

namespace {

using Lines = std::vector<std::wstring>;

std::string Narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text)
        out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// The answer texts of the rows, and which rows carry a rule line.
Lines Answers(const std::vector<ColumnRow>& rows) {
    Lines out;
    for (const ColumnRow& row : rows)
        out.push_back(row.answer);
    return out;
}
std::vector<bool> Rules(const std::vector<ColumnRow>& rows) {
    std::vector<bool> out;
    for (const ColumnRow& row : rows)
        out.push_back(row.rule);
    return out;
}

TEST(ColumnRows, ChainsOfSumsDifferencesAndProducts) {
    struct Case {
        std::wstring answer;
        Lines rows;
        std::vector<bool> rules;
    } cases[] = {
        // One non-zero multiplier digit: no partial products.
        {L"12\u00D77\uFF1D84", {L"12", L"\u00D7 7", L"84"}, {false, true, false}},
        {L"12\u00D720\uFF1D240", {L"12", L"\u00D7 20", L"240"}, {false, true, false}},
        // Three partial products, each shifted by its place, then their sum.
        {L"12\u00D7123\uFF1D1476",
         {L"12", L"\u00D7 123", L"36", L"24 ", L"12  ", L"1476"},
         {false, true, false, false, true, false}},
        {L"12\u00D7305\uFF1D3660",
         {L"12", L"\u00D7 305", L"60", L"36  ", L"3660"},
         {false, true, false, true, false}},
        // Running results after each ＋ and －.
        {L"12\uFF0B34\uFF0D5\uFF1D41",
         {L"12", L"\uFF0B 34", L"46", L"\uFF0D 5", L"41"},
         {false, true, false, true, false}},
        {L"12\u00D734\uFF0B5\uFF1D413",
         {L"12", L"\u00D7 34", L"48", L"36 ", L"408", L"\uFF0B 5", L"413"},
         {false, true, false, true, false, true, false}},
        // A row without digits counts 0.
        {L"5\uFF0B\uFF1D5", {L"5", L"\uFF0B 0", L"5"}, {false, true, false}},
    };
    for (const Case& c : cases) {
        std::vector<ColumnRow> rows;
        ASSERT_TRUE(BuildColumnRows(c.answer, rows)) << Narrow(c.answer);
        EXPECT_EQ(Answers(rows), c.rows) << Narrow(c.answer);
        EXPECT_EQ(Rules(rows), c.rules) << Narrow(c.answer);
        // The pupil writes every result; the numbers and operators are given.
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool given = i == 0 || !iswdigit(rows[i].answer[0]);
            EXPECT_EQ(rows[i].question, given ? rows[i].answer : L"") << Narrow(rows[i].answer);
        }
    }
}

TEST(ColumnRows, WhatIsNoChainOrOverflowsIsRefused) {
    for (const std::wstring answer : {
             L"(3\uFF0B4)\u00D75\uFF1D35",  // brackets
             L"\uFF0B5\uFF1D5",             // a leading operator
             L"",
             L"99999999999\uFF0B1",       // a number beyond int
             L"2147483647\uFF0B1\uFF1D",  // a result beyond int
             L"65536\u00D765536\uFF1D",   // a product beyond int
             L"300000000\u00D719\uFF1D",  // a partial product beyond int
         }) {
        std::vector<ColumnRow> rows{{L"stale", L"stale", false}};
        EXPECT_FALSE(BuildColumnRows(answer, rows)) << Narrow(answer);
        EXPECT_TRUE(rows.empty()) << Narrow(answer);
    }
}

TEST(LongDivisionRows, RowsWalkTheQuotientFromTheUnits) {
    struct Case {
        std::wstring answer;
        std::wstring dividend, divisor, quotient, remainder;
        Lines rows;  // top first
    } cases[] = {
        {L"7\u00F72\uFF1D3\u2026\u20261", L"7", L"2 ", L"3", L"1", {L"6"}},
        {L"100\u00F77\uFF1D14\u2026\u20262", L"100", L"7 ", L"14", L"2", {L"7 ", L"30", L"28"}},
        {L"1476\u00F712\uFF1D123",
         L"1476",
         L"12 ",
         L"123",
         L"0",
         {L"12  ", L"27 ", L"24 ", L"36", L"36"}},
        // Trailing zeros of the quotient shift a remainder of 0.
        {L"1200\u00F712\uFF1D100", L"1200", L"12 ", L"100", L"0  ", {L"12  "}},
    };
    for (const Case& c : cases) {
        LongDivisionRows d;
        ASSERT_TRUE(BuildLongDivisionRows(c.answer, d)) << Narrow(c.answer);
        EXPECT_EQ(d.dividend, c.dividend);
        EXPECT_EQ(d.divisor, c.divisor);
        EXPECT_EQ(d.quotient.answer, c.quotient);
        EXPECT_EQ(d.quotient.question, L"");
        EXPECT_EQ(d.remainder.answer, c.remainder);
        EXPECT_EQ(Answers(d.rows), c.rows) << Narrow(c.answer);
        // Every product carries the rule line above the value below it.
        for (size_t i = 0; i < d.rows.size(); ++i)
            EXPECT_EQ(d.rows[i].rule, (d.rows.size() - 1 - i) % 2 == 0) << Narrow(c.answer) << i;
    }
    EXPECT_TRUE(IsLongDivisionText(L"7\u00F72\uFF1D3"));
    EXPECT_FALSE(IsLongDivisionText(L"\u00F72"));
    EXPECT_FALSE(IsLongDivisionText(L"7\u00D72"));
    LongDivisionRows d;
    EXPECT_FALSE(BuildLongDivisionRows(L"1\u00F73000000000\uFF1D0", d));
    EXPECT_FALSE(BuildLongDivisionRows(L"1\u00F71\uFF1D00000000000001", d));
}

TEST(ParseLines, TheEngineColumnTexts) {
    struct Case {
        std::wstring text;
        Lines lines;
    } cases[] = {
        // Column fill-in with each operator: left, symbol, " ", right, "_", result.
        {L"12\uFF0B 34_46", {L"12", L"\uFF0B 34", L"_", L"46"}},
        {L"46\uFF0D 12_34", {L"46", L"\uFF0D 12", L"_", L"34"}},
        {L"12\u00D7 34_48$36$$_408", {L"12", L"\u00D7 34", L"_", L"48", L"36 ", L"_", L"408"}},
        {L"1\u25A1\u00D7 3\u25A1_4\u25A1$3\u25A1$$_40\u25A1",
         {L"1\u25A1", L"\u00D7 3\u25A1", L"_", L"4\u25A1", L"3\u25A1 ", L"_", L"40\u25A1"}},
        // Two steps: the left child's text, then the node's.
        {L"12\uFF0B 34_46\uFF0D 5_41",
         {L"12", L"\uFF0B 34", L"_", L"46", L"\uFF0D 5", L"_", L"41"}},
        // Long division: the head up to "&" is one line, its "＝" does not split it.
        {L"1476\u00F712\uFF1D123&12$$$_27$$24$$_36$36$_0$",
         {L"1476\u00F712\uFF1D123", L"12  ", L"_", L"27 ", L"24 ", L"_", L"36", L"36", L"_", L"0"}},
        {L"1200\u00F712\uFF1D100&12$$$_0$$$", {L"1200\u00F712\uFF1D100", L"12  ", L"_", L"0  "}},
        // Cases of the older description that agree with the engine's texts.
        {L"12$$", {L"12 "}},
        {L"12\uFF0B34\uFF1D", {L"12", L"\uFF0B34", L"_"}},
        {L"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseLines(c.text), c.lines) << Narrow(c.text);
}

TEST(ParseLines, TheLongDivisionOfTheEngineAgreesWithTheAnswerLayout) {
    const std::wstring engine = L"1476\u00F712\uFF1D123&12$$$_27$$24$$_36$36$_0$";
    FillDivision fill;
    ASSERT_TRUE(SplitFillDivision(ParseLines(engine), fill));
    EXPECT_EQ(fill.dividend, L"1476");
    EXPECT_EQ(fill.divisor, L"12");
    EXPECT_EQ(fill.quotient, L"123");

    LongDivisionRows built;
    ASSERT_TRUE(BuildLongDivisionRows(L"1476\u00F712\uFF1D123", built));
    Lines expected;  // the rows and the remainder, a rule line above every value row
    for (const ColumnRow& row : built.rows) {
        expected.push_back(row.answer);
        if (row.rule)
            expected.push_back(L"_");
    }
    expected.push_back(built.remainder.answer);
    EXPECT_EQ(fill.rows, expected);

    // Fewer than two lines, or a head without its "＝", is no long division.
    EXPECT_FALSE(SplitFillDivision(ParseLines(L"1476\u00F712\uFF1D123"), fill));
    EXPECT_FALSE(SplitFillDivision(ParseLines(L"1476\u00F712&12$"), fill));
    EXPECT_FALSE(SplitFillDivision({}, fill));
}

}  // namespace
