// The sudoku rule's text: loaded as its engine core loads it (Init), written and read again,
// and, when it can run, its one generation step (the mode's whole generation, whose search
// tasks run on the bus's pools) for at most kPuzzles puzzles, under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/wendak/core/SudokuEngineCore.h"

namespace {

constexpr int kPuzzles = 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadRuleAndRun<SudokuCore, SudokuEngineCore>(
        "sudoku_rule", data, size, [](SudokuEngineCore& engine) {
            engine.SetWanted(std::min(engine.GetWanted(), kPuzzles));
            // The hardest-puzzle search looks for a free task every millisecond, as in the
            // engine's tests: its 50 ms period would be most of a short step.
            engine.GetRunData().m_pollPeriod = std::chrono::milliseconds(1);
            fuzz::TimedStep("sudoku_rule", [&engine] {
                engine._StartRunning();
                return true;
            });
        });
    fuzz::TheBus().JoinAll();
    return 0;
}
