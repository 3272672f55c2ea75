// The comparison rule's text: loaded as its engine core loads it (Init), written and read
// again, and, when it can run, a few generation steps of one worker under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/yestra/core/ZZSBiEngineCore.h"

namespace {

constexpr int kSteps = 4;

// A worker's steps as the engine core's worker makes them: the left side paired with the
// worker's own copy of the right side.
void Steps(ZZSBiEngineCore& engine) {
    ZZSBiRDSide& left = engine.GetLeft();
    ZZSBiRDSide& right = engine.GetRight();
    auto partner = std::make_unique<ZZSBiRDSide>(false);
    partner->Take(right, right.m_RHData, right.m_Ad);
    partner->m_vecRows = right.m_vecRows;
    partner->m_DisResult = right.m_DisResult;
    partner->m_RHData.limit.store(RHData::kMaxWanted);
    if (!partner->InitPool())
        return;
    left.RegisterPartner(partner.get());
    fuzz::RunSteps("comparison_rule", left.m_Loop, WorkerLoop::OnThrow::kAttemptFails, kSteps,
                   [&left] { return left.GenerateStep(); });
    left.UnregisterPartner();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::LoadRuleAndRun<ZZSBiCore, ZZSBiEngineCore>(
        "comparison_rule", data, size, [](ZZSBiEngineCore& engine) {
            engine.GetLeft().m_Loop.SetIdleLimit(fuzz::kIdleLimit);
            Steps(engine);
        });
    return 0;
}
