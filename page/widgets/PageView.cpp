/*
 * Feeds Qt's input events to the host's PageData, and key characters and key releases to the
 * focused block, then reads the result back from the model. After a press, release or move, the
 * page's drag mode picks the cursor shape, and Refresh queues a repaint and fits the block's
 * scroll bars to its new place. A bar's request comes back through OnBlockScroll, which changes
 * the block's origin and refreshes again. Painting goes the other way: DrawPage gets the visible
 * part of the sheet.
 */
#include "page/widgets/PageView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/output/PageScroll.h"
#include "page/paint/CDC.h"
#include "page/widgets/CellEdit.h"
#include "page/widgets/PageHost.h"
#include "platform/runtime/VirtualKeys.h"
#include "platform/ui/QtKeys.h"

namespace {

// Equals the initial m_Cursor in the header, so a pointer that left and one that never entered
// look the same.
constexpr CPoint kNowhere{-100000, -100000};

// toPoint rounds to the nearest pixel: 10.6 becomes 11.
CPoint ToCPoint(const QPointF& p) {
    const QPoint q = p.toPoint();
    return {q.x(), q.y()};
}

}  // namespace

CPageView::CPageView(iPageHost* host)
    : QWidget(host->ControlWindow()),
      m_pControl(host),
      m_pVScroll(new OSVScroll(this, [this](int r, int t) { OnBlockScroll(true, r, t); })),
      m_pHScroll(new OSHScroll(this, [this](int r, int t) { OnBlockScroll(false, r, t); })),
      m_pEdit(new CellEdit(host, this)) {
    // Without tracking, Qt sends moves only while a button is held, and the cursor shape would not
    // follow a hovering pointer.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so DrawPage has to cover the whole view.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_pVScroll->hide();
    m_pHScroll->hide();
}

CPageView::~CPageView() = default;

// Modes 1 to 13 have a shape of their own; any other value gives the arrow.
Qt::CursorShape CPageView::CursorForDragMode(int mode) {
    switch (mode) {
        case 1:
        case 2:
        case 8:
        case 12:
            return Qt::SizeHorCursor;
        case 3:
        case 4:
        case 6:
        case 10:
            return Qt::SizeVerCursor;
        case 5:
        case 9:
            return Qt::SizeFDiagCursor;
        case 7:
        case 11:
            return Qt::SizeBDiagCursor;
        case 13:
            return Qt::SizeAllCursor;
        default:
            return Qt::ArrowCursor;
    }
}

// The page's flag is set before the bitmap is made, because MakeBackBitmap takes both flags back
// when it fails.
void CPageView::SetDoubleBuffer(bool on) {
    m_bDoubleBuffer = on;
    m_pControl->GetPageData().SetDoubleBuffer(on);
    if (on)
        MakeBackBitmap();
    else
        m_Back = QImage();
}

void CPageView::MakeBackBitmap() {
    // A QImage with a zero side is null, which the test below would take for lack of memory; hence
    // at least 1 by 1.
    m_Back = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
    if (m_Back.isNull()) {  // no memory for it: paint straight to the window
        m_bDoubleBuffer = false;
        m_pControl->GetPageData().SetDoubleBuffer(false);
    }
}

// The old picture is not carried over; the next paint fills the new bitmap. After a failed
// allocation the flag is off, so later resizes do not try again.
void CPageView::resizeEvent(QResizeEvent*) {
    if (m_bDoubleBuffer)
        MakeBackBitmap();
}

void CPageView::paintEvent(QPaintEvent*) {
    PageData& page = m_pControl->GetPageData();
    if (page.GetNoPaint())
        return;
    QPainter painter(this);
    CDC dc(&painter);
    // The whole view is drawn, whatever region the event names.
    const CRect visible = page.ViewToDoc({0, 0, width(), height()});
    if (m_bDoubleBuffer && !m_Back.isNull()) {
        CDC second(&m_Back);
        page.DrawPage(&dc, &second, visible);
    } else {
        page.DrawPage(&dc, nullptr, visible);
    }
}

CellDataOneSet* CPageView::FocusedBlock() {
    return m_pControl->GetPageData().GetActiveBlock();
}

// update() only queues the paint, so the bars are already in place when the sheet is drawn.
void CPageView::Refresh() {
    update();
    PlaceBlockScrollBars();
    m_pControl->UpdateCellToolbar();
}

void CPageView::PlaceBlockScrollBars() {
    PageData& page = m_pControl->GetPageData();
    CellDataOneSet* block = FocusedBlock();
    CRect doc;
    if (!block || !page.GetBlockDocRect(block, doc)) {
        m_pVScroll->hide();
        m_pHScroll->hide();
        return;
    }
    // The bars are laid out in view pixels, hence the conversion from sheet coordinates.
    const CRect r = page.DocToView(doc);
    const int barWidth = m_pControl->GetScrollBarWidth();
    const int barHeight = m_pControl->GetScrollBarHeight();
    const CSize content = block->GetOneSetCSize_OS();
    const CPoint origin = block->GetViewOrigin_OS();
    // A block 200 wide with content 500 wide gets a bar of range 500 and page 200, 3 pixels below
    // it; content of exactly 200 needs none.
    if (r.Width() < content.cx) {
        m_pHScroll->setGeometry(r.left, r.bottom + 3, r.Width(), barHeight);
        m_pHScroll->SetScrollInfo(content.cx, r.Width(), origin.x);
        m_pHScroll->show();
    } else {
        m_pHScroll->hide();
    }
    if (r.Height() < content.cy) {
        m_pVScroll->setGeometry(r.right + 3, r.top, barWidth, r.Height());
        m_pVScroll->SetScrollInfo(content.cy, r.Height(), origin.y);
        m_pVScroll->show();
    } else {
        m_pVScroll->hide();
    }
}

// Moves one axis and passes the other back unchanged. Refresh then hands the new origin to the
// bars.
void CPageView::OnBlockScroll(bool vertical, int request, int thumb) {
    CellDataOneSet* block = FocusedBlock();
    if (!block)
        return;
    const CPoint origin = block->GetViewOrigin_OS();
    const CPoint limit = block->GetViewLimit_OS();
    if (vertical)
        block->SetViewOrigin_OS(
            {origin.x, ScrollPosition(request, origin.y, limit.y, 8, 16, thumb)});
    else
        block->SetViewOrigin_OS(
            {ScrollPosition(request, origin.x, limit.x, 32, 64, thumb), origin.y});
    Refresh();
}

void CPageView::OnMouseWheel(int delta) {
    PageData& page = m_pControl->GetPageData();
    // A positive delta lowers the position: 120 at position 300 asks for 180.
    page.SetScrollPos(page.GetScrollX(), page.GetScrollY() - delta);
    m_pControl->UpdateWnd();
}

bool CPageView::event(QEvent* event) {
    // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so both Tab keys
    // are taken out first.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);  // Tab steps through cells and blocks, never the focus
            return true;
        }
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        std::wstring text;
        m_pControl->GetPageData().GetToolTipText({help->pos().x(), help->pos().y()}, text);
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdWString(text), this);
        return true;
    }
    return QWidget::event(event);
}

void CPageView::mousePressEvent(QMouseEvent* event) {
    PageData& page = m_pControl->GetPageData();
    const CPoint point = ToCPoint(event->position());
    // Stored before the page is called, so GetCursor is already current inside its handlers.
    m_Cursor = point;
    if (event->button() == Qt::LeftButton) {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        page.OnLButtonDown(point);
    } else if (event->button() == Qt::RightButton) {
        page.OnRButtonDown(point);
    }
    // Read after the page has handled the press, which may have changed the drag mode.
    setCursor(CursorForDragMode(page.GetDragMode()));
    Refresh();
}

void CPageView::mouseReleaseEvent(QMouseEvent* event) {
    PageData& page = m_pControl->GetPageData();
    const CPoint point = ToCPoint(event->position());
    if (event->button() == Qt::LeftButton)
        page.OnLButtonUp(point);
    else if (event->button() == Qt::RightButton)
        page.OnRButtonUp(point);
    setCursor(CursorForDragMode(page.GetDragMode()));
    Refresh();
}

// Qt sends this in place of the second press. For other buttons the base class calls
// mousePressEvent, so a quick second right click still reaches OnRButtonDown.
void CPageView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pControl->GetPageData().OnLButtonDblClk(ToCPoint(event->position()));
    else
        QWidget::mouseDoubleClickEvent(event);
}

void CPageView::mouseMoveEvent(QMouseEvent* event) {
    PageData& page = m_pControl->GetPageData();
    m_Cursor = ToCPoint(event->position());
    // In exercise mode the page is not told of moves, but the cursor shape and the tip are still
    // kept up.
    if (m_pControl->ScreenMode() != iPageControl::kExercise)
        page.OnMouseMove(m_Cursor);
    setCursor(CursorForDragMode(page.GetDragMode()));
    // The view is one tool per block or cell: another one under the pointer ends the tip.
    const intptr_t tip = page.GetToolTipId(m_Cursor);
    if (tip != m_LastTipId) {
        m_LastTipId = tip;
        QToolTip::hideText();
    }
    Refresh();
}

void CPageView::leaveEvent(QEvent*) {
    m_Cursor = kNowhere;
    update();
}

void CPageView::wheelEvent(QWheelEvent* event) {
    // Qt counts in eighths of a degree, so a usual wheel notch gives 120.
    OnMouseWheel(event->angleDelta().y());
    event->accept();
}

// The key code goes to the page first, then its characters to the block. A key without a virtual
// code skips the first step, and one without text, such as an arrow, skips the second.
void CPageView::keyPressEvent(QKeyEvent* event) {
    PageData& page = m_pControl->GetPageData();
    if (const int key = plat::VirtualKeyFromQtKey(event->key()))
        page.OnKeyDown(static_cast<unsigned>(key));
    // The characters of the key go to the focused block's active cell (Enter opens the
    // editor there).
    const QString text = event->text();
    for (const char32_t c : text.toUcs4()) {
        // Looked up again for each character, since handling the key or an earlier character may
        // have changed the focused block.
        if (CellDataOneSet* block = FocusedBlock()) {
            CellPageScope scope(&page);
            block->OnChar(static_cast<unsigned>(c));
        }
    }
    event->accept();
    Refresh();
}

void CPageView::keyReleaseEvent(QKeyEvent* event) {
    const int key = plat::VirtualKeyFromQtKey(event->key());
    // Unlike a key press, a release goes straight to the block; without a block or a known code it
    // is dropped.
    if (CellDataOneSet* block = FocusedBlock(); block && key) {
        CellPageScope scope(&m_pControl->GetPageData());
        block->OnKeyUp(static_cast<unsigned>(key));
    }
    event->accept();
}

void CPageView::focusOutEvent(QFocusEvent* event) {
    m_pControl->UpdateCellToolbar();
    // Ends a drag under way, as the button release may never arrive here.
    m_pControl->GetPageData().SetDragMode(PageData::kDragNone);
    QWidget::focusOutEvent(event);
    Refresh();
}
