#pragma once
// What the page geometry (PageData) and the page model (CellDataAllSet) ask of the page
// control that shows them: repaints, the cell toolbar, the keyboard focus of the page view,
// the pointer, and the block state that the control's in-place editor and multi-selection
// keep. The page control implements it and hands it to its PageData; without one (tests of
// the model, output rendering) these requests do nothing and the view has no focus.
// User-interface thread only.
#include "page/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellDataOneSet;

class SORVANE_API iPageControl {
public:
    // Lays the control's windows out again and repaints them (the control's UpdateWnd).
    virtual void UpdateWnd() = 0;
    // The page view repaints.
    virtual void UpdateView() = 0;
    // The cell toolbar follows the active block and cell.
    virtual void UpdateCellToolbar() = 0;
    // The page view takes the keyboard focus when it does not have it.
    virtual void FocusView() = 0;
    virtual bool ViewHasFocus() = 0;
    // The pointer in the page view's coordinates.
    virtual CPoint CursorInView() = 0;
    // The in-place editor loses its cell and hides.
    virtual void EndCellEdit() = 0;
    // The block stops being the active one: it loses its current cell and its selection.
    virtual void LeaveBlock(CellDataOneSet* block) = 0;

protected:
    ~iPageControl() = default;
};
