// The formula rule's text: loaded as its engine core loads it (Init), written and read again,
// and, when it can run, a few generation steps under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/oskeld/core/FormulaEngineCore.h"

namespace {

constexpr int kSteps = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadRuleAndRun<FormulaCore, FormulaEngineCore>(
        "formula_rule", data, size, [](FormulaEngineCore& engine) {
            FormulaRunData& run = engine.GetRunData();
            run.SetIdleLimit(fuzz::kIdleLimit);
            fuzz::RunSteps("formula_rule", run.m_Loop, WorkerLoop::OnThrow::kAttemptFails, kSteps,
                           [&run] { return run.GenerateStep(); });
        });
    return 0;
}
