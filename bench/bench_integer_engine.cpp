// The integer rule's engine: distinct problems per second for seven kinds of rules, with one
// worker and with 8. Each iteration loads the rule afresh (not timed) and runs the engine's
// worker body until 200 distinct problems exist; the workers all run from the start (the
// engine's master would add them one per 200 ms).
//   a  one step ＋ over [0, 100], 200 problems asked for
//   b  two steps of ＋ and －
//   c  three steps of ＋ and － with one pair of brackets (goal: 200 problems in 20 ms of CPU)
//   d  ten steps mixing ＋ － × ÷ over [0, 1000]
//   e  three steps of ＋ and － with digits to fill in
//   f  a long division in column form with digits to fill in, by a two-digit divisor
//   g  four steps of ×, ÷ and ＋ whose quotients are mostly 0: many operand candidates have no
//      usable divisor, which the search meets as a plain "no" (once an exception each)
//   h  one step A×B with operands in [0, 10^9] and the result in [0, 2^31-1], 10 problems asked
//      for: each value's split walks up to 10^9 right operands for a divisor, polling on every
//      one whether the run is over, so what a poll costs is most of what this run costs
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineBench.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/plugin/gCmd.h"
#include "rules/kaldur/engine/ZZSEngine.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

constexpr int kProblems = 200;
constexpr int kLongWalkProblems = 10;  // case h
constexpr unsigned kLongWalkSeed = 7;

ZZSCoreRow Follow(int op, int count) {
    ZZSCoreRow row;  // every range follows the final result
    row.m_nOpe = op;
    row.m_nCount = count;
    return row;
}

ZZSCore Core(std::vector<ZZSCoreRow> rows, int steps, ZSRange final) {
    ZZSCore core;
    core.m_RHData.RULE_ID = 1042;
    core.m_RHData.wanted = kProblems;
    core.m_vecRows = std::move(rows);
    core.m_nStep = steps;
    core.m_DisResult = final;
    return core;
}

ZZSCore RuleOf(char which) {
    switch (which) {
        case 'a':
            return Core({Follow(gCmd::kAdd, 1)}, 1, {0, 100});
        case 'b':
            return Core({Follow(gCmd::kAdd, 2), Follow(gCmd::kSub, 2)}, 2, {0, 100});
        case 'c': {
            ZZSCore core = Core({Follow(gCmd::kAdd, 2), Follow(gCmd::kSub, 2)}, 3, {0, 100});
            core.m_Bracket.m_small = 1;
            return core;
        }
        case 'd':
            return Core({Follow(gCmd::kAdd, 3), Follow(gCmd::kSub, 3), Follow(gCmd::kMul, 3),
                         Follow(gCmd::kDiv, 3)},
                        10, {0, 1000});
        case 'e': {
            ZZSCore core = Core({Follow(gCmd::kAdd, 2), Follow(gCmd::kSub, 2)}, 3, {0, 100});
            core.m_RHData.TT.TXE = 1;
            return core;
        }
        case 'g': {
            auto row = [](int op, ZSRange left, ZSRange right, ZSRange result) {
                ZZSCoreRow r;
                r.m_nOpe = op;
                r.m_nCount = 2;
                r.DL_A = r.ML_A = r.DR_A = r.MR_A = r.MV_A = false;
                r.DL = r.ML = left;
                r.DR = r.MR = right;
                r.MV = result;
                return r;
            };
            return Core({row(gCmd::kMul, {0, 99}, {0, 9}, {0, 999}),
                         row(gCmd::kDiv, {0, 9}, {1, 99}, {0, 9}),
                         row(gCmd::kAdd, {0, 999}, {0, 999}, {0, 999})},
                        4, {0, 999});
        }
        case 'h': {
            ZZSCoreRow row;
            row.m_nOpe = gCmd::kMul;
            row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = false;
            row.DL = row.ML = row.DR = row.MR = ZSRange(0, 1000000000);
            row.MV = ZSRange(0, 2147483647);
            ZZSCore core = Core({row}, 1, {0, 2147483647});
            core.m_RHData.wanted = kLongWalkProblems;
            return core;
        }
        default: {
            ZZSCoreRow row;
            row.m_nOpe = gCmd::kDiv;
            row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = false;
            row.DL = row.ML = ZSRange(100, 9999);
            row.DR = row.MR = ZSRange(10, 99);
            row.MV = ZSRange(1, 999);
            ZZSCore core = Core({row}, 1, {1, 999});
            core.m_RHData.TT.TX = 1;
            core.m_RHData.TT.TXE = 1;
            return core;
        }
    }
}

void RunRule(benchmark::State& state, char which) {
    enginebench::RunReusedEngine<ZZSEngine>(state, RuleOf(which), kProblems);
}

void BM_a_OneStepSums(benchmark::State& state) {
    RunRule(state, 'a');
}
void BM_b_TwoStepsAddSub(benchmark::State& state) {
    RunRule(state, 'b');
}
void BM_c_ThreeStepsOneBracketPair(benchmark::State& state) {
    RunRule(state, 'c');
}
void BM_d_TenStepsFourOperators(benchmark::State& state) {
    RunRule(state, 'd');
}
void BM_e_ThreeStepFillIn(benchmark::State& state) {
    RunRule(state, 'e');
}
void BM_f_LongDivisionFillIn(benchmark::State& state) {
    RunRule(state, 'f');
}
void BM_g_MulDivAddWithoutDivisors(benchmark::State& state) {
    RunRule(state, 'g');
}
// The walks' lengths follow the values drawn, so the calling worker draws the same ones in
// every run (other workers draw their own).
void BM_h_LongDivisorWalks(benchmark::State& state) {
    enginebench::RunReusedEngine<ZZSEngine>(state, RuleOf('h'), kLongWalkProblems,
                                            [](ZZSEngine&) { crt_srand(kLongWalkSeed); });
}

// Argument: workers, 1 and 8. Process CPU time is what the goal counts.
#define ENGINE_BENCHMARK(name) \
    BENCHMARK(name)->Apply(enginebench::OneAndEightWorkers)->Unit(benchmark::kMillisecond)

ENGINE_BENCHMARK(BM_a_OneStepSums);
ENGINE_BENCHMARK(BM_b_TwoStepsAddSub);
ENGINE_BENCHMARK(BM_c_ThreeStepsOneBracketPair);
ENGINE_BENCHMARK(BM_d_TenStepsFourOperators);
ENGINE_BENCHMARK(BM_e_ThreeStepFillIn);
ENGINE_BENCHMARK(BM_f_LongDivisionFillIn);
ENGINE_BENCHMARK(BM_g_MulDivAddWithoutDivisors);
ENGINE_BENCHMARK(BM_h_LongDivisorWalks);

}  // namespace
