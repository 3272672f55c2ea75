#pragma once
// The selection of cells inside one block: a click selects the cell under the pointer, a
// Ctrl-click toggles it, a Shift-click selects every cell between the anchor (the last plain
// or Ctrl click) and the pointer, and dragging with the left button selects every cell that
// meets the rubber band. The block's title cell is never selected.
//
// The mouse operations take points relative to the block's drawing rectangle (as the block
// receives them); the selection keeps the band and the anchor in the block's plane
// coordinates (the point plus the block's view origin), so that they stay on the cells while
// the block's inside scrolls. -1 marks a band or anchor that is not there.
//
// Modifiers and the left button are read through plat::IsKeyDown. Owned by its block, which
// it reads through iSelectableCells; it never owns the cells it names, and the block takes a
// cell out of it before freeing it. User-interface thread only.
#include <cstddef>
#include <list>
#include <set>

#include "page/model/RectPlane.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellBaseData;

// What the selection reads of its block. Drawing points are relative to the block's drawing
// rectangle; plane points are the block's plane coordinates.
class SORVANE_API iSelectableCells {
public:
    virtual CPoint SelectionPlanePoint(CPoint drawPoint) const = 0;
    // The placed cell at the drawing point, or null.
    virtual CellBaseData* SelectionCellAt(CPoint drawPoint) const = 0;
    // Appends the placed cells that meet the plane rectangle.
    virtual void SelectionCellsIn(CRect planeRect, std::list<PlaneEntry<CellBaseData>>& found) = 0;
    virtual bool SelectionIsTitle(const CellBaseData* cell) const = 0;
    // The block's cells in display order (the title cell not among them).
    virtual int SelectionCellCount() const = 0;
    virtual CellBaseData* SelectionCell(int index) const = 0;

protected:
    ~iSelectableCells() = default;
};

class SORVANE_API CellMultiSelect {
public:
    explicit CellMultiSelect(iSelectableCells* block);
    virtual ~CellMultiSelect();
    CellMultiSelect(const CellMultiSelect&) = delete;
    CellMultiSelect& operator=(const CellMultiSelect&) = delete;

    // The selected cells, ordered by address.
    virtual const std::set<CellBaseData*>& GetSelected() const;
    // Empties the selection and forgets band and anchor.
    virtual void Clear();
    // As Clear; whether anything was selected.
    virtual bool Cancel();
    virtual bool HasAnchor() const;
    // (band start x, start y, end x, end y) in plane coordinates; -1 where not set.
    virtual CRect GetBandRect() const;
    virtual void OnLButtonDown(int x, int y);
    // Returns -1.
    virtual int OnLButtonUp(int x, int y);
    // The right button does not select.
    virtual void OnRButtonDown(int x, int y);
    virtual void OnRButtonUp(int x, int y);
    virtual void OnMouseMove(int x, int y);
    virtual int IsSelected(const CellBaseData* cell) const;
    // Toggles every cell of the block.
    virtual void ReverseSelect();

    size_t GetCount() const { return m_Selected.size(); }
    // Takes a cell out of the selection (it is being deleted).
    void Remove(const CellBaseData* cell);

private:
    CPoint ToPlane(int x, int y) const;
    // Adds every cell of the block (the title cell excepted) that meets the plane rectangle.
    void AddCellsIn(CRect planeRect);
    void Toggle(CellBaseData* cell);
    // The cell under the point (relative to the drawing rectangle), the title cell excepted.
    CellBaseData* SelectableAt(int x, int y) const;

    std::set<CellBaseData*> m_Selected;
    int m_BandStartX = -1;
    int m_BandStartY = -1;
    int m_BandEndX = -1;
    int m_BandEndY = -1;
    int m_AnchorX = -1;
    int m_AnchorY = -1;
    iSelectableCells* m_pBlock;
};
