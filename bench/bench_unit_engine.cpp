// The unit conversion rule's engine: distinct problems per second for a length rule with two
// terms on each side (千米 ＋ 米 ＝ 米 ＋ (　)千米(　)米 and alike), every unit allowed 1 to
// 99999, the terms combining one or two units (the rows' rates synchronised, as the dialog
// does). Each iteration makes the engine afresh through the rule's factory (not timed) and runs
// its worker body until the wanted count exists or nothing new is found, with one worker and
// with one worker per processor.
#include <benchmark/benchmark.h>

#include <string>

#include "EngineBench.h"
#include "foundation/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/brennic/UnitConvEngine.h"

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

UnitConvCoreRow Row(int lp, int rp, int combine) {
    UnitConvCoreRow row;
    row.m_GU_LL = row.m_GU_LR = row.m_GU_RL = Lengths(1);
    row.LP = lp;
    row.RP = rp;
    row.m_GU_RR = Lengths(combine);
    return row;
}

std::string LengthRule() {
    UnitConvCore core;
    core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
    core.m_RHData.wanted = kProblems;
    core.m_vecRows = {Row(UnitConvCoreRow::kPlus, UnitConvCoreRow::kPlus, 2),
                      Row(UnitConvCoreRow::kPlus, UnitConvCoreRow::kMinus, 2),
                      Row(UnitConvCoreRow::kMinus, UnitConvCoreRow::kPlus, 1)};
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

void BM_UnitConversion_LengthsTwoTermsASide(benchmark::State& state) {
    enginebench::RunRuleText(state, UnitConvEngineFactory(), LengthRule(), kProblems);
}

}  // namespace

BENCHMARK(BM_UnitConversion_LengthsTwoTermsASide)->Arg(1)->Arg(0)->UseRealTime();
