#pragma once
// FormulaEngineCore: the generation engine of the formula rule without its cell output (no
// widget, no page type). The rule's factory creates it with the "RULE" node of the settings
// text that came back from the service (Init); the iEngine machinery runs its worker body on
// the pools until the run's limit of distinct problems exists, the workers find nothing more,
// nothing new turns up for the idle limit, or the run is stopped; MakeProblemSet gives the
// problems for the template "FormulaTemplete".
//
// Init refuses, with a diagnostic and no problems, a node without "RH" or "CORE", settings
// that do not load and a count outside RHData::IsWantedAllowed; a formula that cannot run
// (FormulaRunData::Prepare: empty, malformed, a letter without a row, a dependency cycle, a
// denominator that is always 0) also sends its notice. GetInitError says why.
//
// The weight of each problem: (sign count + 1 when TX is 2) × (3 when TX is 1, else 1) × 3.
// When the run was not stopped and fewer than wanted were made, the set's notice tells the
// user how many different problems exist, or, when the run ended by its idle limit or by
// throws, how many it made in that time (RunNotice).
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/oskeld/core/FormulaRunData.h"

class FormulaEngineCore : public EngineCore<FormulaRunData> {
public:
    explicit FormulaEngineCore(iTivolkProxy* pools = nullptr)
        : EngineCore("FormulaEngineCore", pools) {}

    bool Init(serialize_utf8* rule) override;
    ProblemSet MakeProblemSet();
    int GetWeight(std::wstring) override;
    // The worker loop over GenerateStep (WorkerLoop.h). The search ends a branch that throws
    // and goes on with the next value; an integer that leaves the step ends its whole search,
    // which counts as a failed attempt.
    void _StartRunning() override;

protected:
    ~FormulaEngineCore() override = default;
};
