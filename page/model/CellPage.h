#pragma once
// What a cell template asks of the page it is drawn on or handles input for: the page's
// modes, which block holds a cell, the block that has the focus, the pointer, and the page's
// services (deleting a cell, the in-place editor, the context menu, repainting).
//
// Several page controls can exist at once, so a template does not reach "the" page: the page
// that calls into templates (to measure, draw, or pass on input) makes itself the current
// page for the duration of the call with a CellPageScope. Outside such a call there is no
// page, and the templates behave as on a page that shows nothing of its own: not printing,
// not in exercise mode, no focus, no selection. User-interface thread only.
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class CellBaseData;
class CellDataOneSet;
class QWidget;

// The page geometry that cells use and that never changes: the inset around every measured
// cell and the inset that keeps a cell's text from its edges (half of it on each side).
constexpr int kCellInsetX = 2;
constexpr int kCellInsetY = 2;
constexpr int kTextInsetX = 2;
constexpr int kTextInsetY = 2;

class SORVANE_API iCellPage {
public:
    // 1 while the page renders for output (printer, export, sample picture): no selection,
    // frames or buttons are drawn.
    virtual int OutputMode() = 0;
    // The page control shows the sheet as an exercise: cells cannot be deleted or framed.
    virtual bool ExerciseMode() = 0;
    // A drag with the left button is under way.
    virtual bool ButtonHeld() = 0;
    // The first block of the page that holds the cell, or null.
    virtual CellDataOneSet* FindBlockOfCell(const CellBaseData* cell) = 0;
    // The block that has the focus (only while it is still on the page), or null.
    virtual CellDataOneSet* ActiveBlock() = 0;
    // Whether the cell is in the block's multi-selection.
    virtual bool IsCellSelected(CellDataOneSet* block, const CellBaseData* cell) = 0;
    // Whether the page view has the keyboard focus.
    virtual bool ViewHasFocus() = 0;
    // The pointer in the client coordinates of the page view.
    virtual CPoint CursorInView() = 0;
    // The size of the block's drawing rectangle on the page; (0, 0) when it has none.
    virtual CSize BlockViewSize(const CellDataOneSet* block) = 0;
    // Whether the block is one of the page's data blocks (not its head, not null).
    virtual bool IsDataBlock(const CellDataOneSet* block) = 0;
    // Copies the set's cells onto the page: into the target when it is a data block of the
    // page, else into a new block at the bottom (CPageCtrl::AddNewSubjects). Templates that
    // add blocks (a cell that clones itself) pass ActiveBlock() as the target.
    virtual void AddNewSubjects(CellDataOneSet* set, CellDataOneSet* target) = 0;
    // The active block, when present, deletes the cell after asking the user.
    virtual void DeleteCellOfActiveBlock(CellBaseData* cell) = 0;
    // Opens the in-place editor on the cell; returns its result.
    virtual int StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) = 0;
    // The page control's answer to a template's notification.
    virtual int OnCellTempleteNotify(CellBaseData* cell, long code, long value) = 0;
    // The page view repaints at once.
    virtual void UpdateView() = 0;
    // The context menu under construction: the owner of a group of commands, and one item
    // (an empty text is a separator); false when the item cannot be added.
    virtual void SetMenuOwner(int group, void* owner) = 0;
    virtual bool AppendMenuItem(int id, const std::wstring& text) = 0;
    // A paint context of the page control's window, and its release.
    virtual CDC* GetDC() = 0;
    virtual int ReleaseDC(CDC* dc) = 0;
    // The page view window.
    virtual QWidget* PageView() = 0;
    // Whether the cell is the block's active (current) cell.
    virtual bool IsActiveCell(CellDataOneSet* block, const CellBaseData* cell) = 0;

protected:
    ~iCellPage() = default;
};

// The page of the call under way, or null.
SORVANE_API iCellPage* CurrentCellPage();

// Makes a page current until the scope ends; scopes nest.
class SORVANE_API CellPageScope {
public:
    explicit CellPageScope(iCellPage* page);
    ~CellPageScope();
    CellPageScope(const CellPageScope&) = delete;
    CellPageScope& operator=(const CellPageScope&) = delete;

private:
    iCellPage* previous_;
};
