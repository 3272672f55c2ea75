// The unit conversion rule's engine: distinct problems per second for length rules with two
// terms on each side, every unit allowed 1 to 99999 (the rows' rates synchronised, as the
// dialog does): mixed signs with the asked term combining one or two units (千米 ＋ 米 ＝ 米 ＋
// (　)千米(　)米 and alike), and differences on both sides (LL － LR ＝ RL － RR) whose terms
// combine two units. Each iteration makes the engine afresh through the rule's factory (not
// timed) and runs its worker body until the wanted count exists or nothing new is found, with
// one worker and with one worker per processor.
#include <benchmark/benchmark.h>

#include <string>

#include "EngineBench.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/brennic/engine/UnitConvEngine.h"

namespace {

constexpr int kProblems = 200;

OneUnit Unit(const std::wstring& name, const std::wstring& rate) {
    OneUnit u;
    u.NAME = name;
    u.RT.Parse(rate);
    u.RG = YLSRange(ZSRange(1, 99999));
    u.UpdateScaledRange();
    return u;
}

GroupUnit Lengths(int combine) {
    GroupUnit g;
    g.NAME = L"\u957F\u5EA6";  // 长度
    g.m_nCombine = combine;
    g.AddUnit(Unit(L"\u5343\u7C73", L"1000"));  // 千米
    g.AddUnit(Unit(L"\u7C73", L"1"));           // 米
    g.AddUnit(Unit(L"\u5206\u7C73", L"0.1"));   // 分米
    g.AddUnit(Unit(L"\u5398\u7C73", L"0.01"));  // 厘米
    g.SyncRates(g);
    return g;
}

// A row whose terms combine as given (LL, LR, RL, RR).
UnitConvCoreRow Row(int lp, int rp, int ll, int lr, int rl, int rr) {
    UnitConvCoreRow row;
    row.m_GU_LL = Lengths(ll);
    row.m_GU_LR = Lengths(lr);
    row.m_GU_RL = Lengths(rl);
    row.m_GU_RR = Lengths(rr);
    row.LP = lp;
    row.RP = rp;
    return row;
}

constexpr int kP = UnitConvCoreRow::kPlus, kM = UnitConvCoreRow::kMinus;

// Mixed signs, only the asked term combined.
std::vector<UnitConvCoreRow> MixedRows() {
    return {Row(kP, kP, 1, 1, 1, 2), Row(kP, kM, 1, 1, 1, 2), Row(kM, kP, 1, 1, 1, 1)};
}

// LL － LR ＝ RL － RR with combined terms.
std::vector<UnitConvCoreRow> DifferenceRows() {
    return {Row(kM, kM, 2, 1, 1, 2), Row(kM, kM, 1, 2, 2, 1), Row(kM, kM, 2, 2, 2, 2)};
}

std::string LengthRule(const std::vector<UnitConvCoreRow>& rows) {
    UnitConvCore core;
    core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
    core.m_RHData.wanted = kProblems;
    core.m_vecRows = rows;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

void RunLengthRule(benchmark::State& state, const std::vector<UnitConvCoreRow>& rows) {
    enginebench::RunRuleText(state, UnitConvEngineFactory(), LengthRule(rows), kProblems);
}

void BM_UnitConversion_LengthsTwoTermsASide(benchmark::State& state) {
    RunLengthRule(state, MixedRows());
}

void BM_UnitConversion_LengthDifferencesCombined(benchmark::State& state) {
    RunLengthRule(state, DifferenceRows());
}

}  // namespace

BENCHMARK(BM_UnitConversion_LengthsTwoTermsASide)->Apply(enginebench::OneAndEightWorkers);
BENCHMARK(BM_UnitConversion_LengthDifferencesCombined)->Apply(enginebench::OneAndEightWorkers);
