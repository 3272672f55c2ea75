#pragma once
// GRPRunData: the run data of a group engine. It holds the group's head record (with the run's
// counters and flags), the rows, and the sub-engines that the rows' own rules made; its poll
// loop runs them side by side and hands the shortfall of those that ran dry to those that
// reached their share.
//
// Sub-engines come from an iSubEngineSource: in the plug-in the factory map (every rule's
// engines are made and given back by its engine factory, GRPEngine.h), in tests a stand-in.
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "rulecommon/engine/RunEnd.h"
#include "rules/jelmin/core/GRPCore.h"

class iEngine;
class serialize_utf8;

// Where a group's sub-engines come from and go back to.
class iSubEngineSource {
public:
    // A new engine of rule `ruleId` initialised with the "RULE" node; null when no rule of
    // that id is present or it refuses the text.
    virtual iEngine* CreateSubEngine(long ruleId, serialize_utf8* rule) = 0;
    // Gives back an engine that CreateSubEngine made for rule `ruleId` (to that rule's maker).
    virtual void DestroySubEngine(long ruleId, iEngine* engine) = 0;

protected:
    ~iSubEngineSource() = default;
};

class GRPRunData : public GRPCore {
public:
    static constexpr std::chrono::milliseconds kPollPeriod{100};
    using PollPause = std::function<void()>;

    explicit GRPRunData(iSubEngineSource& source);
    ~GRPRunData() override;
    GRPRunData(const GRPRunData&) = delete;
    GRPRunData& operator=(const GRPRunData&) = delete;

    // Takes the head (counters cleared), the core type and the rows of a loaded record.
    void Prepare(const GRPCore& loaded);
    // For every checked row whose rule the source knows, the engine of the instance's stored
    // rule text (a row naming a combiner is skipped: a group could name itself); then the
    // group's wanted count is split over them (SplitCount). Nothing when sub-engines exist.
    void CreateSubEngines();
    // Gives every sub-engine back to the source.
    void DestroySubEngines();

    // The poll loop (one worker of the group engine runs it; the poller token keeps others
    // out): starts every sub-engine, then every poll period adds up their produced and limit
    // counts into the group's head, and while sub-engines that ran dry leave a shortfall and
    // others reached their share, raises the share of the one with the smallest wanted count
    // by a third of the shortfall (rounded up) and starts it again. Ends once none runs and no
    // shortfall can be placed, or none runs after a stop.
    void RunSubEngines();
    // Sets both stop flags and stops every sub-engine still running.
    void StopSubEngines();

    // Lets one worker into the poll loop (after Init).
    void ArmPoller() { m_pollerToken.store(1); }
    // Replaces the poll period's sleep (tests).
    void SetPollPause(PollPause pause) { m_pollPause = std::move(pause); }

    const std::vector<iEngine*>& SubEngines() const { return m_SubEngines; }
    // How the sub-engines' last runs ended, taken together: a run that ended by its idle limit
    // (RunEnd::kIdle) or by throws (kThrows) did not try everything, and so neither did the
    // group; otherwise kExhausted.
    RunEnd SubEnginesEnd() const;

private:
    iSubEngineSource& m_source;
    std::vector<iEngine*> m_SubEngines;
    std::vector<long> m_SubRuleIds;  // the rule id of each sub-engine, for its way back
    std::atomic<int> m_pollerToken{0};
    PollPause m_pollPause;
};
