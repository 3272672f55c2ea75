// The integer rule's text: loaded as its engine loads it (the head and the settings record),
// checked as its dialog checks it, written and read again, and, when it can run, a few
// generation steps under the step deadline.
//
// Input: a rule text ("RULE" with "RH" and "CORE").
//
// Round trip: a record that loads and passes the check is written without a throw, its text
// loads again, and that record writes the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Scratch.h"
#include "rulecommon/engine/RuleNode.h"
#include "rules/kaldur/core/ZZSCore.h"
#include "rules/kaldur/core/ZZSRunData.h"

namespace {

constexpr int kSteps = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    serialize_utf8 rule;
    if (!rule.load(std::string(reinterpret_cast<const char*>(data), size)))
        return 0;
    ZZSCore loaded;
    if (!LoadRuleNode(&rule, loaded).empty())
        return 0;
    const bool checked = loaded.Check();

    int thrown = 0;
    const std::string text = fuzz::WrittenRule(loaded, &thrown);
    if (text.empty()) {
        if (checked)
            fuzz::Fault("integer_rule", "a record that passed the check throws " +
                                            std::to_string(thrown) + " on writing");
    } else {
        serialize_utf8 again;
        ZZSCore reloaded;
        if (!again.load(text) || !LoadRuleNode(&again, reloaded).empty()) {
            if (checked)
                fuzz::Fault("integer_rule", "a checked record's text does not load again");
        } else if (const std::string second = fuzz::WrittenRule(reloaded, &thrown);
                   second != text) {
            fuzz::Fault("integer_rule", "a record read back from its text writes another text, " +
                                            fuzz::Difference(text, second));
        }
    }

    if (!ZZSRunData::CheckRunnable(loaded).empty())
        return 0;
    ZZSRunData run;
    if (!run.Prepare(loaded))
        return 0;
    // As the engine's workers make them: an integer the number kinds throw fails the attempt.
    run.SetIdleLimit(fuzz::kIdleLimit);
    fuzz::RunSteps("integer_rule", run.m_Loop, WorkerLoop::OnThrow::kAttemptFails, kSteps,
                   [&run] { return run.GenerateStep(); });
    return 0;
}
