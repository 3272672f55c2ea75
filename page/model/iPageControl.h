#pragma once
// What the page geometry (PageData), the page model (CellDataAllSet) and the blocks ask of the
// page control that shows them: repaints, the cell toolbar, the keyboard focus and the pointer
// of the page view, the in-place editor, the screen modes, and where the view lies on the
// screen. The page control implements it and hands it to its PageData; without one (tests of
// the model, output rendering) these requests do nothing, the view has no focus and the
// control is in its normal screen mode. User-interface thread only.
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellBaseData;
class CellDataOneSet;
class QWidget;

class SORVANE_API iPageControl {
public:
    // The control's screen modes.
    enum : int { kNormal = 0, kFullScreen = 1, kExercise = 2 };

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
    // A view point in screen coordinates (where a context menu opens).
    virtual CPoint ViewToScreen(CPoint viewPoint) = 0;
    // The in-place editor loses its cell without writing it back, and hides.
    virtual void EndCellEdit() = 0;
    // As EndCellEdit, but only when the editor is open on a cell of the block (with a cell
    // given: on that cell): the block or cell is about to be freed.
    virtual void ForgetCellEdit(const CellDataOneSet* block, const CellBaseData* cell) = 0;
    // Opens the in-place editor on the cell (CellEdit::Open); 1 when it opened.
    virtual int StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) = 0;
    // The control's answer to a template's notification.
    virtual int OnCellTempleteNotify(CellBaseData* cell, long code, long value) = 0;
    // kNormal, kFullScreen or kExercise.
    virtual int ScreenMode() = 0;
    // Leaves full-screen and exercise mode (Escape on a page without an active block).
    virtual void LeaveScreenModes() = 0;
    // Whether the control sits in a parent window (the shell's result view, a dialog).
    virtual bool HasParentWindow() = 0;
    // The page view window.
    virtual QWidget* PageView() = 0;

protected:
    ~iPageControl() = default;
};
