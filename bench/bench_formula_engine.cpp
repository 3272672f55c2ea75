// The formula rule's engine: distinct problems per second for two formulas, with one worker
// and with one worker per processor, and the time an unsolvable formula takes to end with the
// shortfall notice. Each iteration loads the rule afresh (not timed) and runs the engine's
// worker body until 100 distinct problems exist; the workers run on threads of their own.
//   a  A＋B＝C over [0, 100]
//   b  A＋B＝C with B depending on A (B = A×2), A over [0, 100], C over [0, 1000]
//   c  A×A＝B×B＋1 over [1, 100000]: no solution, no solving letter; the search walks every path
//      and ends with the proven count
//   d  A＋B＝C, A and B over [500000, 1000000], C over [0, 100000]: no solution; the letters'
//      spans end the search before the first value (time to the shortfall notice; with 8
//      workers, the fixed cost of starting and joining the extra ones)
//   e  A＋B＋C＝D, A to C over [0, 1000000], D over [0, 200]: sparse; the spans lead the walks
//      to the few solutions
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineBench.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/oskeld/engine/FormulaEngine.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

constexpr int kProblems = 100;

FormulaCoreRow Range(wchar_t letter, int from, int to) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_bInUse = true;
    row.m_range = YLSRange(ZSRange(from, to));
    return row;
}

FormulaCore RuleOf(char which) {
    FormulaCore core;
    core.m_RHData.RULE_ID = RULE_FORMULA;
    core.m_RHData.wanted = kProblems;
    switch (which) {
        case 'a':
            core.m_strFormula = L"A\uFF0BB\uFF1DC";
            core.m_vecRows = {Range(L'A', 0, 100), Range(L'B', 0, 100), Range(L'C', 0, 100)};
            break;
        case 'b': {
            core.m_strFormula = L"A\uFF0BB\uFF1DC";
            FormulaCoreRow b = Range(L'B', 0, 0);
            b.m_nKind = FormulaCoreRow::kDependency;
            b.m_relation = L"A\u00D72";
            core.m_vecRows = {Range(L'A', 0, 100), b, Range(L'C', 0, 1000)};
            break;
        }
        case 'd':
            core.m_strFormula = L"A\uFF0BB\uFF1DC";
            core.m_vecRows = {Range(L'A', 500000, 1000000), Range(L'B', 500000, 1000000),
                              Range(L'C', 0, 100000)};
            break;
        case 'e':
            core.m_strFormula = L"A\uFF0BB\uFF0BC\uFF1DD";
            core.m_vecRows = {Range(L'A', 0, 1000000), Range(L'B', 0, 1000000),
                              Range(L'C', 0, 1000000), Range(L'D', 0, 200)};
            break;
        default:
            core.m_strFormula = L"A\u00D7A\uFF1DB\u00D7B\uFF0B1";
            core.m_vecRows = {Range(L'A', 1, 100000), Range(L'B', 1, 100000)};
            break;
    }
    return core;
}

void RunRule(benchmark::State& state, char which) {
    // Init begins a new run of the worker loop: its first worker starts the idle clock.
    enginebench::RunReusedEngine<FormulaEngine>(state, RuleOf(which), kProblems);
}

void BM_a_Sum(benchmark::State& state) {
    RunRule(state, 'a');
}
void BM_b_SumWithDependency(benchmark::State& state) {
    RunRule(state, 'b');
}
void BM_c_UnsolvableToShortfall(benchmark::State& state) {
    RunRule(state, 'c');
}
void BM_d_UnsolvableEndedBySpans(benchmark::State& state) {
    RunRule(state, 'd');
}
void BM_e_SparseSumOfThree(benchmark::State& state) {
    RunRule(state, 'e');
}

BENCHMARK(BM_a_Sum)->Apply(enginebench::OneAndEightWorkers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_b_SumWithDependency)
    ->Apply(enginebench::OneAndEightWorkers)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_d_UnsolvableEndedBySpans)
    ->Apply(enginebench::OneAndEightWorkers)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_e_SparseSumOfThree)
    ->Apply(enginebench::OneAndEightWorkers)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_c_UnsolvableToShortfall)
    ->ArgName("workers")
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
