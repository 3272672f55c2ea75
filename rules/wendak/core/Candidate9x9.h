#pragma once
// Candidate9x9: the candidate grid on which the sudoku rule solves and generates.
//
// A cell is one int: the low 4 bits hold the number of candidates and bit 3 + d (bits 4..12)
// is set while digit d is a candidate. A solved cell holding d is (8 << d) + 1, a cell open to
// every digit is 0x1FF9, and 0 is a blank of a puzzle text (no information). Because a solved
// cell is its digit's bit plus one, taking a solved peer's digit out of an open cell is one
// subtraction of the peer's value, which lowers the count in the same step.
//
// Propagation (Candidate9x9.cpp): naked singles (_ReduceAll) and hidden singles
// (_OnlyPlaceAll), one pass each for the board's single step, and to a fixed point for the
// search (_SimplificationInfinity). Search and puzzle generation (Candidate9x9Search.cpp): a
// randomised backtracking search branching on a cell with the fewest candidates, the
// two-answer uniqueness test, and the puzzle maker that deletes cells while propagation, then
// uniqueness, still holds, searches the hardest puzzles on parallel tasks and gives digits
// back by difficulty level.
//
// Every long loop watches the run's stop and finished flags (the rule head's atomics of
// m_pRunData) and ends within one propagation once either is set. A grid belongs to one
// thread at a time; generation copies it per task.
#include <array>
#include <string>
#include <vector>

class Ori9x9;
class ResultData;
class SudokuRunData;

class Candidate9x9 {
public:
    static constexpr int kCells = 81;
    static constexpr int kAllOpen = 0x1FF9;
    static constexpr int kDigitBits = 0x1FF0;

    static constexpr int Solved(int digit) { return (8 << digit) + 1; }
    static constexpr bool IsSolved(int value) { return (value & 0xF) == 1; }
    // The lowest candidate digit of a value, 0 for none.
    static int LowestDigit(int value);

    // Every cell from the givens of m_pOri: (8 << d) + 1, or 0x1FF9 for an empty cell; both
    // reports -1.
    void FromOri9x9();
    // 81 characters: '0' a blank (0), a digit d solved; false (nothing changed) otherwise.
    bool FromString(const std::wstring& text);
    // Per cell its lowest candidate digit, 0 when it has none.
    std::wstring ToString() const;
    void CopyFrom(const Candidate9x9& other) { *this = other; }
    // The number of blank (0) cells; a cell that is neither blank nor solved is reported.
    int GetLevel() const;

    // 2 for a full grid whose 27 units each hold every digit once, -1 otherwise (an open cell
    // is reported).
    int _Verify() const;
    // Propagation to a fixed point: -2 stopped, -1 contradiction, 0 stuck, 2 solved and valid.
    int _SimplificationInfinity();
    // One pass of naked singles / hidden singles in index order: 1 a single was found (the
    // reports hold digit and cell), 0 nothing, -1 a contradiction (the reports hold its row and
    // column), or _Verify when no open cell is left.
    int _ReduceAll();
    int _OnlyPlaceAll();
    int _ReduceCell(int idx);
    int _OnlyPlaceCell(int idx);
    // The open cells with the fewest candidates; the count, or 10 when no cell is open.
    int _GetLessCandidates(std::vector<int>& cells) const;

    // Search (see above): -3 list full, -2 stopped, -1 no answer from here, 2 answer added, 3
    // answer already known.
    int _RandOneResultApp();
    int _RandOneResult_MORERESULT();
    // True when the grid has exactly one answer; the search stops at the second. Changes the
    // grid, the flag and the result list pointer: callers restore the grid afterwards.
    bool _HasUniqueAnswer();
    void _CanEasyDelete(std::vector<int>& cells);
    void _CanUniqueDelete(std::vector<int>& cells);
    // A task's body: turns the full answer in this grid into a puzzle (see Candidate9x9Search).
    void _RandDelete();
    void _GenHardest(ResultData* hardest);
    void _FillLevel(const std::wstring& daan);
    void _FillRemainLevel(ResultData* hardest);
    // Generation mode 1: the number of answers found. Mode 2: every answer, up to the list's
    // limit.
    int GenerateRandom();
    void GenerateAnswers();

    std::array<int, kCells> m_cells{};
    int m_nReport1 = -1;
    int m_nReport2 = -1;
    const Ori9x9* m_pOri = nullptr;
    SudokuRunData* m_pRunData = nullptr;
    ResultData* m_pResultData = nullptr;
    bool m_bAllResults = false;

private:
    // The run was stopped or has finished.
    bool Halted() const;
    int GivenAt(int idx) const;
    template <class Test>
    void CollectDeletable(std::vector<int>& cells, Test test);
    void DeletePhase(bool unique);
};

// The 27 units: rows, columns, boxes, each as nine cell indexes.
const std::array<std::array<int, 9>, 27>& SudokuUnits();
