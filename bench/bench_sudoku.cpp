// The sudoku rule's generation: unique puzzles per second for every difficulty level (0..5)
// on an empty board, with one worker for the hardest-puzzle search and with eight
// of them. With VARNEL_SUDOKU_DUMP set, every puzzle made is appended to that file as a line:
// its level, a tab and 81 characters ('0' a blank), so that qqwing can rate them. Each iteration
// loads the rule afresh (not timed) and runs the engine core's generation until kPuzzles distinct
// puzzles exist. scripts/bench-sudoku.sh runs this program and Debian's qqwing side by side.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "EngineBench.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/wendak/core/SudokuCore.h"
#include "rules/wendak/engine/SudokuEngine.h"
#include "services/tivolk/TivolkProxy.h"

namespace {

constexpr int kPuzzles = 20;

struct EngineDeleter {
    void operator()(SudokuEngine* engine) const { iEngine::Destroy(engine); }
};

// Arguments: the level, the workers of the hardest-puzzle search (1 and 8).
void BM_SudokuUniquePuzzles(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int workers = static_cast<int>(state.range(1));
    // The process's service instance: its pools run the hardest-puzzle search tasks.
    TivolkProxy& service = enginebench::Service();
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.wanted = kPuzzles;
    core.m_RHData.TT.DL.m_level.m_FengZi = level;
    core.m_nGenerateType = SudokuCore::kRandomPuzzles;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    std::unique_ptr<SudokuEngine, EngineDeleter> engine(new SudokuEngine(&service));

    const char* dump = std::getenv("VARNEL_SUDOKU_DUMP");
    std::ofstream out;
    if (dump != nullptr && *dump != '\0')
        out.open(dump, std::ios::app);
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!engine->Init(&rule)) {
            state.SkipWithError(engine->GetInitError().c_str());
            break;
        }
        SudokuRunData& run = engine->GetRunData();
        run.m_nHardestWorkers = workers;
        state.ResumeTiming();
        engine->_StartRunning();
        produced += run.m_RHData.produced.load();
        if (out.is_open()) {
            state.PauseTiming();
            for (const auto& pair : run.Pairs())
                out << level << '\t' << std::string(pair.first.begin(), pair.first.end()) << '\n';
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(produced);
    state.counters["level"] = level;
    state.counters["workers"] = workers;
    state.counters["puzzles_per_s"] =
        benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_SudokuUniquePuzzles)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5}, {1, 8}})
    ->ArgNames({"level", "workers"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace
