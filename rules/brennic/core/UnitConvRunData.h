#pragma once
// UnitConvRunData: one run of the unit conversion engine: a working copy of the settings
// (UnitConvCore) with only the enabled rows and units, and the problem store bound to the
// copy's rule head (wanted, produced, limit, stopped, finished).
//
// Prepare drops the disabled rows, the disabled units of every row's four series, and the
// units the search cannot compute with: a rate of 0 (a unit stored without "RT" loads so), a
// rate in text form or of the text kind; it tells how many it dropped (DroppedUnits).
//
// Each worker copies the rows (MakeSearches) and runs passes (NextProblem) over them in a
// random order from a random row, one attempt per row whose row key ("ROW_" and its index)
// the store's tried set does not hold, until an attempt files a problem or runs out of time
// (true), or every row is used up or the run is over (false). The passes are the steps of the
// run's worker loop (m_Loop, WorkerLoop.h): an integer of the number kinds thrown out of an
// attempt ends the pass as a failed attempt, attempts that all throw end the run, and a run
// that files nothing new for the idle limit ends (the engine's master watches it), so every run
// ends. The searches poll the loop too (IsOver), so an attempt ends with the run, idle limit
// included, not only at its own time.
//
// Thread-safety: Prepare runs while no worker runs; MakeSearches copies the rows under a lock
// and gives them the worker's own set of used-up keys (UsedUp); the searches share only the
// store (the row keys, the problems and their keys) and the counters, which take their own
// locks.
#include <cstddef>
#include <mutex>
#include <vector>

#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rules/brennic/core/UnitConvCore.h"
#include "rules/brennic/core/UnitRowSearch.h"

class UnitConvRunData : public UnitConvCore {
public:
    UnitConvRunData();
    UnitConvRunData(const UnitConvRunData&) = delete;
    UnitConvRunData& operator=(const UnitConvRunData&) = delete;

    // Makes the loaded settings this run's (see above); counters, store and worker loop reset.
    void Prepare(const UnitConvCore& loaded);
    size_t DroppedUnits() const { return m_dropped; }

    std::vector<UnitRowSearch> MakeSearches();
    // One pass (see above).
    bool NextProblem(std::vector<UnitRowSearch>& rows);

    SaveData m_SaveData;
    WorkerLoop m_Loop{m_RHData};

private:
    // The limit produced, or the run over (m_Loop.IsOver).
    bool Over();

    std::mutex m_rowsLock;
    size_t m_dropped = 0;
};
