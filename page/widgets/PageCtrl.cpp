/*
 * Joins one page of cell blocks to the windows that show it: the view, two scroll bars, a tab
 * strip, two mode bars and the cell toolbar. Commands are mostly handed to the page, whose changes
 * come back as calls to refresh the windows. UpdateWnd is the central path: it places the windows
 * for the current document size and scroll position, redraws the view and then sets the scroll
 * bars from the result. Full screen and exercise mode take the control out of its parent and later
 * put it back. The page is created before the windows and destroyed after them.
 */
#include "page/widgets/PageCtrl.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/TempleteMap.h"
#include "page/model/db_sample.h"
#include "page/output/PageExport.h"
#include "page/output/PageScroll.h"
#include "page/output/PageStrings.h"
#include "page/output/PrintFrm.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "page/widgets/CellEdit.h"
#include "page/widgets/CellToolbar.h"
#include "page/widgets/PageTab.h"
#include "page/widgets/PageView.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/crindle/ExportSetData.h"
#include "platform/runtime/ModalDialog.h"

namespace {

// Not owned. The destructor clears it if it still points to the control being destroyed.
CPageCtrl* g_shellControl = nullptr;  // user-interface thread only

// Built from width and height because the right and bottom edges are exclusive. An inverted
// rectangle becomes an empty one at the same corner.
QRect ToQRect(const CRect& r) {
    return QRect(r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
}

// The first line of a button's string: its text.
QString ButtonText(int id) {
    const std::wstring text = LoadPageString(id);
    return QString::fromStdWString(text.substr(0, text.find(L'\n')));
}

}  // namespace

// The page is made in the initializer list because CreateChildWindows already sets it up and hands
// it this control.
CPageCtrl::CPageCtrl(QWidget* parent) : QWidget(parent), m_pPage(std::make_unique<PageData>()) {
    m_Msg.Subscribe<MSG_IDLE, &CPageCtrl::f_MSG_IDLE>(this);
    m_Msg.Subscribe<MSG_PAGE_REFRESH_RESULT_PAGE, &CPageCtrl::f_MSG_PAGE_REFRESH_RESULT_PAGE>(this);
    setFocusPolicy(Qt::StrongFocus);
    m_ScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_ScrollBarHeight = m_ScrollBarWidth;
    CreateChildWindows();
}

CPageCtrl::~CPageCtrl() {
    // Comes first, so that no subscribed message reaches a control that is partly taken down.
    m_Msg.UnsubscribeAll();
    // Another control may have been registered since, and its pointer must stay.
    if (g_shellControl == this)
        g_shellControl = nullptr;
    // The editor is closed while both the view and the page still exist.
    if (CellEdit* edit = GetCellEdit())
        edit->CloseDiscard();
    m_pPage->SetControl(nullptr);  // the page reports to nobody while the windows go
    // The children in reverse order of construction, then the page they show.
    delete m_pCellToolbar;
    // Cleared, like m_pView below, because the update and focus methods test these pointers and
    // can still be called while the other windows go.
    m_pCellToolbar = nullptr;
    delete m_pExerciseBar;
    delete m_pFullScreenBar;
    delete m_pTab;
    delete m_pHScroll;
    delete m_pVScroll;
    delete m_pView;
    m_pView = nullptr;
    // Left to the QWidget destructor, the children would go only after the members, and so after
    // the page they show. That is why they are deleted by hand above.
    m_pPage.reset();
}

CPageCtrl* CPageCtrl::GetShellPageCtrl() {
    return g_shellControl;
}

void CPageCtrl::SetShellPageCtrl(CPageCtrl* control) {
    g_shellControl = control;
}

// The order matters. The view comes first because its resolution sets the page geometry, and the
// page has its geometry and margins before it learns of the control. The toolbar is made last,
// which puts it above its siblings. The destructor undoes this in reverse, so a new window needs a
// place in both.
void CPageCtrl::CreateChildWindows() {
    m_pView = new CPageView(this);
    m_pPage->InitGeometry(m_pView->logicalDpiX(), m_pView->logicalDpiY());
    m_pPage->SetViewMargins(kGaps);
    m_pPage->SetControl(this);
    m_pVScroll = new PageVScroll(this, [this](int r, int t) { OnVScroll(r, t); });
    m_pHScroll = new PageHScroll(this, [this](int r, int t) { OnHScroll(r, t); });
    m_pTab = new CPageTab(this);
    m_pFullScreenBar = MakeBar({kExitFullScreen}, {});
    m_pExerciseBar = MakeBar({kExitExercise, kPauseExercise, kRestartExercise, kCheckExercise,
                              kShowAnswers, kTimeSettings},
                             {kPauseExercise, kShowAnswers});
    m_pCellToolbar = new CellToolbar(this);
}

// Makes a hidden text-only bar with one action per id; ids also found in the second list become
// check buttons. No layout manages the bar, so it is sized here and callers have to place and show
// it.
QToolBar* CPageCtrl::MakeBar(const std::vector<int>& ids, const std::vector<int>& checkable) {
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setMovable(false);
    for (int id : ids) {
        QAction* action = bar->addAction(ButtonText(id));
        action->setData(id);
        action->setToolTip(QString::fromStdWString(PageToolTipText(id)));
        action->setCheckable(std::find(checkable.begin(), checkable.end(), id) != checkable.end());
        if (id == kExitFullScreen)
            connect(action, &QAction::triggered, this, [this] { ExitFullScreen(); });
        else if (id == kExitExercise)
            connect(action, &QAction::triggered, this, [this] { ExitExercise(); });
        // The other exercise buttons are shown and enabled; nothing acts on them yet.
    }
    bar->adjustSize();
    bar->hide();
    return bar;
}

CellEdit* CPageCtrl::GetCellEdit() const {
    return m_pView ? m_pView->GetCellEdit() : nullptr;
}

// Windows

int CPageCtrl::CreatePage(const CRect& rect, QWidget* parent) {
    // setParent hides the widget, so show has to follow it.
    setParent(parent);
    setGeometry(ToQRect(rect));
    show();
    // The title is laid out first, because the sizing that follows reads the document height.
    OnSetup();
    AdjustComponentSizes();
    return 1;
}

// Puts the control in the place of an existing widget, which is hidden and remembered for
// DetachGrid. A null item, one without a parent, or the control itself is refused with 0.
int CPageCtrl::AttachGrid(QWidget* item) {
    QWidget* parent = item ? item->parentWidget() : nullptr;
    if (!parent || item == this)
        return 0;
    setParent(parent);
    setGeometry(item->geometry());
    // Only an item that its parent's layout manages directly is swapped there; otherwise the
    // copied geometry alone places the control.
    if (QLayout* layout = parent->layout(); layout && layout->indexOf(item) >= 0)
        layout->replaceWidget(item, this);
    item->hide();
    m_pAttachedItem = item;
    show();
    OnSetup();
    AdjustComponentSizes();
    return 1;
}

// Reverses AttachGrid and returns 0 when nothing is attached. The control is hidden but stays a
// child of the same parent.
int CPageCtrl::DetachGrid() {
    QWidget* item = m_pAttachedItem;
    if (!item)
        return 0;
    if (QWidget* parent = parentWidget()) {
        if (QLayout* layout = parent->layout(); layout && layout->indexOf(this) >= 0)
            layout->replaceWidget(this, item);
    }
    // The item gets the control's present geometry, not its own old one, so moves and resizes made
    // in the meantime are kept.
    item->setGeometry(geometry());
    item->show();
    hide();
    m_pAttachedItem = nullptr;
    return 1;
}

// Returns 1 when the direction was already as wanted and 0 after changing it.
int CPageCtrl::SetGridLayout(int rtl) {
    const Qt::LayoutDirection wanted = rtl ? Qt::RightToLeft : Qt::LeftToRight;
    if (layoutDirection() == wanted)
        return 1;
    // The casts give the list a single element type, which the loop needs.
    for (QWidget* widget : {static_cast<QWidget*>(this), static_cast<QWidget*>(m_pView),
                            static_cast<QWidget*>(m_pTab)})
        widget->setLayoutDirection(wanted);
    m_pVScroll->update();
    m_pHScroll->update();
    m_pTab->update();
    update();
    return 0;
}

int CPageCtrl::SetDoubleBufferMode(int on) {
    m_pView->SetDoubleBuffer(on != 0);
    return 0;
}

void CPageCtrl::OnSetup() {
    SetDoubleBufferMode(1);
    AddHeadOS();
}

void CPageCtrl::AddHeadOS() {
    CellPageScope scope(m_pPage.get());
    m_pPage->GetAllSet().RelayoutTitle();
}

// Blocks and cells

CellDataOneSet* CPageCtrl::GetActiveOS() {
    return m_pPage->GetActiveBlock();
}

void CPageCtrl::AddNewSubjects(CellDataOneSet* generated, CellDataOneSet* target) {
    m_pPage->AddNewSubjects(generated, target);
}

// Only the width has the gaps added. The document height already covers the top and bottom gaps,
// as AdjustComponentSizes shows by cutting them out of it.
CSize CPageCtrl::GetPageSize() {
    const PageData& page = *m_pPage;
    return CSize{page.GetPaperWidth() + kGaps.left + kGaps.right, page.GetDocHeight()};
}

int CPageCtrl::DeleteSelectItems() {
    CellDataOneSet* block = GetActiveOS();
    // The title block is not a data block, so its cells cannot be deleted this way.
    if (!m_pPage->GetAllSet().IsDataBlock(block))
        return 0;
    CellPageScope scope(m_pPage.get());
    return block->DeleteSelectCells_OS();
}

bool CPageCtrl::ConfirmClear() {
    return m_pPage->GetAllSet().ConfirmClear();
}

void CPageCtrl::DeleteAllOS() {
    m_pPage->GetAllSet().ClearPage();
}

void CPageCtrl::RandOrder() {
    m_pPage->GetAllSet().RandOrderBlocks();
}

void CPageCtrl::ShowTimu(int showQuestions) {
    m_pPage->GetAllSet().ShowTimuAll(showQuestions, 0);
}

void CPageCtrl::ReverseSelect() {
    if (CellDataOneSet* block = GetActiveOS()) {
        block->ReverseSelect_OS();
        // Only the view is redrawn; the window sizes and scroll bars are not worked out again.
        m_pView->Refresh();
    }
}

int CPageCtrl::CanReverseSelect() {
    CellDataOneSet* block = GetActiveOS();
    // The conditional covers the whole test: 1 for a data block with at least one cell, otherwise
    // 0.
    return m_pPage->GetAllSet().IsDataBlock(block) && block->GetDataSize_OS() > 0 ? 1 : 0;
}

int CPageCtrl::GetDataOSSize() {
    return static_cast<int>(m_pPage->GetAllSet().GetDataBlocks().size());
}

int CPageCtrl::GetSelectedSize() {
    CellDataOneSet* block = GetActiveOS();
    return m_pPage->GetAllSet().IsDataBlock(block) ? block->GetSelectedSize_OS() : 0;
}

void CPageCtrl::Add2TempleteMap(CellBaseTemplete* templete) {
    ::Add2TempleteMap(templete);
}

std::string CPageCtrl::Generate_str() {
    return m_pPage->GetAllSet().GenerateText();
}

bool CPageCtrl::Load_str(const std::string& text, std::vector<CellDataOneSet*>& blocks) {
    CellPageScope scope(m_pPage.get());
    const bool loaded = m_pPage->GetAllSet().LoadText(text, blocks);
    // Runs whether or not the load succeeded, so the windows match whatever the page now holds.
    UpdateWnd();
    return loaded;
}

void CPageCtrl::LoadSettingsData() {
    CellPageScope scope(m_pPage.get());
    m_pPage->LoadSettingsData();
    // The title is laid out again between loading and UpdateWnd, so the windows are sized from the
    // new settings.
    m_pPage->GetAllSet().RelayoutTitle();
    UpdateWnd();
}

void CPageCtrl::SaveSettingsData() {
    m_pPage->SaveSettingsData();
}

void CPageCtrl::ExportToFile(ExportSetData options, std::wstring name) {
    ::ExportToFile(*m_pPage, options, name, this);
}

// Draws the pages into two sets of bitmaps and shows them in a modal preview. The text is handed
// back unchanged.
std::string CPageCtrl::Print(const std::string& text) {
    BmpDcArray questions, answers;
    MakePreviewPages(*m_pPage, m_pView, questions, answers);
    // Declared before the preview, so it is still in place while the preview is built, run and
    // destroyed.
    ExchangeResourceHandle resources(L"Sorvane.dll");
    CPrintFrm preview(questions, answers, this);
    plat::RunModal(preview);
    return text;
}

void CPageCtrl::GetSampleImage(std::string key, BmpDcArray& pages) {
    // The sample is drawn by a temporary block that goes when the call returns; the pages are left
    // in the caller's array.
    CellDataOneSet sample;
    CellPageScope scope(m_pPage.get());
    sample.GetSampleImage(std::move(key), pages, m_pPage.get());
}

int CPageCtrl::PrintInit(CDC* dc, QPrintDialog*, CRect area) {
    return m_Print.PrintInit(dc, area);
}

int CPageCtrl::PrintPage(CDC* dc, int page) {
    return m_Print.PrintPage(*m_pPage, dc, page);
}

int CPageCtrl::PrintSetScale(int percent) {
    return m_Print.PrintSetScale(percent);
}

int CPageCtrl::PrintSetOption(int option, long value) {
    return m_Print.PrintSetOption(option, value);
}

int CPageCtrl::PrintGetOption(int option, long* value) {
    return m_Print.PrintGetOption(option, value);
}

void CPageCtrl::DbSamplePtr(db_sample* store) {
    // A null store is ignored and leaves the current one in place.
    if (store)
        SetSampleStore(store);
}

void CPageCtrl::RefreshPage() {
    m_pPage->GetAllSet().PackBlocksUp();  // updates the bars and focuses the view
}

// Layout

void CPageCtrl::AdjustComponentSizes() {
    // The view pointer is null while the control is being destroyed, and there is nothing to place
    // then.
    if (!m_pView)
        return;
    PageData& page = *m_pPage;
    const int clientWidth = width(), clientHeight = height();
    CRect r{0, 0, clientWidth, clientHeight};
    // Worked out in 64 bits so that adding the gaps, and later the offsets, cannot overflow an
    // int.
    const int64_t sheetWidth = int64_t{page.GetPaperWidth()} + kGaps.left + kGaps.right;
    const int64_t sheetHeight = page.GetDocHeight();
    bool vertical = false, horizontal = false;
    // Each scroll bar takes room that can make the other one necessary. With a client area of 800
    // x 600, bars of 16 and a sheet of 900 x 590, the height fits at first, the width does not,
    // and the 584 left then call for the vertical bar too. The opposite case needs no extra test,
    // because the width is checked after the vertical bar has taken its share.
    if (sheetHeight > r.Height()) {
        vertical = true;
        r.right -= m_ScrollBarWidth;
    }
    if (sheetWidth > r.Width()) {
        horizontal = true;
        r.bottom -= m_ScrollBarHeight;
    }
    if (!vertical && horizontal && sheetHeight > r.Height()) {
        vertical = true;  // the horizontal bar made the height too small
        r.right -= m_ScrollBarWidth;
    }
    // A client area smaller than a scroll bar would otherwise give an inverted rectangle.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    // Given to the page before the scroll positions are read below, since the range depends on the
    // room just found.
    page.UpdateScrollRange(r);

    CRect sheet;
    // A sheet wider than the room is shifted by the scroll position; a narrower one is centred and
    // its scroll position reset. In a room of 1000, a sheet of 800 starts at 100, while one of
    // 1200 scrolled by 50 starts at -50. The height is treated alike.
    if (r.Width() < sheetWidth) {
        sheet.left = r.left - page.GetScrollX();
    } else {
        sheet.left = static_cast<int>(r.left + (r.Width() - sheetWidth) / 2);
        page.SetScrollPos(0, page.GetScrollY());
    }
    sheet.right = static_cast<int>(sheet.left + sheetWidth);
    if (r.Height() < sheetHeight) {
        sheet.top = r.top - page.GetScrollY();
    } else {
        sheet.top = static_cast<int>(r.top + (r.Height() - sheetHeight) / 2);
        page.SetScrollPos(page.GetScrollX(), 0);
    }
    // Added in 64 bits and capped before narrowing, so a very long document cannot wrap to a
    // negative edge.
    sheet.bottom = static_cast<int>(std::min<int64_t>(sheet.top + sheetHeight, INT32_MAX));
    // The sheet without its gaps, cut to the room. It becomes the view's geometry, and the cell
    // toolbar takes its position from this corner.
    m_ViewRect = PageData::ClipRect({sheet.left + kGaps.left, sheet.top + kGaps.top,
                                     sheet.right - kGaps.right, sheet.bottom - kGaps.bottom},
                                    r);
    // Clipping can leave nothing, as when only a gap is in sight; the rectangle is then made empty
    // and not inverted.
    m_ViewRect.right = std::max(m_ViewRect.right, m_ViewRect.left);
    m_ViewRect.bottom = std::max(m_ViewRect.bottom, m_ViewRect.top);
    // Keeps the gaps, unlike m_ViewRect, because the scroll bars measure the whole sheet.
    m_SheetExtent = PageData::ClipRect(sheet, r);

    page.SetVisibleArea(r);
    // In the view's own coordinates, hence the origin at 0.
    page.SetDrawingArea({0, 0, m_ViewRect.Width(), m_ViewRect.Height()});
    m_pView->setGeometry(ToQRect(m_ViewRect));
    // Each bar fills the strip cut from the room, and the strip is empty when the bar is not
    // needed. With both shown, the corner between them stays background.
    m_pVScroll->setGeometry(ToQRect({r.right, r.top, clientWidth, r.bottom}));
    m_pVScroll->setVisible(vertical);
    m_pHScroll->setGeometry(ToQRect({r.left, r.bottom, r.right, clientHeight}));
    m_pHScroll->setVisible(horizontal);
    m_pTab->setGeometry(0, 0, clientWidth, 0);  // the tab strip takes no room
}

void CPageCtrl::UpdatePageScrollBars() {
    PageData& page = *m_pPage;
    // Relies on m_SheetExtent, so AdjustComponentSizes has to run first, as it does in UpdateWnd.
    m_pVScroll->SetScrollInfo(page.GetDocHeight(), m_SheetExtent.Height(), page.GetScrollY());
    m_pHScroll->SetScrollInfo(page.GetPaperWidth() + kGaps.left + kGaps.right,
                              m_SheetExtent.Width(), page.GetScrollX());
}

void CPageCtrl::UpdateWnd() {
    if (!m_pView)
        return;
    AdjustComponentSizes();
    m_pView->Refresh();
    UpdatePageScrollBars();
    m_pTab->update();
    if (m_ScreenMode == kExercise) {
        // Centred, and moved up by the scroll position so that the bar scrolls away with the page:
        // at 0 its top is at 2, at 100 it is at -98.
        m_pExerciseBar->move((width() - m_pExerciseBar->width()) / 2, 2 - m_pPage->GetScrollY());
        m_pExerciseBar->raise();
    }
}

void CPageCtrl::OnVScroll(int request, int thumb) {
    FocusView();
    PageData& page = *m_pPage;
    // Only the vertical position changes. UpdateWnd then moves the view and the bars to match.
    page.SetScrollPos(page.GetScrollX(), ScrollPosition(request, page.GetScrollY(),
                                                        page.GetScrollYLimit(), 8, 16, thumb));
    UpdateWnd();
}

void CPageCtrl::OnHScroll(int request, int thumb) {
    FocusView();
    PageData& page = *m_pPage;
    // The same for the horizontal position, with its own limit and step values.
    page.SetScrollPos(
        ScrollPosition(request, page.GetScrollX(), page.GetScrollXLimit(), 32, 64, thumb),
        page.GetScrollY());
    UpdateWnd();
}

// Screen modes

void CPageCtrl::LeaveParent() {
    // Geometry, parent and layout index are saved before setParent, which takes the control out of
    // its layout and makes the geometry relative to the screen.
    m_SavedGeometry = geometry();
    m_pSavedParent = parentWidget();
    m_SavedLayoutIndex = -1;
    if (m_pSavedParent && m_pSavedParent->layout())
        m_SavedLayoutIndex = m_pSavedParent->layout()->indexOf(this);
    // Asked while the control is still in its parent, so the window opens on the screen where the
    // control was shown.
    QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
    // Hidden only after the control has left it, or the control would be hidden along with it.
    if (m_pSavedParent)
        m_pSavedParent->hide();
    if (screen)
        setGeometry(screen->geometry());
    show();
    raise();
    activateWindow();
}

void CPageCtrl::ReturnToParent() {
    QWidget* parent = m_pSavedParent;
    if (parent)
        parent->show();
    // Qt::Widget drops the frameless window flags. A control that had no parent before gets none
    // here.
    setParent(parent, Qt::Widget);
    if (parent && parent->layout() && m_SavedLayoutIndex >= 0) {
        // Only a box layout can take a widget back at an index; other kinds get it through
        // addWidget, without its old position.
        if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
            box->insertWidget(m_SavedLayoutIndex, this);
        else
            parent->layout()->addWidget(this);
    }
    setGeometry(m_SavedGeometry);
    show();
    m_pSavedParent = nullptr;
    m_SavedLayoutIndex = -1;
}

void CPageCtrl::SetFullScreen() {
    // Entering only from normal mode keeps a second LeaveParent from overwriting the saved parent
    // and geometry.
    if (m_ScreenMode != kNormal)
        return;
    LeaveParent();
    m_ScreenMode = kFullScreen;
    m_pFullScreenBar->move(2, 1);
    for (QAction* action : m_pFullScreenBar->actions())
        action->setEnabled(true);
    m_pFullScreenBar->show();
    m_pFullScreenBar->raise();
    UpdateWnd();
}

void CPageCtrl::ExitFullScreen() {
    if (m_ScreenMode != kFullScreen)
        return;
    m_pFullScreenBar->hide();
    // Reset before the control returns, so that resize events on the way back already see normal
    // mode.
    m_ScreenMode = kNormal;
    ReturnToParent();
    UpdateWnd();
}

void CPageCtrl::DoExercise() {
    if (m_ScreenMode != kNormal)
        return;
    LeaveParent();
    m_ScreenMode = kExercise;
    for (QAction* action : m_pExerciseBar->actions())
        action->setEnabled(true);
    m_pExerciseBar->show();
    FocusView();
    // An exercise starts at the top of the page; the horizontal position is kept.
    m_pPage->SetScrollPos(m_pPage->GetScrollX(), 0);
    UpdateWnd();  // places the bar
}

void CPageCtrl::ExitExercise() {
    if (m_ScreenMode != kExercise)
        return;
    m_pExerciseBar->hide();
    m_ScreenMode = kNormal;
    ReturnToParent();
    UpdateWnd();
}

// Each call returns at once outside its own mode, so at most one of them does anything.
void CPageCtrl::LeaveScreenModes() {
    ExitFullScreen();
    ExitExercise();
}

// Commands and messages

void CPageCtrl::OnMenuCommand(int id) {
    m_pPage->RunMenuCommand(id);
}

int CPageCtrl::OnHint(int column, long row, int, std::wstring* text) {
    if (text) {
        wchar_t buffer[64];
        // Column 3 and row 7 give "X:3 Y:7". Without a text to fill, the result is still 1.
        std::swprintf(buffer, 64, L"X:%d Y:%ld", column, row);
        *text = buffer;
    }
    return 1;
}

long CPageCtrl::OnCellTempleteMessage(CellBaseTemplete* templete, long value) {
    return templete ? templete->OnMessage(value) : 0;
}

void CPageCtrl::PostCellTempleteMessage(CellBaseTemplete* templete, long value) {
    if (!templete)
        return;
    // The name is copied now because the template may be gone when the queued call runs. The
    // lookup then goes by name and compares pointers without touching the template. Passing the
    // control as context drops the call if the control is destroyed first.
    const std::wstring name = templete->GetTempleteName();
    QMetaObject::invokeMethod(
        this,
        [this, templete, name, value] {
            // Only a template that is still registered is called.
            if (FindTemplete(name) == templete)
                OnCellTempleteMessage(templete, value);
        },
        Qt::QueuedConnection);
}

intptr_t CPageCtrl::f_MSG_IDLE() {
    return -1;
}

intptr_t CPageCtrl::f_MSG_PAGE_REFRESH_RESULT_PAGE() {
    RefreshPage();
    return 0;
}

// Tabs

int CPageCtrl::AddTab(const std::wstring& name, long key) {
    return m_pTab->AddTab(name, key);
}
int CPageCtrl::InsertTab(int index, const std::wstring& name, long key) {
    return m_pTab->InsertTab(index, name, key);
}
int CPageCtrl::DeleteTab(long key) {
    return m_pTab->DeleteTab(key);
}
int CPageCtrl::SetCurrentTab(long key) {
    return m_pTab->SetCurrentTab(key);
}
int CPageCtrl::GetCurrentTab() {
    return m_pTab->GetCurrentTab();
}
int CPageCtrl::SetTabBackColor(long key, COLORREF color) {
    return m_pTab->SetTabBackColor(key, color);
}
int CPageCtrl::SetTabTextColor(long key, COLORREF color) {
    return m_pTab->SetTabTextColor(key, color);
}

// iPageControl

void CPageCtrl::UpdateCellToolbar() {
    if (m_pCellToolbar)
        m_pCellToolbar->Update();
}

void CPageCtrl::UpdateView() {
    if (m_pView)
        m_pView->Refresh();
}

void CPageCtrl::FocusView() {
    // A view that already has the focus is left alone.
    if (m_pView && !m_pView->hasFocus())
        m_pView->setFocus(Qt::OtherFocusReason);
}

bool CPageCtrl::ViewHasFocus() {
    return m_pView && m_pView->hasFocus();
}

CPoint CPageCtrl::CursorInView() {
    // Without a view the point lies far outside, so it matches no position in one.
    return m_pView ? m_pView->GetCursor() : CPoint{-100000, -100000};
}

CPoint CPageCtrl::ViewToScreen(CPoint viewPoint) {
    const QPoint p = m_pView ? m_pView->mapToGlobal(QPoint(viewPoint.x, viewPoint.y))
                             : QPoint(viewPoint.x, viewPoint.y);
    return {p.x(), p.y()};
}

void CPageCtrl::EndCellEdit() {
    if (CellEdit* edit = GetCellEdit())
        edit->CloseDiscard();
}

void CPageCtrl::ForgetCellEdit(const CellDataOneSet* block, const CellBaseData* cell) {
    if (CellEdit* edit = GetCellEdit())
        edit->Forget(block, cell);
}

int CPageCtrl::StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) {
    CellEdit* edit = GetCellEdit();
    // Without an editor the result is 0, as for a view that has already gone.
    return edit ? edit->Open(cell, firstChar, point) : 0;
}

int CPageCtrl::OnCellTempleteNotify(CellBaseData*, long, long) {
    return 1;
}

QWidget* CPageCtrl::PageView() {
    return m_pView;
}

// Events

void CPageCtrl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Shows wherever no child window covers the control, such as the gaps around the paper and the
    // corner between the scroll bars.
    painter.fillRect(rect(), ToQColor(kBackColor));
}

void CPageCtrl::resizeEvent(QResizeEvent*) {
    // Runs before the toolbar update, which takes its origin from the view rectangle set here.
    UpdateWnd();
    UpdateCellToolbar();  // it keeps within the control's width
}

void CPageCtrl::focusInEvent(QFocusEvent*) {
    // The control accepts focus only to pass it on, so keyboard input ends up in the view.
    FocusView();
    UpdateView();
}

void CPageCtrl::mousePressEvent(QMouseEvent*) {
    FocusView();
}

void CPageCtrl::changeEvent(QEvent* event) {
    // Only palette and style changes are reported to the blocks; each event still goes to the base
    // class.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        m_pPage->GetAllSet().NotifySysColorChange();
    QWidget::changeEvent(event);
}
