// rule_gen running formula rule texts headless through its plug-in's factory, every problem
// checked by an evaluator written apart from the engine.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/Utf8Codec.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "rules/oskeld/tests/RationalOracle.h"
#include "testsupport/RuleGenRun.h"

namespace {

// ＋ \uFF0B, － \uFF0D, × \u00D7, ＝ \uFF1D
const std::wstring kAdd = L"\uFF0B";
const std::wstring kMul = L"\u00D7";
const std::wstring kEq = L"\uFF1D";

// The questions and answers of rule_gen's lines ("question\tanswer"), in printed order.
struct PrintedProblems {
    std::vector<std::wstring> questions, answers;
};

PrintedProblems SplitPrinted(const std::string& printed) {
    PrintedProblems problems;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        problems.questions.push_back(Utf8ToWide(line.substr(0, tab)));
        problems.answers.push_back(tab == std::string::npos ? L""
                                                            : Utf8ToWide(line.substr(tab + 1)));
    }
    return problems;
}

// rule_gen finds the formula rule's plug-in by the head's rule id. Every answer holds by the
// evaluator, the answers are distinct and each question is its answer up to "＝"; over [0, 2]
// the answers are among the sums that brute force finds, each value of A once.
// A fraction result shows in every form its range allows: A＋0&1/2＝C with C proper, numerators
// 3 to 10 and denominators 2 to 8 gives each A from 0 to 3 as i&3/6 and i&4/8. Products find
// their problems with 0 in the factors' ranges.
TEST(OskeldRuleGen, RuleGenRunsFormulaRuleTexts) {
    std::set<std::wstring> sums;  // every a＋b＝c over [0, 2]
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; a + b <= 2; ++b)
            sums.insert(std::to_wstring(a) + kAdd + std::to_wstring(b) + kEq +
                        std::to_wstring(a + b));
    std::wstring sevenFactors = L"A";
    for (wchar_t c = L'B'; c <= L'G'; ++c)
        sevenFactors += kMul + std::wstring(1, c);
    sevenFactors += kEq + L"H";
    auto sevenOver = [&](int to) {
        std::vector<FormulaCoreRow> rows;
        for (wchar_t c = L'A'; c <= L'H'; ++c)
            rows.push_back(RangeRow(c, 0, to));
        return rows;
    };
    const struct {
        const char* what;
        std::string text;
        size_t count;
        bool shortfall;
        bool bruteForce;
    } cases[] = {
        {"sum",
         RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {RangeRow(L'A', 0, 2), RangeRow(L'B', 0, 2), RangeRow(L'C', 0, 2)}),
         3, true, true},
        {"bracketed product",
         RuleText(L"(A" + kAdd + L"B)" + kMul + L"C" + kEq + L"D",
                  {RangeRow(L'A', 1, 9), RangeRow(L'B', 1, 9), RangeRow(L'C', 2, 5),
                   RangeRow(L'D', 1, 200)},
                  8),
         8, false, false},
        {"fraction forms",
         RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {RangeRow(L'A', 0, 3),
                   FractionRow(L'B', ZSRange(0, 0), ZSRange(1, 1), ZSRange(2, 2), 1),
                   FractionRow(L'C', ZSRange(0, 5), ZSRange(3, 10), ZSRange(2, 8), 1)}),
         8, true, false},
        {"three factors from 0",
         RuleText(L"A" + kMul + L"B" + kMul + L"C" + kEq + L"D",
                  {RangeRow(L'A', 0, 999999), RangeRow(L'B', 0, 999999), RangeRow(L'C', 0, 999999),
                   RangeRow(L'D', 0, 999999)}),
         10, false, false},
        {"seven factors from 0", RuleText(sevenFactors, sevenOver(999999)), 10, false, false},
        {"seven factors over [0, 30]", RuleText(sevenFactors, sevenOver(30), 40), 31, true, false},
        // Each square fixes its letter once the other is drawn: the walk ends with the proven
        // count of none rather than at the idle limit.
        {"squares without a solution",
         RuleText(L"A" + kMul + L"A" + kEq + L"B" + kMul + L"B" + kAdd + L"1",
                  {RangeRow(L'A', 1, 100000), RangeRow(L'B', 1, 100000)}),
         0, true, false},
    };
    for (const auto& c : cases) {
        const RuleGenRun run = RunRuleGen(c.text, "oskeld_rule_gen_");
        const PrintedProblems printed = SplitPrinted(run.printed);
        EXPECT_EQ(run.status, 0) << c.what << run.errors;
        ASSERT_EQ(printed.answers.size(), c.count) << c.what << run.errors;
        std::set<std::wstring> distinct;
        std::set<wchar_t> firstValues;
        for (size_t i = 0; i < printed.answers.size(); ++i) {
            const std::wstring& answer = printed.answers[i];
            EXPECT_TRUE(RationalOracle::Holds(answer)) << c.what << WideToUtf8(answer);
            EXPECT_TRUE(distinct.insert(answer).second) << c.what << WideToUtf8(answer);
            const size_t eq = answer.find(L'\uFF1D');
            EXPECT_EQ(printed.questions[i].substr(0, eq + 1), answer.substr(0, eq + 1));
            if (c.bruteForce) {
                EXPECT_EQ(sums.count(answer), 1u) << WideToUtf8(answer);
                EXPECT_TRUE(firstValues.insert(answer[0]).second) << WideToUtf8(answer);
            }
        }
        // 最多只有<count> when the rule has fewer problems than asked for.
        EXPECT_EQ(run.errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89" +
                                  std::to_string(c.count)) != std::string::npos,
                  c.shortfall)
            << c.what << run.errors;
    }
}

}  // namespace
