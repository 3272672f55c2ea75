/*
 * Gives a cell its default behaviour: measuring and drawing the text, a border and hover frame,
 * one edit area, mouse and key reactions, and a menu. Drawing runs from DrawCell through
 * DrawBorder, which shrinks the rectangle, to DrawTextW and CalcTextPos, which place the text by
 * the sizes stored in the cell, so measuring has to come first. Whatever concerns selection,
 * deletion, editing or the view goes to the page that Page() returns, asked anew in each call and
 * possibly null. A template holds only its name and the last print scale; texts, sizes and
 * formatting come from the cell.
 */
#include "page/model/CellBaseTemplete.h"

#include <algorithm>

#include "page/model/CellBaseData.h"
#include "page/model/CellPage.h"
#include "page/model/TempleteLink.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "page/paint/CommonRes.h"
#include "page/paint/PiecesText.h"

namespace {

CellResource* ResourceOf(CellBaseData* cell) {
    return cell ? cell->GetCellResPtr() : nullptr;
}

// A cell without a resource counts as showing its question, so placing, editing and the tooltip
// all choose the same side.
bool ShowsQuestion(const CellResource* resource) {
    return !resource || resource->GetShowTimu();
}

// The left part of a text, its middle from i with n characters, its right part; each cut to
// the text as the system's string class does.
std::wstring Left(const std::wstring& s, long n) {
    return s.substr(0, static_cast<size_t>(std::clamp<long>(n, 0, static_cast<long>(s.size()))));
}
std::wstring Mid(const std::wstring& s, long i, long n) {
    const long size = static_cast<long>(s.size());
    // The start is brought into the text first, because it bounds the count and std::clamp needs a
    // lower bound that is not above the upper one. For 5 characters, start 7 and count 2 become 5
    // and 0, an empty text.
    i = std::clamp<long>(i, 0, size);
    n = std::clamp<long>(n, 0, size - i);
    return s.substr(static_cast<size_t>(i), static_cast<size_t>(n));
}
std::wstring Right(const std::wstring& s, long n) {
    const long size = static_cast<long>(s.size());
    n = std::clamp<long>(n, 0, size);
    return s.substr(static_cast<size_t>(size - n));
}

}  // namespace

CellBaseTemplete::CellBaseTemplete() : m_TempleteName(L"CellBaseTemplete") {}

CellBaseTemplete::~CellBaseTemplete() {
    // Cells look templates up by name, so an entry left behind would lead them to a destroyed
    // object. The link can be null, and then there is nothing to leave.
    if (iTempleteLink* link = InstalledTempleteLink())
        link->RemoveTemplete(this);
}

iCellPage* CellBaseTemplete::Page() {
    return CurrentCellPage();
}

void CellBaseTemplete::DrawBorder(CDC* dc, CRect* rect, CRect* inner, CellBaseData* cell) {
    if (!rect)
        return;
    // Copied because inner may be the same pointer as rect, as in DrawCell and OnPrint.
    const CRect r = *rect;
    const CellResource* resource = ResourceOf(cell);
    const unsigned style = resource ? resource->GetBorder() : 0;
    // Without a border, or without a context to draw on, the inner rectangle is the whole one.
    if (style == 0 || !dc) {
        if (inner)
            *inner = r;
        return;
    }
    const QPen oldPen = dc->SelectPen(CommonRes::GetBorderPen());
    auto column = [&](int x) {
        dc->MoveTo(x, r.top);
        dc->LineTo(x, r.bottom);
    };
    auto row = [&](int y) {
        dc->MoveTo(r.left, y);
        dc->LineTo(r.right, y);
    };
    int inLeft = 0, inTop = 0, inRight = 0, inBottom = 0;
    // Thin, medium and thick lines: 1, 2 or 3 lines on a side; the thickest one sets the inset.
    for (int lines = 1; lines <= 3; ++lines) {
        // Each thickness has its own group of four bits: the shift is 0, 4 and 8 for 1, 2 and 3
        // lines. A medium left and a thin top turn {0, 0, 100, 40} into the inner rectangle {2, 1,
        // 100, 40}.
        const unsigned shift = 4 * (lines - 1);
        if (style & (BORDER_THIN_LEFT << shift)) {
            for (int i = 0; i < lines; ++i)
                column(r.left + i);
            inLeft = lines;
        }
        if (style & (BORDER_THIN_TOP << shift)) {
            for (int i = 0; i < lines; ++i)
                row(r.top + i);
            inTop = lines;
        }
        // Right and bottom are exclusive, so the outermost line lies at right - 1 and further ones
        // go inwards.
        if (style & (BORDER_THIN_RIGHT << shift)) {
            for (int i = 0; i < lines; ++i)
                column(r.right - 1 - i);
            inRight = lines;
        }
        if (style & (BORDER_THIN_BOTTOM << shift)) {
            for (int i = 0; i < lines; ++i)
                row(r.bottom - 1 - i);
            inBottom = lines;
        }
    }
    for (unsigned frame : {BORDER_RECESSED, BORDER_RAISED}) {
        if (!(style & frame))
            continue;
        CommonRes::DrawDepthFrame(dc, r, frame == BORDER_RECESSED);
        // A depth frame runs around the whole cell, so its depth replaces the insets of all four
        // sides, those set by lines above included.
        inLeft = inTop = inRight = inBottom = CommonRes::Depth();
    }
    dc->SelectPen(oldPen);
    if (inner)
        *inner = {r.left + inLeft, r.top + inTop, r.right - inRight, r.bottom - inBottom};
}

// The text is placed with the size stored in the cell, so a cell whose text or font changed must
// be measured again before it is drawn. The font, the background mode and the left edge are put
// back at the end; the text and background colours stay set on the context.
void CellBaseTemplete::DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell,
                                 int selected, int current) {
    if (!dc || !rect || !cell)
        return;
    CellResource* resource = ResourceOf(cell);
    const bool printing = IsPrinting() != 0;
    const QFont oldFont = resource ? dc->SelectFont(resource->GetFont()) : dc->GetCurrentFont();
    COLORREF text = resource ? resource->GetTextColor() : GetSysColor(COLOR_WINDOWTEXT);
    COLORREF fill = resource ? resource->GetBackColor() : GetSysColor(COLOR_WINDOW);
    // A cell that is only selected is filled in its normal colours, while the current one switches
    // both colours. In print neither flag counts.
    if (!printing && current) {
        text = resource ? resource->GetHTextColor() : GetSysColor(COLOR_HIGHLIGHTTEXT);
        fill = resource ? resource->GetHBackColor() : GetSysColor(COLOR_HIGHLIGHT);
    }
    dc->SetTextColor(text);
    dc->SetBkColor(fill);
    const int oldLeft = rect->left;
    // The offset narrows the rectangle for placing, filling and clipping alike. With left 10,
    // right 110 and an offset of 20, a centred text 40 wide starts at 30 + (80 - 40) / 2 = 50.
    rect->left += pictureOffset;
    const CRect position = CalcTextPos(cell, rect);
    if (!printing && (selected || current))
        dc->FillSolidRect(*rect, fill);
    // In transparent mode the text does not paint a box of its own, so an unfilled cell keeps what
    // lies beneath it.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->ExtTextOut(position.left, position.top, ETO_CLIPPED, rect, cell->GetText());
    dc->SetBkMode(oldMode);
    rect->left = oldLeft;
    dc->SelectFont(oldFont);
}

// Both sides are measured whichever is shown, so CalcTextPos can pick either later. The font is
// the one DrawTextW selects, which keeps the measured and the drawn text equal. Without a context
// or a cell the two sizes stay as the caller set them.
void CellBaseTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                         CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellResource* resource = ResourceOf(cell);
    const QFont oldFont = resource ? dc->SelectFont(resource->GetFont()) : dc->GetCurrentFont();
    questionSize = dc->GetTextExtent(cell->GetTimu(1));
    answerSize = dc->GetTextExtent(cell->GetDaan(1));
    dc->SelectFont(oldFont);
}

// Centre is tested before right and vertical centre before bottom, so centring wins when both bits
// are set. A text larger than the cell is not cut here: centred, one 140 wide in a cell from 0 to
// 100 runs from -20 to 120, and the clipping in DrawTextW does the cutting.
CRect CellBaseTemplete::CalcTextPos(CellBaseData* cell, CRect* rect) {
    if (!cell || !rect)
        return {};
    const CellResource* resource = ResourceOf(cell);
    const CSize size = ShowsQuestion(resource) ? cell->GetTimuSize() : cell->GetDaanSize();
    const unsigned align = resource ? resource->GetTextAlignment() : ALIGN_LEFT | ALIGN_TOP;
    int x, y;
    if (align & ALIGN_CENTER)
        x = rect->left + (rect->right - rect->left - size.cx) / 2;
    else if (align & ALIGN_RIGHT)
        x = rect->right - kTextInsetX / 2 - size.cx;
    else
        x = rect->left + kTextInsetX / 2;
    if (align & ALIGN_VCENTER)
        y = rect->top + (rect->bottom - rect->top - size.cy) / 2;
    else if (align & ALIGN_BOTTOM)
        y = rect->bottom - kTextInsetY / 2 - size.cy;
    else
        y = rect->top + kTextInsetY / 2;
    return {x, y, x + size.cx, y + size.cy};
}

CSize CellBaseTemplete::GetOneWordSize(CDC* dc, CellBaseData* cell) {
    PiecesText piece;
    return piece.GetOneWordSize(dc, ResourceOf(cell));
}

std::wstring CellBaseTemplete::GetTempleteName() {
    return m_TempleteName;
}

// The whole cell is one edit area, number 0, so the point does not matter and GetFirstPos and
// GetLastPos both give 0. A template with more areas has to override these together, since
// GetAreaFromPos checks its range against the last two.
int CellBaseTemplete::GetEditArea(CellBaseData*, CRect*, CPoint*) {
    return 0;
}

int CellBaseTemplete::GetFirstPos(CellBaseData*) {
    return 0;
}

int CellBaseTemplete::GetLastPos(CellBaseData*) {
    return 0;
}

int CellBaseTemplete::GetFirstEditArea(CellBaseData* cell, CRect* rect) {
    return GetAreaFromPos(cell, rect, GetFirstPos(cell));
}

int CellBaseTemplete::GetLastEditArea(CellBaseData* cell, CRect* rect) {
    return GetAreaFromPos(cell, rect, GetLastPos(cell));
}

// With the single area 0, a step back gives -1 and a step forward 1. Both lie outside the range,
// so both calls answer -1 and leave the rectangle alone.
int CellBaseTemplete::GetPriEditArea(CellBaseData* cell, CRect* rect, int n) {
    return GetAreaFromPos(cell, rect, n - 1);
}

int CellBaseTemplete::GetNextEditArea(CellBaseData* cell, CRect* rect, int n) {
    return GetAreaFromPos(cell, rect, n + 1);
}

// The text comes without its index prefix, so the prefix cannot get into the stored text when
// SetEditString writes the result back.
std::wstring CellBaseTemplete::GetEditString(CellBaseData* cell, int area) {
    if (!cell || area != 0)
        return std::wstring();
    return ShowsQuestion(ResourceOf(cell)) ? cell->GetTimu(0) : cell->GetDaan(0);
}

// Writes to the side shown at the moment of the call, so the shown side must not change between
// GetEditString and this call. The stored sizes are not updated here.
void CellBaseTemplete::SetEditString(CellBaseData* cell, std::wstring text, int area) {
    if (!cell || area != 0)
        return;
    if (ShowsQuestion(ResourceOf(cell)))
        cell->SetTimu(text);
    else
        cell->SetDaan(text);
}

// The cell's rectangle goes in and the text's comes out, so pass a fresh cell rectangle each time;
// the result passed in again would place the text within its own bounds.
int CellBaseTemplete::GetAreaFromPos(CellBaseData* cell, CRect* rect, int n) {
    if (n < GetFirstPos(cell) || n > GetLastPos(cell))
        return -1;
    if (rect)
        *rect = CalcTextPos(cell, rect);
    return n;
}

void CellBaseTemplete::OnLButtonDown(CellBaseData*, CRect*, CPoint*) {}

void CellBaseTemplete::OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point) {
    iCellPage* page = Page();
    if (page && page->ExerciseMode())
        return;
    if (rect && point && CommonRes::OverCircle(*rect, *point))
        DeleteCell(cell);
}

void CellBaseTemplete::OnRButtonDown(CellBaseData* cell, CRect*, CPoint*) {
    PopupMenu(cell);
}

void CellBaseTemplete::OnRButtonUp(CellBaseData*, CRect*, CPoint*) {}

void CellBaseTemplete::OnLButtonDblClk(CellBaseData* cell, CRect*, CPoint* point) {
    StartEdit(cell, 0, point);
}

unsigned CellBaseTemplete::OnKeyDown(CellBaseData*, unsigned*) {
    return 0;
}

void CellBaseTemplete::OnKeyUp(CellBaseData*, unsigned*) {}

// Enter is handed on as the first character 13 without a point, while a double click hands on 0
// and its point.
void CellBaseTemplete::OnChar(CellBaseData* cell, unsigned* character) {
    if (character && *character == 13)
        StartEdit(cell, 13, nullptr);
}

void CellBaseTemplete::OnMouseMove(CellBaseData*, CPoint*) {}

void CellBaseTemplete::DrawCell(CDC* dc, CRect* rect, CellBaseData* cell) {
    if (!dc || !rect || !cell)
        return;
    iCellPage* page = Page();
    const bool printing = IsPrinting() != 0;
    int selected = 0, active = 0, current = 0, hover = 0;
    // Outside a page, or for a cell that no block holds, all four flags stay 0 and the cell is
    // drawn plainly.
    CellDataOneSet* block = page ? page->FindBlockOfCell(cell) : nullptr;
    if (!printing && block) {
        selected = page->IsCellSelected(block, cell);
        active = page->ActiveBlock() == block;
        current = page->IsActiveCell(block, cell);
        // Tested before DrawBorder shrinks the rectangle, so a pointer over the border counts as
        // well.
        hover = page->ViewHasFocus() && CommonRes::OverRect(*rect, page->CursorInView());
    }
    // The inner rectangle replaces the caller's own: the text, the hover frame and the delete
    // button below are placed by it, and the caller gets it back.
    DrawBorder(dc, rect, rect, cell);
    DrawTextW(dc, rect, 0, cell, selected, current);
    if (printing || (page && page->ExerciseMode()))
        return;
    // A held mouse button suppresses the hover frame but not the delete button.
    if (!(page && page->ButtonHeld()))
        DrawCellEdge(dc, *rect, active, selected || current, hover);
    if (active && hover)
        CommonRes::DrawDeleteButton(dc, *rect, GetMouseFrmDrawPt());
}

// The cell may be gone when this returns, so callers must not touch it afterwards.
void CellBaseTemplete::DeleteCell(CellBaseData* cell) {
    if (iCellPage* page = Page())
        page->DeleteCellOfActiveBlock(cell);
}

void CellBaseTemplete::ConverNewCell(CellBaseData* cell) {
    if (!cell)
        return;
    cell->SetTimu(L"新题目");
    cell->SetDaan(L"新答案");
}

// Draws two light outlines, 3 and 1 pixels outside the cell, and a dark one between them at 2. At
// the lower right corner two nested light squares form a small box from (r, b) to (r + 4, b + 4).
// The dark lines come last because they run through its middle, at r + 2 and b + 2, and make a
// cross in it. All of it lies outside the cell's rectangle, so a redraw has to cover that margin
// too.
void CellBaseTemplete::DrawCellEdge(CDC* dc, CRect rect, int active, int, int hover) {
    if (!dc || !active || !hover)
        return;
    const int l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    const QPen oldPen = dc->SelectPen(MakePen(PS_SOLID, 1, RGB(153, 217, 234)));
    dc->MoveTo(r + 3, b - 2);
    dc->LineTo(r + 3, t - 3);
    dc->LineTo(l - 3, t - 3);
    dc->LineTo(l - 3, b + 3);
    dc->LineTo(r - 1, b + 3);
    dc->MoveTo(r + 1, b - 2);
    dc->LineTo(r + 1, t - 1);
    dc->LineTo(l - 1, t - 1);
    dc->LineTo(l - 1, b + 1);
    dc->LineTo(r - 1, b + 1);
    for (int inset : {0, 1}) {
        const int x0 = r + inset, y0 = b + inset, x1 = r + 4 - inset, y1 = b + 4 - inset;
        dc->MoveTo(x0, y0);
        dc->LineTo(x1, y0);
        dc->LineTo(x1, y1);
        dc->LineTo(x0, y1);
        dc->LineTo(x0, y0);
    }
    dc->SelectPen(MakePen(PS_SOLID, 1, RGB(102, 38, 21)));
    dc->MoveTo(r + 2, b + 4);
    dc->LineTo(r + 2, t - 2);
    dc->LineTo(l - 2, t - 2);
    dc->LineTo(l - 2, b + 2);
    dc->LineTo(r + 5, b + 2);
    dc->SelectPen(oldPen);
}

void CellBaseTemplete::OnPrint(CDC* dc, CRect* rect, CellBaseData* cell) {
    if (!dc || !rect)
        return;
    // A rectangle 1024 high means scale 1.0 and one 512 high means 0.5. The field belongs to the
    // template, not to the cell, so it holds the value of the last cell printed.
    m_PrintScale = (rect->bottom - rect->top) / 1024.0;
    CellResource* resource = ResourceOf(cell);
    QFont font = resource ? resource->GetFont() : MakeFont(14, 500, false, false, L"Arial");
    const int height = static_cast<int>(font.pixelSize() * m_PrintScale);
    // QFont takes only pixel sizes above 0, so a very low rectangle, or a font sized in points
    // (pixelSize -1), leaves the size as it was.
    if (height > 0)
        font.setPixelSize(height);
    const QFont oldFont = dc->SelectFont(font);
    // DrawCell shrinks the rectangle to the inside of the border, so the full one is kept for
    // drawing the border once more over the finished cell.
    CRect before = *rect;
    DrawCell(dc, rect, cell);
    DrawBorder(dc, &before, &before, cell);
    dc->SelectFont(oldFont);
}

void CellBaseTemplete::GetBestSize(CDC* dc, CSize* size, CellBaseData* cell) {
    if (!dc || !size || !cell)
        return;
    CellResource* resource = ResourceOf(cell);
    const QFont oldFont = resource ? dc->SelectFont(resource->GetFont()) : dc->GetCurrentFont();
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    // With DT_CALCRECT nothing is drawn and the box takes the text's extent. A text of 40 by 16
    // gives a size of 46 by 18.
    CRect box{0, 0, 0, 0};
    dc->DrawText(cell->GetText(), box, DT_CALCRECT | DT_SINGLELINE);
    *size = {box.right - box.left + 6, box.bottom - box.top + 2};
    dc->SetBkMode(oldMode);
    dc->SelectFont(oldFont);
}

void CellBaseTemplete::OnSysColorChange() {}

long CellBaseTemplete::OnMessage(long) {
    return 0;
}

// Outside a page the answer is 1, whereas StartEdit and ReleaseFatherDC answer 0 there.
int CellBaseTemplete::OnCellTempleteNotify(CellBaseData* cell, long code, long value) {
    iCellPage* page = Page();
    return page ? page->OnCellTempleteNotify(cell, code, value) : 1;
}

void CellBaseTemplete::UpdateFrm(CellBaseData*) {
    if (iCellPage* page = Page())
        page->UpdateView();
}

CDC* CellBaseTemplete::GetFatherDC() {
    iCellPage* page = Page();
    return page ? page->GetDC() : nullptr;
}

// Both this and GetFatherDC go to the page that is current at that moment, so a context must be
// fetched and released within the same page call.
int CellBaseTemplete::ReleaseFatherDC(CDC* dc) {
    iCellPage* page = Page();
    return page ? page->ReleaseDC(dc) : 0;
}

int CellBaseTemplete::StartEdit(CellBaseData* cell, int firstChar, CPoint* point) {
    iCellPage* page = Page();
    return page ? page->StartEdit(cell, firstChar, point) : 0;
}

void CellBaseTemplete::PopupMenu(CellBaseData* cell) {
    iCellPage* page = Page();
    if (!page)
        return;
    page->SetMenuOwner(1, cell);
    AddMenuItem(1025, L"编辑 单元格");
    AddMenuItem(1026, L"删除 单元格 (Delete)");
}

// Commands arrive here as 1 and 2, not as the item ids 1025 and 1026 that PopupMenu gives out.
void CellBaseTemplete::OnMenuCommand(CellBaseData* cell, int command) {
    if (command == 1)
        StartEdit(cell, 0, nullptr);
    else if (command == 2)
        DeleteCell(cell);
}

// The text has no index prefix, and it stays as the caller set it when there is no cell.
void CellBaseTemplete::ToolTipNeedText(CellBaseData* cell, CRect, CPoint, std::wstring& text) {
    if (!cell)
        return;
    text = ShowsQuestion(ResourceOf(cell)) ? cell->GetDaan(0) : cell->GetTimu(0);
}

long CellBaseTemplete::OnHelpHitTest() {
    return 1;
}

// All three parts are cut from first; second only decides where. "abXcd" against "abYYcd" has i =
// 2, and the suffix loop ends with k = 3, which gives "ab", "X" and "cd". Equal texts give the
// whole text and two empty parts.
void CellBaseTemplete::GetDiffStr(std::wstring& first, std::wstring& second,
                                  std::vector<std::wstring>& parts) {
    parts.clear();
    const long n = static_cast<long>(first.size());
    const long m = static_cast<long>(second.size());
    long i = 0;
    while (i < n && i < m && first[i] == second[i])
        ++i;
    // The common suffix that does not overlap the prefix; the bound is tested before the
    // character is read, so a short (or empty) second text is never read before its start.
    long k = 1;
    // The suffix loop compares characters counted from both ends, so m - n shifts an index of
    // first to the matching one of second. It stops above i, so the first differing character
    // stays in the middle. k is one more than the suffix length.
    long j = n - 1;
    while (j > i && (m - n) + j > i && second[(m - n) + j] == first[j]) {
        ++k;
        --j;
    }
    parts.push_back(Left(first, i));
    parts.push_back(Mid(first, i, n - k - i + 1));
    parts.push_back(Right(first, k - 1));
}

int CellBaseTemplete::IsPrinting() {
    iCellPage* page = Page();
    return page ? page->OutputMode() : 0;
}

CPoint CellBaseTemplete::GetMouseFrmDrawPt() {
    iCellPage* page = Page();
    return page ? page->CursorInView() : CPoint{};
}

// The base keeps no memory per cell. A template that overrides this one must override
// DeleteExtraMem too, since cells release their memory through it.
void CellBaseTemplete::NewExtraMem(CellBaseData*) {}

void CellBaseTemplete::DeleteExtraMem(CellBaseData*) {}

QWidget* CellBaseTemplete::GetPageView() {
    iCellPage* page = Page();
    return page ? page->PageView() : nullptr;
}

// Only a separator can report failure. An item with a text and another id gives 1 even outside a
// page, where nothing is appended.
int CellBaseTemplete::AddMenuItem(int id, const std::wstring& text) {
    iCellPage* page = Page();
    if (text.empty() || id == -1)
        return page && page->AppendMenuItem(-1, std::wstring()) ? 1 : 0;
    if (page)
        page->AppendMenuItem(id, text);
    return 1;
}

TitleCellTemplete::TitleCellTemplete() {
    // Replaces the name the base constructor has just set. It has to be final before the template
    // is registered, since cells find their template by name.
    m_TempleteName = L"TitleCellTemplete";
}

TitleCellTemplete::~TitleCellTemplete() = default;
