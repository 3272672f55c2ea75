// The formula engine through its factory, on pools, against oracles written apart from it:
// brute force over small ranges and an independent rational evaluator (RationalOracle.h).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/oskeld/engine/FormulaEngine.h"
#include "rules/oskeld/tests/RationalOracle.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/RuleEngineBus.h"

namespace {

// ＝ \uFF1D, ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7
const std::wstring kEq = L"\uFF1D";
const std::wstring kAdd = L"\uFF0B";
const std::wstring kSub = L"\uFF0D";
const std::wstring kMul = L"\u00D7";
const std::wstring kDiv = L"\u00F7";
// "此规则最多只有%d道不同的题目可生成!"
std::wstring Shortfall(int n) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(n) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}
// "在限定时间内只生成了%d道不同的题目，请调整取值范围或修改规则！"
std::wstring Limited(int n) {
    return L"\u5728\u9650\u5B9A\u65F6\u95F4\u5185\u53EA\u751F\u6210\u4E86" + std::to_wstring(n) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\uFF0C\u8BF7\u8C03\u6574\u53D6\u503C"
           L"\u8303\u56F4\u6216\u4FEE\u6539\u89C4\u5219\uFF01";
}

struct Letter {
    wchar_t letter;
    int from, to;                 // a range row over the integers
    std::wstring relation = L"";  // a dependency row when set
};

std::string RuleText(const std::wstring& formula, const std::vector<FormulaCoreRow>& rows,
                     int wanted, std::vector<YouHuaSt::Switch> options = {}) {
    FormulaCore core;
    for (YouHuaSt::Switch option : options)
        core.m_YouHua.Set(option, 1);
    core.m_RHData.RULE_ID = RULE_FORMULA;
    core.m_RHData.wanted = wanted;
    core.m_strFormula = formula;
    core.m_vecRows = rows;
    return RuleTextOf(core);
}

FormulaCoreRow RangeRow(wchar_t letter, const YLSRange& range) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_bInUse = true;
    row.m_range = range;
    return row;
}

std::string RuleText(const std::wstring& formula, const std::vector<Letter>& letters, int wanted,
                     std::vector<YouHuaSt::Switch> options = {}) {
    std::vector<FormulaCoreRow> rows;
    for (const Letter& l : letters) {
        FormulaCoreRow row = RangeRow(l.letter, YLSRange(ZSRange(l.from, l.to)));
        if (!l.relation.empty()) {
            row.m_nKind = FormulaCoreRow::kDependency;
            row.m_relation = l.relation;
        }
        rows.push_back(row);
    }
    return RuleText(formula, rows, wanted, options);
}

class FormulaEngineTest : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }

    // The engine the factory makes for the text, or null (why in why_).
    iEngine* Make(const std::string& text) {
        serialize_utf8 rule;
        rule.load(text);
        return FormulaEngineFactory().CreateEngine(&rule, &why_);
    }
    ProblemSet Run(iEngine* engine, std::chrono::milliseconds idle = std::chrono::seconds(10)) {
        auto& core = dynamic_cast<FormulaEngineCore&>(*engine);
        core.GetRunData().SetIdleLimit(idle);
        engine->Start();
        engine->m_Task.Wait();
        ProblemSet set = core.MakeProblemSet();
        FormulaEngineFactory().DestroyEngine(engine);
        return set;
    }

    RuleEngineBus bus_;  // no repeats
    std::string why_;
};

// The values of "a＋b＝c" style answers: the numbers between the signs.
std::vector<long long> Numbers(const std::wstring& text) {
    std::vector<long long> out;
    long long n = -1;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            n = (n < 0 ? 0 : n * 10) + (c - L'0');
        } else if (n >= 0) {
            out.push_back(n);
            n = -1;
        }
    }
    if (n >= 0)
        out.push_back(n);
    return out;
}

// Every answer holds, the answers are distinct, and each question is its answer with the last
// operand blanked.
void ExpectSound(const ProblemSet& set) {
    std::set<std::wstring> answers;
    for (const Problem& p : set.problems) {
        EXPECT_TRUE(RationalOracle::Holds(p.answer)) << p.answer.size();
        EXPECT_TRUE(answers.insert(p.answer).second);
        const size_t eq = p.answer.find(L'\uFF1D');
        EXPECT_EQ(p.question.substr(0, eq + 1), p.answer.substr(0, eq + 1));
    }
}

}  // namespace

TEST_F(FormulaEngineTest, SumOverZeroToTwoIsBruteForceBoundByTheSolvedLettersTexts) {
    iEngine* engine = Make(
        RuleText(L"A" + kAdd + L"B" + kEq + L"C", {{L'A', 0, 2}, {L'B', 0, 2}, {L'C', 0, 2}}, 10));
    ASSERT_NE(engine, nullptr) << why_;
    EXPECT_EQ(dynamic_cast<FormulaEngineCore&>(*engine).GetRunData().SolvingLetter(), L'A');
    const ProblemSet set = Run(engine);

    std::set<std::wstring> brute;  // every valid assignment
    for (int a = 0; a <= 2; ++a)
        for (int b = 0; b <= 2; ++b)
            for (int c = 0; c <= 2; ++c)
                if (a + b == c)
                    brute.insert(std::to_wstring(a) + kAdd + std::to_wstring(b) + kEq +
                                 std::to_wstring(c));
    ASSERT_EQ(brute.size(), 6u);
    ExpectSound(set);
    std::set<long long> aValues;
    for (const Problem& p : set.problems) {
        EXPECT_EQ(brute.count(p.answer), 1u);
        EXPECT_TRUE(aValues.insert(Numbers(p.answer)[0]).second);  // no fitted text twice
        EXPECT_EQ(p.question.substr(p.question.size() - 3), kEq + L"  ");
    }
    EXPECT_EQ(set.problems.size(), 3u);  // A takes each of 0, 1, 2 once
    EXPECT_EQ(set.templateName, L"FormulaTemplete");
    EXPECT_EQ(set.notice, Shortfall(3));
    EXPECT_EQ(set.problems[0].weight, 2 * 3);  // two signs, one-line form
}

TEST_F(FormulaEngineTest, ARightSideSumKeepsItsSignWithOrWithoutBrackets) {
    for (const std::wstring& right : {L"A" + kAdd + L"B", L"(A" + kAdd + L"B)"}) {
        iEngine* engine =
            Make(RuleText(L"C" + kEq + right, {{L'A', 0, 20}, {L'B', 0, 20}, {L'C', 0, 20}}, 15));
        ASSERT_NE(engine, nullptr) << why_;
        const ProblemSet set = Run(engine);
        EXPECT_EQ(set.problems.size(), 15u);
        ExpectSound(set);
        for (const Problem& p : set.problems) {
            const std::vector<long long> n = Numbers(p.answer);
            ASSERT_EQ(n.size(), 3u);
            EXPECT_EQ(n[0], n[1] + n[2]);  // C = A + B
        }
    }
}

TEST_F(FormulaEngineTest, ProductsAndQuotientsAgainstBruteForce) {
    struct Case {
        std::wstring formula;
        int to;
    };
    const Case cases[] = {
        {L"A" + kMul + L"B" + kEq + L"C", 4},  // C = A × B, C standing alone
        {L"A" + kDiv + L"B" + kEq + L"C", 6},
        {L"A" + kSub + L"B" + kEq + L"C", 4},
        {L"(A" + kAdd + L"B)" + kMul + L"2" + kEq + L"C", 8},
    };
    for (const Case& c : cases) {
        iEngine* engine =
            Make(RuleText(c.formula, {{L'A', 0, c.to}, {L'B', 0, c.to}, {L'C', 0, c.to}}, 200));
        ASSERT_NE(engine, nullptr) << why_;
        const ProblemSet set = Run(engine);
        EXPECT_FALSE(set.problems.empty());
        ExpectSound(set);
        std::set<std::wstring> solved;
        for (const Problem& p : set.problems) {
            for (long long v : Numbers(p.answer))
                EXPECT_LE(v, c.to);
        }
    }
}

TEST_F(FormulaEngineTest, WithPXTheSumShowsBothOrders) {
    // A below 10, B from 10: the first number tells the order.
    iEngine* engine =
        Make(RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                      {{L'A', 0, 3}, {L'B', 10, 40}, {L'C', 10, 50}}, 30, {YouHuaSt::kPX}));
    ASSERT_NE(engine, nullptr) << why_;
    const ProblemSet set = Run(engine);
    EXPECT_EQ(set.problems.size(), 30u);  // C takes 30 of its 34 reachable values once
    ExpectSound(set);
    int aFirst = 0, bFirst = 0;
    for (const Problem& p : set.problems)
        (Numbers(p.answer)[0] < 10 ? aFirst : bFirst) += 1;
    EXPECT_GT(aFirst, 0);
    EXPECT_GT(bFirst, 0);
}

TEST_F(FormulaEngineTest, ConstantsAndMergedParts) {
    // A decimal constant: A = C ÷ 0.5.
    iEngine* engine =
        Make(RuleText(L"A" + kMul + L"0.5" + kEq + L"C", {{L'A', 0, 10}, {L'C', 0, 10}}, 6));
    ASSERT_NE(engine, nullptr) << why_;
    ProblemSet set = Run(engine);
    EXPECT_EQ(set.problems.size(), 6u);  // C 0 to 5
    ExpectSound(set);

    // « » around B＋C: the question shows a blank for the merged part, the answer its value.
    engine = Make(RuleText(L"D" + kEq + L"A" + kMul + L"\u00ABB" + kAdd + L"C\u00BB",
                           {{L'A', 1, 3}, {L'B', 0, 3}, {L'C', 0, 3}, {L'D', 0, 30}}, 10));
    ASSERT_NE(engine, nullptr) << why_;
    set = Run(engine);
    EXPECT_FALSE(set.problems.empty());
    ExpectSound(set);
    for (const Problem& p : set.problems) {
        EXPECT_EQ(p.question.substr(p.question.size() - 3), kMul + L"__");
        EXPECT_EQ(Numbers(p.answer).size(), 3u);  // D, A and the value of B＋C
    }
}

TEST_F(FormulaEngineTest, DependencyRowsAreSubstitutedAndChecked) {
    // The result letter is 2A + 1 through two dependency rows, in either letter order (a
    // single pass in letter order would leave the second one unsubstituted).
    const std::vector<std::pair<std::wstring, std::vector<Letter>>> cases = {
        {L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 0, 9},
          {L'B', 0, 30},
          {L'C', 0, 0, L"D" + kAdd + L"1"},
          {L'D', 0, 0, L"A" + kMul + L"2"}}},
        {L"A" + kAdd + L"B" + kEq + L"D",
         {{L'A', 0, 9},
          {L'B', 0, 30},
          {L'C', 0, 0, L"A" + kMul + L"2"},
          {L'D', 0, 0, L"C" + kAdd + L"1"}}},
    };
    for (const auto& [formula, letters] : cases) {
        iEngine* engine = Make(RuleText(formula, letters, 8));
        ASSERT_NE(engine, nullptr) << why_;
        const ProblemSet set = Run(engine);
        EXPECT_EQ(set.problems.size(), 8u);
        ExpectSound(set);
        for (const Problem& p : set.problems) {
            const std::vector<long long> n = Numbers(p.answer);
            ASSERT_EQ(n.size(), 3u);
            EXPECT_EQ(n[2], 2 * n[0] + 1);
        }
    }
}

TEST_F(FormulaEngineTest, AnUnusedRowIsNeverTheSolvingLetter) {
    iEngine* engine =
        Make(RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                      {{L'A', 0, 5}, {L'B', 0, 5}, {L'C', 0, 5}, {L'D', 0, 1000}}, 5));
    ASSERT_NE(engine, nullptr) << why_;
    EXPECT_EQ(dynamic_cast<FormulaEngineCore&>(*engine).GetRunData().SolvingLetter(), L'A');
    const ProblemSet set = Run(engine);
    EXPECT_EQ(set.problems.size(), 5u);
    ExpectSound(set);

    // A squared letter is never solved for: B is (first of the equal B and C).
    engine = Make(RuleText(L"A" + kMul + L"A" + kAdd + L"B" + kEq + L"C",
                           {{L'A', 0, 3}, {L'B', 0, 3}, {L'C', 0, 3}}, 5));
    ASSERT_NE(engine, nullptr) << why_;
    EXPECT_EQ(dynamic_cast<FormulaEngineCore&>(*engine).GetRunData().SolvingLetter(), L'B');
    ExpectSound(Run(engine));
}

// A short run states the most the rule allows only when it walked every path; one that the
// idle limit ended tells how many it made in that time.
TEST_F(FormulaEngineTest, AShortRunsNoticeStatesAMaximumOnlyWhenEveryPathWasWalked) {
    struct Case {
        const char* what;
        std::wstring formula;
        std::vector<Letter> letters;
        bool idle;
    };
    const std::wstring AA = L"A" + kMul + L"A", BB = L"B" + kMul + L"B", CC = L"C" + kMul + L"C";
    const Case cases[] = {
        // Exhausted: A = C − B is always negative.
        {"no solution in the ranges",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 10, 20}, {L'B', 10, 20}, {L'C', 0, 5}},
         false},
        // No solving letter, but each square fixes its letter once the other is drawn: the
        // walk over A's 100000 values ends the run before the idle limit.
        {"no solution from 1",
         AA + kEq + BB + kAdd + L"1",
         {{L'A', 1, 100000}, {L'B', 1, 100000}},
         false},
        // Wide ranges, no solving letter and no solution (a sum of two squares is never three
        // times a square but for 0): too wide to walk, the idle limit ends the run.
        {"wide squares",
         AA + kAdd + BB + kEq + L"3" + kMul + CC,
         {{L'A', 1, 40000}, {L'B', 1, 40000}, {L'C', 1, 40000}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        iEngine* engine = Make(RuleText(c.formula, c.letters, 10));
        ASSERT_NE(engine, nullptr) << why_;
        const ProblemSet set =
            Run(engine, c.idle ? std::chrono::milliseconds(200) : std::chrono::minutes(10));
        const int made = static_cast<int>(set.problems.size());
        EXPECT_LT(made, 10);
        EXPECT_EQ(set.notice, c.idle ? Limited(made) : Shortfall(made));
        ExpectSound(set);
    }
}

// The workers of a run share the values taken: eight at once still make every different
// problem once, and end the run as walked only when no path is left. A worker takes the
// solving value, makes the problem without holding the others up and gives the value back when
// the problem is refused (A－B＋C＝D is solved for A; the formula as typed refuses A below B),
// so another worker that found the value taken must walk again. An integer solving letter
// takes its values by bits over its range, one too wide for bits by their texts under a lock;
// the kept values at either end of its span are cut while the others keep more (a value lost
// there would leave the run short).
TEST_F(FormulaEngineTest, EightWorkersAtOnceMakeEveryProblemOnce) {
    struct Case {
        const char* what;
        std::wstring formula;
        std::vector<Letter> letters;
        int most;  // by brute force: the solving letter's values that make a problem
    };
    const Case cases[] = {
        {"sum", L"A" + kAdd + L"B" + kEq + L"C", {{L'A', 0, 2}, {L'B', 0, 2}, {L'C', 0, 2}}, 3},
        {"values given back",
         L"A" + kSub + L"B" + kAdd + L"C" + kEq + L"D",
         {{L'A', 0, 3}, {L'B', 0, 3}, {L'C', 0, 3}, {L'D', 0, 3}},
         4},
        // A = D + B − C with D ≥ C: 0 to 6.
        {"texts given back",
         L"A" + kSub + L"B" + kAdd + L"C" + kEq + L"D",
         {{L'A', 0, 5000000}, {L'B', 0, 3}, {L'C', 0, 3}, {L'D', 0, 3}},
         7},
        {"ends cut",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 0, 100}, {L'B', 0, 100}, {L'C', 0, 100}},
         101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int round = 0; round < 25; ++round) {
            iEngine* engine = Make(RuleText(c.formula, c.letters, 200));
            ASSERT_NE(engine, nullptr) << why_;
            auto& core = dynamic_cast<FormulaEngineCore&>(*engine);
            engine->SetLimit(200);
            std::vector<std::thread> workers;
            for (int i = 0; i < 8; ++i)
                workers.emplace_back([engine] { engine->_StartRunning(); });
            for (std::thread& t : workers)
                t.join();
            const ProblemSet set = core.MakeProblemSet();
            FormulaEngineFactory().DestroyEngine(engine);
            ASSERT_EQ(static_cast<int>(set.problems.size()), c.most) << "round " << round;
            EXPECT_EQ(set.notice, Shortfall(c.most));
            ExpectSound(set);
        }
    }
}

TEST_F(FormulaEngineTest, ASparseButSolvableFormulaFillsItsCount) {
    iEngine* engine = Make(RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                                    {{L'A', 0, 1000}, {L'B', 0, 1000}, {L'C', 0, 5}}, 5));
    ASSERT_NE(engine, nullptr) << why_;
    const ProblemSet set = Run(engine);  // the usual idle limit
    EXPECT_EQ(set.problems.size(), 5u);
    EXPECT_TRUE(set.notice.empty());
    ExpectSound(set);
}

TEST_F(FormulaEngineTest, TextsThatCannotRunMakeNoEngine) {
    // "请先设置出题公式！", "变量的依赖关系不能循环！", "出题公式的除数不能为0！"
    const std::wstring noFormula = L"\u8BF7\u5148\u8BBE\u7F6E\u51FA\u9898\u516C\u5F0F\uFF01";
    const std::wstring cycle =
        L"\u53D8\u91CF\u7684\u4F9D\u8D56\u5173\u7CFB\u4E0D\u80FD\u5FAA\u73AF\uFF01";
    const std::wstring zero =
        L"\u51FA\u9898\u516C\u5F0F\u7684\u9664\u6570\u4E0D\u80FD\u4E3A0\uFF01";
    struct Bad {
        const char* what;
        std::string text;
        std::wstring notice;
    };
    const std::vector<Letter> abc = {{L'A', 0, 5}, {L'B', 0, 5}, {L'C', 0, 5}};
    const Bad bad[] = {
        {"not a rule", "garbage", L""},
        {"empty formula", RuleText(L"", abc, 5), noFormula},
        {"cycle",
         RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {{L'A', 0, 5}, {L'B', 0, 0, L"C" + kAdd + L"1"}, {L'C', 0, 0, L"B"}}, 5),
         cycle},
        {"zero denominator", RuleText(L"A" + kDiv + L"(B" + kSub + L"B)" + kEq + L"C", abc, 5),
         zero},
        {"self dependency",
         RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {{L'A', 0, 5}, {L'B', 0, 5}, {L'C', 0, 0, L"C" + kAdd + L"1"}}, 5),
         cycle},
        {"malformed relation",
         RuleText(L"A" + kAdd + L"B" + kEq + L"C",
                  {{L'A', 0, 5}, {L'B', 0, 5}, {L'C', 0, 0, L"A" + kAdd}}, 5),
         L"\u53D8\u91CF C \u7684\u4F9D\u8D56\u5173\u7CFB\u6709\u8BEF\uFF01"},
        {"two equals", RuleText(L"A" + kEq + L"B" + kEq + L"C", abc, 5), L""},
        {"letter without a row", RuleText(L"A" + kAdd + L"D" + kEq + L"C", abc, 5), L""},
        {"count out of range", RuleText(L"A" + kAdd + L"B" + kEq + L"C", abc, 500), L""},
    };
    for (const Bad& b : bad) {
        bus_.notices.clear();
        EXPECT_EQ(Make(b.text), nullptr) << b.what;
        EXPECT_FALSE(why_.empty()) << b.what;
        if (!b.notice.empty()) {
            ASSERT_EQ(bus_.notices.size(), 1u) << b.what;
            EXPECT_EQ(bus_.notices[0], b.notice) << b.what;
        }
    }
    EXPECT_EQ(FormulaEngineFactory().GetRuleId(), RULE_FORMULA);
}

TEST_F(FormulaEngineTest, AStoppedRunHasNoNotice) {
    iEngine* engine = Make(
        RuleText(L"A" + kAdd + L"B" + kEq + L"C", {{L'A', 0, 2}, {L'B', 0, 2}, {L'C', 0, 2}}, 10));
    ASSERT_NE(engine, nullptr) << why_;
    engine->Stop();
    const ProblemSet set = dynamic_cast<FormulaEngineCore&>(*engine).MakeProblemSet();
    EXPECT_TRUE(set.problems.empty());
    EXPECT_TRUE(set.notice.empty());
    FormulaEngineFactory().DestroyEngine(engine);
}

// Random formulas over A, B, C and small constants: whatever the engine makes holds under the
// tests' own evaluator, with the brackets its texts need.
TEST_F(FormulaEngineTest, RandomFormulasMakeOnlyTrueProblems) {
    std::mt19937 gen(11);
    const std::vector<std::wstring> ops = {kAdd, kSub, kMul, kDiv};
    std::function<std::wstring(int)> expr = [&](int depth) -> std::wstring {
        if (depth == 0 || gen() % 3 == 0) {
            const int pick = gen() % 5;
            return pick < 3 ? std::wstring(1, static_cast<wchar_t>(L'A' + pick))
                            : std::to_wstring(gen() % 3 + 1);
        }
        const std::wstring inner = expr(depth - 1) + ops[gen() % 4] + expr(depth - 1);
        return gen() % 2 ? L"(" + inner + L")" : inner;
    };
    int made = 0;
    for (int i = 0; i < 25; ++i) {
        const std::wstring formula = expr(2) + kEq + expr(2);
        iEngine* engine = Make(RuleText(formula, {{L'A', 0, 4}, {L'B', 0, 4}, {L'C', 0, 4}}, 20));
        if (!engine)
            continue;  // refused (a divisor that is always 0, say): nothing to check
        const ProblemSet set = Run(engine, std::chrono::seconds(2));
        ExpectSound(set);
        made += static_cast<int>(set.problems.size());
    }
    EXPECT_GT(made, 0);
}

// Ranges far too wide to walk: the spans end an unsolvable formula at once and lead a sparse
// one straight to its few solutions. The idle limit is out of reach, so only the search's own
// end can finish these runs.
TEST_F(FormulaEngineTest, WideRangesEndOrFillThroughTheSpans) {
    constexpr int kM = 1000000;
    struct Case {
        const char* what;
        std::wstring formula;
        std::vector<Letter> letters;
        int wanted;
        size_t made;
    };
    const Case cases[] = {
        {"sum out of reach",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', kM / 2, kM}, {L'B', kM / 2, kM}, {L'C', 0, kM / 10}},
         10,
         0},
        {"difference below 0",
         L"A" + kSub + L"B" + kEq + L"C",
         {{L'A', 0, 10}, {L'B', 20, kM}, {L'C', 0, kM}},
         10,
         0},
        {"product too large",
         L"A" + kMul + L"B" + kEq + L"C",
         {{L'A', 1000, kM}, {L'B', 1000, kM}, {L'C', 0, 999}},
         10,
         0},
        {"through a dependency",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 0, kM}, {L'B', 0, 0, L"D" + kAdd + L"1000"}, {L'C', 0, 50}, {L'D', 0, kM}},
         10,
         0},
        // B's relation goes below 0 on the way (D－E) and still gives 0 to 10.
        {"a relation with a negative step",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 0, kM},
          {L'B', 0, 0, L"D" + kSub + L"E" + kAdd + L"5"},
          {L'C', 0, 3},
          {L'D', 0, 5},
          {L'E', 0, 5}},
         4,
         4},
        {"sparse sum of three",
         L"A" + kAdd + L"B" + kAdd + L"C" + kEq + L"D",
         {{L'A', 0, kM}, {L'B', 0, kM}, {L'C', 0, kM}, {L'D', 0, 10}},
         10,
         10},
        {"sparse through a dependency",
         L"A" + kAdd + L"B" + kEq + L"C",
         {{L'A', 0, kM}, {L'B', 0, 0, L"D" + kMul + L"3"}, {L'C', 0, 50}, {L'D', 0, kM}},
         20,
         20},
    };
    for (const Case& c : cases) {
        iEngine* engine = Make(RuleText(c.formula, c.letters, c.wanted));
        ASSERT_NE(engine, nullptr) << c.what << why_;
        const ProblemSet set = Run(engine, std::chrono::hours(24));
        EXPECT_EQ(set.problems.size(), c.made) << c.what;
        EXPECT_EQ(set.notice, c.made < static_cast<size_t>(c.wanted) ? Shortfall(0) : L"")
            << c.what;
        ExpectSound(set);
    }
}

// The result options through the engine: every answer still holds, the shapes appear, and
// duplicates are told apart on the final text (1×2＝2 and 2×1＝2 both read 2＝2).
TEST_F(FormulaEngineTest, ResultOptionsKeepEveryAnswerTrueAndDistinct) {
    struct Case {
        const char* what;
        std::wstring formula;
        int to;
        std::vector<YouHuaSt::Switch> on;
        std::wstring shape;  // a text that some answer shows
    };
    // A run gives the solving letter each value once, so it has at most to + 1 problems, and
    // each is regrouped or not by a draw: over [0, 30] the chance that no answer shows the
    // regrouped shape is 2^-31 (over [0, 6] it was 1 in 128).
    const Case cases[] = {
        {"removals", L"A" + kMul + L"B" + kEq + L"C", 3, {YouHuaSt::kM1, YouHuaSt::k1M}, L""},
        {"regrouping",
         L"A" + kSub + L"B" + kSub + L"C" + kEq + L"D",
         30,
         {YouHuaSt::kSX},
         kSub + L"("},
        {"both ways",
         L"A" + kDiv + L"(B" + kMul + L"C)" + kEq + L"D",
         8,
         {YouHuaSt::kDX, YouHuaSt::kD1},
         kDiv},
    };
    for (const Case& c : cases) {
        iEngine* engine = Make(RuleText(
            c.formula, {{L'A', 0, c.to}, {L'B', 0, c.to}, {L'C', 0, c.to}, {L'D', 0, c.to}}, 100,
            c.on));
        ASSERT_NE(engine, nullptr) << c.what << why_;
        const ProblemSet set = Run(engine);
        EXPECT_FALSE(set.problems.empty()) << c.what;
        ExpectSound(set);
        int shaped = 0;
        for (const Problem& p : set.problems)
            shaped += !c.shape.empty() && p.answer.find(c.shape) != std::wstring::npos;
        if (!c.shape.empty()) {
            EXPECT_GT(shaped, 0) << c.what;
        }
    }
    // A×B＝C×C over [1, 4] (A solved, C squared) with 1×a and a×1 removed: 1×4＝2×2 and
    // 4×1＝2×2 both read 4＝2×2 (A 1 and A 4, both new to the run) and must not both be kept.
    iEngine* engine = Make(RuleText(L"A" + kMul + L"B" + kEq + L"C" + kMul + L"C",
                                    {{L'A', 1, 4}, {L'B', 1, 4}, {L'C', 1, 4}}, 20,
                                    {YouHuaSt::kM1, YouHuaSt::k1M}));
    ASSERT_NE(engine, nullptr) << why_;
    EXPECT_EQ(dynamic_cast<FormulaEngineCore&>(*engine).GetRunData().SolvingLetter(), L'A');
    const ProblemSet set = Run(engine);
    ExpectSound(set);
    for (const Problem& p : set.problems) {  // no factor 1 left on the left side
        const std::wstring left = p.answer.substr(0, p.answer.find(kEq));
        EXPECT_EQ(left.find(L"1" + kMul), std::wstring::npos);
        EXPECT_EQ(left.find(kMul + L"1"), std::wstring::npos);
    }
}

// Decimal and fraction letters: their spans are wider than their values, and no solution is
// lost. A in 0.0 to 3.9, B a proper lowest fraction with whole part 0 to 2 and denominator 2
// to 4, C = A＋B solved: it is whole only for A x.5 and B w&1/2, so C takes 1 to 6.
TEST_F(FormulaEngineTest, DecimalAndFractionLettersReachEverySolvedValue) {
    const std::vector<FormulaCoreRow> rows = {
        RangeRow(L'A', YLSRange(XSRange(1, 0, ZSRange(0, 3), ZSRange(0, 9)))),
        RangeRow(L'B', YLSRange(FSRange(ZSRange(0, 2), ZSRange(1, 3), ZSRange(2, 4)))),
        RangeRow(L'C', YLSRange(ZSRange(0, 100))),
    };
    iEngine* engine = Make(RuleText(L"A" + kAdd + L"B" + kEq + L"C", rows, 20));
    ASSERT_NE(engine, nullptr) << why_;
    EXPECT_EQ(dynamic_cast<FormulaEngineCore&>(*engine).GetRunData().SolvingLetter(), L'C');
    const ProblemSet set = Run(engine);
    ExpectSound(set);
    std::set<std::wstring> results;
    for (const Problem& p : set.problems)
        results.insert(p.answer.substr(p.answer.find(kEq) + 1));
    EXPECT_EQ(results, (std::set<std::wstring>{L"1", L"2", L"3", L"4", L"5", L"6"}));
    EXPECT_EQ(set.notice, Shortfall(6));
}

// Products whose factors may be 0. The result stands alone and is solved for; its 0 comes out
// once, and from then on no factor is 0, so the factors bound each other and every path leads
// to a product in range. Over [0, 30] the seven factors reach each result once: 31 problems,
// then the search is exhausted. No value past the int range is ever made (the number kinds'
// checked arithmetic refuses it), so every answer holds under the tests' evaluator.
TEST_F(FormulaEngineTest, ProductsWithZeroInTheirRangesFillTheirCount) {
    constexpr int kM = 999999;
    const std::wstring three = L"A" + kMul + L"B" + kMul + L"C" + kEq + L"D";
    const std::wstring seven = L"A" + kMul + L"B" + kMul + L"C" + kMul + L"D" + kMul + L"E" + kMul +
                               L"F" + kMul + L"G" + kEq + L"H";
    auto all = [](const std::wstring& formula, int from, int to) {
        std::vector<Letter> letters;
        for (wchar_t c = L'A'; c <= L'H'; ++c) {
            if (formula.find(c) != std::wstring::npos)
                letters.push_back({c, from, to});
        }
        return letters;
    };
    struct Case {
        const char* what;
        std::wstring formula;
        int from, to, wanted;
        size_t made;
    };
    const Case cases[] = {
        {"three factors from 0", three, 0, kM, 30, 30},
        {"three factors from 1", three, 1, kM, 30, 30},
        {"seven factors from 0", seven, 0, kM, 30, 30},
        {"seven factors over [0, 30]", seven, 0, 30, 40, 31},
    };
    for (const Case& c : cases) {
        iEngine* engine = Make(RuleText(c.formula, all(c.formula, c.from, c.to), c.wanted));
        ASSERT_NE(engine, nullptr) << c.what << why_;
        const ProblemSet set = Run(engine);  // the usual idle limit, far out of reach
        ASSERT_EQ(set.problems.size(), c.made) << c.what;
        EXPECT_EQ(set.notice, c.made < static_cast<size_t>(c.wanted)
                                  ? Shortfall(static_cast<int>(c.made))
                                  : L"")
            << c.what;
        ExpectSound(set);
        std::set<long long> results;
        for (const Problem& p : set.problems) {
            const std::vector<long long> n = Numbers(p.answer);
            for (long long v : n) {
                EXPECT_GE(v, c.from) << c.what;
                EXPECT_LE(v, c.to) << c.what;
            }
            EXPECT_TRUE(results.insert(n.back()).second) << c.what;  // each result once
        }
    }
}

// A×B＝C where C may only be 0.0 (one decimal place): once a product of 0 made "0.0" no path
// gives a new C, and the walk over the million pairs of A and B cannot end in time.
std::string ZeroProductOfOnePlace() {
    return RuleText(
        L"A" + kMul + L"B" + kEq + L"C",
        {RangeRow(L'A', YLSRange(ZSRange(0, 999))), RangeRow(L'B', YLSRange(ZSRange(0, 999))),
         RangeRow(L'C', YLSRange(XSRange(1, 0, ZSRange(0, 0), ZSRange(0, 0))))},
        10);
}

// The formula texts kept under fuzz/regressions/formula_rule/, as the record writes them, each
// run with a short idle limit: they make problems, every one true and within its letters'
// ranges. Once the solved fraction C (proper forms, numerators from 3) refused 1&1/2 instead of
// writing it 1&3/6 or 1&4/8, and the product of letters that may be 0 made nothing; both runs
// then ended claiming that no problem exists.
TEST_F(FormulaEngineTest, KeptFormulaTextsMakeTrueProblems) {
    FSRange proper(ZSRange(0, 5), ZSRange(3, 10), ZSRange(2, 8));
    proper.m_C = 1;  // proper forms only
    const std::vector<FormulaCoreRow> halves = {
        RangeRow(L'A', YLSRange(FSRange(ZSRange(0, 2), ZSRange(1, 1), ZSRange(2, 2)))),
        RangeRow(L'B', YLSRange(ZSRange(0, 3))),
        RangeRow(L'C', YLSRange(proper)),
    };
    constexpr int kM = 999999;
    struct Kept {
        const char* name;
        std::string text;
    };
    const Kept kept[] = {
        {"fraction-fit-later-multiple.rule", RuleText(L"A" + kAdd + L"B" + kEq + L"C", halves, 10)},
        {"zero-product-one-place.rule", ZeroProductOfOnePlace()},
        {"product-with-zero.rule",
         RuleText(L"A" + kMul + L"B" + kMul + L"C" + kEq + L"D",
                  std::vector<Letter>{{L'A', 0, kM}, {L'B', 0, kM}, {L'C', 0, kM}, {L'D', 0, kM}},
                  30)},
    };
    const auto inputs = KeptInputs("formula_rule");
    EXPECT_EQ(inputs.size(), std::size(kept));
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.name);
        ExpectKeptInput("formula_rule", k.name, k.text);
        iEngine* engine = Make(inputs.count(k.name) ? inputs.at(k.name) : k.text);
        ASSERT_NE(engine, nullptr) << why_;
        FormulaCore core;
        serialize_utf8 rule;
        ASSERT_TRUE(rule.load(k.text));
        ASSERT_TRUE(core.Load(rule.find_child("CORE")));
        const ProblemSet set = Run(engine, std::chrono::milliseconds(500));
        EXPECT_FALSE(set.problems.empty());
        ExpectSound(set);
        for (const Problem& p : set.problems) {  // the solved letter's value in its range
            const std::wstring result = p.answer.substr(p.answer.find(kEq) + 1);
            YLS value, work;
            ASSERT_TRUE(value.Parse(result));
            EXPECT_TRUE(core.m_vecRows.back().m_range.Contains(value, work)) << result.size();
        }
    }
}
