// Every engine that runs the one worker loop, on a rule whose walks find nothing: the run ends
// as idle at its master's first cycle after the idle clock passed the limit, whatever the
// engine's walks poll through (the operation tree's gate, the comparison's partner and left
// side, the remainder's divisor walk, the formula's letter walks, the unit conversion's
// amount walks) and however many workers walk. Once only the walks' polls read the idle clock,
// through gates in front of gates, and such runs went on for several times their limit; and a
// decimal or fraction walk through a filter that admits nothing of a wide range polled nothing
// while it stepped over values, for hours where a fraction's numerators were walked anew for
// each of a million denominators.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulecommon/plugin/gCmd.h"
#include "rules/brennic/core/UnitConvEngineCore.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "rules/kaldur/core/ZZSEngineCore.h"
#include "rules/oskeld/core/FormulaEngineCore.h"
#include "rules/oskeld/tests/FormulaTestSupport.h"
#include "rules/pravik/core/ZZSYuEngineCore.h"
#include "rules/yestra/core/ZZSBiEngineCore.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RuleTextOf.h"

namespace {

std::atomic<int64_t> g_nowNs{0};  // the loops' idle clock, moved by the masters' pause

WorkerLoop::TimePoint FakeNow() {
    return WorkerLoop::TimePoint(std::chrono::nanoseconds(g_nowNs.load()));
}

// An engine core without cell output: the run is all these tests look at.
template <class Core>
class Headless final : public Core {
public:
    using Core::Core;
    void Output(std::wstring, std::string, CellDataOneSet*) override {}
};

ZZSCoreRow Row(int op, int64_t operandsFrom, int count) {
    ZZSCoreRow row;
    row.m_nOpe = op;
    row.DL = row.ML = row.DR = row.MR = ZSRange(operandsFrom, INT_MAX);
    row.MV = ZSRange(0, INT_MAX);
    row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = false;
    row.m_nCount = count;
    return row;
}

// Integer rule: products of factors from 2 that should make the prime 2147483647. Each value's
// split walks a billion divisor candidates through the tree's gate.
std::string IntegerText(int steps, int tx, int txe) {
    ZZSCore core;
    core.m_RHData.RULE_ID = RULE_INTEGER;
    core.m_RHData.wanted = 10;
    core.m_RHData.TT.TX = tx;
    core.m_RHData.TT.TXE = txe;
    core.m_vecRows = {Row(gCmd::kMul, 2, 10)};
    core.m_nStep = steps;
    core.m_DisResult = ZSRange(INT_MAX, INT_MAX);
    return RuleTextOf(core);
}

// Comparison rule: ten steps of the four operations whose value is the prime 2147483647 on the
// left, equal to ten products of factors from 2 on the right: every pairing walks the right
// side's divisors, polling through the partner's tree to the left side's loop.
std::string ComparisonText() {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = RULE_COMPARE;
    core.m_RHData.wanted = 10;
    core.m_Left.m_vecRows = {Row(gCmd::kAdd, 0, 10), Row(gCmd::kSub, 0, 10), Row(gCmd::kMul, 0, 10),
                             Row(gCmd::kDiv, 0, 10)};
    core.m_Right.m_vecRows = {Row(gCmd::kMul, 2, 10)};
    core.m_Left.m_nStep = core.m_Right.m_nStep = 10;
    core.m_Left.m_DisResult = ZSRange(INT_MAX, INT_MAX);
    core.m_Right.m_DisResult = ZSRange(0, INT_MAX);
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    return RuleTextOf(core);
}

// Remainder rule: the prime 2147483647 divided by 2 and up with the quotient 5 and no
// remainder: the one dividend's divisor walk passes two billion divisors.
std::string RemainderText() {
    ZZSYuCore core;
    core.m_RHData.RULE_ID = RULE_REMAINDER;
    core.m_RHData.wanted = 10;
    ZZSYuCoreRow row;
    row.L = ZSRange(INT_MAX, INT_MAX);
    row.R = ZSRange(2, INT_MAX);
    row.V = ZSRange(5, 5);
    row.Y = ZSRange(0, 0);
    core.m_vecRows = {row};
    return RuleTextOf(core);
}

// Formula rule: a sum of two squares that is three times a square, which only 0 is, over
// ranges too wide to walk.
std::string FormulaText() {
    const std::wstring mul = L"\u00D7", add = L"\uFF0B", eq = L"\uFF1D";
    std::vector<FormulaCoreRow> rows;
    for (wchar_t letter : {L'A', L'B', L'C'}) {
        FormulaCoreRow row;
        row.m_letter = letter;
        row.m_bInUse = true;
        row.m_range = YLSRange(ZSRange(1, 40000));
        rows.push_back(row);
    }
    return RuleText(
        L"A" + mul + L"A" + add + L"B" + mul + L"B" + eq + L"3" + mul + L"C" + mul + L"C", rows);
}

// A fraction range whose numerators, each above its denominator (up to 10^9), a filter
// admits none of: for each of a million denominators the walk steps over a billion numerators.
FSRange NoNumerators() {
    FSRange r;
    r.m_FZ = ZSRange(0, INT_MAX);
    r.m_FZ.SetFilterText("9_8;");  // place 9 below 2^31 holds 0, 1 or 2, never 3
    r.m_FM = ZSRange(1, 1000000);
    r.m_C = 4;
    return r;
}

// Decimals of nine places whose fraction digits, 10^8 values of which the tenths digit is
// always 0, a filter admits none of.
YLSRange NoDigits() {
    ZSRange digits(0, 99999999);
    digits.SetFilterText("0_1022;");
    return YLSRange(XSRange(9, 0, ZSRange(0, 9), digits));
}

// Formula rule: A×B＝C solved for C, walking A (1 to 40000) and for each value B, whose range
// (NoDigits or NoNumerators) admits no value.
std::string FormulaWithEmptyWalkText(const YLSRange& b) {
    std::vector<FormulaCoreRow> rows = {RangeRow(L'A', 1, 40000), RangeRow(L'C', 0, INT_MAX)};
    FormulaCoreRow row;
    row.m_letter = L'B';
    row.m_range = b;
    rows.push_back(row);
    return RuleText(L"A\u00D7B\uFF1DC", rows);
}

// Unit conversion rule: an amount of a unit whose values are NoNumerators, in 米.
std::string UnitText() {
    OneUnit odd;
    odd.NAME = L"\u516C\u5C3A";  // 公尺
    EXPECT_TRUE(odd.RT.Parse(L"1"));
    odd.RG = YLSRange(NoNumerators());
    odd.UpdateScaledRange();
    const GroupUnit left = unittest::MakeGroup({odd}, 1);
    const GroupUnit right =
        unittest::MakeGroup({unittest::MakeUnit(unittest::kM, L"1", 1, 99999)}, 1);
    return unittest::RuleText({unittest::MakeRow(left, 0, left, right, 0, right)}, 10);
}

struct Kind {
    const char* what;
    std::string text;
    // A new engine of the kind and its run's worker loop.
    std::function<iEngine*(iTivolkProxy*, WorkerLoop*&)> make;
};

template <class Core>
iEngine* Make(iTivolkProxy* pools, WorkerLoop*& loop) {
    auto* engine = new Headless<Core>(pools);
    loop = &engine->GetRunData().m_Loop;
    return engine;
}

}  // namespace

TEST(EngineIdle, EveryEngineEndsAsIdleAtTheMastersCycleAfterTheLimit) {
    const Kind kinds[] = {
        {"integer", IntegerText(10, 2, 0), &Make<ZZSEngineCore>},
        {"integer, one line to fill in", IntegerText(3, 0, 1), &Make<ZZSEngineCore>},
        {"comparison", ComparisonText(), &Make<ZZSBiEngineCore>},
        {"remainder", RemainderText(), &Make<ZZSYuEngineCore>},
        {"formula", FormulaText(), &Make<FormulaEngineCore>},
        {"formula, a decimal letter's digits admit nothing", FormulaWithEmptyWalkText(NoDigits()),
         &Make<FormulaEngineCore>},
        {"formula, a fraction letter's numerators admit nothing",
         FormulaWithEmptyWalkText(YLSRange(NoNumerators())), &Make<FormulaEngineCore>},
        {"unit conversion, an amount's numerators admit nothing", UnitText(),
         &Make<UnitConvEngineCore>},
    };
    for (const Kind& kind : kinds) {
        for (const int workers : {1, 4, 16}) {
            SCOPED_TRACE(testing::Message() << kind.what << ", " << workers << " workers");
            RecordingTivolk pools(workers);
            SetTivolkPtr(&pools);
            WorkerLoop* loop = nullptr;
            iEngine* engine = kind.make(&pools, loop);
            serialize_utf8 rule;
            ASSERT_TRUE(rule.load(kind.text));
            ASSERT_TRUE(engine->Init(&rule));
            loop->SetClock(&FakeNow);
            int from = 0;
            engine->SetMasterPause([&](int r) {
                if (!from) {
                    // Every worker walks; then the clock passes the limit.
                    if (pools.WideTasks().size() < static_cast<size_t>(workers) || !loop->Begun()) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        return;
                    }
                    from = r;
                    g_nowNs.fetch_add(std::chrono::nanoseconds(WorkerLoop::kIdleLimit +
                                                               std::chrono::milliseconds(1))
                                          .count());
                } else if (r == from + 3 && !loop->IsOver()) {
                    engine->Stop();  // the run failed to end by itself
                } else {
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
            });
            engine->Start();
            engine->m_Task.Wait();
            EXPECT_EQ(engine->GetRunEnd(), RunEnd::kIdle);
            EXPECT_EQ(engine->GetProduced(), 0);
            iEngine::Destroy(engine);
            pools.JoinAll();
            SetTivolkPtr(nullptr);
        }
    }
}
