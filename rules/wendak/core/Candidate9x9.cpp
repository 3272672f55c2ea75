#include "rules/wendak/core/Candidate9x9.h"

#include "foundation/bindings/Msg.h"
#include "foundation/records/RHData.h"
#include "rules/wendak/core/Ori9x9.h"
#include "rules/wendak/core/SudokuRunData.h"

namespace {

std::array<std::array<int, 9>, 27> MakeUnits() {
    std::array<std::array<int, 9>, 27> units{};
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            units[i][j] = i * 9 + j;                                         // row i
            units[9 + i][j] = j * 9 + i;                                     // column i
            units[18 + i][j] = (i / 3 * 3 + j / 3) * 9 + i % 3 * 3 + j % 3;  // box i
        }
    return units;
}

// The number of candidates per 9-bit digit mask (digit d is bit d-1), by table: one load
// instead of a population count, which this build does not have as an instruction.
constexpr std::array<unsigned char, 512> MakeCounts() {
    std::array<unsigned char, 512> counts{};
    for (int m = 1; m < 512; ++m)
        counts[m] = static_cast<unsigned char>(counts[m >> 1] + (m & 1));
    return counts;
}
constexpr std::array<unsigned char, 512> kCounts = MakeCounts();

int Count(int value) {
    return kCounts[(value & Candidate9x9::kDigitBits) >> 4];
}

// The unit of a cell's row, column and box.
int RowOf(int idx) {
    return idx / 9;
}
int ColOf(int idx) {
    return 9 + idx % 9;
}
int BoxOf(int idx) {
    return 18 + idx / 27 * 3 + idx % 9 / 3;
}

}  // namespace

const std::array<std::array<int, 9>, 27>& SudokuUnits() {
    static const auto units = MakeUnits();
    return units;
}

int Candidate9x9::LowestDigit(int value) {
    const int bits = value & kDigitBits;
    return bits ? __builtin_ctz(static_cast<unsigned>(bits)) - 3 : 0;
}

void Candidate9x9::FromOri9x9() {
    for (int i = 0; i < kCells; ++i) {
        const int d = m_pOri ? m_pOri->m_num9x9[i] : 0;
        m_cells[i] = d >= 1 && d <= 9 ? Solved(d) : kAllOpen;
    }
    m_nReport1 = m_nReport2 = -1;
}

bool Candidate9x9::FromString(const std::wstring& text) {
    if (text.size() != kCells)
        return false;
    for (wchar_t ch : text)
        if (ch < L'0' || ch > L'9')
            return false;
    for (int i = 0; i < kCells; ++i)
        m_cells[i] = text[i] == L'0' ? 0 : Solved(text[i] - L'0');
    return true;
}

std::wstring Candidate9x9::ToString() const {
    std::wstring text(kCells, L'0');
    for (int i = 0; i < kCells; ++i)
        text[i] = static_cast<wchar_t>(L'0' + LowestDigit(m_cells[i]));
    return text;
}

int Candidate9x9::GetLevel() const {
    int blanks = 0;
    for (int v : m_cells) {
        if (v == 0)
            ++blanks;
        else if (!IsSolved(v))
            SendDiagnostic("Candidate9x9", "Candidate9x9::GetLevel", __LINE__, "_Unique(idx)");
    }
    return blanks;
}

int Candidate9x9::_Verify() const {
    for (int v : m_cells)
        if (!IsSolved(v))
            SendDiagnostic("Candidate9x9", "Candidate9x9::_Verify", __LINE__,
                           "_Unique(IDX(nRow , nCol))");
    for (const auto& unit : SudokuUnits()) {
        int all = 0;
        for (int idx : unit)
            all |= m_cells[idx];
        if (all != 0x1FF1)
            return -1;
    }
    return 2;
}

int Candidate9x9::_ReduceCell(int idx) {
    int& v = m_cells[idx];
    for (int peer : SudokuPeers()[idx]) {
        const int p = m_cells[peer];
        if (IsSolved(p) && (v & p & kDigitBits))
            v -= p;
    }
    if (v == 0) {
        m_nReport1 = idx / 9;
        m_nReport2 = idx % 9;
        return -1;
    }
    if (!IsSolved(v))
        return 0;
    m_nReport1 = LowestDigit(v);
    m_nReport2 = idx;
    return 1;
}

int Candidate9x9::_OnlyPlaceCell(int idx) {
    const int units[3] = {RowOf(idx), ColOf(idx), BoxOf(idx)};
    int forced = 0;
    for (int u : units) {
        int others = 0;
        for (int cell : SudokuUnits()[u])
            if (cell != idx)
                others |= m_cells[cell];
        forced |= kDigitBits & ~others;
    }
    if (forced == 0)
        return 0;
    if (Count(forced) > 1 || (forced & m_cells[idx]) == 0) {
        m_nReport1 = idx / 9;
        m_nReport2 = idx % 9;
        return -1;
    }
    m_cells[idx] = forced + 1;
    m_nReport1 = LowestDigit(forced);
    m_nReport2 = idx;
    return 1;
}

namespace {

template <class Grid, class Step>
int PassOverOpenCells(Grid& grid, Step step) {
    bool open = false;
    for (int i = 0; i < Candidate9x9::kCells; ++i) {
        if (Candidate9x9::IsSolved(grid.m_cells[i]))
            continue;
        open = true;
        const int r = (grid.*step)(i);
        if (r != 0)
            return r;
    }
    return open ? 0 : grid._Verify();
}

}  // namespace

int Candidate9x9::_ReduceAll() {
    return PassOverOpenCells(*this, &Candidate9x9::_ReduceCell);
}

int Candidate9x9::_OnlyPlaceAll() {
    return PassOverOpenCells(*this, &Candidate9x9::_OnlyPlaceCell);
}

// The fixed point of both techniques. The digits solved at the start are taken out of the open
// cells in one pass over them; from then on a cell that becomes solved takes its digit out of
// its 20 peers at once (which may solve them in turn, through a stack of cells still to pass
// on). Once no naked single is left, one pass over the 27 units solves every hidden single, and
// the passes repeat until one changes nothing. Both techniques only ever take candidates away,
// so the fixed point, and so the result, does not depend on the order in which they are
// applied. A contradiction is an open cell without candidates, a digit that no cell of a unit
// can take, two digits forced into one cell, or a digit solved twice in a unit.
int Candidate9x9::_SimplificationInfinity() {
    if (Halted())
        return -2;
    const auto& units = SudokuUnits();
    const auto& peers = SudokuPeers();
    int solvedIn[27] = {};
    int pending[kCells];
    int top = 0;
    int open = 0;
    // A digit solved in a cell: refused when a unit of the cell already holds it; otherwise it
    // is the unit's.
    const auto take = [&](int idx) {
        const int bit = m_cells[idx] & kDigitBits;
        const int row = RowOf(idx), col = ColOf(idx), box = BoxOf(idx);
        if ((solvedIn[row] | solvedIn[col] | solvedIn[box]) & bit)
            return false;
        solvedIn[row] |= bit;
        solvedIn[col] |= bit;
        solvedIn[box] |= bit;
        return true;
    };
    // A cell solved after the start: its digit waits to be taken out of its peers.
    const auto solve = [&](int idx) {
        --open;
        pending[top++] = idx;
        return take(idx);
    };
    // Passes the digits of the waiting cells on to their peers.
    const auto drain = [&] {
        while (top > 0) {
            const int idx = pending[--top];
            const int bit = m_cells[idx] & kDigitBits;
            for (int peer : peers[idx]) {
                int& v = m_cells[peer];
                if (!(v & bit) || IsSolved(v))
                    continue;
                v -= bit + 1;  // the digit, and one from the count (an open cell has two)
                if (IsSolved(v) && !solve(peer))
                    return false;
            }
        }
        return true;
    };

    for (int idx = 0; idx < kCells; ++idx) {
        if (!IsSolved(m_cells[idx]))
            ++open;
        else if (!take(idx))
            return -1;
    }
    for (int idx = 0; idx < kCells; ++idx) {
        int& v = m_cells[idx];
        if (IsSolved(v))
            continue;
        const int taken = solvedIn[RowOf(idx)] | solvedIn[ColOf(idx)] | solvedIn[BoxOf(idx)];
        const int left = v & kDigitBits & ~taken;
        if (left == 0)
            return -1;
        v = left + Count(left);
        if (IsSolved(v) && !solve(idx))
            return -1;
    }
    if (!drain())
        return -1;
    while (open > 0) {
        bool changed = false;
        for (const auto& unit : units) {
            int once = 0, twice = 0, solved = 0;
            for (int idx : unit) {
                const int bits = m_cells[idx] & kDigitBits;
                twice |= once & bits;
                once |= bits;
                if (IsSolved(m_cells[idx]))
                    solved |= bits;
            }
            if ((once & kDigitBits) != kDigitBits)
                return -1;
            const int hidden = once & ~twice & ~solved;
            if (!hidden)
                continue;
            for (int idx : unit) {
                const int hit = m_cells[idx] & hidden;
                if (!hit || IsSolved(m_cells[idx]))
                    continue;
                if (Count(hit) > 1)
                    return -1;
                m_cells[idx] = hit + 1;
                if (!solve(idx) || !drain())
                    return -1;
                changed = true;
            }
        }
        if (!changed)
            return 0;
        if (Halted())
            return -2;
    }
    return _Verify();
}

int Candidate9x9::_GetLessCandidates(std::vector<int>& cells) const {
    cells.clear();
    int fewest = 10;
    for (int i = 0; i < kCells; ++i) {
        const int v = m_cells[i];
        if (IsSolved(v))
            continue;
        const int n = v & 0xF;
        if (n < fewest) {
            fewest = n;
            cells.clear();
            cells.push_back(i);
        } else if (n == fewest) {
            cells.push_back(i);
        }
    }
    return fewest;
}

bool Candidate9x9::Halted() const {
    if (!m_pRunData)
        return false;
    const RHData& head = m_pRunData->m_RHData;
    return head.stopped.load(std::memory_order_relaxed) != 0 ||
           head.finished.load(std::memory_order_relaxed) != 0;
}

int Candidate9x9::GivenAt(int idx) const {
    return m_pOri ? m_pOri->m_num9x9[idx] : 0;
}
