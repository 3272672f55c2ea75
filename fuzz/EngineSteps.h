#pragma once
// What the rule targets share: a rule text's round trip through its settings record, and a
// bounded number of generation steps under a deadline.
//
// Steps are made as a worker of the engine's loop makes them (WorkerLoop.h): an integer of the
// number kinds thrown out of a step fails the attempt (the next step follows) or the step (no
// more steps), as the engine configures its loop; a step that answers false, or a run that is
// over (stopped, finished, or idle too long), makes no more. The targets give every engine with
// an idle limit kIdleLimit, well below kStepDeadline: a step that used more than the deadline
// of processor time (the process's, so that work a step hands to other threads counts; the
// sanitizer build is slow, and a step of the program must end far sooner) ends the target
// with its input, and so does one that returns after kStepWaitLimit of real time (a step that
// waits instead of working). Real time alone would measure the machine: on a loaded one a step
// of 50 ms was seen to return after more than a second. A step that never returns is
// libFuzzer's -timeout.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Scratch.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulecommon/engine/iEngine.h"

namespace fuzz {

inline constexpr std::chrono::milliseconds kIdleLimit{250};

// An engine core without its cell output (the engine the rule hands out adds it): the targets
// make their engines so, and end them through iEngine::Destroy.
template <class EngineCore>
class Headless final : public EngineCore {
public:
    using EngineCore::EngineCore;
    void Output(std::wstring, std::string, CellDataOneSet*) override {}

private:
    ~Headless() override = default;
};
inline constexpr std::chrono::milliseconds kStepDeadline{1000};
inline constexpr std::chrono::milliseconds kStepWaitLimit{5000};

// Runs one step and ends the target when it used more than the deadline of processor time or
// returned after the wait limit.
template <class Step>
auto TimedStep(const char* target, Step&& step) {
    struct Deadline {
        const char* target;
        std::clock_t cpuBegun = std::clock();
        std::chrono::steady_clock::time_point begun = std::chrono::steady_clock::now();
        ~Deadline() {
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - begun);
            const auto cpu = std::chrono::milliseconds((std::clock() - cpuBegun) * 1000 /
                                                       static_cast<std::clock_t>(CLOCKS_PER_SEC));
            if (cpu > kStepDeadline || took > kStepWaitLimit)
                Fault(target, "a generation step took " + std::to_string(took.count()) + " ms (" +
                                  std::to_string(cpu.count()) + " ms of processor time)");
        }
    } deadline{target};
    return step();
}

// Up to `steps` steps of the loop's run (see above).
inline void RunSteps(const char* target, WorkerLoop& loop, WorkerLoop::OnThrow onThrow, int steps,
                     const std::function<bool()>& step) {
    for (int i = 0; i < steps && !loop.IsOver(); ++i) {
        try {
            if (!TimedStep(target, step))
                return;
        } catch (int) {
            if (onThrow == WorkerLoop::OnThrow::kStepFails)
                return;
        }
    }
}

// The rule text "RULE" { "RH", "CORE" } of a settings record; "" when writing throws an
// integer (`thrown` then holds it).
template <class Core>
std::string WrittenRule(const Core& core, int* thrown) {
    serialize_utf8 rule("RULE");
    try {
        core.m_RHData.Generate(rule.add_child("RH"));
        core.Generate(rule.add_child("CORE"));
    } catch (int code) {
        *thrown = code;
        return "";
    }
    return rule.generate();
}

// The rule text loaded into a fresh record as every engine's Init loads it (LoadRuleNode): a
// record that loads writes without a throw, its text loads again, and that record writes the
// same text. Ends the target otherwise. True when the text loaded.
template <class Core>
bool CheckRuleRoundTrip(const char* target, const std::string& bytes) {
    serialize_utf8 rule;
    Core loaded;
    if (!rule.load(bytes) || !LoadRuleNode(&rule, loaded).empty())
        return false;
    int thrown = 0;
    const std::string text = WrittenRule(loaded, &thrown);
    if (text.empty())
        Fault(target, "a loaded record throws " + std::to_string(thrown) + " on writing");
    serialize_utf8 again;
    Core reloaded;
    if (!again.load(text) || !LoadRuleNode(&again, reloaded).empty())
        Fault(target, "a loaded record's text does not load again");
    const std::string second = WrittenRule(reloaded, &thrown);
    if (second != text)
        Fault(target,
              "a record read back from its text writes another text, " + Difference(text, second));
    return true;
}

// A rule target's input: the text's round trip through Core (CheckRuleRoundTrip), then, when
// EngineCore's Init takes the text, run(engine) on a headless engine core, which ends after.
template <class Core, class EngineCore, class Run>
void LoadRuleAndRun(const char* target, const uint8_t* data, size_t size, Run&& run) {
    TheBus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckRuleRoundTrip<Core>(target, bytes);
    serialize_utf8 rule;
    if (!rule.load(bytes))
        return;
    auto* engine = new Headless<EngineCore>(&TheBus());
    if (engine->Init(&rule))
        run(*engine);
    iEngine::Destroy(engine);
}

}  // namespace fuzz
