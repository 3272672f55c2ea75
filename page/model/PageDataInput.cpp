// Input of the sheet: the mouse (selecting, moving and resizing blocks, dragging blanks), the
// keys, the context menu and the tool tip. Points are view points; modifiers and buttons are
// read through plat::IsKeyDown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusSend.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/iPageControl.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/VirtualKeys.h"

namespace {

// Both ends belong to the range, so neighbouring handle zones share their border, and the order of
// the tests decides who gets it.
bool In(int v, int low, int high) {
    return v >= low && v <= high;
}

bool ModifierHeld() {
    return plat::IsKeyDown(plat::VK_SHIFT) || plat::IsKeyDown(plat::VK_CONTROL);
}

// Converting a double outside the range of int is undefined, so very long documents are cut to a
// value that int can hold.
int ToInt(double v) {
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

}  // namespace

CPoint PageData::Relative(CPoint view, const CRect& blockView) {
    return {view.x - blockView.left, view.y - blockView.top};
}

// The blank handles are tried before those of the active block, so a point that both accept drags
// the blank. The top handles exist only while page 1 is visible and the bottom ones only while the
// last page is, as with the full brackets in DrawCornerBrackets.
int PageData::HitTest(CPoint p) {
    const int w = kHandleLength;
    const int reach = kHandleReach;
    const CPoint off = ViewOffset();
    // u and a are the left and right printable edges in view coordinates.
    const int u = m_LeftBlank - off.x;
    const int a = m_PaperWidth - m_RightBlank - off.x;
    if (GetFirstVisiblePage() == 1) {
        // With blanks 57 and 76 and no view offset, the left handle covers x 57 to 62, y 52 to 76,
        // and the top handle x 33 to 57, y 76 to 81. The shared corner (57, 76) goes to the left
        // blank because it is tested first.
        const int v = m_TopBlank - off.y;
        if (In(p.x, u, u + reach) && In(p.y, v - w, v))
            return kDragLeftBlank;
        if (In(p.x, a - reach, a) && In(p.y, v - w, v))
            return kDragRightBlank;
        if ((In(p.x, u - w, u) || In(p.x, a, a + w)) && In(p.y, v, v + reach))
            return kDragTopBlank;
    }
    if (GetLastVisiblePage() == GetPageCount()) {
        const int b = ToInt(static_cast<double>(m_TopBlank + PagesHeight() - off.y));
        if (In(p.x, u, u + reach) && In(p.y, b, b + w))
            return kDragLeftBlank;
        if (In(p.x, a - reach, a) && In(p.y, b, b + w))
            return kDragRightBlank;
        if ((In(p.x, u - w, u) || In(p.x, a, a + w)) && In(p.y, b - reach, b))
            return kDragBottomBlank;
    }
    CellDataOneSet* active = GetActiveBlock();
    CRect doc;
    if (active && GetBlockDocRect(active, doc)) {
        const CRect r = DocToView(doc);
        const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        // The order is part of the contract: the index is added to kDragTopLeft, so entry 3 (right
        // middle) becomes mode 8, and ResizeActiveBlock decides from that number which edges move.
        const CPoint handles[8] = {{r.left, r.top},    {cx, r.top},         {r.right, r.top},
                                   {r.right, cy},      {r.right, r.bottom}, {cx, r.bottom},
                                   {r.left, r.bottom}, {r.left, cy}};
        for (int i = 0; i < 8; ++i) {
            // Compares squared distances, so each handle is a disc of radius 5: an offset of (3,
            // 4) gives 25 and hits, (4, 4) gives 32 and misses. The 64-bit factors keep the
            // squares from overflowing.
            const int64_t dx = int64_t{p.x} - handles[i].x, dy = int64_t{p.y} - handles[i].y;
            if (dx * dx + dy * dy <= int64_t{reach} * reach)
                return kDragTopLeft + i;
        }
    }
    return kDragNone;
}

void PageData::OnLButtonDown(CPoint point) {
    CellPageScope scope(this);
    // Kept in sheet coordinates, so the distance dragged stays right when the view scrolls during
    // the drag.
    m_DownPoint = ViewToDocPoint(point);
    m_ButtonHeld = 0;
    // The mode comes from the last move with the button up. A press on a handle belongs to that
    // drag and leaves the pressed block as it was.
    if (m_DragMode != kDragNone)
        return;
    CellDataOneSet* block = GetBlockAt(point);
    // Remembered for active and inactive blocks alike: OnMouseMove may start moving an inactive
    // one, and OnLButtonUp hands the release to it.
    m_pPressedBlock = block;
    if (!block) {
        if (!ModifierHeld())
            SetActiveBlock(nullptr, false);
        return;
    }
    // A press on another block does not activate it: its release does (the block's own).
    CRect doc;
    if (block == GetActiveBlock() && GetBlockDocRect(block, doc))
        block->OnLButtonDown(Relative(point, DocToView(doc)));
}

// While the left button is up, every move picks the drag mode afresh. Once it is down the mode
// stays fixed, except that a press without a handle can turn into a block move. The drag itself is
// then carried out step by step with each further move.
void PageData::OnMouseMove(CPoint point) {
    CellPageScope scope(this);
    const bool left = plat::IsKeyDown(plat::VK_LBUTTON);
    const bool right = plat::IsKeyDown(plat::VK_RBUTTON);
    const CPoint sheet = ViewToDocPoint(point);
    if (!left) {
        m_ButtonHeld = 0;
        m_DragMode = HitTest(point);
    } else {
        m_ButtonHeld = 1;
        if (m_DragMode == kDragNone) {
            CellDataOneSet* pressed = GetPressedBlock();
            // Only a block that is not active can be moved this way; dragging in the active block
            // is passed on to the block itself further down. The pointer must have left the press
            // point, so a plain click moves nothing.
            if (pressed && pressed == GetBlockAt(point) && !IsActiveBlock(pressed) &&
                !(sheet == m_DownPoint))
                m_DragMode = kDragMove;
        }
        if (m_DragMode >= kDragLeftBlank && m_DragMode <= kDragBottomBlank)
            DragBlank(sheet);
        else if (m_DragMode >= kDragTopLeft && m_DragMode <= kDragLeftMiddle)
            ResizeActiveBlock(point);
        else if (m_DragMode == kDragMove)
            MoveDraggedBlock(sheet);
    }
    // Tested again rather than joined to the branches above, because MoveDraggedBlock may have
    // just given up the drag. With the button held the pressed block keeps receiving moves after
    // the pointer leaves it, so its relative points can be negative or beyond its size.
    if (m_DragMode == kDragNone) {
        CellDataOneSet* target = nullptr;
        if (left)
            target = GetPressedBlock();
        else if (CellDataOneSet* active = GetActiveBlock(); active && GetBlockAt(point) == active)
            target = active;
        CRect doc;
        if (target && GetBlockDocRect(target, doc))
            target->OnMouseMove(Relative(point, DocToView(doc)));
    }
    // Scrolling comes last, because the sheet point and the relative points above were computed
    // for the old scroll position.
    if (left || right)
        AutoScroll(point.x, point.y);
}

// The blank follows the pointer in whole millimetres and is kept between 5 and 80 mm. At 96 DPI
// (density about 3.78) that is 19 to 303 pixels.
void PageData::DragBlank(CPoint sheet) {
    const double d = m_DensityX;
    if (d <= 0)
        return;
    const int64_t low = 1 + static_cast<int64_t>(std::floor(5 * d));
    const int64_t high = 1 + static_cast<int64_t>(std::floor(80 * d));
    // Whole millimetres of a length, in pixels.
    const auto whole = [d](double length) { return d * std::trunc(length / d); };
    const auto clamp = [low, high](int64_t v) {
        return static_cast<int>(std::clamp(v, low, high));
    };
    switch (m_DragMode) {
        case kDragLeftBlank: {
            // Snapping example at 96 DPI: sheet x 100 is 26.46 mm, cut to 26 mm, which is 98.27
            // pixels; adding 1 and truncating gives a blank of 99. Moves within the same
            // millimetre give the same value and return early without a new layout.
            const int64_t v = static_cast<int64_t>(std::trunc(whole(sheet.x) + 1));
            if (v == m_LeftBlank)
                return;
            SetBlanks(clamp(v), m_TopBlank, m_RightBlank, m_BottomBlank);
            // Not redundant although the width is unchanged: this call makes the plane take the
            // new printable width and lays the blocks out again. The top and bottom blanks leave
            // that width alone and do without it.
            SetPaperWidth(m_PaperWidth);
            break;
        }
        case kDragRightBlank: {
            const int64_t v = static_cast<int64_t>(
                                  std::trunc(whole(static_cast<double>(m_PaperWidth) - sheet.x))) +
                              1;
            if (v == m_RightBlank)
                return;
            SetBlanks(m_LeftBlank, m_TopBlank, clamp(v), m_BottomBlank);
            SetPaperWidth(m_PaperWidth);
            break;
        }
        case kDragTopBlank: {
            const int64_t v = static_cast<int64_t>(std::trunc(whole(sheet.y))) + 1;
            if (v == m_TopBlank)
                return;
            SetBlanks(m_LeftBlank, clamp(v), m_RightBlank, m_BottomBlank);
            break;
        }
        case kDragBottomBlank: {
            const int64_t v = static_cast<int64_t>(std::trunc(
                                  whole(static_cast<double>(GetSheetHeight()) - sheet.y))) +
                              1;
            // Clamped before the comparison, because the scroll distance below is taken from the
            // value that will really be set.
            const int bottom = clamp(v);
            if (bottom == m_BottomBlank)
                return;
            // The end of the document keeps its distance from the view.
            const int grown = bottom - m_BottomBlank;
            SetBlanks(m_LeftBlank, m_TopBlank, m_RightBlank, bottom);
            // The scroll limits must belong to the new blanks first, since SetScrollPos clamps
            // into 0..limit and would otherwise use the old limit.
            UpdateScrollRange(m_VisibleArea);
            SetScrollPos(m_ScrollX, m_ScrollY + grown);
            break;
        }
        default:
            return;
    }
    RefreshControl();
}

// Each move starts from the block's current rectangle, not from the one at the start of the drag.
// The wanted edges are set in view coordinates, then limited in sheet coordinates by the printable
// strip and the neighbours, and finally handed to the plane.
void PageData::ResizeActiveBlock(CPoint view) {
    CellDataOneSet* block = GetActiveBlock();
    CRect doc;
    if (!block || !GetBlockDocRect(block, doc))
        return;
    const CRect now = DocToView(doc);
    const CSize minimum = block->GetMinSize_OS();
    const int mode = m_DragMode;
    // A corner mode moves two edges: mode 5 sets both moveLeft and moveTop, while mode 12 moves
    // the left edge alone.
    const bool moveLeft = mode == 5 || mode == 11 || mode == 12;
    const bool moveTop = mode == 5 || mode == 6 || mode == 7;
    const bool moveRight = mode == 7 || mode == 8 || mode == 9;
    const bool moveBottom = mode == 9 || mode == 10 || mode == 11;
    CRect r = now;
    // An edge may go outwards at any size, but inwards only while the block is still larger than
    // its minimum. The same rule holds for the other three edges.
    if (moveLeft && (view.x < now.left || now.Width() > minimum.cx))
        r.left = view.x;
    if (moveRight && (view.x > now.right || now.Width() > minimum.cx))
        r.right = view.x;
    if (moveTop && (view.y < now.top || now.Height() > minimum.cy))
        r.top = view.y;
    if (moveBottom && (view.y > now.bottom || now.Height() > minimum.cy))
        r.bottom = view.y;
    r = ViewToDoc(r);
    // There is no limit at the bottom, because the sheet gains pages as blocks reach further down.
    r.left = std::max(r.left, m_LeftBlank);
    r.right = std::min(r.right, m_PaperWidth - m_RightBlank);
    r.top = std::max(r.top, m_TopBlank);
    if (r == doc)
        return;

    // The neighbours on the plane keep the block gap.
    RectPlane<CellDataOneSet>& plane = m_AllSet.GetPlane();
    const int gap = m_AllSet.GetBlockGap();
    CRect n;
    CellDataOneSet* left = plane.Left(block);
    // The lookup can return the block itself, which is not a neighbour and must not limit it. If
    // the gap were 4 and the left neighbour ended at 200, an edge dragged to 190 would stop at
    // 204.
    if (left != block && GetBlockDocRect(left, n) && r.left < n.right + gap) {
        r.left = n.right + gap;
        // Neighbours collect here over the whole drag, so one that stopped the block earlier stays
        // in the set until the button is released.
        m_Limiting.insert(left);
    }
    CellDataOneSet* right = plane.Right(block);
    if (right != block && GetBlockDocRect(right, n) && r.right > n.left - gap) {
        r.right = n.left - gap;
        m_Limiting.insert(right);
    }
    CellDataOneSet* up = plane.Up(block);
    if (up != block && GetBlockDocRect(up, n) && r.top < n.bottom + gap) {
        r.top = n.bottom + gap;
        m_Limiting.insert(up);
    }
    CellDataOneSet* down = plane.Down(block);
    if (down != block && GetBlockDocRect(down, n) && r.bottom > n.top - gap) {
        r.bottom = n.top - gap;
        m_Limiting.insert(down);
    }
    // Limits that cross (or a pointer past the opposite edge) leave no rectangle: the block
    // keeps the one it has.
    if (r.right <= r.left || r.bottom <= r.top)
        return;

    // The plane works without the blanks, so the sheet rectangle is moved back by them.
    r.OffsetRect(-m_LeftBlank, -m_TopBlank);
    if (!plane.Move(block, r))
        return;
    // The cells are laid out only once the plane has accepted the rectangle; after a refusal their
    // layout stays as it was.
    block->ReCalcIndex_OS();
    block->CalculateCellMaxSize_OS();
    block->LayoutCellsToPlane_OS(r.Width(), false);
    block->CalcMaxTopLeft_OS(r.Size());
    RefreshToolbarAndControl();
}

// The plane is not touched during the drag: only the outline rectangle and the set of covered
// blocks change, and DropMovedBlock does the real move.
void PageData::MoveDraggedBlock(CPoint sheet) {
    CellDataOneSet* pressed = GetPressedBlock();
    CRect r;
    if (!pressed || !GetBlockDocRect(pressed, r)) {
        m_DragMode = kDragNone;
        return;
    }
    // The block still has its old place, so the whole distance from the press point is added on
    // each move and nothing accumulates.
    r.OffsetRect(sheet.x - m_DownPoint.x, sheet.y - m_DownPoint.y);
    const int width = r.Width(), height = r.Height();
    // The limits shift the rectangle and keep its size. With a right printable edge of 737, a
    // block 300 wide at 500 to 800 goes to 437 to 737. Downwards it is free, so a block can be
    // carried to a later page.
    if (r.left < m_LeftBlank) {
        r.left = m_LeftBlank;
        r.right = r.left + width;
    }
    if (r.right > m_PaperWidth - m_RightBlank) {
        r.right = m_PaperWidth - m_RightBlank;
        r.left = r.right - width;
    }
    if (r.top < m_TopBlank) {
        r.top = m_TopBlank;
        r.bottom = r.top + height;
    }
    m_DragRect = r;
    m_Covered.clear();
    CRect grown = r;
    // One less than the gap, so a block exactly the gap away does not count as covered.
    // DropMovedBlock pushes with the same margin.
    grown.InflateRect(m_AllSet.GetBlockGap() - 1, m_AllSet.GetBlockGap() - 1);
    // This walks the page's shared hit list directly, so the loop body must not query the page for
    // blocks again.
    for (const BlockRect& entry : GetBlocksInRect(grown)) {
        // The moved block is still at its old place and may be among the hits, but it does not
        // cover itself.
        if (entry.ptr != pressed)
            m_Covered.insert(entry.ptr);
    }
}

// Relies on m_DragRect from the last move. OnMouseMove enters the move mode and computes the
// rectangle in the same call, so it is set by the time the button is released.
void PageData::DropMovedBlock() {
    CellDataOneSet* pressed = GetPressedBlock();
    CRect old;
    // The old place is read before anything moves, because it is the second choice if the plane
    // refuses the new one. If that is refused as well, the page model finds a place.
    if (!pressed || !m_AllSet.GetBlockRect(pressed, old))
        return;
    CRect target = m_DragRect;
    target.OffsetRect(-m_LeftBlank, -m_TopBlank);
    RectPlane<CellDataOneSet>& plane = m_AllSet.GetPlane();
    // A place the plane refuses must not cost the block its place.
    if (!plane.MoveAndPush(pressed, m_AllSet.GetBlockGap() - 1, target) &&
        !plane.Place(pressed, old))
        m_AllSet.PlaceBlock(pressed, true);
    RefreshControl();
}

// Blank and resize drags have already taken effect move by move, so at the release only a block
// move still has work to do.
void PageData::OnLButtonUp(CPoint point) {
    CellPageScope scope(this);
    m_UpPoint = ViewToDocPoint(point);
    m_ButtonHeld = 0;
    if (m_DragMode == kDragNone) {
        CellDataOneSet* pressed = GetPressedBlock();
        CRect doc;
        // The relative point is computed before the call, and pressed must not be used after it.
        if (pressed && GetBlockDocRect(pressed, doc))
            pressed->OnLButtonUp(Relative(point, DocToView(doc)));  // may free the block
    } else if (m_DragMode == kDragMove) {
        DropMovedBlock();
    }
    // The mode is reset after the drop has been handled; the next move with the button up tests
    // the handles again. The two sets matter only during a drag and go with it.
    m_DragMode = kDragNone;
    m_Limiting.clear();
    m_Covered.clear();
}

// Unlike a press, a double click reaches the block under the pointer whether or not it is active.
// Over a handle it is ignored.
void PageData::OnLButtonDblClk(CPoint point) {
    CellPageScope scope(this);
    if (m_DragMode != kDragNone)
        return;
    CellDataOneSet* block = GetBlockAt(point);
    CRect doc;
    if (block && GetBlockDocRect(block, doc)) {
        block->OnLButtonDblClk(Relative(point, DocToView(doc)));
        return;
    }
    // With Shift or Ctrl held, a click beside the blocks leaves the active block as it is.
    if (!ModifierHeld())
        SetActiveBlock(nullptr, false);
}

void PageData::OnRButtonDown(CPoint point) {
    CellPageScope scope(this);
    m_RightDownPoint = ViewToDocPoint(point);
    // The old menu and its owners must go before the block is asked, because an empty menu
    // afterwards is the sign that the page has to supply its own.
    m_Menu.clear();
    m_MenuOwners.clear();
    CellDataOneSet* active = GetActiveBlock();
    CRect doc;
    // Only the active block can offer its menu; a right press on another block brings up the
    // page's.
    if (m_DragMode == kDragNone && active && GetBlockAt(point) == active &&
        GetBlockDocRect(active, doc))
        active->OnRButtonDown(Relative(point, DocToView(doc)));
    if (m_Menu.empty()) {
        // The owner is registered along with the items, since RunMenuCommand drops an id whose
        // group has no owner. The ids are 3 x 1024 plus the command: 3074 shows the title block,
        // 3075 clears the page.
        SetMenuOwner(kMenuPage, this);
        if (!m_AllSet.GetTitleShown())
            AppendPageMenuItem(L"显示 标题版", false, 3074);
        if (!m_AllSet.GetDataBlocks().empty())
            AppendPageMenuItem(L"清空 页面", false, 3075);
        AppendPageMenuItem(L"刷新 页面 (F5)", false, 3073);
        if (m_pControl && m_pControl->HasParentWindow())
            AppendPageMenuItem(L"保存 页面参数", false, 3077);
    }
    const CPoint screen = m_pControl ? m_pControl->ViewToScreen(point) : point;
    // An answer of 0 runs no command.
    if (const int id = plat::TrackPopupMenu(m_Menu, screen.x, screen.y))
        RunMenuCommand(id);
}

void PageData::OnRButtonUp(CPoint point) {
    CellPageScope scope(this);
    m_RightUpPoint = ViewToDocPoint(point);
    CellDataOneSet* active = GetActiveBlock();
    CRect doc;
    if (active && GetBlockAt(point) == active && GetBlockDocRect(active, doc))
        active->OnRButtonUp(Relative(point, DocToView(doc)));
}

// The active block gets the key first, and the page acts only when the block answers 0. Without an
// active block just Escape and F5 do anything.
int PageData::OnKeyDown(unsigned key) {
    CellPageScope scope(this);
    CellDataOneSet* active = GetActiveBlock();
    if (!active) {
        if (key == plat::VK_ESCAPE) {
            if (m_pControl)
                m_pControl->LeaveScreenModes();
            return 4;
        }
        if (key == plat::VK_F5) {
            m_AllSet.PackBlocksUp();
            return 4;
        }
        return 0;
    }
    if (const unsigned used = active->OnKeyDown(key))
        return static_cast<int>(used);
    RectPlane<CellDataOneSet>& plane = m_AllSet.GetPlane();
    CellDataOneSet* target = nullptr;
    switch (key) {
        case plat::VK_ESCAPE:
            SetActiveBlock(nullptr, false);
            return 4;
        case plat::VK_PRIOR:
            target = plane.Prev(active);
            break;
        case plat::VK_NEXT:
            target = plane.Next(active);
            break;
        case plat::VK_END:
            target = plane.Last();
            break;
        case plat::VK_HOME:
            target = plane.First();
            break;
        case plat::VK_LEFT:
            target = plane.Left(active);
            break;
        case plat::VK_UP:
            target = plane.Up(active);
            break;
        case plat::VK_RIGHT:
            target = plane.Right(active);
            break;
        case plat::VK_DOWN:
            target = plane.Down(active);
            break;
        case plat::VK_DELETE:
            // The block may be gone after this call, so the method returns at once without
            // touching it.
            m_AllSet.DeleteBlock(active);
            return 4;
        default:
            return 0;
    }
    // Reached by the navigation keys only. Where the lookup hands back the active block itself
    // nothing changes, yet the key still counts as used.
    SetActiveBlock(target, true);
    return 4;
}

// Context menu

void* PageData::GetMenuOwner(int group) const {
    auto it = m_MenuOwners.find(group);
    return it == m_MenuOwners.end() ? nullptr : it->second;
}

bool PageData::AppendPageMenuItem(const std::wstring& text, bool grayed, int id) {
    if (text.empty() || id == -1)
        m_Menu.push_back({0, L"SEPARATOR", false, true, false});
    else
        m_Menu.push_back({id, text, grayed, false, false});
    return true;
}

// The id carries its group in the bits above the lowest ten: 3074 >> 10 is 3 and 3074 & 0x3FF is
// 2, so the page gets command 2. The accepted range allows groups 1 to 7, of which three are
// handled.
void PageData::RunMenuCommand(int id) {
    if (id < 1024 || id > 8191)
        return;
    void* owner = GetMenuOwner(id >> 10);
    if (!owner)
        return;
    CellPageScope scope(this);
    const int command = id & 0x3FF;
    switch (id >> 10) {
        case kMenuCell: {
            // The owner is stored as a void pointer, so the group alone tells its type. Whoever
            // registers an owner for this group must pass a CellBaseData pointer.
            auto* cell = static_cast<CellBaseData*>(owner);
            if (!FindBlockOfCell(cell))
                return;  // deleted since the menu was built
            if (CellBaseTemplete* templete = cell->GetTemplete())
                templete->OnMenuCommand(cell, command);
            break;
        }
        case kMenuBlock: {
            auto* block = static_cast<CellDataOneSet*>(owner);
            // Asked before the block is used, because it may have been deleted while the menu was
            // open.
            if (m_AllSet.GetPlane().IsPlaced(block))
                block->OnMenuCommand(command);
            break;
        }
        case kMenuPage:
            OnPageCommand(command);
            break;
        default:
            break;
    }
}

void PageData::OnPageCommand(int command) {
    switch (command) {
        case 1:
            m_AllSet.PackBlocksUp();
            break;
        case 2:
            m_AllSet.SetTitleShown(1);
            // Comes after the flag is set, so that the title block is laid out in its shown state.
            m_AllSet.RelayoutTitle();
            break;
        case 3:
            m_AllSet.ClearPage();
            break;
        case 5:
            // Tested here as well as when the menu is built, because this method can be called
            // without the menu.
            if (m_pControl && m_pControl->HasParentWindow()) {
                BusSend<MSG_SAVE_PAGE_SETTINGS>(GetTivolkPtr());
            }
            break;
        default:
            break;
    }
}

// Tool tip

void PageData::GetToolTipText(CPoint point, std::wstring& text) {
    CellPageScope scope(this);
    text.clear();
    CellDataOneSet* block = GetBlockAt(point);
    CRect doc;
    // Only data blocks supply their own text. Over any other block, and beside the blocks, the tip
    // shows the number of blocks and the current page.
    if (block && m_AllSet.IsDataBlock(block) && GetBlockDocRect(block, doc)) {
        block->ToolTipNeedText_OS(Relative(point, DocToView(doc)), text);
        return;
    }
    const int pages = GetPageCount();
    wchar_t buffer[96];
    std::swprintf(buffer, 96, L"共有 %d 版块\n目前第 %d/%d 页",
                  static_cast<int>(m_AllSet.GetPlane().Size()), GetPageAt(point.y), pages);
    text = buffer;
    // The hint about dragging blocks away from a page break only makes sense when there is more
    // than one page.
    if (pages > 1)
        text += L"\n拖动版块，避免内容 分页分割";
}

intptr_t PageData::GetToolTipId(CPoint point) {
    CellDataOneSet* block = GetBlockAt(point);
    CRect doc;
    if (block && GetBlockDocRect(block, doc)) {
        const CellBaseData* cell = block->GetCellFromDrawPoint_OS(Relative(point, DocToView(doc)));
        // The addresses serve purely as identities to compare and are never followed, so the tip
        // changes as soon as the pointer enters another cell or block.
        return cell ? reinterpret_cast<intptr_t>(cell) : reinterpret_cast<intptr_t>(block);
    }
    return GetPageAt(point.y);
}
