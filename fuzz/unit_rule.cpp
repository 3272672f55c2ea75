// The unit conversion rule's text: loaded as its engine core loads it (Init), written and read
// again, and a few generation steps (passes over a worker's rows) under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/brennic/core/UnitConvEngineCore.h"

namespace {

constexpr int kSteps = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadRuleAndRun<UnitConvCore, UnitConvEngineCore>(
        "unit_rule", data, size, [](UnitConvEngineCore& engine) {
            UnitConvRunData& run = engine.GetRunData();
            run.m_Loop.SetIdleLimit(fuzz::kIdleLimit);
            std::vector<UnitRowSearch> rows = run.MakeSearches();
            fuzz::RunSteps("unit_rule", run.m_Loop, WorkerLoop::OnThrow::kAttemptFails, kSteps,
                           [&run, &rows] { return run.NextProblem(rows); });
        });
    return 0;
}
