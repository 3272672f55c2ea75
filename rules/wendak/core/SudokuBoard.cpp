/*
 * Input, undo, reload and solving steps all change the board through ShowCell, which updates the
 * conflict counts, colours, stored digit and text of a cell together. Step builds a temporary
 * candidate grid over m_Ori and shows the outcome on the board. The undo stack holds whole grids
 * as text, pushed before a digit changes, so Undo can rebuild the board by replaying one text
 * through ShowCell.
 */
#include "rules/wendak/core/SudokuBoard.h"

#include <vector>

#include "rulecommon/plugin/PluginBus.h"
#include "rules/wendak/core/Candidate9x9.h"
#include "rules/wendak/core/ResultData.h"

namespace {

// "红色有冲突，请先解决！"
const wchar_t kConflictNotice[] =
    L"\u7EA2\u8272\u6709\u51B2\u7A81\uFF0C\u8BF7\u5148\u89E3\u51B3\uFF01";
// "已经完成，无需再解!"
const wchar_t kFullNotice[] = L"\u5DF2\u7ECF\u5B8C\u6210\uFF0C\u65E0\u9700\u518D\u89E3!";
// "请在提示格中指定一个候选数！"
const wchar_t kChooseNotice[] =
    L"\u8BF7\u5728\u63D0\u793A\u683C\u4E2D\u6307\u5B9A\u4E00\u4E2A\u5019\u9009\u6570\uFF01";
// "完成!"
const wchar_t kDoneNotice[] = L"\u5B8C\u6210!";

// "无解! 提示：第%d行,第%d列."
std::wstring ContradictionNotice(int row, int col) {
    return L"\u65E0\u89E3! \u63D0\u793A\uFF1A\u7B2C" + std::to_wstring(row) + L"\u884C,\u7B2C" +
           std::to_wstring(col) + L"\u5217.";
}

// Each digit takes two characters, so a candidate list is 18 characters long and a digit keeps its
// position whichever others are present: candidates 1 and 3 give "1 ", two blanks, "3 " and twelve
// blanks.
std::wstring CellText(int value) {
    if (value >= 1 && value <= 9)
        return std::to_wstring(value);
    if (value <= 9)
        return std::wstring();
    std::wstring text;
    for (int d = 1; d <= 9; ++d)
        text += value & Candidate9x9::Solved(d) & Candidate9x9::kDigitBits
                    ? std::to_wstring(d) + L" "
                    : std::wstring(L"  ");
    return text;
}

}  // namespace

bool CheckSolvable(const Ori9x9& grid) {
    if (grid.HasConflict()) {
        SendUserNotice(kConflictNotice);
        return false;
    }
    if (grid.IsFull()) {
        SendUserNotice(kFullNotice);
        return false;
    }
    return true;
}

SudokuBoardData::SudokuBoardData() {
    for (int i = 0; i < Ori9x9::kCells; ++i) {
        m_looks[i].background = BoxBackground(i);
        m_looks[i].digit = BoxDigit(i);
    }
}

uint32_t SudokuBoardData::BoxBackground(int idx) {
    // Cell 30 lies in box row 1 (30 / 27) and box column 1 (30 % 9 / 3), equal parity, so it is
    // light; cell 3 has 0 and 1, so it is dark.
    return (idx / 27) % 2 == (idx % 9 / 3) % 2 ? kLightBox : kDarkBox;
}

uint32_t SudokuBoardData::BoxDigit(int idx) {
    return BoxBackground(idx) == kLightBox ? kLightDigit : kDarkDigit;
}

void SudokuBoardData::ShowCell(int value, int idx) {
    if (idx < 0 || idx >= Ori9x9::kCells)
        return;
    // A candidate value is for display only; the grid stores 0 for it, so the cell still counts as
    // empty.
    const int digit = value > 9 ? 0 : value;
    // This must come before SetData: the conflict update needs the old digit still in the grid to
    // release the peers that clashed with it.
    PaintConflicts(digit, idx);
    PaintFonts(idx);
    m_Ori.SetData(idx, digit);
    m_looks[idx].text = CellText(value);
}

void SudokuBoardData::SetCell(int idx, int value) {
    // With no focused cell the index is still -1 here, and the range test below drops the input
    // before anything reaches the undo stack.
    if (idx < 0)
        idx = m_nFocused;
    if (idx < 0 || idx >= Ori9x9::kCells || value < 0 || value > 9)
        return;
    m_undo.push_back(m_Ori.ToString());
    ShowCell(value, idx);
}

void SudokuBoardData::PaintConflicts(int digit, int idx) {
    m_Ori.SetDigit(idx, digit);
    auto paint = [this](int cell) {
        m_looks[cell].background = m_Ori.m_conflict9x9[cell] > 0 ? kConflict : BoxBackground(cell);
    };
    const int row = idx / 9, col = idx % 9;
    // The row and column loops skip the cell's own box, which the last loop covers. That paints 6
    // + 6 + 9 = 21 cells once each: the cell and its 20 peers, the only ones whose conflict count
    // can have changed.
    for (int c = 0; c < 9; ++c)
        if (c / 3 != col / 3)
            paint(row * 9 + c);
    for (int r = 0; r < 9; ++r)
        if (r / 3 != row / 3)
            paint(r * 9 + col);
    for (int r = row / 3 * 3; r < row / 3 * 3 + 3; ++r)
        for (int c = col / 3 * 3; c < col / 3 * 3 + 3; ++c)
            paint(r * 9 + c);
}

void SudokuBoardData::PaintFonts(int idx) {
    for (int i = 0; i < Ori9x9::kCells; ++i)
        m_looks[i].digit = i == idx ? kWritten : BoxDigit(i);
}

void SudokuBoardData::ClearAll() {
    for (int i = 0; i < Ori9x9::kCells; ++i) {
        PaintConflicts(0, i);
        PaintFonts(i);
        m_Ori.SetData(i, 0);
        m_looks[i].text.clear();
    }
}

void SudokuBoardData::Undo() {
    if (m_undo.empty())
        return;
    // Taken as a copy, because pop_back destroys the string in the stack.
    const std::wstring text = m_undo.back();
    m_undo.pop_back();
    // The replay starts from an empty grid, so digits and conflict counts are built up afresh. The
    // text has 0 for cells that showed candidates, so those lists disappear. The generation mode
    // also returns to random puzzles, whatever it was before.
    m_Ori.Clear();
    m_nGenerateType = kRandomPuzzles;
    m_RHData.produced = 0;
    m_RHData.stopped = 0;
    m_RHData.finished = 0;
    for (int i = 0; i < Ori9x9::kCells && i < static_cast<int>(text.size()); ++i)
        ShowCell(text[i] - L'0', i);
}

void SudokuBoardData::ShowAll() {
    // The copy is needed because Clear wipes the digits that the loop then writes back one at a
    // time, recounting conflicts from zero.
    const Ori9x9 grid = m_Ori;
    m_Ori.Clear();
    for (int i = 0; i < Ori9x9::kCells; ++i)
        ShowCell(grid.m_num9x9[i], i);
}

bool SudokuBoardData::Step() {
    if (!CheckSolvable(m_Ori))
        return false;
    ResultData results;
    Candidate9x9 grid;
    grid.m_pOri = &m_Ori;
    grid.m_pResultData = &results;
    grid.FromOri9x9();
    int r = grid._ReduceAll();
    // The second search runs only if the first found neither a forced digit nor a contradiction.
    if (r == 0)
        r = grid._OnlyPlaceAll();
    std::vector<int> fewest;
    grid._GetLessCandidates(fewest);

    auto clearCandidates = [this] {
        for (int i = 0; i < Ori9x9::kCells; ++i)
            if (m_Ori.m_num9x9[i] == 0)
                ShowCell(0, i);
    };
    if (r == -1) {
        // After -1 the two report fields hold a row and a column counted from 0, so 0 and 4 are
        // shown to the user as row 1, column 5.
        SendUserNotice(ContradictionNotice(grid.m_nReport1 + 1, grid.m_nReport2 + 1));
        return false;
    }
    if (r == 1) {
        // Lists left by an earlier step are removed first, since the new digit can make them out
        // of date.
        clearCandidates();
        m_undo.push_back(m_Ori.ToString());
        // After 1 the report fields mean something else than after -1: the digit first, then the
        // cell index.
        ShowCell(grid.m_nReport1, grid.m_nReport2);
        return true;
    }
    if (r == 0 && !fewest.empty()) {
        clearCandidates();
        // A candidate list leaves 0 in the grid, so this branch changes no digit and pushes no
        // undo entry.
        for (int idx : fewest)
            ShowCell(grid.m_cells[idx], idx);
        SendUserNotice(kChooseNotice);
        return true;
    }
    if (r == 0) {
        SendUserNotice(kDoneNotice);
        return true;
    }
    return false;
}
