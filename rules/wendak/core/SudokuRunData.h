#pragma once
// SudokuRunData: the working copy of a sudoku rule during one engine run: the settings and
// rule head (the run's counters and its stop and finished flags are the head's atomics), the
// puzzles made so far (m_TimuSet, under its own lock) and the puzzle/answer pairs in the order
// they were made (m_ResultPairs, under a second lock), and the run's worker loop (m_Loop,
// WorkerLoop.h), which records how the run ended.
#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "rulecommon/engine/WorkerLoop.h"
#include "rules/wendak/core/SudokuCore.h"

class iTivolkProxy;

class SudokuRunData : public SudokuCore {
public:
    // Empties the puzzles and pairs, clears produced and both flags and resets the worker loop.
    void Reset();
    // Under the first lock: true when the puzzle was new (it is then kept).
    bool AddTimu(const std::wstring& timu);
    // Under the second lock and within it the head's counter lock: while fewer than the limit
    // were produced, one more is counted and the pair appended; once the limit is reached the
    // run is finished.
    void AddResultPair(const std::wstring& timu, const std::wstring& daan);

    std::deque<std::pair<std::wstring, std::wstring>> Pairs() const;
    // The first puzzle kept (mode 2: the board), "" when none.
    std::wstring FirstTimu() const;
    // The difficulty level 0..kMaxLevel (the head's level numerator).
    int Level() const { return m_RHData.TT.DL.m_level.m_FengZi; }
    // The tasks that search the hardest puzzles at once: m_nHardestWorkers, or the processor
    // count of the pools when it is 0.
    int HardestWorkers() const;

    // The service instance whose pools run the search tasks; null for this module's.
    iTivolkProxy* m_pPools = nullptr;
    int m_nHardestWorkers = 0;
    // The longest wait of the hardest-puzzle search for a free task: a task that ends ends the
    // wait at once.
    std::chrono::milliseconds m_pollPeriod{50};
    WorkerLoop m_Loop{m_RHData};

private:
    mutable std::mutex m_timuLock;
    std::set<std::wstring> m_TimuSet;
    mutable std::mutex m_pairLock;
    std::deque<std::pair<std::wstring, std::wstring>> m_ResultPairs;
};
