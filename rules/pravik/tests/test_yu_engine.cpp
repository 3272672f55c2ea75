// The remainder engine against oracles written apart from it: the generated set is the brute
// force set for small ranges, every fill-in question has exactly one filling, and the run's
// notices.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/tests/ExprOracle.h"
#include "rules/pravik/tests/YuEngineTestSupport.h"
#include "testsupport/KeptInputs.h"

namespace {

// Installs the fake service for each test. The engines are locals of the test bodies, so they are
// already gone when TearDown runs.
class YuEngine : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        // Joins the pool threads before the service pointer is cleared, so no task still running
        // can meet a null service.
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }
    YuBus bus_;
};

// Every division of the ranges by brute force, as answers.
std::set<std::wstring> BruteForce(const ZSRange& l, const ZSRange& r, const ZSRange& v,
                                  const ZSRange& y) {
    // The loops run over the plain bounds, and Contains then drops what a filter excludes.
    // Divisors must start at 1 or higher, since d / s is computed for every pair that passes the
    // first two tests. Each pair gives its own text, so the size of the set is the number of
    // divisions.
    std::set<std::wstring> all;
    for (int64_t d = l.m_from; d <= l.m_to; ++d) {
        for (int64_t s = r.m_from; s <= r.m_to; ++s) {
            if (l.Contains(d) && r.Contains(s) && v.Contains(d / s) && y.Contains(d % s))
                all.insert(Answer(d, s));
        }
    }
    return all;
}

// Repeats collapse in the set, so callers compare the number of problems separately.
std::set<std::wstring> Answers(const ProblemSet& set) {
    std::set<std::wstring> answers;
    for (const Problem& p : set.problems)
        answers.insert(p.answer);
    return answers;
}

ZSRange Filtered(int64_t from, int64_t to, const char* filter) {
    ZSRange range(from, to);
    range.SetFilterText(filter);
    return range;
}

}  // namespace

TEST_F(YuEngine, TheSetIsTheBruteForceSetAndTheShortfallCountsIt) {
    struct Case {
        const char* what;
        ZSRange l, r, v, y;
    };
    // In the second case a remainder of at least 2 leaves only divisor 3 with remainder 2:
    // dividends 2, 5 and so on to 38, 13 in all. In the third a remainder of 5 would need a
    // divisor above 5, so the expected set is empty.
    std::vector<Case> cases = {
        {"12, 15, 18 by 3", {10, 20}, {3, 3}, {0, 100}, {0, 0}},
        {"divisor narrows to 3, remainder to 2", {0, 40}, {1, 3}, {0, 100}, {2, 9}},
        {"no divisor above every remainder", {0, 40}, {1, 5}, {0, 100}, {5, 9}},
        {"filters on dividend and quotient",
         Filtered(0, 49, "0_341;"),
         {2, 9},
         Filtered(0, 50, "0_1023;1_1;"),
         {0, 8}},
        {"quotient 0 allowed", {0, 12}, {5, 9}, {0, 1}, {0, 8}},
    };
    // A fixed seed gives the same ranges on every run. The braces below evaluate their items left
    // to right, so the order of the draws is fixed as well.
    crt_srand(5);
    for (int i = 0; i < 4; ++i) {  // random small ranges
        // b starts at 1 to keep the divisor from being 0.
        const int64_t a = crt_rand() % 60, b = 1 + crt_rand() % 8, c = crt_rand() % 6,
                      e = crt_rand() % 5;
        cases.push_back({"random",
                         {a, a + crt_rand() % 30},
                         {b, b + crt_rand() % 6},
                         {c, c + crt_rand() % 12},
                         {e, e + crt_rand() % 6}});
    }
    for (const Case& c : cases) {
        const std::set<std::wstring> expected = BruteForce(c.l, c.r, c.v, c.y);
        // YuCore asks for 200 problems by default; a case with more divisions could not be
        // generated in full, and the comparison would mean nothing.
        ASSERT_LE(expected.size(), 200u) << c.what;
        YuEnginePtr engine = MakeYuEngine(bus_);
        ASSERT_TRUE(InitYu(*engine, YuRuleText(YuCore(c.l, c.r, c.v, c.y)))) << c.what;
        const ProblemSet set = RunYu(*engine);
        EXPECT_EQ(Answers(set), expected) << c.what;
        // With equal sets, an equal count also rules out a division made twice.
        EXPECT_EQ(set.problems.size(), expected.size()) << c.what;
        EXPECT_EQ(set.templateName, L"ZZSTemplete");
        EXPECT_EQ(set.notice, YuShortfall(static_cast<int>(expected.size()))) << c.what;
        for (const Problem& p : set.problems) {
            // The question is rebuilt from the numbers of the answer, so both must speak of the
            // same division.
            const auto x = ReadDivision(p.answer);
            ASSERT_TRUE(x) << c.what;
            EXPECT_EQ(p.question, std::to_wstring(x->d) + L"\u00F7" + std::to_wstring(x->s) +
                                      L"\uFF1D(   )\u2026\u2026(   )");
        }
    }
    // 12÷3 in the default layout.
    YuEnginePtr engine = MakeYuEngine(bus_);
    ASSERT_TRUE(InitYu(*engine, YuRuleText(YuCore({12, 12}, {3, 3}, {0, 9}, {0, 0}))));
    const ProblemSet one = RunYu(*engine);
    ASSERT_EQ(one.problems.size(), 1u);
    EXPECT_EQ(one.problems[0].question, L"12\u00F73\uFF1D(   )\u2026\u2026(   )");
    EXPECT_EQ(one.problems[0].answer, L"12\u00F73\uFF1D4\u2026\u20260");
}

TEST_F(YuEngine, TheLastSelectedRowIsUsedAndWithoutOneNothingIsMade) {
    // Quotient 4 is in range for both dividends: 12 gives remainder 0 and 13 gives remainder 1, so
    // the answer shows which row was used.
    ZZSYuCore core = YuCore({12, 12}, {3, 3}, {0, 9}, {0, 2});
    ZZSYuCoreRow other = core.m_vecRows[0];
    other.L = ZSRange(13, 13);
    // The list copies its rows before the vector is replaced, so reading m_vecRows[0] here is
    // fine.
    core.m_vecRows = {other, core.m_vecRows[0], other};
    core.m_vecRows[1].VD = false;  // rows 1 and 3 selected: row 3 (13÷3) is used
    YuEnginePtr engine = MakeYuEngine(bus_);
    ASSERT_TRUE(InitYu(*engine, YuRuleText(core)));
    ProblemSet set = RunYu(*engine);
    ASSERT_EQ(set.problems.size(), 1u);
    EXPECT_EQ(set.problems[0].answer, L"13\u00F73\uFF1D4\u2026\u20261");

    for (ZZSYuCoreRow& row : core.m_vecRows)
        row.VD = false;
    // The same engine is initialised again; nothing of the first run, such as 13÷3, may show up in
    // the second.
    ASSERT_TRUE(InitYu(*engine, YuRuleText(core)));
    set = RunYu(*engine);
    EXPECT_TRUE(set.problems.empty());
    EXPECT_EQ(set.notice, YuShortfall(0));
}

TEST_F(YuEngine, EveryOneLineFillInHasExactlyOneFilling) {
    for (int level : {0, 3}) {
        // The last two arguments choose the one-line layout (0) with fill-in blanks (1); 60
        // problems are wanted.
        ZZSYuCore core = YuCore({0, 999}, {2, 40}, {0, 99}, {0, 39}, 60, 0, 1);
        core.m_RHData.TT.DL.m_level.m_FengZi = level;
        YuEnginePtr engine = MakeYuEngine(bus_);
        ASSERT_TRUE(InitYu(*engine, YuRuleText(core)));
        const ProblemSet set = RunYu(*engine);
        EXPECT_EQ(set.templateName, L"ZZSTianShuTemplete");
        ASSERT_EQ(set.problems.size(), 60u);
        std::set<std::wstring> questions;
        int boxes = 0;
        for (const Problem& p : set.problems) {
            questions.insert(p.question);
            EXPECT_TRUE(DivisionWithRemainderHolds(p.answer)) << p.answer;
            const int n =
                static_cast<int>(std::count(p.question.begin(), p.question.end(), oracle::kBox));
            boxes += n;
            // The answer fills the question's pattern, and nothing else does.
            EXPECT_EQ(oracle::CountFillings(p.question, 2, DivisionWithRemainderHolds), 1)
                << p.question;
            // Counts only the filling that equals the answer. Together with the count above, the
            // single true filling is the stored answer and not some other one.
            EXPECT_EQ(oracle::CountFillings(p.question, 2,
                                            [&](const std::wstring& t) { return t == p.answer; }),
                      1)
                << p.question;
        }
        EXPECT_EQ(questions.size(), 60u);
        // Without a blank anywhere, the checks for one filling would hold for plain finished texts
        // and prove nothing.
        EXPECT_GT(boxes, 0);
    }
}

TEST_F(YuEngine, EveryLongDivisionFillInHasExactlyOneFillingAndNoQuotient0) {
    // Same idea in the layout with both values 1, written long division with blanks.
    ZZSYuCore core = YuCore({0, 2000}, {2, 30}, {0, 200}, {0, 29}, 30, 1, 1);
    core.m_RHData.TT.DL.m_level.m_FengZi = 1;
    YuEnginePtr engine = MakeYuEngine(bus_);
    ASSERT_TRUE(InitYu(*engine, YuRuleText(core)));
    const ProblemSet set = RunYu(*engine);
    EXPECT_EQ(set.templateName, L"ZZSShuShiTianShuTemplete");
    ASSERT_EQ(set.problems.size(), 30u);
    for (const Problem& p : set.problems) {
        EXPECT_TRUE(oracle::RemainderDivisionHolds(p.answer)) << p.answer;
        // Each further blank multiplies the possible fillings by ten, 10,000 at four, so questions
        // with more blanks skip the count. Their answers were still checked above.
        if (std::count(p.question.begin(), p.question.end(), oracle::kBox) <= 4) {
            EXPECT_EQ(oracle::CountFillings(p.question, 2, oracle::RemainderDivisionHolds), 1)
                << p.question;
        }
    }
    // Only quotient 0 is possible: nothing is made.
    ASSERT_TRUE(InitYu(*engine, YuRuleText(YuCore({0, 8}, {9, 20}, {0, 9}, {0, 19}, 5, 1, 1))));
    // Dividends up to 8 are below every divisor from 9 on, so each quotient is 0. The quotient
    // range allows 0, yet this layout makes nothing of it, unlike the plain one-line layout in the
    // brute force test.
    const ProblemSet none = RunYu(*engine);
    EXPECT_TRUE(none.problems.empty());
    EXPECT_EQ(none.notice, YuShortfall(0));
}

// Past the cap of the tried set, pairs are still evaluated, and each becomes a problem once.
TEST_F(YuEngine, PastTheTriedSetsCapPairsStillBecomeProblemsOnce) {
    // A fill-in layout, whose blanks are drawn anew each time a pair is handed over: the 31
    // divisions of 0 to 30 by 3 are all made, each once.
    YuEnginePtr engine = MakeYuEngine(bus_);
    // Asks for 200 where only 31 exist, so the run has to go through the pairs until none is left.
    ASSERT_TRUE(InitYu(*engine, YuRuleText(YuCore({0, 30}, {3, 3}, {0, 10}, {0, 2}, 200, 0, 1))));
    ZZSYuRunData& run = engine->GetRunData();
    for (uint64_t i = 0; i < SaveData::kMaxTried; ++i)  // keys of no dividend (d > INT32_MAX)
        ASSERT_TRUE(run.TakeTried((uint64_t{1} << 63) + i));
    ASSERT_TRUE(run.TakeTried(1));  // the set is full: nothing more is kept
    // The same key is accepted a second time, which shows that the call before did not record it.
    ASSERT_TRUE(run.TakeTried(1));
    const ProblemSet set = RunYu(*engine);
    EXPECT_EQ(set.problems.size(), 31u);
    // 31 problems and a set equal to the 31 brute force answers together mean that none came
    // twice.
    const std::set<std::wstring> answers = Answers(set);
    EXPECT_EQ(answers, BruteForce({0, 30}, {3, 3}, {0, 10}, {0, 2}));  // no division twice
}

// Dividends and divisors over the whole int range, quotient 1, remainder 0: only a divisor equal
// to its dividend makes a problem, so a divisor walk finds nothing for a long time. The idle
// limit, polled inside the walk, ends the run, which tells what it made in that time. The text
// is kept under fuzz/regressions/remainder_rule/ (a step of it once ran for minutes) and
// replayed from there.
TEST_F(YuEngine, AWalkThatFindsNothingEndsByTheIdleLimitWithTheLimitedTimeNotice) {
    const std::string text = YuRuleText(YuCore({1, INT32_MAX}, {1, INT32_MAX}, {1, 1}, {0, 0}));
    const char* kept = "quotient-one-whole-int-range.rule";
    // Ties the kept file to the text built here, so a change of the rule text format does not go
    // unnoticed.
    ExpectKeptInput("remainder_rule", kept, text);
    // A further file in the folder fails here until a test replays it too.
    EXPECT_EQ(KeptInputs("remainder_rule").size(), 1u);
    YuEnginePtr engine = MakeYuEngine(bus_);
    ASSERT_TRUE(InitYu(*engine, KeptInputs("remainder_rule")[kept]));
    // Set after Init and before the run starts; 50 milliseconds keep the test short.
    engine->GetRunData().m_Loop.SetIdleLimit(std::chrono::milliseconds(50));
    const ProblemSet set = RunYu(*engine);
    EXPECT_EQ(engine->GetRunEnd(), RunEnd::kIdle);
    // How many problems turn up before the limit depends on the speed of the machine, so the
    // notice is checked against the count made and not a fixed number. The run end above shows
    // that the idle limit stopped it.
    EXPECT_EQ(set.notice, YuLimited(static_cast<int>(set.problems.size())));
    for (const Problem& p : set.problems)
        EXPECT_TRUE(DivisionWithRemainderHolds(p.answer));
}

TEST_F(YuEngine, AStoppedRunSendsNoNoticeAndRefusedTextsMakeNoEngine) {
    YuEnginePtr engine = MakeYuEngine(bus_);
    ASSERT_TRUE(InitYu(*engine, YuRuleText(YuCore({0, 100}, {1, 10}, {0, 100}, {0, 9}, 50))));
    // Stopped without ever being started, so none of the 50 wanted problems exist. Output would
    // have a shortfall to report, but a stopped run stays silent.
    engine->Stop();
    engine->Output(L"T", "", nullptr);
    EXPECT_TRUE(bus_.notices.empty());

    struct Bad {
        const char* what;
        std::string text;
    };
    ZZSYuCore negative = YuCore({-5, 10}, {1, 3}, {0, 9}, {0, 2});
    // The divisor range 0 to 3 also holds valid divisors; the 0 in it is enough to refuse the
    // text.
    ZZSYuCore zeroDivisor = YuCore({0, 10}, {0, 3}, {0, 9}, {0, 2});
    ZZSYuCore column = YuCore({0, 10}, {1, 3}, {0, 9}, {0, 2});
    column.m_RHData.TT.TX = 7;
    const Bad bad[] = {{"not a rule", "garbage"},
                       {"negative dividend", YuRuleText(negative)},
                       {"divisor 0", YuRuleText(zeroDivisor)},
                       {"unknown layout", YuRuleText(column)}};
    for (const Bad& b : bad) {
        std::string why;
        serialize_utf8 rule;
        // The result is ignored on purpose: for "garbage" the factory is handed a tree whose load
        // failed and has to refuse it itself.
        rule.load(b.text);
        iEngine* made = ZZSYuEngineFactory().CreateEngine(&rule, &why);
        EXPECT_EQ(made, nullptr) << b.what;
        // A refusal must also give its reason.
        EXPECT_FALSE(why.empty()) << b.what;
    }
    EXPECT_EQ(ZZSYuEngineFactory().GetRuleId(), 2);
}

TEST_F(YuEngine, OutputNamesTheIntegerTemplatesOfTheLayout) {
    struct Case {
        int tx, txe;
        const wchar_t* templ;
    };
    // The blanks and the written layout each change the template name; layout 2 without blanks
    // shares the plain one with layout 0.
    for (const Case& c : {Case{0, 0, L"ZZSTemplete"}, Case{0, 1, L"ZZSTianShuTemplete"},
                          Case{1, 0, L"ZZSShuShiTemplete"}, Case{1, 1, L"ZZSShuShiTianShuTemplete"},
                          Case{2, 0, L"ZZSTemplete"}}) {
        // The service is shared by all cases, so what it kept from the last one is cleared before
        // counting.
        bus_.templates.clear();
        bus_.notices.clear();
        YuEnginePtr engine = MakeYuEngine(bus_);
        ASSERT_TRUE(
            InitYu(*engine, YuRuleText(YuCore({10, 40}, {3, 7}, {1, 9}, {0, 6}, 5, c.tx, c.txe))));
        // Started by hand and not through RunYu, so that Output is the one to turn the finished
        // run into cells.
        engine->Start();
        engine->m_Task.Wait();
        engine->Output(L"T", "", nullptr);
        // Five problems are wanted, and each cell sent names its template. The ranges hold more
        // than five divisions, so no notice is due.
        ASSERT_EQ(bus_.templates.size(), 5u);
        for (const std::wstring& t : bus_.templates)
            EXPECT_EQ(t, c.templ);
        EXPECT_TRUE(bus_.notices.empty());
    }
}
