// The search and the puzzle maker of Candidate9x9.
#include <chrono>
#include <memory>

#include "foundation/bindings/Msg.h"
#include "foundation/tasks/Task.h"
#include "numkinds/ZSRange.h"
#include "platform/runtime/crt_rand.h"
#include "rules/wendak/core/Candidate9x9.h"
#include "rules/wendak/core/Ori9x9.h"
#include "rules/wendak/core/ResultData.h"
#include "rules/wendak/core/SudokuRunData.h"

namespace {

void Diagnose(const char* function, int line, const char* condition) {
    SendDiagnostic("Candidate9x9", function, line, condition);
}

}  // namespace

// Propagation runs first, and only a stuck grid (0) goes on to branching, which calls back here
// for each digit it tries. A grid that propagation solves (2) is offered to the result list, whose
// own code becomes the return value, so a known answer comes back as 3.
int Candidate9x9::_RandOneResultApp() {
    const int r = _SimplificationInfinity();
    switch (r) {
        case -2:
        case -1:
            return r;
        case 0:
            return _RandOneResult_MORERESULT();
        case 2:
            return m_pResultData->InsertOneResult(ToString());
        case 1:
            Diagnose("Candidate9x9::_RandOneResultApp", __LINE__, "0");
            return 1;
        default:
            Diagnose("Candidate9x9::_RandOneResultApp", __LINE__, "0");
            return -1;
    }
}

int Candidate9x9::_RandOneResult_MORERESULT() {
    // Undoes a failed guess: propagation changes many cells beyond the guessed one, so the whole
    // grid has to be put back.
    const Candidate9x9 backup = *this;
    std::vector<int> fewest;
    if (_GetLessCandidates(fewest) == 10)
        Diagnose("Candidate9x9::_RandOneResult_MORERESULT", __LINE__,
                 "10 != _GetLessCandidates(min_idx_vec)");
    if (fewest.empty()) {
        Diagnose("Candidate9x9::_RandOneResult_MORERESULT", __LINE__, "min_idx_vec.size() > 0");
        return -1;
    }
    // Chance enters only through the choice of cell; its digits are tried in rising order.
    const int cell = fewest[crt_rand() % fewest.size()];
    for (int d = 1; d <= 9 && !Halted(); ++d) {
        if ((backup.m_cells[cell] & Solved(d) & kDigitBits) == 0)
            continue;
        m_cells[cell] = Solved(d);
        const int r = _RandOneResultApp();
        // Both codes end the whole search, so the grid stays as it is and restoring it is left to
        // callers that still need it.
        if (r == -3 || r == -2)
            return r;
        // A known answer is treated like a dead end, which lets GenerateRandom repeat the search
        // from the same start and reach a different answer each time.
        if (r == -1 || r == 3) {
            *this = backup;
            continue;
        }
        if (r == 0 || r == 1)
            Diagnose("Candidate9x9::_RandOneResult_MORERESULT", __LINE__, "0");
        if (!m_bAllResults)
            return 2;
        // Collecting: a full list ends the search at the answer that filled it (a two-answer
        // test stops at its second answer instead of searching on for a third).
        if (m_pResultData->IsFull())
            return -3;
        *this = backup;
    }
    *this = backup;
    // Reached when the digits are used up or the run halts. While collecting, -1 comes back even
    // if answers were added on the way, so _HasUniqueAnswer and GenerateAnswers read the list
    // instead of this code.
    return -1;
}

bool Candidate9x9::_HasUniqueAnswer() {
    ResultData two(2);
    m_bAllResults = true;
    m_pResultData = &two;
    _RandOneResultApp();
    // The list is a local of this call, so the pointer must not outlive it.
    m_pResultData = nullptr;
    return two.GetResultCount() == 1;
}

// Opens one solved cell at a time, runs the test on the result and keeps the indexes for which it
// returned 1. Cells fixed by the original givens are skipped. The test solves the grid in place,
// hence the restore after each one; -2 ends the walk early with a partial list, which DeletePhase
// discards.
template <class Test>
void Candidate9x9::CollectDeletable(std::vector<int>& cells, Test test) {
    const Candidate9x9 backup = *this;
    ZSRange walk(0, kCells - 1);
    int idx = 0;
    for (bool more = walk.Rand(idx); more; more = walk.Next(idx)) {
        if (!IsSolved(m_cells[idx]) || GivenAt(idx) != 0)
            continue;
        m_cells[idx] = kAllOpen;
        const int r = test();
        *this = backup;
        if (r == -2)
            return;
        if (r == 1)
            cells.push_back(idx);
    }
}

void Candidate9x9::_CanEasyDelete(std::vector<int>& cells) {
    CollectDeletable(cells, [this] {
        const int r = _SimplificationInfinity();
        if (r == -1 || r == 1)
            Diagnose("Candidate9x9::_CanEasyDelete", __LINE__, "0");
        // Stuck (0) means singles alone no longer solve the puzzle, so the cell has to stay in
        // this phase.
        return r == 2 ? 1 : r == -2 ? -2 : 0;
    });
}

void Candidate9x9::_CanUniqueDelete(std::vector<int>& cells) {
    CollectDeletable(cells, [this] {
        const bool unique = _HasUniqueAnswer();
        // A halted search may have met only one of several answers, so the halt is checked before
        // the count is believed.
        return Halted() ? -2 : unique ? 1 : 0;
    });
}

// One phase of deletion: while a cell can go (easy: propagation still solves the puzzle;
// unique: the answer stays unique), a random one of them is deleted.
void Candidate9x9::DeletePhase(bool unique) {
    while (!Halted()) {
        // The tests need blanks as open cells, because propagation takes a 0 for a cell without
        // candidates and reports a contradiction. The list is rebuilt after every deletion, since
        // removing one cell can make another indispensable.
        Candidate9x9 work = *this;
        for (int& v : work.m_cells)
            if (v == 0)
                v = kAllOpen;
        std::vector<int> cells;
        if (unique)
            work._CanUniqueDelete(cells);
        else
            work._CanEasyDelete(cells);
        if (cells.empty() || Halted())
            return;
        const int pos = cells[crt_rand() % cells.size()];
        if (!IsSolved(m_cells[pos]))
            Diagnose("Candidate9x9::_RandDelete", __LINE__, "_Unique(deletePos)");
        // The puzzle itself keeps 0 for a blank: ToString would write an open cell (0x1FF9) as its
        // lowest candidate, 1, and GetLevel and _FillLevel look for 0.
        m_cells[pos] = 0;
    }
}

void Candidate9x9::_RandDelete() {
    const std::wstring daan = ToString();
    DeletePhase(false);
    DeletePhase(true);
    // A halted deletion leaves an unfinished puzzle, so nothing is recorded.
    if (Halted())
        return;
    std::wstring timu = ToString();
    // Puzzle and answer are joined into 162 characters, which _FillRemainLevel splits again at 81.
    // This must happen before _FillLevel gives digits back, so that the list holds the puzzle in
    // its hardest form.
    if (m_pResultData->InsertOneResult(timu + daan) == 0)
        Diagnose("Candidate9x9::_RandDelete", __LINE__,
                 "m_pResultData->InsertOneResult(ToString() + strDaan)");
    _FillLevel(daan);
    timu = ToString();
    // Only a puzzle that was new becomes a pair: a repeat is neither a second cell nor counted.
    if (m_pRunData->AddTimu(timu))
        m_pRunData->AddResultPair(timu, daan);
}

// Hands each full answer in m_pResultData to a task that runs _RandDelete on its own grid.
// Finished tasks are reused, and new ones are added only up to the worker limit. The grids are
// held by pointer so that their addresses stay valid while the vector grows.
void Candidate9x9::_GenHardest(ResultData* hardest) {
    const int workers = m_pRunData->HardestWorkers();
    const auto poll = m_pRunData->m_pollPeriod;
    const int answers = m_pResultData->GetResultCount();
    // Declared before the tasks: it outlives every run that notifies it.
    TaskEndSignal taskEnded;
    std::vector<std::unique_ptr<Task<Candidate9x9>>> tasks;
    std::vector<std::unique_ptr<Candidate9x9>> grids;
    const auto anyDone = [&] {
        for (const auto& task : tasks)
            if (task->IsDone())
                return true;
        return false;
    };
    const auto allDone = [&] {
        for (const auto& task : tasks)
            if (!task->IsDone())
                return false;
        return true;
    };

    ZSRange walk(0, answers - 1);
    int idx = 0;
    bool more = answers > 0 && walk.Rand(idx);
    while (more && !Halted()) {
        size_t free = tasks.size();
        for (size_t i = 0; i < tasks.size(); ++i)
            if (tasks[i]->IsDone()) {
                free = i;
                break;
            }
        // When nothing is free, free equals the old size, which becomes the index of the task
        // added here.
        if (free == tasks.size() && static_cast<int>(tasks.size()) < workers) {
            tasks.push_back(std::make_unique<Task<Candidate9x9>>(m_pRunData->m_pPools));
            tasks.back()->SetEndSignal(&taskEnded);
            grids.push_back(std::make_unique<Candidate9x9>());
        }
        if (free < tasks.size()) {
            Candidate9x9& grid = *grids[free];
            // The copy brings along the givens and the run data; the result list is then switched
            // from the answers to the shared hardest list.
            grid = *this;
            grid.m_pResultData = hardest;
            grid.m_bAllResults = false;
            grid.FromString(m_pResultData->GetData(idx));
            if (!tasks[free]->StartH(&grid, &Candidate9x9::_RandDelete))
                Diagnose("Candidate9x9::_GenHardest", __LINE__,
                         "pTD->StartH(pData, &Candidate9x9::_RandDelete)");
            more = walk.Next(idx);
            continue;
        }
        // Every task is busy: the first one to end ends the wait (the period bounds it, so a
        // halt is seen as before).
        taskEnded.WaitFor(poll, anyDone);
    }
    // Also needed after a halt: the grids are declared after the tasks and so destroyed before
    // them, and a running task would be left with a freed grid.
    while (!taskEnded.WaitFor(poll, allDone)) {
    }
    for (auto& task : tasks)
        task->StopAndWait();
}

void Candidate9x9::_FillLevel(const std::wstring& daan) {
    const int nMax = SudokuRunData::kMaxLevel;
    const int nLevel = m_pRunData->Level();
    if (nMax < nLevel)
        Diagnose("Candidate9x9::_FillLevel", __LINE__, "nMax >= nlevel");
    if (daan.size() != kCells)
        return;
    // The top level gives nothing back and lower levels give more. For example, if nMax were 10
    // and nLevel 6, 48 blanks would yield 48 * 4 / 16 = 12 digits. For levels from 0 to nMax the
    // result never exceeds the blanks, so the search below finds a blank.
    const int n = GetLevel() * (nMax - nLevel) / (nMax + 6);
    for (int k = 0; k < n; ++k) {
        int g = crt_rand() % kCells;
        while (m_cells[g] != 0)
            g = (g + 17) % kCells;
        m_cells[g] = Solved(daan[g] - L'0');
    }
}

// Makes further puzzles from the stored hardest ones. One entry can yield several, because
// _FillLevel picks its cells at random. The loop ends on a halt, or when a fill repeats a known
// puzzle and the walk has no next entry.
void Candidate9x9::_FillRemainLevel(ResultData* hardest) {
    const int count = hardest->GetResultCount();
    if (count <= 0) {
        Diagnose("Candidate9x9::_FillRemainLevel", __LINE__, "RsltDD->GetResultCount() > 0");
        return;
    }
    ZSRange walk(0, count - 1);
    int idx = 0;
    if (!walk.Rand(idx))
        return;
    while (!Halted()) {
        const std::wstring all = hardest->GetData(idx);
        if (all.size() != 2 * kCells) {
            Diagnose("Candidate9x9::_FillRemainLevel", __LINE__, "strAll.GetLength() == 81 * 2");
            return;
        }
        const std::wstring daan = all.substr(kCells);
        if (!FromString(all.substr(0, kCells))) {
            Diagnose("Candidate9x9::_FillRemainLevel", __LINE__, "FromString(strTimu)");
            return;
        }
        _FillLevel(daan);
        const std::wstring timu = ToString();
        if (m_pRunData->AddTimu(timu)) {
            m_pRunData->AddResultPair(timu, daan);
            walk.Next(idx);
        } else if (!walk.Next(idx)) {
            return;
        }
    }
}

int Candidate9x9::GenerateRandom() {
    m_bAllResults = false;
    const Candidate9x9 backup = *this;
    while (!Halted()) {
        *this = backup;
        // Each round adds one new answer; any other code means that none is left, the list is full
        // or the run was stopped.
        if (_RandOneResultApp() != 2)
            break;
    }
    *this = backup;
    const int answers = m_pResultData->GetResultCount();
    if (answers == 0)
        return 0;
    ResultData hardest(1);
    _GenHardest(&hardest);
    if (hardest.GetResultCount() > 0)
        _FillRemainLevel(&hardest);
    return answers;
}

void Candidate9x9::GenerateAnswers() {
    m_bAllResults = true;
    // Taken before the search, which may leave the grid changed.
    const std::wstring timu = m_pOri ? m_pOri->ToString() : ToString();
    m_pRunData->AddTimu(timu);
    _RandOneResultApp();
    for (int i = 0; i < m_pResultData->GetResultCount(); ++i)
        m_pRunData->AddResultPair(timu, m_pResultData->GetData(i));
}
