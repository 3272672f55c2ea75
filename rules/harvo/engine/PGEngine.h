#pragma once
// PGEngine: the engine of a sheet of sections. It makes no problems itself: Init turns every
// section into a group rule text and has the group combiner's factory (rule id 1000 in the
// factory map, rulecommon/engine/EngineFactoryMap.h) create one engine per section. The run (one
// worker, kept single by the poller token) first has the result page load the sheet's skeleton
// (MSG_LOAD_SUBJECTS, a synchronous send that fills the result blocks), starts the group engines
// when it loaded, and polls them every 100 ms until none runs (the token is armed by Init and taken
// by the one run), keeping the sums of their produced counts and limits. Output then hands each
// section's cells to its own result block (MSG_SUBRULE_SUBJECTS_READY), saves the first section's
// cells as the sample, and posts MSG_PAGE_REFRESH_RESULT_PAGE.
//
// Without the group combiner no section runs (the skeleton still loads); a section whose
// group engine could not be made keeps an empty entry that is never started, polled, stopped
// or asked for output; a section without a result block (the skeleton did not load) hands
// nothing over. Each group reports its own shortfall; the sheet adds no notice.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "rulecommon/engine/iEngine.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rules/harvo/core/PGCore.h"

class CellDataOneSet;

// The run data: the record, the result blocks the page gave, the group engines (entry i is
// section i's, or null) and the poller token.
class PGRunData : public PGCore {
public:
    // Creates one group engine per section through the group combiner's factory, unless
    // engines exist already.
    void CreateSections();
    // The poll loop; the worker body.
    void RunSections();
    // Stops the run and the group engines still running.
    void StopSections();
    // Gives every group engine back to the factory that made it.
    void DestroySections();

    std::vector<CellDataOneSet*> m_vecResultBlocks;
    std::vector<iEngine*> m_vecSubEngines;
    iEngineFactory* m_pGroupFactory = nullptr;  // the maker of m_vecSubEngines
    std::atomic<int> m_nPoller{0};
    std::function<void()> m_pollPause;
};

class PGEngine : public iEngine {
public:
    static constexpr std::chrono::milliseconds kPollPeriod{100};

    explicit PGEngine(iTivolkProxy* pools = nullptr);

    bool Init(serialize_utf8* rule) override;
    // Title and block are not used; the key names the first section's sample.
    void Output(std::wstring title, std::string sampleKey, CellDataOneSet* block) override;
    int GetWeight(std::wstring) override { return 0; }
    void AdjustLimit() override {}
    void _StartRunning() override { m_RunData.RunSections(); }
    void Stop() override { m_RunData.StopSections(); }

    // Why Init refused its text (the engine factory reports it).
    const std::string& GetInitError() const { return m_strInitError; }
    // Replaces the 100 ms sleep of the poll loop (tests).
    void SetPollPause(std::function<void()> pause) { m_RunData.m_pollPause = std::move(pause); }
    const PGRunData& RunData() const { return m_RunData; }

protected:
    ~PGEngine() override;

private:
    PGRunData m_RunData;
    std::string m_strInitError;
};

// The section combiner's engine factory (rule id 1500). Its engines find the group combiner
// in the factory map that the shell hands it (CombinerEngineFactory); without one no section
// runs.
iEngineFactory& PGEngineFactory();
