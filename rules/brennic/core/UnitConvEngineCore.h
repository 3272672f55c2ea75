#pragma once
// UnitConvEngineCore: the generation engine of the unit conversion rule without its cell
// output (no widget, no page type). The rule's factory creates it with the "RULE" node of the
// settings text that came back from the service (Init); the iEngine machinery runs its worker
// body on the pools until the run's limit of distinct problems exists, every row is used up,
// nothing new turns up for the idle limit (10 s unless set on the run data's worker loop) or
// the run is stopped; MakeProblemSet gives the problems for the template "UnitconvTemplete".
//
// Init refuses, with a diagnostic and without problems, a text without "RH" or "CORE", a head
// or settings record that does not load, and a problem count outside 0..RHData::kMaxWanted.
// Units the search cannot compute with are dropped with a diagnostic (UnitConvRunData).
//
// MakeProblemSet: the store is brought to the wanted count (SaveData::Prune), TX 2 turns the
// questions into their fill-in form; when the run was not stopped and fewer than wanted were
// made, the set's notice tells the user how many different problems exist, or, when the run
// ended by its idle limit or by throws, how many it made in that time.
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/brennic/core/UnitConvRunData.h"

class UnitConvEngineCore : public EngineCore<UnitConvRunData> {
public:
    static constexpr const wchar_t* kTemplate = L"UnitconvTemplete";

    explicit UnitConvEngineCore(iTivolkProxy* pools = nullptr)
        : EngineCore("UnitConvEngineCore", pools) {}

    bool Init(serialize_utf8* rule) override;
    ProblemSet MakeProblemSet();
    // The unit conversion rule gives its problems no difficulty score of their own.
    int GetWeight(std::wstring) override { return 0; }
    // The worker loop (WorkerLoop.h) over passes on this worker's copies of the rows: until a
    // pass finds nothing more, the limit is produced, nothing new turns up for the idle limit,
    // or the run is stopped or finished. An integer thrown by the number kinds counts its
    // attempt as failed.
    void _StartRunning() override;

protected:
    ~UnitConvEngineCore() override = default;
};
