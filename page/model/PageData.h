#pragma once
// The paper pages of a sheet: the page geometry of one page control. It owns the page model
// (CellDataAllSet) and the page settings record, knows the paper and its four blanks in page
// units, maps the plane of the blocks onto a run of paper pages, keeps the scroll position,
// converts between view, sheet and plane coordinates, and remembers the active and the
// pressed block. It also draws the visible part of the sheet (DrawPage) and turns the input
// of the page view (view points, virtual-key codes; modifiers and buttons through
// plat::IsKeyDown) into block operations, its context menu and its tool tip.
//
// Units: page units are pixels of the page view at its logical DPI (InitGeometry; 96 gives
// an A4 paper of 794 x 1123 with blanks 57, 76, 57, 57). Densities are pixels per millimetre
// (DPI x 10 / 254).
//
// Coordinates:
// - plane: the rectangle plane of the blocks, the printable strip (origin at its top-left);
// - sheet: plane + (left blank, top blank);
// - view:  sheet - (max(0, scroll x - left view margin), max(0, scroll y - top view margin)).
// The sheet is one strip: the top blank, the printable heights H of all pages, the bottom
// blank; page k (from 0) holds the plane rows k H to (k + 1) H - 1. Pagination never moves
// or cuts a block.
//
// The page control gives the geometry its view margins (the gaps around the sheet), its
// visible area (the control's client area without scroll bars) and the drawing area (the
// page view's client rectangle, in view coordinates); tests set them directly.
//
// Blanks never leave less than 1 pixel of printable width or height: a blank set larger is
// reduced (both blanks of an axis in proportion), and a negative blank counts as 0.
//
// Drag modes (GetDragMode; the page view shows the matching cursor): 0 none; 1..4 the left,
// right, top and bottom blank handle; 5..12 the active block's handles clockwise from the
// top-left corner (5 top-left, 6 top middle, 7 top-right, 8 right middle, 9 bottom-right,
// 10 bottom middle, 11 bottom-left, 12 left middle); 13 moving a block.
//
// Context menus: command ids are group x 1024 + command, 1024..8191; group 1 a cell
// template's command, 2 a block's, 3 the page's. A right press builds the menu as a list of
// items (GetPopupMenu) with the owner of each group (GetMenuOwner), shows it through
// plat::TrackPopupMenu and routes the chosen id (RunMenuCommand).
//
// The page is also the iCellPage of the templates it calls (every drawing and input entry
// point makes it the current page for the duration of the call) and the iBlockPage of its
// blocks and its page model.
//
// User-interface thread only.
#include <QFont>
#include <QImage>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/globalPtr.h"
#include "page/model/BlockPage.h"
#include "page/model/CellDataAllSet.h"
#include "page/model/PageSettings.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"
#include "platform/runtime/PopupMenu.h"

class CDC;
class CellBaseData;
class CellDataOneSet;
class iPageControl;

class SORVANE_API PageData : public globalPtr<PageData>, public iBlockPage {
public:
    static constexpr const char* kMsgClassName = "PageData";
    // Where the page settings live in the shell's settings tree.
    static constexpr const char* kSettingsPath = "PageSettingsData\\";
    // The length of the blank handles and corner brackets.
    static constexpr int kHandleLength = 24;
    // The blank handles' distance from the printable edge that the hover test accepts.
    static constexpr int kHandleReach = 5;
    // Drag modes.
    enum : int {
        kDragNone = 0,
        kDragLeftBlank = 1,
        kDragRightBlank = 2,
        kDragTopBlank = 3,
        kDragBottomBlank = 4,
        kDragTopLeft = 5,
        kDragLeftMiddle = 12,
        kDragMove = 13,
    };

    // Loads the page settings; the geometry is empty until InitGeometry.
    PageData();
    virtual ~PageData();
    PageData(const PageData&) = delete;
    PageData& operator=(const PageData&) = delete;

    // The tick (MSG_IDLE): nothing; -1.
    virtual intptr_t f_MSG_IDLE();

    CellDataAllSet& GetAllSet() { return m_AllSet; }
    PageSettingsData& GetSettings() override { return m_Settings; }
    // The page control (null: none).
    void SetControl(iPageControl* control) { m_pControl = control; }
    iPageControl* GetControl() const override { return m_pControl; }

    // Geometry
    // A4 at the DPI: side and bottom blanks 15 mm, top blank 20 mm (all from the horizontal
    // density), each 1 + floor(mm x density); paper 1 + floor(210 x) by 1 + floor(297 y).
    void InitGeometry(int dpiX, int dpiY);
    // Reads the page settings again; the blanks become trunc(mm x density) + 1 (horizontal
    // density for all four), the blocks follow the new printable width, and the title block
    // is built again.
    void LoadSettingsData();
    // Writes the page settings, the blanks as whole millimetres.
    void SaveSettingsData();
    // Sets the blanks (clamped, see above); the plane is not touched.
    void SetBlanks(int left, int top, int right, int bottom) override;
    // The paper width; the plane takes the new printable width, rescaling the blocks
    // horizontally, and every block is laid out again to its new width (blocks below one
    // that grew are pushed down).
    void SetPaperWidth(int width);
    // The logical DPI the geometry was made for (96 until InitGeometry).
    int GetDpiX() const { return m_DpiX; }
    int GetDpiY() const { return m_DpiY; }
    double GetDensityX() const { return m_DensityX; }
    double GetDensityY() const { return m_DensityY; }
    int GetPaperWidth() const { return m_PaperWidth; }
    int GetPaperHeight() const { return m_PaperHeight; }
    int GetLeftBlank() const override { return m_LeftBlank; }
    int GetRightBlank() const override { return m_RightBlank; }
    int GetTopBlank() const override { return m_TopBlank; }
    int GetBottomBlank() const override { return m_BottomBlank; }
    // W and H, at least 1.
    int GetPrintableWidth() const override;
    int GetPrintableHeight() const;

    // Pages (from 1)
    // floor(E / H) + 1, E the lowest block bottom (0 on an empty plane).
    int GetPageCount() const;
    // The paper height on an empty plane, else top blank + pages x H + bottom blank.
    int GetSheetHeight() const;
    // Pages x H + both blanks + the top and bottom view margins.
    int GetDocHeight() const;
    // The page at a view y: 1 above the first page, the page count below the last.
    int GetPageAt(int viewY) const;
    int GetFirstVisiblePage() const;
    int GetLastVisiblePage() const;

    // The view as the page control lays it out
    void SetViewMargins(const CRect& margins) { m_ViewMargins = margins; }
    const CRect& GetViewMargins() const { return m_ViewMargins; }
    void SetVisibleArea(const CRect& area) { m_VisibleArea = area; }
    const CRect& GetVisibleArea() const { return m_VisibleArea; }
    void SetDrawingArea(const CRect& area) { m_DrawingArea = area; }
    const CRect& GetDrawingArea() const { return m_DrawingArea; }

    // Blocks and coordinates
    // The block's plane rectangle moved by the blanks; false when it has no place.
    bool GetBlockDocRect(const CellDataOneSet* block, CRect& rect) const override;
    // Every block whose plane rectangle meets the sheet rectangle (the hit list).
    const std::list<BlockRect>& GetBlocksInRect(const CRect& sheetRect);
    // The block under a view point (null outside the drawing area), with its plane rectangle.
    CellDataOneSet* GetBlockAt(CPoint viewPoint, CRect* planeRect = nullptr);
    // The view point made relative to the block's sheet top-left (with no block given: the
    // block under the point); returns the block, or null (the point unchanged).
    CellDataOneSet* ViewToBlockPoint(CPoint& point, CellDataOneSet* block = nullptr);
    CRect DocToView(CRect rect) const;
    CRect ViewToDoc(CRect rect) const;
    CPoint ViewToDocPoint(CPoint point) const;
    // The rectangle cut to the bounds.
    static CRect ClipRect(CRect rect, const CRect& bounds);
    // The sheet points of the drawing area's corners (top-left, top-right, bottom-left,
    // bottom-right), each coordinate at least 0.
    void GetVisibleCorners(CPoint corners[4]) const;
    // The view has the focus and the pointer lies in the view rectangle, edges included.
    bool IsCursorIn(const CRect& viewRect) const override;

    // Scrolling
    // Limits from the document height and the paper width for the visible area; positions
    // are clamped into 0..limit.
    void UpdateScrollRange(const CRect& visibleArea);
    // Scrolls so that the sheet rectangle shows with 10 pixels to spare where it fits.
    void ScrollIntoView(CRect sheetRect) override;
    // While dragging outside the drawing area, scrolls by the distance outside.
    void AutoScroll(int viewX, int viewY);
    int GetScrollX() const { return m_ScrollX; }
    int GetScrollY() const { return m_ScrollY; }
    int GetScrollXLimit() const { return m_ScrollXLimit; }
    int GetScrollYLimit() const { return m_ScrollYLimit; }
    // Clamped into 0..limit.
    void SetScrollPos(int x, int y);

    // Active and pressed block
    // The active block while it has a place on the plane; a stale one is forgotten.
    CellDataOneSet* GetActiveBlock();
    bool IsActiveBlock(const CellDataOneSet* block) override;
    // Ignored while Shift or Ctrl is held, and for a block without a place or that already
    // is active; the old block leaves its cell and selection; with scroll the new block is
    // scrolled into view. Null leaves no block active.
    void SetActiveBlock(CellDataOneSet* block, bool scroll) override;
    // The active block's current cell while it has a place in that block.
    CellBaseData* GetActiveCell();
    CellDataOneSet* GetPressedBlock() override;
    void SetPressedBlock(CellDataOneSet* block) override { m_pPressedBlock = block; }
    // Forgets the block wherever the page and its control remember it (it is being freed):
    // active and pressed block, menu owners, limiting and covered blocks, the editor.
    void ForgetBlock(const CellDataOneSet* block) override;
    // Forgets the cell of the block as menu owner and in the editor (it is being freed).
    void ForgetCell(const CellDataOneSet* block, const CellBaseData* cell) override;
    // The page model deletes the block after asking, or lays it out again.
    void DeleteBlock(CellDataOneSet* block) override;
    void RelayoutBlock(int mode, CellDataOneSet* block) override;

    // Drawing
    // Paints the visible sheet rectangle (a, b, c, d) at (0, 0) of the target: the second
    // context while double buffering (then copied to dc), else dc. Output mode paints a white
    // page without outlines, brackets, guides, frames or selections.
    void DrawPage(CDC* dc, CDC* second, CRect visible);
    // The page's names for CommonRes::DrawHandle and CommonRes::DrawMaskedBitmap.
    static void DrawHandle(CDC* dc, int x, int y);
    static void DrawMaskedBitmap(const QImage& bitmap, CDC* dc, int x, int y);
    const QFont& GetPageFont() const override { return m_PageFont; }
    // The sign on a block that a moved block covers.
    const QImage& GetPageBitmap() const override { return m_PageBitmap; }
    int GetOutputMode() const { return m_OutputMode; }
    void SetOutputMode(int mode) override { m_OutputMode = mode ? 1 : 0; }
    int GetDoubleBuffer() const override { return m_bDoubleBuffer; }
    void SetDoubleBuffer(int on) override { m_bDoubleBuffer = on ? 1 : 0; }
    // While set the page view paints nothing.
    bool GetNoPaint() const { return m_bNoPaint; }
    void SetNoPaint(bool on) { m_bNoPaint = on; }

    // Input (view points)
    void OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point);
    void OnLButtonUp(CPoint point);
    void OnLButtonDblClk(CPoint point);
    // Builds the context menu, shows it and runs the chosen command.
    void OnRButtonDown(CPoint point);
    void OnRButtonUp(CPoint point);
    // 4 when the page used the key, the active block's own non-zero answer, else 0.
    int OnKeyDown(unsigned key);
    // The drag mode that a move with the left button up over the point would start.
    int HitTest(CPoint point);
    int GetDragMode() const { return m_DragMode; }
    void SetDragMode(int mode) { m_DragMode = mode; }
    // The sheet rectangle of the block being moved.
    const CRect& GetDragRect() const { return m_DragRect; }
    CPoint GetDownPoint() const override { return m_DownPoint; }
    CPoint GetUpPoint() const override { return m_UpPoint; }
    // The neighbours that stopped the last resize, and the blocks under a moved block.
    bool IsLimitingBlock(const CellDataOneSet* block) const override;
    bool IsCoveredBlock(const CellDataOneSet* block) const override;

    // Context menu
    const plat::MenuItems& GetPopupMenu() const { return m_Menu; }
    void* GetMenuOwner(int group) const override;
    // Appends an item; an empty text or the id -1 appends a separator. False only when a
    // separator cannot be appended.
    bool AppendPageMenuItem(const std::wstring& text, bool grayed, int id);
    // Routes a chosen id (1024..8191) to the owner of its group; others are ignored.
    void RunMenuCommand(int id);
    // The page's commands: 1 pack the blocks up, 2 show the title block, 3 clear the page,
    // 5 ask the shell to store the page settings (only inside a parent window).
    void OnPageCommand(int command);

    // Tool tip
    void GetToolTipText(CPoint point, std::wstring& text);
    // Changes whenever the tip must change: the cell, else the block, under the point; the
    // page number elsewhere.
    intptr_t GetToolTipId(CPoint point);

    // iCellPage
    int OutputMode() override { return m_OutputMode; }
    bool ExerciseMode() override;
    bool ButtonHeld() override { return m_ButtonHeld != 0; }
    CellDataOneSet* FindBlockOfCell(const CellBaseData* cell) override;
    CellDataOneSet* ActiveBlock() override { return GetActiveBlock(); }
    bool IsCellSelected(CellDataOneSet* block, const CellBaseData* cell) override;
    bool ViewHasFocus() override;
    CPoint CursorInView() override;
    CSize BlockViewSize(const CellDataOneSet* block) override;
    bool IsDataBlock(const CellDataOneSet* block) override { return m_AllSet.IsDataBlock(block); }
    void AddNewSubjects(CellDataOneSet* set, CellDataOneSet* target) override;
    void DeleteCellOfActiveBlock(CellBaseData* cell) override;
    int StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) override;
    int OnCellTempleteNotify(CellBaseData* cell, long code, long value) override;
    void UpdateView() override;
    void SetMenuOwner(int group, void* owner) override;
    bool AppendMenuItem(int id, const std::wstring& text) override;
    CDC* GetDC() override;
    int ReleaseDC(CDC* dc) override;
    QWidget* PageView() override;
    bool IsActiveCell(CellDataOneSet* block, const CellBaseData* cell) override;

private:
    // Pages x H for the current plane.
    int64_t PagesHeight() const;
    // The page (from 1) that holds the sheet row; 1 above the first, the count below the last.
    int PageAtSheetY(int64_t sheetY) const;
    CPoint ViewOffset() const;
    void RefreshControl();
    void RefreshToolbarAndControl();
    // Drawing steps of DrawPage.
    void DrawPageOutlines(CDC* dc, const CRect& visible);
    void DrawCornerBrackets(CDC* dc, const CRect& visible);
    void DrawMarginGuide(CDC* dc, const CRect& visible);
    // Dragging steps of OnMouseMove.
    void DragBlank(CPoint sheet);
    void ResizeActiveBlock(CPoint view);
    void MoveDraggedBlock(CPoint sheet);
    // Drops the drag rectangle's block there (the end of a move).
    void DropMovedBlock();
    // Forwards to the block with the point made relative to it.
    static CPoint Relative(CPoint view, const CRect& blockView);

    Msg<PageData> m_Msg;
    PageSettingsData m_Settings;
    CellDataAllSet m_AllSet;
    iPageControl* m_pControl = nullptr;
    CellDataOneSet* m_pActiveBlock = nullptr;
    CellDataOneSet* m_pPressedBlock = nullptr;
    CPoint m_DownPoint;
    CPoint m_UpPoint;
    CPoint m_RightDownPoint;
    CPoint m_RightUpPoint;
    int m_ButtonHeld = 0;
    int m_DragMode = kDragNone;
    CRect m_DragRect;
    std::set<const CellDataOneSet*> m_Limiting;
    std::set<const CellDataOneSet*> m_Covered;
    plat::MenuItems m_Menu;
    std::map<int, void*> m_MenuOwners;
    QFont m_PageFont;
    QImage m_PageBitmap;
    int m_bDoubleBuffer = 0;
    int m_OutputMode = 0;
    bool m_bNoPaint = false;
    int m_DpiX = 96;
    int m_DpiY = 96;
    int m_ScrollX = 0;
    int m_ScrollXLimit = 0;
    int m_ScrollY = 0;
    int m_ScrollYLimit = 0;
    double m_DensityX = 0;
    double m_DensityY = 0;
    int m_PaperWidth = 0;
    int m_PaperHeight = 0;
    int m_LeftBlank = 0;
    int m_RightBlank = 0;
    int m_TopBlank = 0;
    int m_BottomBlank = 0;
    CRect m_ViewMargins;
    CRect m_VisibleArea;
    CRect m_DrawingArea;
    std::list<BlockRect> m_HitList;
};
