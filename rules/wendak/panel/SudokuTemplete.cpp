/*
 * Draws and edits a sudoku held as two digit strings, the cell's question and its answer. Drawing,
 * hit testing and edit areas share one geometry: the text rectangle, inset by kGridInset, is cut
 * by SmallCell into 81 positions, and a position is also the index into the string. ShowsQuestion
 * picks the string that is shown, read and written, so an edit goes to the side the user sees. The
 * menu command turns the question into a rule text with RuleTextOf and sends it over the bus.
 */
#include "rules/wendak/panel/SudokuTemplete.h"

#include <QFont>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rules/wendak/core/SudokuCore.h"

namespace {

constexpr int kCells = 81;
constexpr int kGridInset = 2;
constexpr COLORREF kDarkBox = 0xC8C8C8, kDarkBoxSelected = 0xAAAAAA;
constexpr COLORREF kLightBox = 0xF5F5F5, kLightBoxSelected = 0xD2D2D2;

// A cell without a resource counts as showing its question.
bool ShowsQuestion(CellBaseData* cell) {
    const CellResource* resource = cell->GetCellResPtr();
    return !resource || resource->GetShowTimu();
}

std::wstring IndexText(CellBaseData* cell) {
    return L"[" + std::to_wstring(cell->GetIdx()) + L"] ";
}

// The grid: the text rectangle with its left and top moved in.
CRect GridArea(CellBaseTemplete& templete, CellBaseData* cell, CRect* rect) {
    CRect grid = templete.CalcTextPos(cell, rect);
    grid.left += kGridInset;
    grid.top += kGridInset;
    return grid;
}

// Small cell pos of the grid (right and bottom just past it).
CRect SmallCell(const CRect& grid, int pos) {
    // Edges are taken from the unrounded width and then truncated, so neighbours share an edge and
    // rounding does not add up. A grid 182 wide has w = 20.22: column 3 runs from 60 to 80, column
    // 4 from 80 to 101. The width also sets the row height, which assumes a square grid.
    const double w = (grid.right - grid.left) / 9.0;
    const int c = pos % 9, r = pos / 9;
    return {grid.left + static_cast<int>(w * c), grid.top + static_cast<int>(w * r),
            grid.left + static_cast<int>(w * (c + 1)), grid.top + static_cast<int>(w * (r + 1))};
}

}  // namespace

SudokuTemplete::SudokuTemplete() {
    m_TempleteName = L"SuDokuTemplete";
}

SudokuTemplete::~SudokuTemplete() = default;

void SudokuTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                       CSize& answerSize) {
    if (!dc || !cell)
        return;
    // A character 16 wide gives 16 * 9 + 38 = 182. Question and answer get the same square, so
    // switching between them keeps the size.
    const int side = GetOneWordSize(dc, cell).cx * 9 + 38;
    questionSize = answerSize = CSize{side, side};
}

void SudokuTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int selected,
                               int current) {
    if (!dc || !rect || !cell)
        return;
    CellResource own;
    CellResource& resource = cell->GetCellResPtr() ? *cell->GetCellResPtr() : own;
    // Highlighting is for the screen: a selected cell is printed in its normal greys.
    const bool highlight = (selected || current) && !IsPrinting() && !dc->IsPrinting();
    // Saved after the null checks and restored at the end, so the caller's font, pen and colours
    // survive. A return added in between would have to restore the state too.
    const int saved = dc->SaveDC();
    const CRect text = CalcTextPos(cell, rect);

    if (resource.GetShowIdx()) {
        dc->SelectFont(resource.GetFont());
        dc->SetTextColor(resource.GetTextNumberColor());
        if (highlight) {
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(resource.GetHBackColor());
        } else {
            dc->SetBkMode(TRANSPARENT);
        }
        dc->TextOut(text.left, text.top, IndexText(cell));
    }

    dc->SelectPen(MakePen(PS_SOLID, 1, resource.GetTextColor()));
    dc->MoveTo(text.left, text.top);
    dc->LineTo(text.right, text.top);
    dc->LineTo(text.right, text.bottom);
    dc->LineTo(text.left, text.bottom);
    dc->LineTo(text.left, text.top);

    const std::wstring question = cell->GetTimu(0), answer = cell->GetDaan(0);
    const std::wstring& shown = ShowsQuestion(cell) ? question : answer;
    QFont given = resource.GetFont();
    given.setBold(true);
    // The same inset as in GridArea; if the two differed, a click would pick another cell than the
    // one drawn there.
    const CRect grid{text.left + kGridInset, text.top + kGridInset, text.right, text.bottom};
    dc->SetBkMode(TRANSPARENT);
    // The question's length bounds the loop even when the answer is shown, because question[i] is
    // read below to tell givens from filled-in digits.
    for (int i = 0; i < kCells && i < static_cast<int>(question.size()); ++i) {
        const int c = i % 9, r = i / 9;
        CRect small = SmallCell(grid, i);
        // Box column plus box row makes a chequerboard: position 3 gives 1 + 0 = 1, dark; position
        // 40 gives 1 + 1 = 2, light.
        const bool dark = (c / 3 + r / 3) % 2 == 1;
        dc->FillSolidRect(small, dark ? (highlight ? kDarkBoxSelected : kDarkBox)
                                      : (highlight ? kLightBoxSelected : kLightBox));
        // Where the shown text is shorter than the question, the box is still painted but stays
        // without a digit.
        const wchar_t digit = i < static_cast<int>(shown.size()) ? shown[i] : L'0';
        if (digit == L'0')
            continue;
        if (question[i] == L'0') {
            dc->SelectFont(resource.GetFont());
            dc->SetTextColor(resource.GetAnswerTextColor());
        } else {
            dc->SelectFont(given);
            dc->SetTextColor(resource.GetTextColor());
        }
        dc->DrawText(std::wstring(1, digit), small, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    dc->RestoreDC(saved);
}

int SudokuTemplete::GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point) {
    if (!point)
        return CellBaseTemplete::GetFirstEditArea(cell, rect);
    if (!cell || !rect)
        return -1;
    const CRect grid = GridArea(*this, cell, rect);
    // This also keeps an empty grid away from the divisions below, since no point lies inside it.
    if (point->x < grid.left || point->y < grid.top || point->x >= grid.right ||
        point->y >= grid.bottom)
        return -1;
    const double w = (grid.right - grid.left) / 9.0;
    // In a grid 180 wide w is 20, so a point 45 right of and 70 below the corner gives column 2,
    // row 3, position 2 + 27 = 29.
    const int c = static_cast<int>((point->x - grid.left) / w);
    const int r = static_cast<int>((point->y - grid.top) / w);
    // Rows are measured with the column width, so a grid taller than it is wide can give a row
    // past 8.
    if (c > 8 || r > 8)
        return -1;
    *rect = SmallCell(grid, c + 9 * r);
    return c + 9 * r;
}

int SudokuTemplete::GetLastPos(CellBaseData*) {
    return kLastPos;
}

// A position out of range or past the end of the text gives an empty string, whereas a blank
// inside the text comes back as the character 0.
std::wstring SudokuTemplete::GetEditString(CellBaseData* cell, int pos) {
    if (!cell || pos < GetFirstPos(cell) || pos > GetLastPos(cell))
        return std::wstring();
    const std::wstring text = ShowsQuestion(cell) ? cell->GetTimu(0) : cell->GetDaan(0);
    return pos < static_cast<int>(text.size()) ? text.substr(pos, 1) : std::wstring();
}

void SudokuTemplete::SetEditString(CellBaseData* cell, std::wstring text, int pos) {
    if (!cell || pos < GetFirstPos(cell) || pos > GetLastPos(cell))
        return;
    if (text.size() > 1 || (text.size() == 1 && (text[0] < L'0' || text[0] > L'9'))) {
        // 只接受0-9的单个字符或为空
        SendUserNotice(L"\u53EA\u63A5\u53D70-9\u7684\u5355\u4E2A\u5B57\u7B26\u6216\u4E3A\u7A7A");
        return;
    }
    // Clearing stores '0' instead of removing the character, which would shift the later digits to
    // other positions.
    const wchar_t digit = text.empty() ? L'0' : text[0];
    const bool question = ShowsQuestion(cell);
    std::wstring side = question ? cell->GetTimu(0) : cell->GetDaan(0);
    // A side too short for the position (not a sudoku text) is left as it is.
    if (pos >= static_cast<int>(side.size()))
        return;
    side[pos] = digit;
    if (question)
        cell->SetTimu(side);
    else
        cell->SetDaan(side);
}

// The base class first turns rect into the text rectangle, which is then narrowed to the small
// cell. If it answers -1, rect is not narrowed.
int SudokuTemplete::GetAreaFromPos(CellBaseData* cell, CRect* rect, int pos) {
    const int result = CellBaseTemplete::GetAreaFromPos(cell, rect, pos);
    if (result != -1 && rect) {
        CRect grid = *rect;  // the text rectangle
        grid.left += kGridInset;
        grid.top += kGridInset;
        *rect = SmallCell(grid, pos);
    }
    return result;
}

// Both strings need their full length from the start, because SetEditString overwrites existing
// characters and refuses a position past the end.
void SudokuTemplete::ConverNewCell(CellBaseData* cell) {
    if (cell)
        cell->SetText(std::wstring(kCells, L'0'), std::wstring(kCells, L'0'));
}

void SudokuTemplete::PopupMenu(CellBaseData* cell) {
    CellBaseTemplete::PopupMenu(cell);
    AddMenuItem(kLoadMenuId, L"\u52A0\u8F7D \u5230\u6A21\u677F");  // 加载 到模板
}

void SudokuTemplete::OnMenuCommand(CellBaseData* cell, int command) {
    if (command != kLoadCommand) {
        CellBaseTemplete::OnMenuCommand(cell, command);
        return;
    }
    if (!cell)
        return;
    // The question is taken even while the answer is on show. An empty result means no text could
    // be built, and nothing is sent.
    const std::string text = RuleTextOf(cell->GetTimu(0));
    if (!text.empty())
        SendTivolkMsg<MSG_LOAD_RULE_STR>(&text);
}

std::wstring SudokuTemplete::GetShowStateText(CellBaseData* cell) {
    if (!cell)
        return std::wstring();
    return ShowsQuestion(cell) ? L"\u76EE\u524D\u662F\u9898\u76EE"   // 目前是题目
                               : L"\u76EE\u524D\u662F\u7B54\u6848";  // 目前是答案
}

// A temporary SudokuCore carries the puzzle into the text: its rule data goes under the RH child
// first, then update_sz writes to the root. A failed update or a thrown int gives an empty string;
// other exception types reach the caller.
std::string SudokuTemplete::RuleTextOf(const std::wstring& puzzle) {
    serialize_utf8 root("RULE");
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.RULE_NAME =
        L"\u6765\u81EA\u6570\u72EC\u9898\u76EE\u52A0\u8F7D";  // 来自数独题目加载
    try {
        core.m_RHData.Generate(root.add_child("RH"));
        core.m_Ori.FromText(puzzle);  // any other text leaves the grid empty
        if (!core.update_sz(&root))
            return std::string();
    } catch (int) {
        return std::string();
    }
    return root.generate(false);
}
