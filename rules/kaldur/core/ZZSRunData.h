#pragma once
// ZZSRunData: one run of the integer rule's engine: a working copy of the settings (ZZSCore)
// with its rows prepared for the run, the step pool of its operation sequences and the
// problem store, bound to the copy's rule head (wanted, produced, limit, stopped, finished).
//
// Rows are prepared once per load: in every enabled row each range that follows the
// final-result range becomes that range, and in a division row a divisor range (DR, MR)
// starting at 0 starts at 1.
//
// The run's worker loop (m_Loop, WorkerLoop.h) is bound to the copy's rule head. A run ends
// when it is stopped or finished, and also when it has found no new problem for the idle limit
// (10 s unless set; the engine's master watches it, and IsDone sees the run finished): it then
// ends as idle (finished, not stopped), and the output tells how many problems were made in
// that time.
//
// Thread-safety: the workers of a run call GenerateStep (and the tree operations through
// iZZSRun) at the same time; the settings are read-only then, the pool and the store take
// their locks and the counters are atomics. Prepare runs while no worker runs.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rulerows/intcore/ZZSOpeTree.h"
#include "rulerows/intcore/ZZSStepPool.h"
#include "rules/kaldur/core/ZZSCore.h"

class ZZSRunData : public ZZSCore, public iZZSRun {
public:
    ZZSRunData();
    ZZSRunData(const ZZSRunData&) = delete;
    ZZSRunData& operator=(const ZZSRunData&) = delete;

    // Why settings loaded from a rule text cannot be run; "" when they can: the problem
    // count 0 to RHData::kMaxWanted, a known problem type, every enabled row of a known
    // operation with ranges from 0 within the int range, a final-result range from 0, no more
    // steps than the enabled rows hold, brackets the steps can hold, and the limits of the
    // column form (at most 2 steps, no brackets, a division only alone, × not mixed with ＋ or
    // －) and of the fill-in form (at most 3 steps).
    static std::string CheckRunnable(const ZZSCore& core);

    // Makes the loaded settings this run's: the counters, the store and the worker loop are
    // reset, the rows prepared and the step pool filled. False (nothing to run) when the pool
    // refuses the steps.
    bool Prepare(const ZZSCore& loaded);

    // One generation step: a random start sequence, then the sequences after it in turn,
    // until one gives a new problem (true). False when the run is done or no sequence gives
    // anything new. An integer thrown by the number kinds outside a shape's filling (which
    // ends only that shape) leaves the step: the worker loop counts the attempt as failed.
    bool GenerateStep();
    // Tries every shape of the sequence with the settings' bracket counts.
    bool TrySequence(const std::vector<int>& sequence);

    // iZZSRun
    const std::vector<ZZSCoreRow>& GetRows() const override { return m_vecRows; }
    const ZSRange& GetFinalRange() const override { return m_DisResult; }
    const YouHuaSt& GetYouHua() const override { return m_YouHua; }
    bool IsDone() override;
    SaveData& GetStore() override { return m_SaveData; }
    const TiType& GetTiType() const override { return m_RHData.TT; }

    void SetIdleLimit(std::chrono::milliseconds limit) { m_Loop.SetIdleLimit(limit); }
    // Attempts that ended by an integer thrown from the number kinds: shapes whose filling
    // threw, and steps that threw (the worker loop's count).
    int FailedAttempts() const { return m_failedAttempts.load() + m_Loop.ThrownAttempts(); }

    ZZSStepPool m_StepPool;
    SaveData m_SaveData;
    WorkerLoop m_Loop{m_RHData};

private:
    std::atomic<int> m_failedAttempts{0};
};
