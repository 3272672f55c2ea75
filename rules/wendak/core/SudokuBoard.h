#pragma once
// SudokuBoardData: the board behind the sudoku rule's dialog, without widgets. It keeps the
// grid the user edits (the rule's setting), what each of the 81 board cells shows (text,
// background and digit colour, COLORREF values 0x00BBGGRR), an undo stack of 81-digit grid
// texts, and solves one step at a time. The dialog copies the cells' looks onto its buttons.
//
// A cell shows a digit 1..9, nothing for 0, or, for a candidate value above 9, the candidate
// list: "d " for each candidate digit d and two blanks for each other digit, in digit order
// (the grid then holds 0 there). Backgrounds go by box parity (0xF5F5F5 where box row and box
// column have equal parity, else 0xC8C8C8), red 0x0000FF for a cell in conflict; digits
// 0x24042D / 0x0A270E by box, 0xD313DB for the cell just written.
//
// Notices reach the user on the bus (MSG_NOTICE_TEXT).
#include <array>
#include <cstdint>
#include <deque>
#include <string>

#include "rules/wendak/core/SudokuCore.h"

// A conflict stops solving: "红色有冲突，请先解决！"; so does a full grid: "已经完成，无需再解!".
// True when the grid can be solved further.
bool CheckSolvable(const Ori9x9& grid);

class SudokuBoardData : public SudokuCore {
public:
    static constexpr uint32_t kLightBox = 0xF5F5F5;
    static constexpr uint32_t kDarkBox = 0xC8C8C8;
    static constexpr uint32_t kConflict = 0x0000FF;
    static constexpr uint32_t kLightDigit = 0x24042D;
    static constexpr uint32_t kDarkDigit = 0x0A270E;
    static constexpr uint32_t kWritten = 0xD313DB;

    struct CellLook {
        std::wstring text;
        uint32_t background = kLightBox;
        uint32_t digit = kLightDigit;
    };

    SudokuBoardData();

    static uint32_t BoxBackground(int idx);
    static uint32_t BoxDigit(int idx);

    // Shows a digit, an empty cell (0) or a candidate list (above 9) in cell idx, repaints the
    // conflicts around it and marks it as just written; nothing for an index outside 0..80.
    void ShowCell(int value, int idx);
    // A user's input into cell idx (or the focused cell for -1): the grid is pushed on the
    // undo stack first; nothing for a cell outside the board.
    void SetCell(int idx, int value);
    void PaintConflicts(int digit, int idx);
    void PaintFonts(int idx);
    // Every cell emptied; the undo stack stays.
    void ClearAll();
    // Back to the grid before the last input or step; nothing with an empty stack.
    void Undo();
    // Every cell shown from the grid (after a rule text loaded).
    void ShowAll();
    // One step: the next forced digit, the place of a contradiction, or the candidates of the
    // cells that need a choice; false when nothing could be done (the user is told why).
    bool Step();

    const CellLook& Look(int idx) const { return m_looks[idx]; }
    const std::deque<std::wstring>& UndoStack() const { return m_undo; }

    int m_nFocused = -1;  // the focused board cell, -1 for none

private:
    std::deque<std::wstring> m_undo;
    std::array<CellLook, Ori9x9::kCells> m_looks;
};
