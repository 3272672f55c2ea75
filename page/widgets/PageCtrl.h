#pragma once
// The worksheet window: the page control owns the page (PageData with its model), the drawing
// surface CPageView (with the focused block's scroll bars and the in-place editor), the page
// scroll bars, the sheet tab strip, and the bars of its full-screen and exercise modes. The
// shell and the section combiner each make one; several can exist at once, and each keeps
// its own page state. The process-wide pointer (GetShellPageCtrl) only names the control that
// the shell shows.
//
// Using it: construct it (CPageCtrl(parent) or CreatePage(rect, parent)), hand generated sets
// to AddNewSubjects(set, GetActiveOS()) (the control copies the cells and sends no bus
// message), switch the sheet between questions and answers with ShowTimu, and use the other
// operations below. Output (PageExport.h: export, the print preview's pages, samples) draws
// the page for output with PageData::DrawPage inside an OutputScope.
//
// The view, the in-place editor and the cell toolbar reach the control only as their
// iPageHost (PageHost.h), which the control hands them when it makes them.
//
// The cell toolbar (CellToolbar.h) is a child window of the control; UpdateCellToolbar
// places it over the active cell. Print opens the print preview (PrintFrm.h) over the
// sheet's question and answer pages; ExportToFile writes the sheet to a text or PDF file.
//
// Layout: the sheet (paper width plus 30 on each side, document height with 60 above and
// below) is centred in the client area when it fits and scrolls otherwise; the scroll bars
// take their strips only when needed, both when the first one makes the other direction too
// small. Layout runs on resize and whenever the page model changes (UpdateWnd), never while
// painting.
//
// Screen modes: normal (0), full screen (1) and exercise (2). Full screen and exercise take
// the control out of its parent as a top-level window over the whole screen with its bar, and
// put it back where it was when left (the exit button, or Escape on a sheet without an active
// block).
//
// Bus: the control subscribes MSG_IDLE (does nothing) and MSG_PAGE_REFRESH_RESULT_PAGE
// (RefreshPage). User-interface thread only.
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "page/output/PagePrint.h"
#include "page/paint/SorvaneApi.h"
#include "page/widgets/PageHost.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class BmpDcArray;
class CPageTab;
class CPageView;
class CellBaseData;
class CellBaseTemplete;
class CellDataOneSet;
class CellEdit;
class CellToolbar;
class PageData;
class PageHScroll;
class PageVScroll;
class QPrintDialog;
class QToolBar;
class db_sample;
struct ExportSetData;

class SORVANE_API CPageCtrl : public QWidget, public iPageHost {
public:
    static constexpr const char* kMsgClassName = "CPageCtrl";
    // Child and command ids.
    enum : int {
        kViewId = 1,
        kTabId = 2,
        kVScrollId = 3,
        kHScrollId = 4,
        kBarId = 0xE800,
        kExitFullScreen = 34848,
        kExitExercise = 34849,
        kPauseExercise = 34850,
        kRestartExercise = 34851,
        kCheckExercise = 34852,
        kShowAnswers = 34853,
        kTimeSettings = 34854,
    };
    // The gaps around the sheet.
    static constexpr CRect kGaps{30, 60, 30, 60};
    // The control's own background around the sheet.
    static constexpr COLORREF kBackColor = RGB(202, 206, 211);

    // Builds the page (A4 at the view's DPI) and the child windows.
    explicit CPageCtrl(QWidget* parent = nullptr);
    ~CPageCtrl() override;

    // The control the shell shows, or null; a control clears it when it goes.
    static CPageCtrl* GetShellPageCtrl();
    static void SetShellPageCtrl(CPageCtrl* control);

    // Windows
    // Places the control in the parent at the rectangle, shows it and runs OnSetup; 1.
    int CreatePage(const CRect& rect, QWidget* parent);
    // Takes the place of a widget in its parent (its geometry and its place in the parent's
    // layout), which is hidden; 0 without a widget or parent. DetachGrid gives it back (1;
    // 0 when nothing was attached).
    int AttachGrid(QWidget* item);
    int DetachGrid();
    // 1 when the control already has the layout direction (1 right to left); else switches
    // the control, the view and the tab strip and returns 0.
    int SetGridLayout(int rtl);
    int SetDoubleBufferMode(int on);
    // Double buffering on and the title block laid out again.
    virtual void OnSetup();
    virtual void OnReset() {}
    void RefreshAllOS() {}
    // The title block laid out again.
    void AddHeadOS();

    // Blocks and cells
    // The active block while it is on the page, else null.
    CellDataOneSet* GetActiveOS();
    // Copies a generated set onto the page: into the target when it is a data block of the
    // page (laid out again in place, the caret on the first new cell, scrolled into view),
    // else into a new block at the bottom. An empty set changes nothing. No bus message.
    void AddNewSubjects(CellDataOneSet* generated, CellDataOneSet* target);
    // The laid-out sheet: the paper width with the side gaps, the document height.
    CSize GetPageSize();
    int DeleteSelectItems();
    // Whether the sheet may be replaced: asks the clearing question when it holds a data
    // block (CellDataAllSet::ConfirmClear). DeleteAllOS asks it too.
    bool ConfirmClear();
    void DeleteAllOS();
    void RandOrder();
    // Questions (1) or answers (0) on the whole sheet.
    void ShowTimu(int showQuestions);
    void ReverseSelect();
    int CanReverseSelect();
    int GetDataOSSize();
    int GetSelectedSize();
    void Add2TempleteMap(CellBaseTemplete* templete);
    std::string Generate_str();
    bool Load_str(const std::string& text, std::vector<CellDataOneSet*>& blocks);
    void LoadSettingsData();
    void SaveSettingsData();
    // Exports the sheet: the save dialog offers the name followed by the time; then the text
    // or PDF files with the options' answer file, and a message box with the outcome.
    void ExportToFile(ExportSetData options, std::wstring name);
    // Opens the print preview over the sheet's pages (run through plat::RunModal) and, when
    // it closes, returns the text unchanged.
    virtual std::string Print(const std::string& text);
    // The sample store of the blocks; null is ignored.
    void DbSamplePtr(db_sample* store);
    // Renders the stored sample of the key into the two pictures of the array (question,
    // answer) through a block of its own (CellDataOneSet::GetSampleImage).
    void GetSampleImage(std::string key, BmpDcArray& pages);
    // Packs the blocks up, updates the bars and gives the view the focus.
    void RefreshPage();

    // Layout and modes
    void UpdateWnd() override;
    void AdjustComponentSizes();
    void SetFullScreen();
    void ExitFullScreen();
    void DoExercise();
    void ExitExercise();
    // The print interface (PagePrint.h); the print dialog is not used.
    int PrintInit(CDC* dc, QPrintDialog* dialog, CRect area);
    int PrintPage(CDC* dc, int page);
    int PrintSetScale(int percent);
    int PrintSetOption(int option, long value);
    int PrintSetMargin(int option, int value) { return PrintSetOption(option, value); }
    int PrintGetOption(int option, long* value);
    // A page scroll bar request (PageScroll.h); the thumb in pixels.
    void OnVScroll(int request, int thumb);
    void OnHScroll(int request, int thumb);

    // Commands and messages
    // Ids 1024..8191 go to the owner of their group in the last context menu.
    virtual void OnMenuCommand(int id);
    // "X:%d Y:%ld" into the text; 1.
    virtual int OnHint(int column, long row, int, std::wstring* text);
    // A template's request to be called back: its OnMessage(value), now or (post) from the
    // event loop.
    long OnCellTempleteMessage(CellBaseTemplete* templete, long value);
    void PostCellTempleteMessage(CellBaseTemplete* templete, long value);
    virtual intptr_t f_MSG_IDLE();
    virtual intptr_t f_MSG_PAGE_REFRESH_RESULT_PAGE();

    // Tabs (CPageTab)
    int AddTab(const std::wstring& name, long key);
    int InsertTab(int index, const std::wstring& name, long key);
    int DeleteTab(long key);
    int SetCurrentTab(long key);
    int GetCurrentTab();
    int SetTabBackColor(long key, COLORREF color);
    int SetTabTextColor(long key, COLORREF color);

    // Parts
    PageData& GetPageData() override { return *m_pPage; }
    CPageView* GetView() const { return m_pView; }
    CellEdit* GetCellEdit() const override;
    CellToolbar* GetCellToolbar() const { return m_pCellToolbar; }
    PageVScroll* GetVScroll() const { return m_pVScroll; }
    PageHScroll* GetHScroll() const { return m_pHScroll; }
    CPageTab* GetTab() const { return m_pTab; }
    QToolBar* GetFullScreenBar() const { return m_pFullScreenBar; }
    QToolBar* GetExerciseBar() const { return m_pExerciseBar; }
    // The sheet with its gaps and the view, in client coordinates, as last laid out.
    const CRect& GetSheetExtent() const { return m_SheetExtent; }
    const CRect& GetViewRect() const override { return m_ViewRect; }
    int GetScrollBarWidth() const override { return m_ScrollBarWidth; }
    int GetScrollBarHeight() const override { return m_ScrollBarHeight; }
    // iPageHost: the control itself.
    QWidget* ControlWindow() override { return this; }

    // iPageControl
    void UpdateView() override;
    // The cell toolbar follows the active cell (CellToolbar::Update).
    void UpdateCellToolbar() override;
    void FocusView() override;
    bool ViewHasFocus() override;
    CPoint CursorInView() override;
    CPoint ViewToScreen(CPoint viewPoint) override;
    void EndCellEdit() override;
    void ForgetCellEdit(const CellDataOneSet* block, const CellBaseData* cell) override;
    int StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) override;
    int OnCellTempleteNotify(CellBaseData* cell, long code, long value) override;
    int ScreenMode() override { return m_ScreenMode; }
    void LeaveScreenModes() override;
    bool HasParentWindow() override { return parentWidget() != nullptr; }
    QWidget* PageView() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreateChildWindows();
    QToolBar* MakeBar(const std::vector<int>& ids, const std::vector<int>& checkable);
    // Takes the control out of its parent onto the whole screen.
    void LeaveParent();
    // Puts the control back into the parent it left.
    void ReturnToParent();
    void UpdatePageScrollBars();

    Msg<CPageCtrl> m_Msg;
    std::unique_ptr<PageData> m_pPage;
    CPageView* m_pView = nullptr;
    PageVScroll* m_pVScroll = nullptr;
    PageHScroll* m_pHScroll = nullptr;
    CPageTab* m_pTab = nullptr;
    CellToolbar* m_pCellToolbar = nullptr;
    QToolBar* m_pFullScreenBar = nullptr;
    QToolBar* m_pExerciseBar = nullptr;
    int m_ScreenMode = kNormal;
    QPointer<QWidget> m_pSavedParent;
    QRect m_SavedGeometry;
    int m_SavedLayoutIndex = -1;
    QPointer<QWidget> m_pAttachedItem;
    int m_ScrollBarWidth = 16;
    int m_ScrollBarHeight = 16;
    CRect m_SheetExtent;
    CRect m_ViewRect;
    PagePrint m_Print;
};
