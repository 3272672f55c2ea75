#pragma once
// ZZSEngineCore: the generation engine of the integer rule without its cell output (no widget,
// no page type). The rule's factory creates it with the "RULE" node of the settings text that
// came back from the service (Init), the iEngine machinery runs its worker body on the pools
// until the run's limit of distinct problems exists, the workers find nothing more or the run
// is stopped, and MakeProblemSet gives the problems. The engine the rule hands out is
// ZZSEngine (ZZSEngine.h), whose Output writes that set into cells.
//
// Init re-checks the settings text (ZZSRunData::CheckRunnable): a text that cannot be run is
// refused with a diagnostic and makes no problems. GetInitError says why.
//
// MakeProblemSet: the store is brought to the wanted count (SaveData::Prune; below it the
// shell is asked whether repeats are allowed), then every problem is given with its weight,
// for the template of the problem type: TX 0 / TXE 0 "ZZSTemplete", TX 0 / TXE 1
// "ZZSTianShuTemplete", TX 1 / TXE 0 "ZZSShuShiTemplete", TX 1 / TXE 1
// "ZZSShuShiTianShuTemplete", TX 2 "ZZSTemplete" with one number of every answer replaced by
// the fill text. When the run was not stopped and fewer than wanted were made, the set's
// notice tells the user how many different problems the rule allows, or, when the run ended by
// its idle limit or by throws, how many it made in that time (RunNotice).
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/kaldur/core/ZZSRunData.h"

class ZZSEngineCore : public EngineCore<ZZSRunData> {
public:
    explicit ZZSEngineCore(iTivolkProxy* pools = nullptr) : EngineCore("ZZSEngineCore", pools) {}

    bool Init(serialize_utf8* rule) override;
    // The run's problems (see above); the title and sample key are left to the caller.
    ProblemSet MakeProblemSet();
    // The fill-in boxes of the question (3 each) + (steps + brackets + 1 for TX 2), the
    // latter three times over in the column form.
    int GetWeight(std::wstring text) override;
    // The worker loop over GenerateStep (WorkerLoop.h): an integer thrown by the number kinds
    // counts its attempt as failed.
    void _StartRunning() override;

protected:
    ~ZZSEngineCore() override = default;
};
