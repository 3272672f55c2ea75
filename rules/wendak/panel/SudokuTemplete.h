#pragma once
// SudokuTemplete: the cell template of sudoku cells, registered under "SuDokuTemplete" (the
// name the sudoku engine gives its cells). A cell's question is the puzzle and its answer the
// solution, 81 digits each with '0' for a blank. The cell is a square of nine characters' width
// plus 38 pixels holding the 9x9 grid: the boxes alternate light and dark grey (darker when the
// cell is selected on screen), the puzzle's givens are drawn bold in the text colour, the digits
// to fill in (blanks of the puzzle) in the answer colour, and a '0' is not drawn.
//
// Each small cell is an edit position (0..80, column + 9 * row) holding one digit of the shown
// side; an edit takes one character '0'..'9' or nothing (which stores '0'), anything else shows
// a notice and changes nothing. The cell's context menu adds "加载 到模板", which sends the
// shown puzzle as a sudoku rule text (MSG_LOAD_RULE_STR) for the shell to load.
// User-interface thread only.
#include <string>

#include "page/model/CellBaseTemplete.h"

class SudokuTemplete : public CellBaseTemplete {
public:
    static constexpr int kLastPos = 80;
    static constexpr int kLoadMenuId = 1027;
    static constexpr int kLoadCommand = 3;

    SudokuTemplete();
    ~SudokuTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
    // Without a point the first edit area; else the small cell under the point within the
    // grid (the text rectangle of the cell rectangle `rect`, its left and top moved in by 2),
    // rect becoming that small cell; -1 outside the grid.
    int GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point) override;
    int GetLastPos(CellBaseData* cell) override;
    std::wstring GetEditString(CellBaseData* cell, int pos) override;
    void SetEditString(CellBaseData* cell, std::wstring text, int pos) override;
    int GetAreaFromPos(CellBaseData* cell, CRect* rect, int pos) override;
    // 81 '0's on both sides.
    void ConverNewCell(CellBaseData* cell) override;
    void PopupMenu(CellBaseData* cell) override;
    void OnMenuCommand(CellBaseData* cell, int command) override;
    // "目前是题目" or "目前是答案".
    virtual std::wstring GetShowStateText(CellBaseData* cell);

    // The sudoku rule text (rule id 500, named "来自数独题目加载") whose grid is the puzzle; an
    // empty grid when the puzzle is not 81 decimal digits.
    static std::string RuleTextOf(const std::wstring& puzzle);
};
