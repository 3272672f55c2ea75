#pragma once
// A block of cells: one title cell and the problem cells in display order, which share two
// formatting resources (the title's and the cells'), laid out in rows and columns on the
// block's rectangle plane. The block owns its cells, its title cell and both resources; each
// cell's resource pointer points into the block. A rule fills a block with PushData_OS and
// the page copies it. Operations end in _OS. User-interface thread only, except that a rule's
// engine may fill a block of its own on its worker thread.
//
// A block on a sheet knows its page (SetPageData_OS, set by the page model; iBlockPage): it
// reaches the page and, through it, the page model only by that interface. It draws its
// cells, frame and handles, keeps one active cell and a multi-selection, and handles the
// mouse, keys, tool tip and its part of the context menu. Points given to these operations
// are relative to the block's drawing rectangle (its top-left on the sheet). Without a page
// the block has no active state, frame or menu, and deleting a cell asks nobody to lay it
// out again.
#include <list>
#include <string>
#include <vector>

#include "interfaces/BusPayload.h"
#include "page/model/BlockPage.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellMultiSelect.h"
#include "page/model/RectPlane.h"
#include "page/paint/CellResource.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class BmpDcArray;
class CDC;
class CellBaseTemplete;
class serialize_utf8;

// A placed rectangle and its cell.
using RectPtr = PlaneEntry<CellBaseData>;

class SORVANE_API CellDataOneSet : private iSelectableCells {
public:
    // An empty block whose plane is 794 wide; the title cell uses "TitleCellTemplete".
    CellDataOneSet();
    // Copies the margin, the resources, the title cell and every cell (bound to the copy's
    // resources) with their rectangles, the plane width, the title flag and the minimum size;
    // the view origin and its limits start at 0, the columns in effect at 1.
    CellDataOneSet(const CellDataOneSet& other);
    // As the copy, but the target keeps its view origin, limits and columns in effect; its
    // own cells are deleted first and it has no active cell afterwards.
    CellDataOneSet& operator=(const CellDataOneSet& other);

    // Text form (below the node the caller gives): "M_BTITLESHOW", the resources
    // ("M_TITLECELLRESOURCE", "M_DATACELLRESOURCE"), "M_TITLEDATA" and "CELL_0", "CELL_1", ...
    // each with the cell's rectangle ("L", "T", "R", "B") and its own keys.
    virtual void Generate_serialize_utf8(serialize_utf8* node);
    // Replaces the block's content; the cells stop at the first missing "CELL_%d". A stored
    // rectangle that the plane refuses, or 0, 0, 0, 0 (what a cell without a place writes),
    // leaves its cell without a place. Always true.
    virtual bool Load_serialize_utf8(serialize_utf8* node);
    // Deletes the cells (after the pair in the table).
    virtual ~CellDataOneSet();

    // Data
    void ClearAll_OS();
    // Appends a copy of the cell (bound to the data resource) and returns it.
    CellBaseData* PushData_OS(CellBaseData& cell);
    // Appends copies of the other block's cells; the first copy, or null when it has none.
    CellBaseData* AddCells_OS(CellDataOneSet* other);
    // Appends a cell filled in by "TitleCellTemplete" ("新题目" / "新答案").
    CellBaseData* AddEmptyCell_OS();
    // With hide set every answer becomes its question.
    void HideDaan_OS(int hide);
    CellBaseData* GetTitleData_OS() { return &m_TitleCell; }
    int GetDataSize_OS() const { return static_cast<int>(m_Cells.size()); }
    // The cell at a display position, or null.
    CellBaseData* GetCell_OS(int index) const;
    CellResource* GetTitleRes_OS() { return &m_TitleRes; }
    CellResource* GetDataRes_OS() { return &m_DataRes; }
    // Numbers the cells 1..n in display order.
    void ReCalcIndex_OS();
    // Shuffles the cells' contents (with the per-thread rand) and numbers them again; the
    // places in the plane stay.
    void RandOrder_OS();
    void ShowTimu_OS(int showQuestions);
    int GetShowTimu_OS() const { return m_DataRes.GetShowTimu(); }
    void ShowIdx_OS(int showIndex) { m_DataRes.SetShowIdx(showIndex); }
    int GetShowIdx_OS() const { return m_DataRes.GetShowIdx(); }
    void SetTitleShown_OS(int shown) { m_bTitleShow = shown; }
    int GetTitleShown_OS() const { return m_bTitleShow; }
    bool IsTitleCell_OS(const CellBaseData* cell) const { return cell == &m_TitleCell; }
    // The block as plain text: the title line, then the cells padded to a common width in
    // rows of the columns in effect, then an empty line.
    std::wstring ToString_OS(int showQuestions);

    // Samples, through the page library's sample store (db_sample.h).
    // Stores the first kSampleCells cells as the sample of the key. Unless Ctrl is held, a
    // key that the store holds only gains a use and nothing is written. False without a
    // store, for a refused key or text, or when the row could not be written.
    bool SampleSave_OS(std::string key);
    // Replaces the block's content by the sample of the key: the title hidden, the cells (at
    // most kSampleCells) in a column at (10, 10 + 32 i, 70, 40 + 32 i), then shuffled.
    // False (the block left empty) without a store, a stored sample or a "SAMPLE" root.
    bool SampleLoad_OS(std::string key);
    static constexpr int kSampleCells = 12;
    // Renders the sample of the key into the two pictures of the array: the question
    // picture, then the answer picture (each made again in the size of the laid-out sample,
    // or 400 x 200 with the "no sample" text when none could be loaded). Nothing happens
    // unless the array holds two pictures and the key has 32 characters. The page (default:
    // the block's) draws for output meanwhile.
    void GetSampleImage(std::string key, BmpDcArray& pictures, iBlockPage* page = nullptr);
    // The block's picture as a sample in the rectangle: white, then either its cells (drawn
    // as a block without a page of its own) or, for an empty block, "无参考样题，请先生成题目！"
    // in light grey. With a page, that page draws for output (PageOutputMode), is the
    // current page and gives its font for the duration.
    void DrawSample_OS(CDC* dc, const CRect& rect, iBlockPage* page);

    // Layout
    // Measures the title cell (when shown) and every cell, after resetting the resources'
    // largest sizes. Without a context it measures with the current page's or at 96 DPI.
    void CalculateCellMaxSize_OS(CDC* dc = nullptr);
    // Lays the title cell and the cells out in rows and columns for the width; with fit
    // set the width shrinks to what the columns need.
    void LayoutCellsToPlane_OS(int width, bool fit);
    // (plane width, lowest bottom + margin).
    CSize GetOneSetCSize_OS() const;
    int GetNextCellRowTop() const;
    // The largest view origin for a drawing rectangle of that size; the origin is kept in it.
    void CalcMaxTopLeft_OS(CSize view);
    void CorrectLeftTopRange_OS();
    // Scrolls the block's inside; the origin is kept within 0..its largest value.
    void SetViewOrigin_OS(CPoint origin) {
        m_ViewLeft = origin.x;
        m_ViewTop = origin.y;
        CorrectLeftTopRange_OS();
    }
    CRect PlaneRect2DrawRect(CRect rect) const;
    CPoint PlanePt2DrawPt(CPoint point) const;
    CRect DrawRect2PlaneRect(CRect rect) const;
    CPoint DrawPt2PlanePt(CPoint point) const;
    // The cell's rectangle in drawing coordinates; 0 when it has no place.
    int GetCellDrawRectFromPtr_OS(CellBaseData* cell, CRect& rect) const;
    // The placed cells that meet the drawing rectangle, appended to the list (or to the
    // block's own list after emptying it); returns the list.
    std::list<RectPtr>* GetCellsFromDrawRect_OS(CRect rect, std::list<RectPtr>* list = nullptr);
    CellBaseData* GetCellFromDrawPoint_OS(CPoint point) const;
    // Neighbours and stepping order (RectPlane).
    CellBaseData* GetLeftCell_OS(CellBaseData* cell) const { return m_Plane.Left(cell); }
    CellBaseData* GetRightCell_OS(CellBaseData* cell) const { return m_Plane.Right(cell); }
    CellBaseData* GetUpCell_OS(CellBaseData* cell) const { return m_Plane.Up(cell); }
    CellBaseData* GetDownCell_OS(CellBaseData* cell) const { return m_Plane.Down(cell); }
    CellBaseData* GetPriCell_OS(CellBaseData* cell) const { return m_Plane.Prev(cell); }
    CellBaseData* GetNextCell_OS(CellBaseData* cell) const { return m_Plane.Next(cell); }
    CellBaseData* GetHomeCell_OS() const { return m_Plane.First(); }
    CellBaseData* GetEndCell_OS() const { return m_Plane.Last(); }
    // Scrolls the block's view so that the plane rectangle (or the drawing point) shows.
    void ViewCellPlaneRect(CRect rect);
    void ViewCellDrawPoint(CPoint point);

    // The cell that takes the keyboard; null once it has no place.
    CellBaseData* GetActiveCell_OS();
    // With no active cell: true only for null.
    bool IsActiveCell_OS(const CellBaseData* cell) { return cell == GetActiveCell_OS(); }
    // Whether the cell is the title cell or one of the block's cells.
    bool HoldsCell_OS(const CellBaseData* cell) const;

    // The page whose model holds the block; null for a block outside a sheet.
    void SetPageData_OS(iBlockPage* page) { m_pPage = page; }
    iBlockPage* GetPageData_OS() const { return m_pPage; }

    // Drawing (in the target's coordinates; client is the visible sheet rectangle, block the
    // block's drawing rectangle)
    // The cells that meet the visible part of the block, the rubber band and the frame.
    void DrawOneSet_OS(CDC* dc, CRect client, CRect block);
    // The multi-selection's band, outlined (not in output or exercise mode).
    void DrawMouseSelectedRect(CDC* dc, CRect block);
    // The frame (its colour tells active, limiting, covered, or content hidden), the handles
    // of the active block, and the close sign under the pointer of another block.
    void DrawOneSetEdge(CDC* dc, CRect rect);

    // Input (points relative to the drawing rectangle)
    int OnLButtonDown(CPoint point);
    void OnMouseMove(CPoint point);
    // Makes the block active (and the cell under a plain click its active cell), or, on the
    // close sign of a block that is not active, offers to delete the block (which may free
    // it: nothing of the block is touched afterwards).
    void OnLButtonUp(CPoint point);
    void OnLButtonDblClk(CPoint point);
    void OnRButtonDown(CPoint point);
    int OnRButtonUp(CPoint point);
    // 0 not handled, 2 handled, or the active cell's template's own non-zero answer.
    unsigned OnKeyDown(unsigned key);
    void OnKeyUp(unsigned key);
    void OnChar(unsigned character);

    // Selection
    CellMultiSelect& GetMultiSelect_OS() { return m_MultiSelect; }
    int IsSelected_OS(const CellBaseData* cell) const { return m_MultiSelect.IsSelected(cell); }
    int GetSelectedSize_OS() const { return static_cast<int>(m_MultiSelect.GetCount()); }
    void ReverseSelect_OS() { m_MultiSelect.ReverseSelect(); }
    // Makes the block the page's active block and the cell (null, or an unplaced cell: none)
    // its active cell, scrolled into view; with clearSelection the selection is emptied.
    void GotoCell_OS(CellBaseData* cell, int clearSelection);
    // Scrolls the block and the page so that the cell shows.
    void ViewCell(CellBaseData* cell);
    // No active cell and no selection.
    void OnKillActive_OS();

    // Deleting
    // The title cell is hidden; another cell of the block is deleted (with interactive set
    // after the user agreed, and the block laid out again). Everything that names the cell
    // lets go of it before it is freed. 1 when deleted.
    int DeleteCell_OS(CellBaseData* cell, int interactive);
    // After asking, deletes the selected cells; 1 whenever cells were selected.
    int DeleteSelectCells_OS();

    // Tool tip, help and menu
    void ToolTipNeedText_OS(CPoint point, std::wstring& text);
    // The cell under the point, else the block.
    const void* OnToolHitTest_OS(CPoint point);
    long OnHelpHitTest_OS(CPoint point);
    // Appends the block's items to the page's context menu (group 2).
    void PopupMenu();
    // 1 shows the title, 2 adds an empty cell, 3 refreshes; then the block is laid out again.
    void OnMenuCommand(int command);
    // Lays the block out again where it stands on its page (top-left kept, new height).
    void RelayoutInPage_OS();
    int GetColsInEffect_OS() const { return m_ColsInEffect; }
    int GetMargin_OS() const { return m_Margin; }
    CSize GetMinSize_OS() const { return {m_MinWidth, m_MinHeight}; }
    CPoint GetViewOrigin_OS() const { return {m_ViewLeft, m_ViewTop}; }
    CPoint GetViewLimit_OS() const { return {m_LargestLeft, m_LargestTop}; }
    const RectPlane<CellBaseData>& GetPlane_OS() const { return m_Plane; }

private:
    void CopyFrom(const CellDataOneSet& other);
    void DeleteCells();
    // Whether the cell's template exists; the cell's drawing rectangle in rect.
    CellBaseTemplete* TempleteAt(CellBaseData* cell, CRect& rect) const;
    bool ExerciseMode() const;
    bool OutputMode() const;

    // iSelectableCells
    CPoint SelectionPlanePoint(CPoint drawPoint) const override {
        return DrawPt2PlanePt(drawPoint);
    }
    CellBaseData* SelectionCellAt(CPoint drawPoint) const override {
        return GetCellFromDrawPoint_OS(drawPoint);
    }
    void SelectionCellsIn(CRect planeRect, std::list<RectPtr>& found) override {
        GetCellsFromDrawRect_OS(PlaneRect2DrawRect(planeRect), &found);
    }
    bool SelectionIsTitle(const CellBaseData* cell) const override { return IsTitleCell_OS(cell); }
    int SelectionCellCount() const override { return GetDataSize_OS(); }
    CellBaseData* SelectionCell(int index) const override { return GetCell_OS(index); }

    RectPlane<CellBaseData> m_Plane;
    int m_ColsInEffect = 1;
    CellResource m_TitleRes;
    CellBaseData m_TitleCell;
    int m_bTitleShow = 1;
    CellResource m_DataRes;
    std::vector<CellBaseData*> m_Cells;
    std::list<RectPtr> m_RectList;
    CellBaseData* m_pActiveCell = nullptr;
    int m_Margin = 8;
    int m_ViewTop = 0;
    int m_LargestTop = 0;
    int m_ViewLeft = 0;
    int m_LargestLeft = 0;
    int m_MinWidth = 100;
    int m_MinHeight = 50;
    iBlockPage* m_pPage = nullptr;
    CellMultiSelect m_MultiSelect{this};
};

// A finished set of cells for the result page.
template <>
struct BusPayload<MSG_SUBJECTS_READY> : BusArgs<CellDataOneSet*> {};
