// The remainder rule's text: loaded as its engine core loads it (Init), written and read again,
// and, when it can run, a few generation steps under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/pravik/core/ZZSYuEngineCore.h"

namespace {

constexpr int kSteps = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadRuleAndRun<ZZSYuCore, ZZSYuEngineCore>(
        "remainder_rule", data, size, [](ZZSYuEngineCore& engine) {
            ZZSYuRunData& run = engine.GetRunData();
            run.m_Loop.SetIdleLimit(fuzz::kIdleLimit);
            fuzz::RunSteps("remainder_rule", run.m_Loop, WorkerLoop::OnThrow::kStepFails, kSteps,
                           [&run] { return run.GenerateStep(); });
        });
    return 0;
}
