// A block on its sheet: drawing of its cells, frame and handles, the mouse and keys, the
// active cell, deleting cells, the tool tip and its part of the context menu.
#include <QPainter>
#include <QRect>
#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/iPageControl.h"
#include "page/paint/CDC.h"
#include "page/paint/CommonRes.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/VirtualKeys.h"

namespace {

void Line(CDC* dc, int x1, int y1, int x2, int y2) {
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// Reads the keys at the moment of the call, so OnLButtonUp judges Shift and Ctrl as they are on
// release, not as they were on the press.
bool ModifierHeld() {
    return plat::IsKeyDown(plat::VK_SHIFT) || plat::IsKeyDown(plat::VK_CONTROL);
}

}  // namespace

// A block without a page is in neither exercise nor output mode, so callers need no null check of
// their own.
bool CellDataOneSet::ExerciseMode() const {
    return m_pPage && m_pPage->ExerciseMode();
}

bool CellDataOneSet::OutputMode() const {
    return m_pPage && m_pPage->OutputMode();
}

// Gives null for a null cell, for a cell without a place and for a cell without a template. The
// mouse handlers use rect only after a non-null result, because an unplaced cell has no drawing
// rectangle to offer.
CellBaseTemplete* CellDataOneSet::TempleteAt(CellBaseData* cell, CRect& rect) const {
    if (!cell || !GetCellDrawRectFromPtr_OS(cell, rect))
        return nullptr;
    return cell->GetTemplete();
}

// Drawing

void CellDataOneSet::DrawOneSet_OS(CDC* dc, CRect client, CRect block) {
    if (!dc)
        return;
    // Block is measured from the client's top-left corner, so only the client's width and height
    // count here. A block from -50 to 300 across in a client 200 wide is visible from 0 to 200,
    // which is 50 to 250 inside the block.
    const CRect visible{std::max(block.left, 0), std::max(block.top, 0),
                        std::min(block.right, client.Width()),
                        std::min(block.bottom, client.Height())};
    if (visible.right > visible.left && visible.bottom > visible.top) {
        CRect inside = visible;
        inside.OffsetRect(-block.left, -block.top);
        // A list of its own keeps the query from emptying and refilling m_RectList, which happens
        // when no list is passed.
        std::list<RectPtr> cells;
        GetCellsFromDrawRect_OS(inside, &cells);
        // The saved state covers the page font and the clip. Both must be undone before the frame
        // is drawn, because the handles and edge marks reach past the block's rectangle.
        const int saved = dc->SaveDC();
        if (m_pPage)
            dc->SelectFont(m_pPage->GetPageFont());
        // Cells are cut at the block's visible part, as if drawn off-screen and copied.
        if (QPainter* painter = dc->GetPainter())
            painter->setClipRect(
                QRect(visible.left, visible.top, visible.Width(), visible.Height()),
                Qt::IntersectClip);
        for (const RectPtr& entry : cells) {
            // Two steps: from the plane to the block's drawing rectangle, which takes in the
            // block's own scrolling, then to the target by adding the block's top-left.
            CRect rect = PlaneRect2DrawRect(entry.rect);
            rect.OffsetRect(block.left, block.top);
            entry.ptr->DrawOneCell(dc, rect);
        }
        DrawMouseSelectedRect(dc, block);
        dc->RestoreDC(saved);
    }
    // Runs even when no part of the block is visible and no cell was drawn; DrawOneSetEdge makes
    // its own checks.
    DrawOneSetEdge(dc, block);
}

void CellDataOneSet::DrawMouseSelectedRect(CDC* dc, CRect block) {
    if (!dc || OutputMode() || ExerciseMode())
        return;
    // The band is kept in plane coordinates and goes through the same two conversions as a cell. A
    // negative left or right means that there is no band to draw.
    CRect band = m_MultiSelect.GetBandRect();
    if (band.left < 0 || band.right < 0)
        return;
    band = PlaneRect2DrawRect(band);
    band.OffsetRect(block.left, block.top);
    const QPen old = dc->SelectPen(MakePen(PS_DOT, 1, RGB(0, 0, 0)));
    Line(dc, band.left, band.top, band.right, band.top);
    Line(dc, band.right, band.top, band.right, band.bottom);
    Line(dc, band.right, band.bottom, band.left, band.bottom);
    Line(dc, band.left, band.bottom, band.left, band.top);
    dc->SelectPen(old);
}

void CellDataOneSet::DrawOneSetEdge(CDC* dc, CRect r) {
    if (!dc || !m_pPage || OutputMode() || ExerciseMode())
        return;
    const bool active = m_pPage->IsActiveBlock(this);
    const int l = r.left, t = r.top, rt = r.right, b = r.bottom;
    const int cx = (l + rt) / 2, cy = (t + b) / 2;
    if (active) {
        // Clockwise from the top-left, corners and edge middles in turn. For a rectangle 0, 0,
        // 200, 100 they are (0,0), (100,0), (200,0), (200,50), (200,100), (100,100), (0,100),
        // (0,50).
        const CPoint handles[8] = {{l, t},  {cx, t}, {rt, t}, {rt, cy},
                                   {rt, b}, {cx, b}, {l, b},  {l, cy}};
        for (const CPoint& h : handles)
            CommonRes::DrawHandle(dc, h.x, h.y);
    }
    QPen pen;
    // The order of the tests sets the priority: limiting, covered, active, then content hidden. An
    // active block that is also limiting gets the thin red pen but keeps its handles and edge
    // marks.
    if (m_pPage->IsLimitingBlock(this)) {
        pen = MakePen(PS_SOLID, 1, RGB(255, 0, 0));
    } else if (m_pPage->IsCoveredBlock(this)) {
        pen = MakePen(PS_SOLID, 1, RGB(0, 255, 0));
        CommonRes::DrawMaskedBitmap(m_pPage->GetPageBitmap(), dc, cx, cy);
    } else if (active) {
        pen = MakePen(PS_SOLID, 3, RGB(200, 200, 200));
    } else {
        const CSize content = GetOneSetCSize_OS();
        // One direction is enough: content of 794 x 300 in a block of 794 x 250 counts as hidden.
        // An active block never gets this far, so its frame doesn't show hidden content.
        const bool hidden = r.Width() < content.cx || r.Height() < content.cy;
        pen = MakePen(PS_SOLID, 1, hidden ? RGB(255, 201, 14) : RGB(239, 239, 239));
    }
    const QPen old = dc->SelectPen(pen);
    Line(dc, l, t, rt, t);
    // A short mark across the middle of the edge, drawn with the frame's pen; the other three
    // edges get theirs in the same way.
    if (active)
        Line(dc, cx, t - 2, cx, t + 3);
    Line(dc, rt, t, rt, b);
    if (active)
        Line(dc, rt - 2, cy, rt + 3, cy);
    Line(dc, rt, b, l, b);
    if (active)
        Line(dc, cx, b - 2, cx, b + 3);
    Line(dc, l, b, l, t);
    if (active)
        Line(dc, l - 2, cy, l + 3, cy);
    dc->SelectPen(old);
    // The sign appears only under the conditions in which OnLButtonUp accepts a click on it: the
    // block is not active and exercise mode is off.
    if (!active && m_pPage->IsCursorIn(r))
        CommonRes::DrawDeleteButton(dc, r, m_pPage->CursorInView());
}

// Input

int CellDataOneSet::OnLButtonDown(CPoint point) {
    // The selection sees the press before the cell's template does. The active cell stays as it is
    // until the button is released.
    m_MultiSelect.OnLButtonDown(point.x, point.y);
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnLButtonDown(cell, &rect, &point);
    return 0;
}

void CellDataOneSet::OnMouseMove(CPoint point) {
    m_MultiSelect.OnMouseMove(point.x, point.y);
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnMouseMove(cell, &point);
    // While the left button is down the block's inside scrolls after the pointer, so a drag can
    // reach cells that are out of view.
    if (plat::IsKeyDown(plat::VK_LBUTTON))
        ViewCellDrawPoint(point);
}

void CellDataOneSet::OnLButtonUp(CPoint point) {
    // Must come first: the selection count read below is the one left after this release.
    m_MultiSelect.OnLButtonUp(point.x, point.y);
    // This test has to precede SetActiveBlock, after which the block would count as active and its
    // close sign would be ignored. The rectangle starts at 0, 0 because the point is relative to
    // the block.
    if (m_pPage && !m_pPage->IsActiveBlock(this)) {
        const CSize size = m_pPage->BlockViewSize(this);
        if (!ExerciseMode() && CommonRes::OverCircle({0, 0, size.cx, size.cy}, point)) {
            m_pPage->DeleteBlock(this);  // may free this block
            return;
        }
    }
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    // A click is plain when the pointer did not move between press and release, or when a drag
    // ended with exactly one cell selected. Without a page it is never plain.
    const bool plain = m_pPage && (m_pPage->GetDownPoint() == m_pPage->GetUpPoint() ||
                                   m_MultiSelect.GetCount() == 1);
    iPageControl* control = m_pPage ? m_pPage->GetControl() : nullptr;
    if (m_pPage)
        m_pPage->SetActiveBlock(this, false);
    if (plain && !ModifierHeld()) {
        // A plain click on empty space stores null here and so drops the active cell; the toolbar
        // is updated in both cases.
        m_pActiveCell = cell;
        if (cell)
            ViewCell(cell);
        if (control)
            control->UpdateCellToolbar();
    } else if (GetActiveCell_OS()) {
        // After a drag over several cells or a click with Shift or Ctrl no cell stays active.
        // OnKeyDown then takes its first branch, where Delete acts on the whole selection.
        m_pActiveCell = nullptr;
        if (control)
            control->UpdateCellToolbar();
    }
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnLButtonUp(cell, &rect, &point);
}

void CellDataOneSet::OnLButtonDblClk(CPoint point) {
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    // A double click beside the cells passes null, which leaves the block without an active cell
    // and with an empty selection.
    GotoCell_OS(cell, 1);
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnLButtonDblClk(cell, &rect, &point);
}

void CellDataOneSet::OnRButtonDown(CPoint point) {
    m_MultiSelect.OnRButtonDown(point.x, point.y);
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnRButtonDown(cell, &rect, &point);
    // Comes after the template's handler because PopupMenu looks at the menu owners already set to
    // decide whether a separator is needed.
    PopupMenu();
}

int CellDataOneSet::OnRButtonUp(CPoint point) {
    m_MultiSelect.OnRButtonUp(point.x, point.y);
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CRect rect;
    if (CellBaseTemplete* templete = TempleteAt(cell, rect))
        templete->OnRButtonUp(cell, &rect, &point);
    return 0;
}

// Without an active cell the keys act on the selection or the block. With one, its template is
// asked first, and only a key it leaves unused moves or deletes the active cell.
unsigned CellDataOneSet::OnKeyDown(unsigned key) {
    CellBaseData* active = GetActiveCell_OS();
    if (!active) {
        switch (key) {
            case plat::VK_ESCAPE:
                return m_MultiSelect.Cancel() ? 2 : 0;
            case plat::VK_DELETE:
                // DeleteSelectCells_OS gives 1 even when the user declines, so the key is passed
                // on as unhandled only when nothing was selected.
                return DeleteSelectCells_OS() ? 2 : 0;
            case plat::VK_F5:
                RelayoutInPage_OS();
                return 2;
            default:
                return 0;
        }
    }
    if (CellBaseTemplete* templete = active->GetTemplete()) {
        // The template gets the address of a copy, so a change it makes to the code doesn't affect
        // the switch below.
        unsigned code = key;
        if (const unsigned used = templete->OnKeyDown(active, &code))
            return used;
    }
    CellBaseData* target = nullptr;
    switch (key) {
        case plat::VK_TAB:
            target =
                plat::IsKeyDown(plat::VK_SHIFT) ? GetPriCell_OS(active) : GetNextCell_OS(active);
            break;
        case plat::VK_ESCAPE:
            OnKillActive_OS();
            return 2;
        case plat::VK_PRIOR:
            target = GetPriCell_OS(active);
            break;
        case plat::VK_NEXT:
            target = GetNextCell_OS(active);
            break;
        case plat::VK_END:
            target = GetEndCell_OS();
            break;
        case plat::VK_HOME:
            target = GetHomeCell_OS();
            break;
        case plat::VK_LEFT:
            target = GetLeftCell_OS(active);
            break;
        case plat::VK_UP:
            target = GetUpCell_OS(active);
            break;
        case plat::VK_RIGHT:
            target = GetRightCell_OS(active);
            break;
        case plat::VK_DOWN:
            target = GetDownCell_OS(active);
            break;
        case plat::VK_DELETE:
            // The cell may be freed by this call, so active must not be used after it. The key
            // counts as handled even if the user says no.
            DeleteCell_OS(active, 1);
            m_MultiSelect.Clear();
            return 2;
        case plat::VK_F5:
            RelayoutInPage_OS();
            return 2;
        default:
            return 0;
    }
    // A null target leaves the block without an active cell. The selection is emptied even when
    // the target is already the active cell.
    GotoCell_OS(target, 1);
    return 2;
}

void CellDataOneSet::OnKeyUp(unsigned key) {
    CellBaseData* active = GetActiveCell_OS();
    if (CellBaseTemplete* templete = active ? active->GetTemplete() : nullptr)
        templete->OnKeyUp(active, &key);
}

void CellDataOneSet::OnChar(unsigned character) {
    CellBaseData* active = GetActiveCell_OS();
    if (CellBaseTemplete* templete = active ? active->GetTemplete() : nullptr)
        templete->OnChar(active, &character);
}

// Active cell

void CellDataOneSet::GotoCell_OS(CellBaseData* cell, int clearSelection) {
    if (clearSelection)
        m_MultiSelect.Clear();
    if (m_pPage)
        m_pPage->SetActiveBlock(this, false);
    // An unplaced cell has no rectangle to scroll to, and GetActiveCell_OS would report it as null
    // anyway.
    if (cell && !m_Plane.IsPlaced(cell))
        cell = nullptr;
    // Only the scrolling and the toolbar update are skipped here; the selection and the page's
    // active block have already been dealt with.
    if (cell == GetActiveCell_OS())
        return;
    m_pActiveCell = cell;
    if (cell)
        ViewCell(cell);
    if (iPageControl* control = m_pPage ? m_pPage->GetControl() : nullptr)
        control->UpdateCellToolbar();
}

void CellDataOneSet::ViewCell(CellBaseData* cell) {
    CRect placed;
    if (!m_Plane.RectOf(cell, placed))
        return;
    // The block's inside scrolls first, since that changes where the cell is drawn and the sheet
    // position below is worked out from it. A drawing top of 200 in a block at 1000 on the sheet
    // gives 1200.
    ViewCellPlaneRect(placed);
    CRect doc;
    if (m_pPage && m_pPage->GetBlockDocRect(this, doc)) {
        CRect onSheet = PlaneRect2DrawRect(placed);
        onSheet.OffsetRect(doc.left, doc.top);
        m_pPage->ScrollIntoView(onSheet);
    }
}

void CellDataOneSet::OnKillActive_OS() {
    GotoCell_OS(nullptr, 1);
    m_MultiSelect.Cancel();
}

// Deleting

int CellDataOneSet::DeleteCell_OS(CellBaseData* cell, int interactive) {
    if (!cell)
        return 0;
    // The title cell is a member of the block, not an entry of m_Cells. It is therefore only
    // hidden, without a question, and never freed; for it the iterator is not used.
    const bool title = IsTitleCell_OS(cell);
    auto it = std::find(m_Cells.begin(), m_Cells.end(), cell);
    if (title) {
        m_bTitleShow = 0;
    } else {
        // A cell that belongs to another block is refused before the user is asked anything.
        if (it == m_Cells.end())
            return 0;
        if (interactive && plat::MessageBox(L"是否删除所选的 1 个单元？", L"删除确认!!",
                                            plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return 0;
    }
    // Everything that names the cell lets go of it before it is freed.
    m_Plane.Remove(cell);
    m_MultiSelect.Remove(cell);
    // The list from the last query holds plain pointers, which would dangle once the cell is
    // freed.
    m_RectList.remove_if([cell](const RectPtr& entry) { return entry.ptr == cell; });
    if (m_pActiveCell == cell)
        m_pActiveCell = nullptr;
    if (m_pPage)
        m_pPage->ForgetCell(this, cell);
    if (!title) {
        // Uses the iterator found at the top, so nothing between there and here may add or remove
        // entries of m_Cells.
        m_Cells.erase(it);
        delete cell;
    }
    // DeleteSelectCells_OS passes 0 and lays the block out once at the end instead of once for
    // each cell.
    if (interactive)
        RelayoutInPage_OS();
    return 1;
}

int CellDataOneSet::DeleteSelectCells_OS() {
    const size_t count = m_MultiSelect.GetCount();
    if (count == 0)
        return 0;
    const std::wstring question = L"是否删除所选的 " + std::to_wstring(count) + L" 个单元？";
    // Returns 1 on refusal too, which tells OnKeyDown that the key was used.
    if (plat::MessageBox(question, L"删除确认!!", plat::MB_YESNO | plat::MB_ICONQUESTION) !=
        plat::IDYES)
        return 1;
    // Each deletion takes its cell out of the selection: walk a copy.
    const std::vector<CellBaseData*> chosen(m_MultiSelect.GetSelected().begin(),
                                            m_MultiSelect.GetSelected().end());
    bool any = false;
    // The call stands to the left of || on purpose: with any first, the loop would stop deleting
    // after the first success.
    for (CellBaseData* cell : chosen)
        any = DeleteCell_OS(cell, 0) || any;
    if (any) {
        m_MultiSelect.Clear();
        RelayoutInPage_OS();
    }
    return 1;
}

// With a page the whole job is left to it. Otherwise the cells are numbered and measured before
// they are placed, because the layout builds on the measured sizes; the plane width stays.
void CellDataOneSet::RelayoutInPage_OS() {
    if (m_pPage) {
        m_pPage->RelayoutBlock(1, this);
        return;
    }
    ReCalcIndex_OS();
    CalculateCellMaxSize_OS();
    LayoutCellsToPlane_OS(m_Plane.GetWidth(), false);
}

// Tool tip, help and menu

void CellDataOneSet::ToolTipNeedText_OS(CPoint point, std::wstring& text) {
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CRect rect;
    // Over a cell the tip is left to its template, and the text stays untouched when there is
    // none. The block's own tip appears only between the cells.
    if (cell) {
        if (CellBaseTemplete* templete = TempleteAt(cell, rect))
            templete->ToolTipNeedText(cell, rect, point, text);
        return;
    }
    // The count leaves out the title cell: with 20 problems the second line reads "总共 20 题".
    text = m_TitleCell.GetTimu(0) + L"\n总共 " + std::to_wstring(m_Cells.size()) + L" 题";
    CRect doc;
    if (m_pPage && m_pPage->GetBlockDocRect(this, doc)) {
        const CSize content = GetOneSetCSize_OS();
        if (doc.Width() < content.cx || doc.Height() < content.cy)
            text += L"\n内有未显示的内容";
    }
}

// The address stands for either a cell or a block, so a caller can compare it but must not cast it
// without knowing which it is.
const void* CellDataOneSet::OnToolHitTest_OS(CPoint point) {
    if (const CellBaseData* cell = GetCellFromDrawPoint_OS(point))
        return cell;
    return this;
}

long CellDataOneSet::OnHelpHitTest_OS(CPoint point) {
    CellBaseData* cell = GetCellFromDrawPoint_OS(point);
    CellBaseTemplete* templete = cell ? cell->GetTemplete() : nullptr;
    return templete ? templete->OnHelpHitTest() : 0;
}

void CellDataOneSet::PopupMenu() {
    if (!m_pPage)
        return;
    // The separator is added only when the cell or the page has already claimed a part of the
    // menu, so the menu never opens with one from here.
    if (m_pPage->GetMenuOwner(iBlockPage::kMenuCell) ||
        m_pPage->GetMenuOwner(iBlockPage::kMenuPage))
        m_pPage->AppendMenuItem(-1, L"");
    m_pPage->SetMenuOwner(iBlockPage::kMenuBlock, this);
    // The ids are 2048 plus the command number that OnMenuCommand takes: 2049 is 1, 2050 is 2 and
    // 2051 is 3. Both places must change together.
    if (!m_bTitleShow)
        m_pPage->AppendMenuItem(2049, L"显示 标题栏");
    m_pPage->AppendMenuItem(2050, L"增加 单元格");
    m_pPage->AppendMenuItem(2051, L"刷新 版块 (F5)");
}

// An unknown command returns without a new layout. Command 3 does nothing of its own, since the
// layout that follows is the refresh.
void CellDataOneSet::OnMenuCommand(int command) {
    switch (command) {
        case 1:
            m_bTitleShow = 1;
            break;
        case 2:
            AddEmptyCell_OS();
            break;
        case 3:
            break;
        default:
            return;
    }
    RelayoutInPage_OS();
}
