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
// (true), or every row is used up or the run is over (false; the done flag set). An attempt
// that throws an integer of the number kinds is a failed attempt; a row whose attempts throw
// kMaxThrows times in a row is retired like a used-up row, so every run ends.
//
// Thread-safety: Prepare runs while no worker runs; MakeSearches copies the rows under a lock;
// the searches share only the store and the counters, which take their own locks.
#include <cstddef>
#include <mutex>
#include <vector>

#include "rulerows/intcore/SaveData.h"
#include "rules/brennic/UnitConvCore.h"
#include "rules/brennic/UnitRowSearch.h"

class UnitConvRunData : public UnitConvCore {
public:
    static constexpr int kMaxThrows = 3;

    UnitConvRunData();
    UnitConvRunData(const UnitConvRunData&) = delete;
    UnitConvRunData& operator=(const UnitConvRunData&) = delete;

    // Makes the loaded settings this run's (see above); counters and store reset.
    void Prepare(const UnitConvCore& loaded);
    size_t DroppedUnits() const { return m_dropped; }

    struct WorkerRow {
        UnitRowSearch search;
        int throws = 0;
    };
    std::vector<WorkerRow> MakeSearches();
    // One pass (see above).
    bool NextProblem(std::vector<WorkerRow>& rows);

    SaveData m_SaveData;

private:
    bool Over() const;

    std::mutex m_rowsLock;
    size_t m_dropped = 0;
};
