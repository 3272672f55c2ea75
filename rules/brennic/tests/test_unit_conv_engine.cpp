#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/RunEnd.h"
#include "rulerows/unitrows/SetUnit.h"
#include "rules/brennic/engine/UnitConvEngine.h"
#include "rules/brennic/tests/UnitAnswerOracle.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "testsupport/RuleEngineBus.h"

namespace {

using namespace unittest;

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
    RuleEngineBus bus_;  // no repeats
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
    EXPECT_EQ(bus_.templates.size(), 3u);  // one template name per cell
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

// ---- many series, one and two terms a side, wide ranges, every answer read exactly

struct SeriesDef {
    std::wstring name;
    std::vector<std::tuple<std::wstring, std::wstring, long long, long long, long long, long long>>
        units;  // name, rate text, rate numerator and denominator, range from, to
};

const std::vector<SeriesDef> kSeries = {
    {kLen,
     {{kKm, L"1000", 1000, 1, 1, 999},
      {kM, L"1", 1, 1, 1, 99999},
      {kDm, L"0.1", 1, 10, 1, 99999},
      {kCm, L"0.01", 1, 100, 1, 99999}}},
    {L"\u8D28\u91CF",  // 质量
     {{L"\u5428", L"1000", 1000, 1, 1, 999},
      {L"\u5343\u514B", L"1", 1, 1, 1, 99999},
      {L"\u514B", L"0.001", 1, 1000, 1, 99999}}},
    {L"\u65F6\u95F4",  // 时间
     {{L"\u65F6", L"3600", 3600, 1, 1, 999},
      {L"\u5206", L"60", 60, 1, 1, 99999},
      {L"\u79D2", L"1", 1, 1, 1, 99999}}},
    {L"\u4EBA\u6C11\u5E01",  // 人民币: its 分 is not time's 分
     {{L"\u5143", L"1", 1, 1, 1, 99999},
      {L"\u89D2", L"0.1", 1, 10, 1, 99999},
      {L"\u5206", L"0.01", 1, 100, 1, 99999}}},
};

SetUnit ConfiguredSet() {
    SetUnit set;
    for (const SeriesDef& def : kSeries) {
        GroupUnit g;
        g.NAME = def.name;
        for (const auto& [name, rate, n, d, from, to] : def.units)
            EXPECT_TRUE(
                g.AddUnit(MakeUnit(name, rate, static_cast<int>(from), static_cast<int>(to))));
        set.m_Groups.push_back(g);
    }
    return set;
}

unit_oracle::Series OracleSeries() {
    unit_oracle::Series series;
    for (const SeriesDef& def : kSeries)
        for (const auto& [name, rate, n, d, from, to] : def.units)
            series[def.name].push_back({name, unit_oracle::Rational::Make(n, d), from, to});
    return series;
}

struct RowDef {
    size_t series;
    int lp, rp;
    int combine[4];  // LL, LR, RL, RR
};

// A row of one configured series, its terms combining as given, its rates synchronised with
// the set as the dialog does.
UnitConvCoreRow SyncedRow(const SetUnit& set, const RowDef& def) {
    UnitConvCoreRow row;
    GroupUnit* terms[] = {&row.m_GU_LL, &row.m_GU_LR, &row.m_GU_RL, &row.m_GU_RR};
    for (int t = 0; t < 4; ++t) {
        *terms[t] = set.m_Groups[def.series];
        terms[t]->m_nCombine = def.combine[t];
    }
    row.LP = def.lp;
    row.RP = def.rp;
    EXPECT_TRUE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kRates));
    return row;
}

std::string SwitchedRuleText(const std::vector<UnitConvCoreRow>& rows, int wanted, bool exchange) {
    UnitConvCore core;
    core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
    core.m_RHData.wanted = wanted;
    core.m_vecRows = rows;
    core.m_YouHua.Set(YouHuaSt::kPX, exchange ? 1 : 0);
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

class UnitEngineSeries : public UnitEngine {
protected:
    void ExpectExactDistinctAnswers(const std::vector<RowDef>& defs) {
        ExpectExactDistinctAnswers(ConfiguredSet(), OracleSeries(), defs);
    }
    void ExpectExactDistinctAnswers(const SetUnit& set, const unit_oracle::Series& series,
                                    const std::vector<RowDef>& defs);
};

// Runs the rows of defs, their series taken from the set (200 problems, with and without the
// exchange), and reads every answer exactly; every series that the rows use must take part.
void UnitEngineSeries::ExpectExactDistinctAnswers(const SetUnit& set,
                                                  const unit_oracle::Series& series,
                                                  const std::vector<RowDef>& defs) {
    std::vector<UnitConvCoreRow> rows;
    for (const RowDef& def : defs)
        rows.push_back(SyncedRow(set, def));
    for (bool exchange : {false, true}) {
        EnginePtr engine = Make(SwitchedRuleText(rows, 200, exchange));
        ASSERT_NE(engine, nullptr);
        engine->SetWanted(200);
        const ProblemSet made = Run(*engine);
        ASSERT_EQ(made.problems.size(), 200u);
        std::set<std::wstring> answers, shapes;
        for (const Problem& p : made.problems) {
            EXPECT_EQ(unit_oracle::CheckAnswer(p.answer, series), "")
                << std::string(p.answer.begin(), p.answer.end());
            EXPECT_TRUE(answers.insert(p.answer).second) << "an answer twice";
            // The question is the answer with the last term's values left blank.
            const auto cut = p.answer.find_last_of(L"\uFF1D\uFF0B\uFF0D");
            EXPECT_EQ(p.question.substr(0, cut + 1), p.answer.substr(0, cut + 1));
            EXPECT_NE(p.question.find(L"[___@", cut), std::wstring::npos);
            shapes.insert(p.answer.substr(0, p.answer.find(L'#')));
        }
        std::set<size_t> used;
        for (const RowDef& def : defs)
            used.insert(def.series);
        EXPECT_EQ(shapes.size(), used.size()) << "every series takes part";
    }
}

TEST_F(UnitEngineSeries, EveryAnswerOfAManySeriesRuleIsExactInRangeAndDistinct) {
    constexpr int P = UnitConvCoreRow::kPlus, M = UnitConvCoreRow::kMinus, N = 0;
    ExpectExactDistinctAnswers({
        {0, N, N, {2, 1, 1, 1}},  // 3千米20米 ＝ (　)米
        {0, N, N, {1, 1, 3, 1}},  // 4567米 ＝ (　)千米(　)分米(　)厘米
        {0, P, P, {1, 1, 1, 2}},  // two terms a side, the asked one combined
        {0, P, M, {2, 1, 1, 1}},
        {1, M, N, {1, 1, 2, 1}},
        {1, P, P, {2, 2, 2, 2}},
        {2, N, P, {2, 1, 1, 1}},
        {2, N, N, {1, 1, 2, 1}},
        {3, P, M, {1, 2, 1, 1}},
        {3, M, P, {1, 1, 1, 2}},
    });
}

TEST_F(UnitEngineSeries, DifferencesOnBothSidesWithCombinedTermsAreExact) {
    // LL － LR ＝ RL － RR whose terms combine units: many unit choices have no problem at all
    // (a multiple of 1000 千米 less a few 米 against a few 米 on the other side) or only a
    // narrow band of them, and the left side must stay above 0.
    constexpr int M = UnitConvCoreRow::kMinus;
    ExpectExactDistinctAnswers({
        {0, M, M, {2, 2, 2, 2}},
        {0, M, M, {2, 1, 1, 2}},
        {1, M, M, {1, 2, 2, 1}},
        {2, M, M, {2, 2, 1, 1}},
        {3, M, M, {1, 1, 2, 2}},
    });
}

TEST_F(UnitEngineSeries, WideLengthRulesWithTwoTermsASideAreExact) {
    // Lengths of 千米, 米, 分米 and 厘米, each unit 1 to 99999, in the rows the engine's benchmark
    // runs: mixed signs with only the asked term combined (its 厘米 or 分米 reaches only a few
    // residues of its larger rate), and differences on both sides of combined terms.
    const std::vector<std::tuple<std::wstring, std::wstring, long long, long long>> units = {
        {kKm, L"1000", 1000, 1}, {kM, L"1", 1, 1}, {kDm, L"0.1", 1, 10}, {kCm, L"0.01", 1, 100}};
    SetUnit set;
    GroupUnit g;
    g.NAME = kLen;
    unit_oracle::Series series;
    for (const auto& [name, rate, n, d] : units) {
        EXPECT_TRUE(g.AddUnit(MakeUnit(name, rate, 1, 99999)));
        series[kLen].push_back({name, unit_oracle::Rational::Make(n, d), 1, 99999});
    }
    set.m_Groups.push_back(g);
    constexpr int P = UnitConvCoreRow::kPlus, M = UnitConvCoreRow::kMinus;
    ExpectExactDistinctAnswers(
        set, series, {{0, P, P, {1, 1, 1, 2}}, {0, P, M, {1, 1, 1, 2}}, {0, M, P, {1, 1, 1, 1}}});
    ExpectExactDistinctAnswers(
        set, series, {{0, M, M, {2, 1, 1, 2}}, {0, M, M, {1, 2, 2, 1}}, {0, M, M, {2, 2, 2, 2}}});
}

TEST_F(UnitEngine, TheExchangeNeverFilesOneProblemTwice) {
    // 1 or 2 米 ＋ 1 or 2 米: the exchange of the left terms makes 1＋2 read as 2＋1, and the
    // problem is then left out, not filed twice.
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 2)}, 1);
    const GroupUnit sum = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 1);
    for (int run = 0; run < 8; ++run) {
        EnginePtr engine =
            Make(SwitchedRuleText({MakeRow(m, UnitConvCoreRow::kPlus, m, sum, 0, sum)}, 10, true));
        ASSERT_NE(engine, nullptr);
        const ProblemSet made = Run(*engine);
        std::set<std::wstring> answers;
        for (const Problem& p : made.problems) {
            EXPECT_EQ(CheckAnswer(p.answer, {{kM, {Rational::Make(1, 1), 1, 9}}}), "");
            EXPECT_TRUE(answers.insert(p.answer).second);
        }
        EXPECT_GE(made.problems.size(), 3u);  // 1＋1, 2＋2 and one of 1＋2, 2＋1
        EXPECT_LE(made.problems.size(), 4u);
    }
}

// ---- small rules whose every problem is listed apart from the engine: the engine must give
// exactly those (none lost to the search's pruning, none made up)

struct Filling {
    std::wstring text;
    unit_oracle::Rational amount;
    std::set<std::wstring> names;
};

// Every filling of a term of k units of the series: each k units, each value in its range.
std::vector<Filling> Fillings(const std::wstring& series,
                              const std::vector<unit_oracle::UnitDef>& units, size_t k) {
    std::vector<unit_oracle::UnitDef> sorted = units;  // largest first
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return b.rate < a.rate; });
    std::vector<Filling> out;
    const size_t n = sorted.size();
    for (unsigned mask = 0; mask < (1u << n); ++mask) {
        std::vector<unit_oracle::UnitDef> chosen;
        std::vector<std::pair<long long, long long>> ranges;
        for (size_t i = 0; i < n; ++i)
            if (mask & (1u << i)) {
                chosen.push_back(sorted[i]);
                ranges.push_back(*unit_oracle::RangeOf(units, sorted[i].name, k));
            }
        if (chosen.size() != k)
            continue;
        std::vector<long long> v(k);
        for (size_t i = 0; i < k; ++i)
            v[i] = ranges[i].first;
        for (;;) {
            Filling f{series + L"#", {}, {}};
            for (size_t i = 0; i < k; ++i) {
                f.text += L"[" + std::to_wstring(v[i]) + L"@" + chosen[i].name + L"]|";
                f.amount = f.amount + unit_oracle::Rational::Make(v[i], 1) * chosen[i].rate;
                f.names.insert(chosen[i].name);
            }
            out.push_back(f);
            size_t i = 0;
            while (i < k && ++v[i] > ranges[i].second)
                v[i] = ranges[i].first, ++i;
            if (i == k)
                break;
        }
    }
    return out;
}

std::set<std::wstring> AllProblems(const std::wstring& series,
                                   const std::vector<unit_oracle::UnitDef>& units,
                                   const RowDef& row) {
    using unit_oracle::Rational;
    const auto ll = Fillings(series, units, static_cast<size_t>(row.combine[0]));
    const auto lr = Fillings(series, units, static_cast<size_t>(row.combine[1]));
    const auto rl = Fillings(series, units, static_cast<size_t>(row.combine[2]));
    const auto rr = Fillings(series, units, static_cast<size_t>(row.combine[3]));
    auto sym = [](int op) { return op == UnitConvCoreRow::kPlus ? L"\uFF0B" : L"\uFF0D"; };
    std::set<std::wstring> all;
    std::vector<std::pair<std::wstring, Rational>> lefts;
    for (const Filling& a : ll) {
        if (row.lp == 0) {
            lefts.emplace_back(a.text, a.amount);
            continue;
        }
        for (const Filling& b : lr) {
            const Rational total =
                row.lp == UnitConvCoreRow::kPlus ? a.amount + b.amount : a.amount - b.amount;
            if (Rational{} < total)
                lefts.emplace_back(a.text + sym(row.lp) + b.text, total);
        }
    }
    for (size_t i = 0; i < lefts.size(); ++i) {
        const auto& [left, total] = lefts[i];
        for (const Filling& c : rl) {
            if (row.rp == 0) {
                // One term a side: the same units on both sides make no problem.
                const bool same = row.lp == 0 && c.names == ll[i].names;
                if (c.amount == total && !same)
                    all.insert(left + L"\uFF1D" + c.text);
                continue;
            }
            const Rational rest =
                row.rp == UnitConvCoreRow::kPlus ? total - c.amount : c.amount - total;
            for (const Filling& d : rr)
                if (d.amount == rest)
                    all.insert(left + L"\uFF1D" + c.text + sym(row.rp) + d.text);
        }
    }
    return all;
}

TEST_F(UnitEngine, SmallRulesGiveExactlyTheProblemsThatExist) {
    constexpr int P = UnitConvCoreRow::kPlus, M = UnitConvCoreRow::kMinus, N = 0;
    using unit_oracle::Rational;
    const std::wstring kTime = L"\u65F6\u95F4";
    const std::vector<unit_oracle::UnitDef> lengths = {{kM, Rational::Make(1, 1), 1, 3},
                                                       {kDm, Rational::Make(1, 10), 1, 40},
                                                       {kCm, Rational::Make(1, 100), 1, 40}};
    const std::vector<unit_oracle::UnitDef> times = {{L"\u65F6", Rational::Make(3600, 1), 1, 2},
                                                     {L"\u5206", Rational::Make(60, 1), 1, 70},
                                                     {L"\u79D2", Rational::Make(1, 1), 1, 70}};
    const std::vector<unit_oracle::UnitDef> shortLengths = {{kM, Rational::Make(1, 1), 1, 2},
                                                            {kDm, Rational::Make(1, 10), 1, 5},
                                                            {kCm, Rational::Make(1, 100), 1, 5}};
    const std::vector<unit_oracle::UnitDef> tinyLengths = {{kM, Rational::Make(1, 1), 1, 1},
                                                           {kDm, Rational::Make(1, 10), 1, 3},
                                                           {kCm, Rational::Make(1, 100), 1, 3}};
    const std::vector<unit_oracle::UnitDef> shortTimes = {
        {L"\u65F6", Rational::Make(3600, 1), 1, 1},
        {L"\u5206", Rational::Make(60, 1), 58, 61},
        {L"\u79D2", Rational::Make(1, 1), 1, 5}};
    const struct {
        std::wstring series;
        const std::vector<unit_oracle::UnitDef>* units;
        RowDef row;
    } cases[] = {
        {kLen, &lengths, {0, N, N, {1, 1, 2, 1}}},
        {kLen, &lengths, {0, N, N, {2, 1, 1, 1}}},
        {kLen, &lengths, {0, N, N, {1, 1, 1, 1}}},
        {kLen, &shortLengths, {0, P, N, {1, 1, 2, 1}}},
        {kLen, &shortLengths, {0, M, N, {2, 1, 1, 1}}},
        {kLen, &shortLengths, {0, N, P, {1, 1, 1, 2}}},
        {kLen, &shortLengths, {0, N, M, {1, 1, 1, 1}}},
        {kLen, &tinyLengths, {0, P, P, {1, 1, 1, 1}}},
        {kLen, &shortLengths, {0, M, M, {2, 1, 1, 2}}},
        {kLen, &shortLengths, {0, M, M, {1, 2, 2, 1}}},
        {kLen, &tinyLengths, {0, M, M, {2, 2, 1, 2}}},
        {kLen, &tinyLengths, {0, M, M, {2, 1, 2, 2}}},
        {kTime, &shortTimes, {0, M, M, {1, 2, 1, 2}}},
        {kTime, &times, {0, N, N, {1, 1, 2, 1}}},
        {kTime, &shortTimes, {0, M, N, {2, 1, 1, 1}}},
        // Two terms a side with the asked term of two units, whose small unit reaches only a
        // few residues of the larger rate: the walks keep to those classes of values.
        {kLen, &tinyLengths, {0, P, P, {1, 1, 1, 2}}},
        {kLen, &shortLengths, {0, P, M, {1, 1, 1, 2}}},
        {kLen, &shortLengths, {0, M, P, {1, 1, 1, 1}}},
        {kTime, &shortTimes, {0, P, P, {1, 1, 1, 2}}},
    };
    for (const auto& c : cases) {
        const std::wstring& series = c.series;
        SetUnit set;
        GroupUnit g;
        g.NAME = series;
        for (const unit_oracle::UnitDef& u : *c.units) {
            const std::wstring rate = u.rate.d == 1
                                          ? std::to_wstring(static_cast<long long>(u.rate.n))
                                          : L"0." + std::wstring(u.rate.d == 10 ? L"1" : L"01");
            g.AddUnit(MakeUnit(u.name, rate, static_cast<int>(u.from), static_cast<int>(u.to)));
        }
        set.m_Groups = {g};
        const std::set<std::wstring> expected = AllProblems(series, *c.units, c.row);
        ASSERT_GT(expected.size(), 0u);
        ASSERT_LE(expected.size(), static_cast<size_t>(RHData::kMaxWanted));
        EnginePtr engine =
            Make(SwitchedRuleText({SyncedRow(set, c.row)}, RHData::kMaxWanted, false));
        ASSERT_NE(engine, nullptr);
        const ProblemSet made = Run(*engine);
        std::set<std::wstring> answers;
        for (const Problem& p : made.problems)
            answers.insert(p.answer);
        EXPECT_EQ(answers.size(), made.problems.size());
        EXPECT_EQ(answers, expected) << "row " << c.row.lp << " " << c.row.rp << " "
                                     << c.row.combine[0] << c.row.combine[2] << c.row.combine[3];
    }
}

TEST_F(UnitEngine, UnitsWithoutAUsableRateAndChoicesThatOverflowGiveNothing) {
    // Units of rate 0 (as a unit stored without a rate loads) are left out; the rows keep
    // their other units.
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    for (const std::wstring rate : {L"0", L"0.0"}) {
        GroupUnit odd = km;
        EXPECT_TRUE(odd.AddUnit(MakeUnit(kDm, rate, 1, 9)));
        EnginePtr engine = Make(RuleText({MakeRow(odd, 0, odd, m, 0, m)}, 10));
        ASSERT_NE(engine, nullptr);
        const ProblemSet set = Run(*engine);
        EXPECT_EQ(set.problems.size(), 3u);
        for (const Problem& p : set.problems)
            EXPECT_EQ(p.answer.find(kDm), std::wstring::npos);
    }
    // 千米 with 厘米 in one quantity: 99999 千米 in 厘米 leave the number kinds' range, so every
    // attempt on that choice fails; the run still ends, with the other row's problems.
    const GroupUnit wide =
        MakeGroup({MakeUnit(kKm, L"1000", 1, 99999), MakeUnit(kCm, L"0.01", 1, 99999)}, 2);
    const GroupUnit cm = MakeGroup({MakeUnit(kCm, L"0.01", 1, 99999)}, 1);
    EnginePtr engine =
        Make(RuleText({MakeRow(wide, 0, wide, cm, 0, cm), MakeRow(km, 0, km, m, 0, m)}, 10));
    ASSERT_NE(engine, nullptr);
    const ProblemSet set = Run(*engine);
    EXPECT_EQ(set.problems.size(), 3u);
    EXPECT_NE(set.notice.find(L"3"), std::wstring::npos);
    for (const Problem& p : set.problems)
        EXPECT_EQ(p.answer.find(kCm), std::wstring::npos);
}

TEST_F(UnitEngine, AnAttemptEndsWithTheRunsIdleLimit) {
    // A unit of rate 1 with one decimal place (never .0) against whole 米: 5.3 never equals a
    // whole amount, but only the last step of each path shows it, so an attempt walks about
    // 900,000 values without filing anything.
    OneUnit tenths;
    tenths.NAME = L"\u516C\u5C3A";  // 公尺
    ASSERT_TRUE(tenths.RT.Parse(L"1"));
    tenths.RG = YLSRange(XSRange(1, 0, ZSRange(0, 99999), ZSRange(1, 9)));
    tenths.UpdateScaledRange();
    const GroupUnit left = MakeGroup({tenths}, 1);
    const GroupUnit right = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    EnginePtr engine = Make(RuleText({MakeRow(left, 0, left, right, 0, right)}, 10));
    ASSERT_NE(engine, nullptr);
    UnitConvRunData& run = dynamic_cast<UnitConvEngineCore&>(*engine).GetRunData();
    run.m_Loop.SetIdleLimit(std::chrono::milliseconds(0));

    // One step of a worker, while the engine's master watches the idle limit beside it: the
    // search sees the run is over, ends it and marks no row as used up (before, it searched on
    // for its own 2 s and said "go on").
    std::vector<UnitRowSearch> rows = run.MakeSearches();
    bool found = true;
    run.m_Loop.Run([&] {
        std::thread master([&] {
            while (!run.m_Loop.WatchIdle())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        found = run.NextProblem(rows);
        master.join();
        return false;
    });
    EXPECT_FALSE(found);
    EXPECT_EQ(run.m_Loop.End(), RunEnd::kIdle);
    EXPECT_EQ(run.m_RHData.produced.load(), 0);
    EXPECT_FALSE(run.m_SaveData.IsTried(L"ROW_0"));
}

}  // namespace
