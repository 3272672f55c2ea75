/*
 * Turns mouse events into a set of selected cells. A press records the band start and changes the
 * set at once, moves rebuild the set from the band, and the release stores the anchor for a later
 * Shift-click and drops the band. Cells and coordinates come through the block pointer, which is
 * used unchecked and must stay valid. Shift and Ctrl are read afresh at each event, not remembered
 * from the press.
 */
#include "page/model/CellMultiSelect.h"

#include <list>

#include "platform/runtime/InputState.h"

CellMultiSelect::CellMultiSelect(iSelectableCells* block) : m_pBlock(block) {}

CellMultiSelect::~CellMultiSelect() = default;

const std::set<CellBaseData*>& CellMultiSelect::GetSelected() const {
    return m_Selected;
}

void CellMultiSelect::Clear() {
    m_Selected.clear();
    m_BandStartX = m_BandStartY = m_BandEndX = m_BandEndY = -1;
    m_AnchorX = m_AnchorY = -1;
}

bool CellMultiSelect::Cancel() {
    const bool any = !m_Selected.empty();
    Clear();
    return any;
}

bool CellMultiSelect::HasAnchor() const {
    return m_AnchorX >= 0 && m_AnchorY >= 0;
}

CRect CellMultiSelect::GetBandRect() const {
    return {m_BandStartX, m_BandStartY, m_BandEndX, m_BandEndY};
}

CPoint CellMultiSelect::ToPlane(int x, int y) const {
    return m_pBlock->SelectionPlanePoint({x, y});
}

CellBaseData* CellMultiSelect::SelectableAt(int x, int y) const {
    CellBaseData* cell = m_pBlock->SelectionCellAt({x, y});
    return cell && !m_pBlock->SelectionIsTitle(cell) ? cell : nullptr;
}

// Adds to the set without emptying it, so a caller that wants a replacement clears first. The
// rectangle is normalized before the query because a drag or Shift-click up or to the left gives
// bottom < top or right < left.
void CellMultiSelect::AddCellsIn(CRect planeRect) {
    planeRect.NormalizeRect();
    std::list<PlaneEntry<CellBaseData>> found;
    m_pBlock->SelectionCellsIn(planeRect, found);
    for (const PlaneEntry<CellBaseData>& entry : found) {
        if (!m_pBlock->SelectionIsTitle(entry.ptr))
            m_Selected.insert(entry.ptr);
    }
}

void CellMultiSelect::Toggle(CellBaseData* cell) {
    if (!cell)
        return;
    // erase returns 0 when the cell was not a member, and only then is it inserted.
    if (!m_Selected.erase(cell))
        m_Selected.insert(cell);
}

void CellMultiSelect::OnLButtonDown(int x, int y) {
    const CPoint p = ToPlane(x, y);
    m_BandStartX = p.x;
    m_BandStartY = p.y;
    if (plat::IsKeyDown(plat::VK_CONTROL)) {
        Toggle(SelectableAt(x, y));
    } else if (plat::IsKeyDown(plat::VK_SHIFT)) {
        // The anchor stays put on a Shift-click, so repeated ones all span from the same point;
        // without an anchor the set ends empty.
        m_Selected.clear();
        if (HasAnchor())
            AddCellsIn({m_AnchorX, m_AnchorY, p.x, p.y});
    } else {
        m_Selected.clear();
        if (CellBaseData* cell = SelectableAt(x, y))
            m_Selected.insert(cell);
    }
}

void CellMultiSelect::OnMouseMove(int x, int y) {
    if (plat::IsKeyDown(plat::VK_CONTROL) || plat::IsKeyDown(plat::VK_SHIFT) ||
        !plat::IsKeyDown(plat::VK_LBUTTON) || m_BandStartX < 0 || m_BandStartY < 0)
        return;
    const CPoint p = ToPlane(x, y);
    m_BandEndX = p.x;
    m_BandEndY = p.y;
    // Starting from empty lets cells drop out again when the band shrinks.
    m_Selected.clear();
    AddCellsIn({m_BandStartX, m_BandStartY, m_BandEndX, m_BandEndY});
}

int CellMultiSelect::OnLButtonUp(int x, int y) {
    const bool shift = plat::IsKeyDown(plat::VK_SHIFT);
    const bool control = plat::IsKeyDown(plat::VK_CONTROL);
    if (!shift) {
        const CPoint p = ToPlane(x, y);
        m_AnchorX = p.x;
        m_AnchorY = p.y;
    }
    // An insert, not a replacement: cells caught by the band stay selected.
    if (!shift && !control) {
        if (CellBaseData* cell = SelectableAt(x, y))
            m_Selected.insert(cell);
    }
    m_BandStartX = m_BandStartY = m_BandEndX = m_BandEndY = -1;
    return -1;
}

void CellMultiSelect::OnRButtonDown(int, int) {}

void CellMultiSelect::OnRButtonUp(int, int) {}

int CellMultiSelect::IsSelected(const CellBaseData* cell) const {
    return m_Selected.count(const_cast<CellBaseData*>(cell)) ? 1 : 0;
}

void CellMultiSelect::ReverseSelect() {
    for (int i = 0; i < m_pBlock->SelectionCellCount(); ++i)
        Toggle(m_pBlock->SelectionCell(i));
}

void CellMultiSelect::Remove(const CellBaseData* cell) {
    m_Selected.erase(const_cast<CellBaseData*>(cell));
}
