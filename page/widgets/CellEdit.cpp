/*
 * Lays a text box over one edit area of a cell and carries its text to and from the cell's
 * template. Open and MoveTo choose the cell and area and set m_pBlock and m_Area; both end in
 * Show, which reads these and sets m_pCell, the mark of an open editor. Keys run from event or
 * keyPressEvent through OnEditKey to Target, which finds the destination, and on to MoveTo.
 * Closing clears the three members before hiding, because hiding takes the focus away and
 * focusOutEvent calls CloseCommit again.
 */
#include "page/widgets/CellEdit.h"

#include <QKeyEvent>
#include <QPalette>
#include <QTextCursor>

#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/CellPage.h"
#include "page/model/PageData.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "page/widgets/PageHost.h"
#include "platform/runtime/VirtualKeys.h"
#include "platform/ui/QtKeys.h"

CellEdit::CellEdit(iPageHost* host, QWidget* view) : QPlainTextEdit(view), m_pControl(host) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(kBackColor));
    palette.setColor(QPalette::Text, Qt::black);
    setPalette(palette);
    setFrameShape(QFrame::NoFrame);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    document()->setDocumentMargin(0);
    // An explicitly hidden child stays hidden when its parent is shown; only Show brings it up.
    hide();
}

CellEdit::~CellEdit() {
    m_pCell = nullptr;  // a focus change while the widget goes writes nothing back
}

bool CellEdit::Editable(CellBaseData* cell) const {
    const CellResource* resource = cell ? cell->GetCellResPtr() : nullptr;
    return resource && resource->GetEditable();
}

int CellEdit::Open(CellBaseData* cell, int firstChar, const CPoint* point) {
    if (!cell)
        return 0;
    // The open edit is committed before the new cell is checked, so the old editor closes even
    // when this call then returns 0.
    if (IsOpen())
        CloseCommit();
    PageData& page = m_pControl->GetPageData();
    if (!Editable(cell) || page.ExerciseMode())
        return 0;
    CellDataOneSet* block = page.FindBlockOfCell(cell);
    CellBaseTemplete* templete = cell->GetTemplete();
    if (!block || !templete)
        return 0;
    CellPageScope scope(&page);
    // Going to the cell can scroll, so this comes before its rectangle is read.
    block->GotoCell_OS(cell, 1);
    CRect rect;
    if (!block->GetCellDrawRectFromPtr_OS(cell, rect))
        return 0;
    // Without a point, the cell's top left corner decides the area.
    CPoint at = point ? *point : CPoint{rect.left, rect.top};
    const int area = templete->GetEditArea(cell, &rect, &at);
    if (area == -1)
        return 0;
    m_pBlock = block;
    m_Area = area;
    Show(cell, rect);
    // The first character is typed over the selected text; Enter, Tab and Escape are not.
    if (firstChar == 8)
        textCursor().removeSelectedText();
    else if (firstChar >= 32)
        insertPlainText(QString::fromUcs4(reinterpret_cast<const char32_t*>(&firstChar), 1));
    // A firstChar of 0 or of a control code other than 8, such as 13, leaves the text as it is,
    // fully selected, so the next typed character replaces it.
    return 1;
}

void CellEdit::Show(CellBaseData* cell, CRect rect) {
    PageData& page = m_pControl->GetPageData();
    CRect doc;
    page.GetBlockDocRect(m_pBlock, doc);
    // The rectangle comes in relative to the block, is moved into document coordinates, then
    // turned into view coordinates and clipped to the drawing area.
    rect.OffsetRect(doc.left, doc.top);
    rect = PageData::ClipRect(page.DocToView(rect), page.GetDrawingArea());
    m_pCell = cell;
    CellBaseTemplete* templete = cell->GetTemplete();
    setPlainText(
        QString::fromStdWString(templete ? templete->GetEditString(cell, m_Area) : std::wstring()));
    if (CellResource* resource = cell->GetCellResPtr())
        setFont(resource->GetFont());
    // Left and top move in by one pixel and the size shrinks by one, so the right and bottom edges
    // stay: 10 to 70 becomes x 11, width 59. The minimum of 1 keeps the size valid when clipping
    // leaves nothing.
    setGeometry(rect.left + 1, rect.top + 1, std::max(1, rect.Width() - 1),
                std::max(1, rect.Height() - 1));
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
    // focusInEvent selects too, but no such event comes if the box already has the focus or its
    // window is inactive.
    SelectAllFromStart();
}

void CellEdit::SelectAllFromStart() {
    QTextCursor cursor = textCursor();
    // The anchor is set at the end and the caret then moved to 0. The selection this leaves makes
    // the first Left or Right key only drop it, as OnEditKey changes cell on these keys only
    // without a selection.
    cursor.movePosition(QTextCursor::End);
    cursor.setPosition(0, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

void CellEdit::Hide() {
    hide();
    m_pControl->FocusView();
    m_pControl->UpdateWnd();
}

void CellEdit::CloseCommit() {
    // Copies are taken because the members are cleared before the text is written. A repeated call
    // finds a null cell and returns.
    CellBaseData* cell = m_pCell;
    const int area = m_Area;
    // Closed first: hiding moves the focus, and a second focus loss must write nothing.
    m_pCell = nullptr;
    m_pBlock = nullptr;
    m_Area = -1;
    if (!cell)
        return;
    CellPageScope scope(&m_pControl->GetPageData());
    if (CellBaseTemplete* templete = cell->GetTemplete())
        templete->SetEditString(cell, toPlainText().toStdWString(), area);
    Hide();
}

void CellEdit::CloseDiscard() {
    // Read before m_pCell is cleared, since IsOpen depends on it.
    const bool open = IsOpen();
    m_pCell = nullptr;
    m_pBlock = nullptr;
    m_Area = -1;
    if (open || isVisible())
        Hide();
}

// A null cell stands for every cell of the block. The text is dropped, not committed, because
// committing would write into a cell that is about to be freed.
void CellEdit::Forget(const CellDataOneSet* block, const CellBaseData* cell) {
    if (IsOpen() && m_pBlock == block && (!cell || cell == m_pCell))
        CloseDiscard();
}

bool CellEdit::Target(Step step, CellBaseData*& cell, int& area) {
    CellBaseTemplete* templete = m_pCell->GetTemplete();
    CRect rect;
    m_pBlock->GetCellDrawRectFromPtr_OS(m_pCell, rect);
    // Within the cell first.
    if (templete && (step == Step::Next || step == Step::Down)) {
        area = templete->GetNextEditArea(m_pCell, &rect, m_Area);
    } else if (templete && (step == Step::Previous || step == Step::Up)) {
        area = templete->GetPriEditArea(m_pCell, &rect, m_Area);
    } else {
        // Home and End skip the search within the cell and always look for a cell of the block.
        area = -1;
    }
    if (area != -1) {
        cell = m_pCell;
        return true;
    }
    // Then another cell: cell order for Next and Previous, the plane for Up and Down.
    int index = -1;
    for (int i = 0; i < m_pBlock->GetDataSize_OS(); ++i) {
        if (m_pBlock->GetCell_OS(i) == m_pCell)
            index = i;
    }
    // Says at which end the new cell is entered: Next, Down and Home take its first area;
    // Previous, Up and End its last, so that going back retraces the way forward.
    bool first = true;
    switch (step) {
        case Step::Next:
            cell = m_pBlock->GetCell_OS(index + 1);
            break;
        case Step::Previous:
            // The first cell has no predecessor; the null cell makes Target return false.
            cell = index > 0 ? m_pBlock->GetCell_OS(index - 1) : nullptr;
            first = false;
            break;
        case Step::Up:
            cell = m_pBlock->GetUpCell_OS(m_pCell);
            first = false;
            break;
        case Step::Down:
            cell = m_pBlock->GetDownCell_OS(m_pCell);
            break;
        case Step::Home:
            cell = m_pBlock->GetCell_OS(0);
            break;
        case Step::End:
            cell = m_pBlock->GetCell_OS(m_pBlock->GetDataSize_OS() - 1);
            first = false;
            break;
    }
    CellBaseTemplete* target = cell ? cell->GetTemplete() : nullptr;
    if (!target || !m_pBlock->GetCellDrawRectFromPtr_OS(cell, rect))
        return false;
    area = first ? target->GetFirstEditArea(cell, &rect) : target->GetLastEditArea(cell, &rect);
    return area != -1;
}

void CellEdit::MoveTo(CellBaseData* cell, int area) {
    // Kept here because CloseCommit clears m_pBlock. As the commit comes before the Editable test,
    // a move to a cell that is not editable leaves the editor closed with its text written.
    CellDataOneSet* block = m_pBlock;
    CloseCommit();
    if (!Editable(cell))
        return;
    PageData& page = m_pControl->GetPageData();
    CellPageScope scope(&page);
    block->GotoCell_OS(cell, 1);  // scrolls the cell into view
    CellBaseTemplete* templete = cell->GetTemplete();
    CRect rect;
    // GetAreaFromPos fits the rectangle to the area. If it fails, the cell's whole rectangle is
    // read afresh, and the editor covers the cell.
    if (!templete || !block->GetCellDrawRectFromPtr_OS(cell, rect) ||
        templete->GetAreaFromPos(cell, &rect, area) == -1)
        block->GetCellDrawRectFromPtr_OS(cell, rect);
    m_pBlock = block;
    m_Area = area;
    Show(cell, rect);
}

bool CellEdit::OnEditKey(int virtualKey, bool shift) {
    if (!IsOpen())
        return false;
    if (virtualKey == plat::VK_ESCAPE) {
        CloseDiscard();
        return true;
    }
    const QTextCursor cursor = textCursor();
    Step step;
    switch (virtualKey) {
        case plat::VK_TAB:
            step = shift ? Step::Previous : Step::Next;
            break;
        case plat::VK_RETURN:
            step = Step::Next;
            break;
        case plat::VK_RIGHT:
            // In "abc" the key moves on only with the caret at 3 and nothing selected; otherwise
            // false lets the edit box handle it.
            if (cursor.hasSelection() || cursor.position() != toPlainText().size())
                return false;  // the caret moves
            step = Step::Next;
            break;
        case plat::VK_LEFT:
            if (cursor.hasSelection() || cursor.position() != 0)
                return false;
            step = Step::Previous;
            break;
        case plat::VK_UP:
            step = Step::Up;
            break;
        case plat::VK_DOWN:
            step = Step::Down;
            break;
        case plat::VK_HOME:
            step = Step::Home;
            break;
        case plat::VK_END:
            step = Step::End;
            break;
        default:
            return false;
    }
    CellPageScope scope(&m_pControl->GetPageData());
    CellBaseData* cell = nullptr;
    int area = -1;
    // Without a target, or with the present area as target, the editor stays open and writes
    // nothing. The key still counts as used.
    if (Target(step, cell, area) && (cell != m_pCell || area != m_Area))
        MoveTo(cell, area);
    return true;
}

bool CellEdit::event(QEvent* event) {
    // Tab and Shift+Tab move the editor, never the focus.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QPlainTextEdit::event(event);
}

void CellEdit::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // Qt reports Shift+Tab as a key of its own, Backtab, which is taken as shifted whatever the
    // modifiers say.
    if (OnEditKey(plat::VirtualKeyFromQtKey(key), shift || key == Qt::Key_Backtab)) {
        event->accept();
        return;
    }
    // The characters of Tab, Enter and Escape are never typed.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
        key == Qt::Key_Enter || key == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CellEdit::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // This also runs when the focus returns from a context menu, so the whole text is selected
    // again and the earlier caret position is lost.
    SelectAllFromStart();
}

void CellEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    // A context menu of the edit box keeps it open.
    if (event->reason() != Qt::PopupFocusReason)
        CloseCommit();
}
