#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/CellDataOneSet.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/brennic/UnitConvEngine.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "testsupport/RecordingTivolk.h"

namespace {

using namespace unittest;

// Pools, the "Dup" answer (no repeats), and the notices sent.
class UnitBus : public RecordingTivolk {
public:
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_LOCAL_READ_BOOL) {
            *reinterpret_cast<bool*>(lparam) = false;
            return 0;
        }
        return RecordingTivolk::Dispatch(id, wparam, lparam);
    }
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
        if (id == MSG_SUBJECTS_READY)
            cells += reinterpret_cast<CellDataOneSet*>(wparam)->GetDataSize_OS();
        return 0;
    }
    std::vector<std::wstring> notices;
    int cells = 0;

private:
    std::mutex mutex_;
};

struct EngineDeleter {
    void operator()(iEngine* engine) const { UnitConvEngineFactory().DestroyEngine(engine); }
};
using EnginePtr = std::unique_ptr<iEngine, EngineDeleter>;

class UnitEngine : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }
    EnginePtr Make(const std::string& text) {
        serialize_utf8 rule;
        EXPECT_TRUE(rule.load(text));
        std::string why;
        EnginePtr engine(UnitConvEngineFactory().CreateEngine(&rule, &why));
        EXPECT_NE(engine, nullptr) << why;
        return engine;
    }
    static ProblemSet Run(iEngine& engine) {
        engine.Start();
        engine.m_Task.Wait();
        return dynamic_cast<UnitConvEngineCore&>(engine).MakeProblemSet();
    }
    UnitBus bus_;
};

TEST_F(UnitEngine, ARowWithThreeProblemsGivesThreeAndTheNotice) {
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    // A disabled row, and a disabled unit in the enabled row, never appear.
    GroupUnit withDm = MakeGroup({MakeUnit(kM, L"1", 1, 99999), MakeUnit(kDm, L"0.1", 1, 99)}, 1);
    withDm.m_Units[0].V = false;  // 分米 sorts first
    UnitConvCoreRow off = MakeRow(m, 0, m, km, 0, km);
    off.V = false;
    EnginePtr engine = Make(RuleText({MakeRow(km, 0, km, withDm, 0, withDm), off}, 10));
    ASSERT_NE(engine, nullptr);
    engine->Start();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    EXPECT_EQ(bus_.cells, 3);
    ASSERT_EQ(bus_.notices.size(), 1u);
    EXPECT_EQ(bus_.notices[0],
              L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709"
              L"3\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!");

    bus_.notices.clear();
    engine->Start();
    engine->m_Task.Wait();
    const ProblemSet set = dynamic_cast<UnitConvEngineCore&>(*engine).MakeProblemSet();
    ASSERT_EQ(set.problems.size(), 3u);
    for (const Problem& p : set.problems) {
        EXPECT_EQ(CheckAnswer(p.answer, {{kKm, {Rational::Make(1000, 1), 1, 3}},
                                         {kM, {Rational::Make(1, 1), 1, 99999}}}),
                  "");
        EXPECT_EQ(p.answer.find(kDm), std::wstring::npos);
        EXPECT_NE(p.answer.find(L"@" + kKm + L"]|\uFF1D"), std::wstring::npos);  // not the off row
    }
}

TEST_F(UnitEngine, StoppedRunsNoRowsAndUnusableRates) {
    EnginePtr engine =
        Make(RuleText({MakeRow(Lengths(2), 0, Lengths(1), Lengths(1), 0, Lengths(1))}, 50));
    ASSERT_NE(engine, nullptr);
    engine->Stop();
    engine->Output(L"T", "", nullptr);
    EXPECT_TRUE(bus_.notices.empty());

    // No enabled row: the run ends with the notice of 0.
    UnitConvCoreRow off = MakeRow(Lengths(1), 0, Lengths(1), Lengths(1), 0, Lengths(1));
    off.V = false;
    EnginePtr none = Make(RuleText({off}, 5));
    ASSERT_NE(none, nullptr);
    const ProblemSet empty = Run(*none);
    EXPECT_TRUE(empty.problems.empty());
    EXPECT_NE(empty.notice.find(L"0"), std::wstring::npos);

    // A unit of rate 0 is left out; a series with fewer units than it combines gives nothing.
    GroupUnit zero = MakeGroup({MakeUnit(kKm, L"1000", 1, 3), MakeUnit(kM, L"0", 1, 9)}, 1);
    GroupUnit tooFew = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 2);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    EnginePtr dropped =
        Make(RuleText({MakeRow(zero, 0, zero, m, 0, m), MakeRow(tooFew, 0, tooFew, m, 0, m)}, 10));
    ASSERT_NE(dropped, nullptr);
    const ProblemSet set = Run(*dropped);
    EXPECT_EQ(set.problems.size(), 3u);
    for (const Problem& p : set.problems)
        EXPECT_NE(p.answer.find(kKm), std::wstring::npos);
}

TEST_F(UnitEngine, TheFactoryRefusesTextsThatCannotRun) {
    EXPECT_EQ(UnitConvEngineFactory().GetRuleId(), RULE_UNIT_CONVERSION);
    UnitConvCore wrong;
    serialize_utf8 noCore("RULE");
    wrong.m_RHData.Generate(noCore.add_child("RH"));
    const std::vector<std::string> bad = {"garbage", noCore.generate(),
                                          RuleText(std::vector<UnitConvCoreRow>(21), 5),
                                          RuleText({}, 100000)};
    for (const std::string& text : bad) {
        serialize_utf8 rule;
        rule.load(text);
        std::string why;
        EXPECT_EQ(UnitConvEngineFactory().CreateEngine(&rule, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
}

}  // namespace
