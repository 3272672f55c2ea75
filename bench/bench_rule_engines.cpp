// The remainder and comparison rules' engines: distinct problems per second, with one worker
// and with 8. Each iteration makes the engine afresh through the rule's factory from its rule
// text (not timed) and runs the engine's worker body until the wanted count exists or nothing
// new is found; the workers all run from the start (the engine's master would add them one per
// cycle).
//   remainder   divisors 2 to 9, dividends up to 100, 200 problems asked for
//   comparison  two two-step ＋/－ expressions over [0, 100], 200 problems asked for
#include <benchmark/benchmark.h>

#include <string>

#include "EngineBench.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulecommon/plugin/iCore.h"
#include "rules/pravik/engine/ZZSYuEngine.h"
#include "rules/yestra/engine/ZZSBiEngine.h"

namespace {

constexpr int kProblems = 200;

std::string RemainderRule() {
    ZZSYuCore core;
    core.m_RHData.RULE_ID = 2;
    core.m_RHData.wanted = kProblems;
    ZZSYuCoreRow row;
    row.L = ZSRange(0, 100);
    row.R = ZSRange(2, 9);
    row.V = ZSRange(0, 100);
    row.Y = ZSRange(0, 8);
    core.m_vecRows = {row};
    return GenerateRuleText(core, core.m_RHData.RULE_ID);
}

ZZSCoreRow Follow(int op, int count) {
    ZZSCoreRow row;  // every range follows the side's final result
    row.m_nOpe = op;
    row.m_nCount = count;
    return row;
}

std::string ComparisonRule() {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = kProblems;
    for (ZZSBiSide* side : {&core.m_Left, &core.m_Right}) {
        side->m_vecRows = {Follow(gCmd::kAdd, 2), Follow(gCmd::kSub, 2)};
        side->m_nStep = 2;
        side->m_DisResult = ZSRange(0, 100);
    }
    return GenerateRuleText(core, core.m_RHData.RULE_ID);
}

void Run(benchmark::State& state, iEngineFactory& factory, const std::string& text) {
    enginebench::RunRuleText(state, factory, text, kProblems);
}

void BM_Remainder_Divisors2To9UpTo100(benchmark::State& state) {
    Run(state, ZZSYuEngineFactory(), RemainderRule());
}
void BM_Comparison_TwoStepSides(benchmark::State& state) {
    Run(state, ZZSBiEngineFactory(), ComparisonRule());
}

}  // namespace

BENCHMARK(BM_Remainder_Divisors2To9UpTo100)->Apply(enginebench::OneAndEightWorkers);
BENCHMARK(BM_Comparison_TwoStepSides)->Apply(enginebench::OneAndEightWorkers);
