// The comparison engine against an evaluator written apart from it: each side's value and
// range, the relation and the difference, the answer's text, distinct questions, the brute
// force set for bare numbers, and the run's notices.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/RunEnd.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/tests/ExprOracle.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rules/yestra/engine/ZZSBiEngine.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/RuleEngineBus.h"

namespace {

const std::wstring kEq = L"\uFF1D", kLt = L"\uFF1C", kGt = L"\uFF1E";

std::string RuleText(const ZZSBiCore& core) {
    return RuleTextOf(core);
}

ZZSBiCore BareCore(ZSRange l, ZSRange r, int wanted) {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = wanted;
    core.m_Left.m_DisResult = l;
    core.m_Right.m_DisResult = r;
    return core;
}

// Pools, the "Dup" answer (no repeats), and the notices sent.
using BiBus = RuleEngineBus;

using EnginePtr = OwnedEngine<ZZSBiEngine>;

class BiEngine : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }
    EnginePtr Make(const ZZSBiCore& core) { return Make(RuleText(core)); }
    EnginePtr Make(const std::string& text) {
        EnginePtr engine(new ZZSBiEngine(&bus_));
        engine->SetMasterPause(
            [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        serialize_utf8 rule;
        EXPECT_TRUE(rule.load(text));
        EXPECT_TRUE(engine->Init(&rule)) << engine->GetInitError();
        return engine;
    }
    ProblemSet Run(ZZSBiEngine& engine) {
        engine.Start();
        engine.m_Task.Wait();
        return engine.MakeProblemSet();
    }
    BiBus bus_;
};

// "此规则最多只有n道不同的题目可生成!"
std::wstring Shortfall(int n) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(n) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

bool IsBare(const std::wstring& text) {
    return !text.empty() && text.find_first_not_of(L"0123456789") == std::wstring::npos;
}

// Checks one problem from its texts alone: each side's value in its loaded range, the relation
// allowed with its difference, and the answer as the options ask. "" when it holds.
std::string CheckProblem(const ZZSBiCore& core, const Problem& p) {
    const ZZSBiAd& ad = core.m_Ad;
    const size_t at = p.question.find(ad.m_strReplace);
    if (at == std::wstring::npos)
        return "no fill marker";
    const std::wstring left = p.question.substr(0, at);
    const std::wstring right = p.question.substr(at + ad.m_strReplace.size());
    const auto l = oracle::EvalText(left);
    const auto r = oracle::EvalText(right);
    if (!l || !r)
        return "a side does not evaluate";
    if (!core.m_Left.m_DisResult.Contains(*l) || !core.m_Right.m_DisResult.Contains(*r))
        return "a value outside its side's range";
    if ((core.m_Left.m_nStep == 0) != IsBare(left) || (core.m_Right.m_nStep == 0) != IsBare(right))
        return "a side's steps";
    std::wstring sign;
    if (*l < *r) {
        if (!ad.m_bSmall || !ad.m_SmallRange.Contains(*r - *l))
            return "smaller not allowed or its difference";
        sign = kLt;
    } else if (*l == *r) {
        if (!ad.m_bEqual)
            return "equal not allowed";
        sign = kEq;
    } else {
        if (!ad.m_bBig || !ad.m_BigRange.Contains(*l - *r))
            return "larger not allowed or its difference";
        sign = kGt;
    }
    const bool show = ad.m_bDisCalcResult;
    const std::wstring answer =
        (show && !IsBare(left) ? left + kEq + std::to_wstring(*l) : left) + sign +
        (show && !IsBare(right) ? std::to_wstring(*r) + kEq + right : right);
    if (p.answer != answer)
        return "answer text";
    return "";
}

void CheckSet(const ZZSBiCore& core, const ProblemSet& set) {
    std::set<std::wstring> questions;
    for (const Problem& p : set.problems) {
        EXPECT_EQ(CheckProblem(core, p), "")
            << testing::PrintToString(p.question) << " / " << testing::PrintToString(p.answer);
        EXPECT_TRUE(questions.insert(p.question).second) << "question repeated";
    }
}

TEST_F(BiEngine, ExpressionsOnBothSidesHoldTheirRelationAndTexts) {
    for (bool show : {true, false}) {
        ZZSBiCore core = BareCore({0, 40}, {5, 30}, 60);
        core.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {0, 20}, {0, 20}, {0, 40}),
                                 MakeRow(gCmd::kMul, {1, 6}, {1, 6}, {0, 36})};
        core.m_Left.m_nStep = 2;
        core.m_Right.m_vecRows = {MakeRow(gCmd::kSub, {0, 50}, {0, 50}, {0, 50})};
        core.m_Right.m_nStep = 1;
        core.m_Ad.m_SmallRange = {0, 4};  // a difference 0 never makes "＜"
        core.m_Ad.m_BigRange = {2, 6};
        core.m_Ad.m_bDisCalcResult = show;
        core.m_Ad.m_strReplace = L"\uFF08  \uFF09";
        EnginePtr engine = Make(core);
        const ProblemSet set = Run(*engine);
        EXPECT_EQ(set.problems.size(), 60u);
        EXPECT_EQ(set.templateName, L"ZZSTemplete");
        EXPECT_TRUE(set.notice.empty());
        CheckSet(core, set);
    }
}

// Bare numbers: the whole set of distinct problems is the brute-force set.
TEST_F(BiEngine, BareNumbersGiveTheBruteForceSetAndTheShortfallCountsIt) {
    struct Case {
        ZSRange l, r, s, b;
        bool small, equal, big;
    };
    const Case cases[] = {
        {{0, 3}, {0, 3}, {1, 2}, {1, 1}, true, true, true},
        {{0, 10}, {5, 20}, {1, 9}, {1, 9}, false, true, false},
        {{2, 9}, {0, 4}, {0, 3}, {3, 5}, true, false, true},
        {{0, 5}, {20, 30}, {1, 2}, {1, 2}, false, true, true},  // nothing can be met
    };
    for (const Case& c : cases) {
        ZZSBiCore core = BareCore(c.l, c.r, 200);
        core.m_Ad.m_SmallRange = c.s;
        core.m_Ad.m_BigRange = c.b;
        core.m_Ad.m_bSmall = c.small;
        core.m_Ad.m_bEqual = c.equal;
        core.m_Ad.m_bBig = c.big;
        std::set<std::wstring> expected;
        for (int64_t a = c.l.m_from; a <= c.l.m_to; ++a) {
            for (int64_t b = c.r.m_from; b <= c.r.m_to; ++b) {
                const bool ok = (a < b && c.small && b - a >= std::max<int64_t>(1, c.s.m_from) &&
                                 b - a <= c.s.m_to) ||
                                (a == b && c.equal) ||
                                (a > b && c.big && a - b >= c.b.m_from && a - b <= c.b.m_to);
                if (ok)
                    expected.insert(std::to_wstring(a) + L"\u25CB" + std::to_wstring(b));
            }
        }
        EnginePtr engine = Make(core);
        const ProblemSet set = Run(*engine);
        std::set<std::wstring> got;
        for (const Problem& p : set.problems)
            got.insert(p.question);
        EXPECT_EQ(got, expected);
        CheckSet(core, set);
        EXPECT_EQ(set.notice, Shortfall(static_cast<int>(expected.size())));

        bus_.notices.clear();
        engine->Output(L"T", "", nullptr);
        EXPECT_EQ(bus_.notices,
                  std::vector<std::wstring>{Shortfall(static_cast<int>(expected.size()))});
    }
}

TEST_F(BiEngine, OnlyEqualNarrowsBothRangesToTheirIntersection) {
    ZZSBiCore core = BareCore({0, 30}, {10, 60}, 15);
    core.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {0, 100}, true)};
    core.m_Left.m_nStep = 1;
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    EnginePtr engine = Make(core);
    EXPECT_EQ(engine->GetLeft().m_DisResult.m_from, 10);
    EXPECT_EQ(engine->GetLeft().m_DisResult.m_to, 30);
    EXPECT_EQ(engine->GetRight().m_DisResult.m_from, 10);
    EXPECT_EQ(engine->GetRight().m_DisResult.m_to, 30);
    const ProblemSet set = Run(*engine);
    EXPECT_EQ(set.problems.size(), 15u);
    CheckSet(core, set);  // only "＝" is allowed
}

// A left sum of 0 to 100 against a right product that is always 0 (its operands follow the
// final result, its result does not): only sums up to 9 pair (none at all with only "＜"), and
// every filling of a larger sum asks the right side for its searches in vain.
ZZSBiCore ZeroProductCore(bool small, bool equal, bool big) {
    ZZSBiCore core = BareCore({0, 100}, {0, 100}, 10);
    ZZSCoreRow sum = MakeRow(gCmd::kAdd, {0, 100}, {0, 100}, {0, 100}, true);
    sum.ML = sum.MR = ZSRange(0, 100);
    ZZSCoreRow product = MakeRow(gCmd::kMul, {1, 9}, {0, 100}, {0, 0}, true);
    product.ML = product.MR = ZSRange(0, 100);
    product.MV_A = false;
    core.m_Left.m_vecRows = {sum};
    core.m_Right.m_vecRows = {product};
    core.m_Left.m_nStep = core.m_Right.m_nStep = 1;
    core.m_Ad.m_bSmall = small;
    core.m_Ad.m_bEqual = equal;
    core.m_Ad.m_bBig = big;
    return core;
}

// The kept rules of this kind under fuzz/regressions/comparison_rule/: a step of each once ran
// on for more than a second. Without "＞" only 0＋0 pairs, with "＝" alone.
const std::pair<const char*, ZZSBiCore> kKeptSlowRules[] = {
    {"zero-product-right.rule", ZeroProductCore(true, true, true)},
    {"zero-product-right-no-larger.rule", ZeroProductCore(true, true, false)},
};

// Replayed with a short idle limit: the problems hold, and the run never claims a maximum
// (hundreds of pairs exist).
TEST_F(BiEngine, KeptSlowRulesMakeTrueProblemsAndClaimNoMaximum) {
    for (const auto& [kept, core] : kKeptSlowRules) {
        SCOPED_TRACE(kept);
        ExpectKeptInput("comparison_rule", kept, RuleText(core));
        EnginePtr engine = Make(KeptInputs("comparison_rule")[kept]);
        engine->GetLeft().m_Loop.SetIdleLimit(std::chrono::milliseconds(50));
        const ProblemSet set = Run(*engine);
        EXPECT_NE(engine->GetRunEnd(), RunEnd::kExhausted);
        const int made = static_cast<int>(set.problems.size());
        EXPECT_EQ(set.notice, made < 10 ? LimitedTimeNotice(made) : L"");
        CheckSet(core, set);
    }
    EXPECT_EQ(KeptInputs("comparison_rule").size(), std::size(kKeptSlowRules));
}

// One worker's steps as _StartRunning makes them, until a step finds nothing, the limit is
// produced or `steps` were made; the pairing attempts of each step.
std::vector<int> StepsOfOneWorker(ZZSBiEngine& engine, int steps) {
    ZZSBiRDSide& left = engine.GetLeft();
    ZZSBiRDSide& right = engine.GetRight();
    ZZSBiRDSide partner(false);
    partner.Take(right, right.m_RHData, right.m_Ad);
    partner.m_vecRows = right.m_vecRows;
    partner.m_DisResult = right.m_DisResult;
    partner.m_RHData.limit.store(RHData::kMaxWanted);
    EXPECT_TRUE(partner.InitPool());
    left.RegisterPartner(&partner);
    std::vector<int> attempts;
    for (int i = 0; i < steps && left.m_RHData.produced.load() < left.m_RHData.limit.load(); ++i) {
        const bool more = left.GenerateStep();
        attempts.push_back(partner.StepPairings());
        if (!more)
            break;
    }
    left.UnregisterPartner();
    return attempts;
}

// A step of these rules (the kept ones, and the one without "＝") once made thousands of
// pairing attempts, each a search of the right side: a step now makes at most
// kMaxPairingsPerStep and then returns without a problem, the worker's next step going on
// where the cut step left the values untried. The rules still make their problems, true ones;
// a rule where nothing pairs still ends as exhausted, with its maximum of 0.
TEST_F(BiEngine, AStepMakesBoundedPairingAttemptsAndCutStepsStillExhaust) {
    constexpr int kMax = ZZSBiRDSide::kMaxPairingsPerStep;
    const std::pair<const char*, ZZSBiCore> rules[] = {
        kKeptSlowRules[0], kKeptSlowRules[1], {"no equal", ZeroProductCore(true, false, true)}};
    for (const auto& [name, core] : rules) {
        SCOPED_TRACE(name);
        EnginePtr engine = Make(core);
        const std::vector<int> attempts = StepsOfOneWorker(*engine, 400);
        int cut = 0;
        for (int n : attempts) {
            EXPECT_LE(n, kMax);
            cut += n == kMax;
        }
        EXPECT_GT(cut, 0);  // the rules need more than one step's attempts for some problems
        const ProblemSet set = engine->MakeProblemSet();
        EXPECT_EQ(set.problems.size(), 10u);
        CheckSet(core, set);
    }

    const ZZSBiCore none = ZeroProductCore(true, false, false);
    EnginePtr walked = Make(none);
    const std::vector<int> attempts = StepsOfOneWorker(*walked, 400);
    ASSERT_GT(attempts.size(), 1u);  // cut steps before the one that found nothing is left
    EXPECT_EQ(attempts.front(), kMax);
    EXPECT_LT(attempts.back(), kMax);
    EXPECT_EQ(walked->GetLeft().m_RHData.produced.load(), 0);

    EnginePtr engine = Make(none);
    const ProblemSet set = Run(*engine);
    EXPECT_EQ(engine->GetRunEnd(), RunEnd::kExhausted);
    EXPECT_TRUE(set.problems.empty());
    EXPECT_EQ(set.notice, Shortfall(0));
}

// The idle clock of the tests that move it, instead of waiting.
std::atomic<int64_t> g_nowNs{0};

WorkerLoop::TimePoint FakeNow() {
    return WorkerLoop::TimePoint(std::chrono::nanoseconds(g_nowNs.load()));
}

// A comparison no pair can meet: ten steps of the four operations over [0, 2147483647] on the
// left, whose value is the prime 2147483647, equal to ten steps of products of factors from 2
// on the right, which never make a prime. Every pairing walks the right side's divisors over
// a billion candidates, its polls going through the partner's tree to the left side and its
// worker loop.
ZZSBiCore UnpairableCore() {
    auto rows = [](std::vector<int> ops, long long from) {
        std::vector<ZZSCoreRow> made;
        for (int op : ops) {
            ZZSCoreRow row = MakeRow(op, {from, INT_MAX}, {from, INT_MAX}, {0, INT_MAX});
            row.ML = row.MR = ZSRange(from, INT_MAX);
            row.m_nCount = 10;
            made.push_back(row);
        }
        return made;
    };
    ZZSBiCore core = BareCore({INT_MAX, INT_MAX}, {0, INT_MAX}, 10);
    core.m_Left.m_vecRows = rows({gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv}, 0);
    core.m_Right.m_vecRows = rows({gCmd::kMul}, 2);
    core.m_Left.m_nStep = core.m_Right.m_nStep = 10;
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    return core;
}

// Whatever the number of workers, a run of it ends as idle at the master's first cycle after
// its clock passed the idle limit (the walks' polls only read the flags the master sets), and
// a stop ends it as well. Once the walks' polls alone read the clock, through the gate of the
// partner's tree and that of the worker loop, and such a run on eight processors went on for
// four to seven times its limit.
TEST_F(BiEngine, AnUnpairableRuleEndsAsIdleOrStoppedWithAnyNumberOfWorkers) {
    const std::string text = RuleText(UnpairableCore());
    for (const bool stop : {false, true}) {
        for (const int workers : {4, 8, 16}) {
            SCOPED_TRACE(testing::Message()
                         << (stop ? "stopped, " : "idle, ") << workers << " workers");
            BiBus pools(workers);
            EnginePtr engine(new ZZSBiEngine(&pools));
            serialize_utf8 rule;
            ASSERT_TRUE(rule.load(text));
            ASSERT_TRUE(engine->Init(&rule)) << engine->GetInitError();
            WorkerLoop& loop = engine->GetLeft().m_Loop;
            loop.SetClock(&FakeNow);
            int from = 0;
            engine->SetMasterPause([&](int r) {
                if (!from) {
                    // Every worker walks; then the clock passes the limit, or the run is stopped.
                    if (pools.WideTasks().size() < static_cast<size_t>(workers) || !loop.Begun()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        return;
                    }
                    from = r;
                    if (stop)
                        engine->Stop();
                    else
                        g_nowNs.fetch_add(std::chrono::nanoseconds(WorkerLoop::kIdleLimit +
                                                                   std::chrono::milliseconds(1))
                                              .count());
                } else if (r == from + 3 && engine->GetLeft().m_RHData.finished.load() == 0) {
                    engine->Stop();  // the run failed to end by itself
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
            engine->Start();
            engine->m_Task.Wait();
            const ProblemSet set = engine->MakeProblemSet();
            EXPECT_EQ(engine->GetRunEnd(), stop ? RunEnd::kOpen : RunEnd::kIdle);
            EXPECT_EQ(engine->GetLeft().m_RHData.stopped.load() != 0, stop);
            EXPECT_TRUE(set.problems.empty());
            EXPECT_EQ(set.notice, stop ? L"" : LimitedTimeNotice(0));
            engine.reset();
            pools.JoinAll();
        }
    }
}

TEST_F(BiEngine, AStoppedRunSendsNoNoticeAndRefusedTextsMakeNoEngine) {
    EnginePtr engine = Make(BareCore({0, 3}, {0, 3}, 100));
    engine->Stop();
    engine->Output(L"T", "", nullptr);
    EXPECT_TRUE(bus_.notices.empty());

    ZZSBiCore negative = BareCore({0, 3}, {0, 3}, 10);
    negative.m_Right.m_vecRows = {MakeRow(gCmd::kAdd, {0, 3}, {0, 3}, {0, 3})};
    negative.m_Right.m_vecRows[0].DL = {0, 3};
    negative.m_Right.m_nStep = 2;  // more steps than the row holds
    ZZSBiCore badOp = BareCore({0, 3}, {0, 3}, 10);
    badOp.m_Left.m_vecRows = {MakeRow(99, {0, 3}, {0, 3}, {0, 3})};
    badOp.m_Left.m_nStep = 1;
    ZZSBiCore tooMany = BareCore({0, 3}, {0, 3}, 500);
    ZZSBiCore brackets = BareCore({0, 3}, {0, 3}, 10);
    brackets.m_Left.m_Bracket.m_small = 1;
    const std::pair<const char*, std::string> bad[] = {{"not a rule", "garbage"},
                                                       {"steps", RuleText(negative)},
                                                       {"operation", RuleText(badOp)},
                                                       {"count", RuleText(tooMany)},
                                                       {"brackets", RuleText(brackets)}};
    for (const auto& [what, text] : bad) {
        std::string why;
        serialize_utf8 rule;
        rule.load(text);
        iEngine* made = ZZSBiEngineFactory().CreateEngine(&rule, &why);
        EXPECT_EQ(made, nullptr) << what;
        EXPECT_FALSE(why.empty()) << what;
    }
    EXPECT_EQ(ZZSBiEngineFactory().GetRuleId(), 3);
    bus_.ClearDiagnostics();
}

TEST_F(BiEngine, OutputNamesThePlainIntegerTemplate) {
    EnginePtr engine = Make(BareCore({0, 9}, {0, 9}, 5));
    engine->Start();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    EXPECT_EQ(bus_.templates, std::vector<std::wstring>(5, L"ZZSTemplete"));
    EXPECT_TRUE(bus_.notices.empty());
}

}  // namespace
