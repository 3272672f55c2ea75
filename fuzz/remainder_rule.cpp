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
    fuzz::TheBus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::CheckRuleRoundTrip<ZZSYuCore>("remainder_rule", bytes);

    serialize_utf8 rule;
    if (!rule.load(bytes))
        return 0;
    auto* engine = new fuzz::Headless<ZZSYuEngineCore>(&fuzz::TheBus());
    if (engine->Init(&rule)) {
        ZZSYuRunData& run = engine->GetRunData();
        run.m_Loop.SetIdleLimit(fuzz::kIdleLimit);
        fuzz::RunSteps("remainder_rule", run.m_Loop, WorkerLoop::OnThrow::kStepFails, kSteps,
                       [&run] { return run.GenerateStep(); });
    }
    iEngine::Destroy(engine);
    return 0;
}
