#pragma once
// The paper pages of a sheet: the page geometry of one page control. It owns the page model
// (CellDataAllSet) and the page settings record, knows the paper and its four blanks in page
// units, maps the plane of the blocks onto a run of paper pages, keeps the scroll position,
// converts between view, sheet and plane coordinates, and remembers the active and the
// pressed block.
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
// User-interface thread only.
#include <cstdint>
#include <list>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/globalPtr.h"
#include "page/CellDataAllSet.h"
#include "page/PageSettings.h"
#include "page/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellBaseData;
class CellDataOneSet;
class iPageControl;

class SORVANE_API PageData : public globalPtr<PageData> {
public:
    static constexpr const char* kMsgClassName = "PageData";
    // Where the page settings live in the shell's settings tree.
    static constexpr const char* kSettingsPath = "PageSettingsData\\";

    // Loads the page settings; the geometry is empty until InitGeometry.
    PageData();
    virtual ~PageData();
    PageData(const PageData&) = delete;
    PageData& operator=(const PageData&) = delete;

    // The tick (MSG_IDLE): nothing; -1.
    virtual intptr_t f_MSG_IDLE(uintptr_t wparam, intptr_t lparam, int& handled);

    CellDataAllSet& GetAllSet() { return m_AllSet; }
    PageSettingsData& GetSettings() { return m_Settings; }
    // The page control (null: none).
    void SetControl(iPageControl* control) { m_pControl = control; }
    iPageControl* GetControl() const { return m_pControl; }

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
    void SetBlanks(int left, int top, int right, int bottom);
    // The paper width; the plane takes the new printable width, rescaling the blocks
    // horizontally, and every block is laid out again to its new width (blocks below one
    // that grew are pushed down).
    void SetPaperWidth(int width);
    double GetDensityX() const { return m_DensityX; }
    double GetDensityY() const { return m_DensityY; }
    int GetPaperWidth() const { return m_PaperWidth; }
    int GetPaperHeight() const { return m_PaperHeight; }
    int GetLeftBlank() const { return m_LeftBlank; }
    int GetRightBlank() const { return m_RightBlank; }
    int GetTopBlank() const { return m_TopBlank; }
    int GetBottomBlank() const { return m_BottomBlank; }
    // W and H, at least 1.
    int GetPrintableWidth() const;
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
    bool GetBlockDocRect(const CellDataOneSet* block, CRect& rect) const;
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
    bool IsCursorIn(const CRect& viewRect) const;

    // Scrolling
    // Limits from the document height and the paper width for the visible area; positions
    // are clamped into 0..limit.
    void UpdateScrollRange(const CRect& visibleArea);
    // Scrolls so that the sheet rectangle shows with 10 pixels to spare where it fits.
    void ScrollIntoView(CRect sheetRect);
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
    bool IsActiveBlock(const CellDataOneSet* block);
    // Ignored while Shift or Ctrl is held, and for a block without a place or that already
    // is active; the old block leaves its cell and selection; with scroll the new block is
    // scrolled into view. Null leaves no block active.
    void SetActiveBlock(CellDataOneSet* block, bool scroll);
    // The active block's current cell while it has a place in that block.
    CellBaseData* GetActiveCell();
    CellDataOneSet* GetPressedBlock();
    void SetPressedBlock(CellDataOneSet* block) { m_pPressedBlock = block; }
    // Forgets the block as active or pressed block (it is being deleted).
    void ForgetBlock(const CellDataOneSet* block);

private:
    // Pages x H for the current plane.
    int64_t PagesHeight() const;
    CPoint ViewOffset() const;
    void RefreshControl();

    Msg<PageData> m_Msg;
    PageSettingsData m_Settings;
    CellDataAllSet m_AllSet;
    iPageControl* m_pControl = nullptr;
    CellDataOneSet* m_pActiveBlock = nullptr;
    CellDataOneSet* m_pPressedBlock = nullptr;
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
