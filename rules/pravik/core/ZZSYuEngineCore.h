#pragma once
// ZZSYuEngineCore: the generation engine of the remainder rule without its cell output (no
// widget, no page type). The rule's factory creates it with the "RULE" node of the settings
// text that came back from the service (Init); the iEngine machinery runs its worker body on
// the pools until the run's limit of distinct problems exists, the workers find nothing more
// or the run is stopped; MakeProblemSet gives the problems. The engine the rule hands out is
// ZZSYuEngine (ZZSYuEngine.h), whose Output writes that set into cells.
//
// Init re-checks the settings text (ZZSYuRunData::CheckRunnable): a text that cannot be run is
// refused with a diagnostic and makes no problems. GetInitError says why.
//
// MakeProblemSet: the store is brought to the wanted count (SaveData::Prune; below it the
// shell is asked whether repeats are allowed), TX 2 turns every question into its answer with
// one number replaced by the fill text; the template is that of the integer rule's problem
// type: TX 1 "ZZSShuShiTemplete" (TXE 1 "ZZSShuShiTianShuTemplete"), TX 0 "ZZSTemplete" (TXE 1
// "ZZSTianShuTemplete"), TX 2 "ZZSTemplete". When the run was not stopped and fewer than
// wanted were made, the set's notice tells the user how many different problems exist, or,
// when the run ended by its idle limit or by a throw, how many it made in that time.
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/pravik/core/ZZSYuRunData.h"

class ZZSYuEngineCore : public EngineCore<ZZSYuRunData> {
public:
    explicit ZZSYuEngineCore(iTivolkProxy* pools = nullptr);

    bool Init(serialize_utf8* rule) override;
    ProblemSet MakeProblemSet();
    // The remainder rule gives its problems no difficulty score of their own.
    int GetWeight(std::wstring) override { return 0; }
    // The worker loop over GenerateStep (WorkerLoop.h): an integer thrown by the number kinds
    // fails the step, which ends the worker and the run.
    void _StartRunning() override;

protected:
    ~ZZSYuEngineCore() override = default;
};
