#pragma once
// The in-place editor of a page: an edit box that opens over one edit area of one cell, shows
// the text that the cell's template gives for that area, moves from area to area and from
// cell to cell with the keyboard, and writes the text back through the template when it
// closes by losing the focus (Escape closes it without writing back).
//
// Keys (OnEditKey takes virtual-key codes): Tab and Enter go to the next area (else the next
// cell in cell order), Shift+Tab to the previous one; Right at the end of the text and Left
// at its start do the same; Up and Down go to the previous or next area, else the cell above
// or below; Home and End to the block's first and last cell. A move writes the text back
// first and then opens over the target when its resource is editable.
//
// One per page view (its child); it names the cell it edits and that cell's block only while
// open, and the page tells it to let go of cells it frees (Forget). User-interface thread.
#include <QPlainTextEdit>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CellBaseData;
class CellBaseTemplete;
class CellDataOneSet;
class iPageHost;

class SORVANE_API CellEdit : public QPlainTextEdit {
public:
    // The editor's background colour.
    static constexpr COLORREF kBackColor = RGB(239, 228, 176);

    // A child of the view; the host is the page control holding the view.
    CellEdit(iPageHost* host, QWidget* view);
    ~CellEdit() override;

    // Opens over the area of the cell under the point (a template's StartEdit); a printable
    // first character is typed over the selected text (Backspace deletes it). 1 when the editor
    // opened; 0 for no cell, a cell on no block, a resource that is not editable, exercise mode, or
    // an area of -1.
    int Open(CellBaseData* cell, int firstChar, const CPoint* point);
    // Writes the text back through the template, then closes.
    void CloseCommit();
    // Closes without writing back.
    void CloseDiscard();
    // CloseDiscard when open on a cell of the block (with a cell given: on that cell).
    void Forget(const CellDataOneSet* block, const CellBaseData* cell);
    // A key-down; true when the editor used it (the edit box does not see it).
    bool OnEditKey(int virtualKey, bool shift);

    bool IsOpen() const { return m_pCell != nullptr; }
    CellBaseData* GetCell() const { return m_pCell; }
    int GetArea() const { return m_Area; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    enum class Step { Next, Previous, Up, Down, Home, End };
    // The target of a step and its area; false when there is none.
    bool Target(Step step, CellBaseData*& cell, int& area);
    // Writes back, then opens over the target's area when its resource is editable.
    void MoveTo(CellBaseData* cell, int area);
    // Places the editor over the area's rectangle (relative to the block's drawing
    // rectangle), fills it and gives it the focus.
    void Show(CellBaseData* cell, CRect rect);
    // The whole text selected, the caret at its start.
    void SelectAllFromStart();
    void Hide();
    bool Editable(CellBaseData* cell) const;

    iPageHost* m_pControl;
    CellBaseData* m_pCell = nullptr;
    CellDataOneSet* m_pBlock = nullptr;
    int m_Area = -1;
};
