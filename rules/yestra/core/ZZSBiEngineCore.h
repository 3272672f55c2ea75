#pragma once
// ZZSBiEngineCore: the generation engine of the comparison rule without its cell output (no
// widget, no page type). The rule's factory creates it with the "RULE" node of the settings
// text that came back from the service (Init), the iEngine machinery runs its worker body on
// the pools until the run's limit of distinct problems exists, the workers find nothing more,
// nothing new turns up for the idle limit (10 s unless set on the left side's worker loop), or
// the run is stopped, and MakeProblemSet gives the problems (see ZZSBiRDSide.h for how a
// problem is made). The engine the rule hands out is ZZSBiEngine (ZZSBiEngine.h).
//
// Init re-checks the settings text (CheckRunnable): a text that cannot be run is refused with
// a diagnostic and makes no problems; GetInitError says why. It then narrows the two
// final-result ranges to the values that can stand in a chosen relation (the hull over the
// chosen relations of the parts each can reach; a relation that cannot be met adds nothing,
// and when none can, nothing is made).
//
// MakeProblemSet: the store is brought to the wanted count (SaveData::Prune), every problem is
// given for the integer rule's plain template "ZZSTemplete"; when the run was not stopped and
// fewer than wanted were made, the notice tells how many different problems the rule allows,
// or, when the run ended by its idle limit or by throws, how many it made in that time.
//
// Destroyed only through iEngine::Destroy.
#include <atomic>
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/yestra/core/ZZSBiRDSide.h"

class ZZSBiEngineCore : public EngineCore<ZZSBiRDSide> {
public:
    explicit ZZSBiEngineCore(iTivolkProxy* pools = nullptr);

    bool Init(serialize_utf8* rule) override;
    ProblemSet MakeProblemSet();
    // 0: the comparison rule does not weigh its questions.
    int GetWeight(std::wstring text) override;
    // Each worker pairs the shared left side with its own copy of the right side and runs the
    // worker loop (WorkerLoop.h) over the left side's generation step: until nothing more is
    // found, the limit is produced, nothing new turns up for the idle limit, or the run is
    // stopped or finished. An integer thrown by the number kinds counts its attempt as failed.
    void _StartRunning() override;

    // Why loaded settings cannot be run; "" when they can: the problem count 0 to
    // RHData::kMaxWanted and, on each side, 0 to 10 steps and at most 5 rows, every enabled row
    // of a known operation with ranges from 0 within the int range and a count of 0 to 10, a
    // final-result range from 0, no more steps than the enabled rows hold, brackets the steps
    // can hold.
    static std::string CheckRunnable(const ZZSBiCore& core);

    // The left side is the run data, whose head and worker loop are the run's.
    ZZSBiRDSide& GetLeft() { return m_RunData; }
    ZZSBiRDSide& GetRight() { return m_Right; }

protected:
    ~ZZSBiEngineCore() override;

private:
    ZZSBiRDSide m_Right{false};
};
