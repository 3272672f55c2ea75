#pragma once
// The floating cell toolbar of a page control: a small bar in two rows that shows just above
// the active cell of the focused block and edits the formatting resource of that cell (the
// block's title resource for its title cell, its data resource for the others): font name,
// font size, bold, italic, underline, row spacing, columns per line and text alignment, plus
// the block's switches (show indices, questions or answers, shuffle) and a lock that keeps
// the bar where the user put it. Every change lays the block out again at once.
//
// Each page control owns one (a child window of the control); it starts locked at (12, 12).
// While locked the bar stays where it is; unlocked it follows the active cell. Dragging the
// bar by its empty part locks it.
//
// Focus: neither the bar nor any of its buttons or boxes ever takes the keyboard focus, and
// showing the bar does not activate it, so the page view keeps the focus while the bar
// follows it (the view updates the bar when it loses the focus).
//
// Drop-down menus (row spacing, columns, alignment) go through plat::TrackPopupMenu with the
// current value's item checked. User-interface thread only.
#include <QFrame>
#include <map>
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"
#include "platform/runtime/PopupMenu.h"

class AutoWidthComboBox;
class CellBaseData;
class CellDataOneSet;
class CellResource;
class QAction;
class QToolBar;
class iPageHost;

class SORVANE_API CellToolbar : public QFrame {
public:
    // Control and command ids.
    enum : int {
        kFontNameBox = 104,
        kFontSizeBox = 105,
        kFontName = 34776,
        kFontSize = 34777,
        kBold = 34778,
        kItalic = 34779,
        kUnderline = 34780,
        kShowIndex = 34781,
        kSpacing = 34782,
        kColumns = 34783,
        kAlignment = 34843,
        kShuffle = 34845,
        kShowAnswers = 34846,
        kLock = 34847,
        // Menu commands: spacing = id - kSpacingFirst, columns = id - kColumnsFirst, the
        // alignment from the table (AlignmentOfCommand).
        kSpacingFirst = 34799,
        kSpacingLast = 34811,
        kColumnsFirst = 34812,
        kColumnsLast = 34821,
        kAlignFirst = 34825,
        kAlignLast = 34833,
    };
    // Font size indexes: 0 automatic, 1..12.
    static constexpr int kFontSizes = 13;
    static constexpr CPoint kStartPlace{12, 12};

    // A child of the host's control window.
    explicit CellToolbar(iPageHost* host);
    ~CellToolbar() override;

    // Decides where the bar is and what it shows: hidden without an active cell in a focused
    // block, while the in-place editor is open, or in exercise mode; otherwise (unless
    // locked) moved to the active cell's left, its height + 10 above the cell's top, with
    // the buttons showing the resource and the block, and shown without taking the focus.
    void Update();

    // Commands (each acts only on the active cell of a focused block, then lays the block
    // out again in place).
    // The face name or size index chosen in the boxes.
    void OnFontName(const std::wstring& face);
    void OnFontSize(int index);
    // Every check button's state at once: the lock, bold, italic, underline, show indices,
    // and questions (34846 unchecked) or answers.
    void OnCheckButton();
    // Shuffles the focused data block.
    void OnShuffle();
    // A menu command of the spacing, columns or alignment ranges; other ids are ignored.
    void OnMenuCommand(int id);
    // The drop-down button's menu (kSpacing, kColumns, kAlignment; others are ignored) at the
    // button's bottom-left corner; the chosen command runs.
    void OnDropDown(int buttonId);
    // The menu of a drop-down button with the item of the current value checked; empty
    // without an active cell or for another id.
    plat::MenuItems DropDownItems(int buttonId);

    // Dragging, in the page control's client coordinates: a press on the bar records the
    // point; moving with the button down locks the bar and moves it with the pointer.
    void OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point, bool leftDown);
    void OnLButtonUp(CPoint point);
    bool IsDragging() const { return m_bDragging; }

    bool IsLocked() const { return m_bLocked; }
    QAction* GetAction(int id) const;
    AutoWidthComboBox* GetFontNameBox() const { return m_pFontName; }
    AutoWidthComboBox* GetFontSizeBox() const { return m_pFontSize; }
    // The bar's rectangle in the page control.
    CRect GetBarRect() const;

    // The tables of the menus.
    static int AlignmentOfCommand(int id);     // -1 outside the alignment range
    static int CommandOfAlignment(int value);  // kAlignFirst when no item has the value
    static std::wstring FontSizeText(int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The focused block and its active cell, and the resource the cell uses; null when
    // there is none.
    CellResource* ActiveResource(CellDataOneSet** block = nullptr, CellBaseData** cell = nullptr);
    void Relayout(CellDataOneSet* block);
    QAction* AddButton(QToolBar* row, int id, bool checkable);
    void SetChecked(int id, bool checked);
    void SetEnabled(int id, bool enabled);
    CPoint ToControl(const QPointF& globalPoint) const;

    iPageHost* m_pControl;
    QToolBar* m_pRows[2];
    AutoWidthComboBox* m_pFontName;
    AutoWidthComboBox* m_pFontSize;
    std::map<int, QAction*> m_Actions;
    bool m_bLocked = true;
    bool m_bDragging = false;
    CPoint m_PressPoint;
    CRect m_PressRect;
};
