#pragma once
// The base class of every cell template: a template measures, draws, edits and answers the
// mouse, keys and menu for one kind of cell. Cells name their template by its name, under
// which it is registered in the template map (TempleteMap.h). The 48 virtual operations keep
// this order and these argument lists: templates of every plug-in are built against them.
//
// The page that calls an operation is the current page (CellPage.h); outside a page call the
// operations that need a page do nothing or give neutral answers. User-interface thread only.
#include <string>
#include <vector>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class CellBaseData;
class QWidget;
class iCellPage;

class SORVANE_API CellBaseTemplete {
public:
    // Print scale 1.0, name "CellBaseTemplete".
    CellBaseTemplete();
    // Takes the template out of the template map when it is registered there.
    virtual ~CellBaseTemplete();

    // The resource's border; inner receives the rectangle inside it.
    virtual void DrawBorder(CDC* dc, CRect* rect, CRect* inner, CellBaseData* cell);
    // The shown text at CalcTextPos, clipped to the rectangle; selected or current cells are
    // filled first (not when printing), the current one in the highlight colours.
    virtual void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell,
                           int selected, int current);
    // The question's and the answer's extents (index prefixes included) in the cell's font.
    virtual void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                   CSize& answerSize);
    // The rectangle of the shown text placed in the cell rectangle by the alignment.
    virtual CRect CalcTextPos(CellBaseData* cell, CRect* rect);
    // The extent of "幗" in the cell's font and style.
    virtual CSize GetOneWordSize(CDC* dc, CellBaseData* cell);
    virtual std::wstring GetTempleteName();
    virtual int GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point);
    virtual int GetFirstPos(CellBaseData* cell);
    virtual int GetLastPos(CellBaseData* cell);
    virtual int GetFirstEditArea(CellBaseData* cell, CRect* rect);
    virtual int GetLastEditArea(CellBaseData* cell, CRect* rect);
    virtual int GetPriEditArea(CellBaseData* cell, CRect* rect, int n);
    virtual int GetNextEditArea(CellBaseData* cell, CRect* rect, int n);
    // Area 0 edits the shown side's bare text; other areas edit nothing.
    virtual std::wstring GetEditString(CellBaseData* cell, int area);
    virtual void SetEditString(CellBaseData* cell, std::wstring text, int area);
    // -1 when n lies outside GetFirstPos..GetLastPos; else the rectangle becomes the text's
    // (CalcTextPos) and n is returned.
    virtual int GetAreaFromPos(CellBaseData* cell, CRect* rect, int n);
    virtual void OnLButtonDown(CellBaseData* cell, CRect* rect, CPoint* point);
    // Deletes the cell when the point lies on its delete button (not in exercise mode).
    virtual void OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point);
    virtual void OnRButtonDown(CellBaseData* cell, CRect* rect, CPoint* point);
    virtual void OnRButtonUp(CellBaseData* cell, CRect* rect, CPoint* point);
    virtual void OnLButtonDblClk(CellBaseData* cell, CRect* rect, CPoint* point);
    // 0: the key is not handled.
    virtual unsigned OnKeyDown(CellBaseData* cell, unsigned* key);
    virtual void OnKeyUp(CellBaseData* cell, unsigned* key);
    // Enter (13) opens the editor.
    virtual void OnChar(CellBaseData* cell, unsigned* character);
    virtual void OnMouseMove(CellBaseData* cell, CPoint* point);
    // The whole cell: border, text, and on screen the hover frame and the delete button.
    virtual void DrawCell(CDC* dc, CRect* rect, CellBaseData* cell);
    // Asks the active block of the page to delete the cell.
    virtual void DeleteCell(CellBaseData* cell);
    // Fills a new cell: "新题目" and "新答案".
    virtual void ConverNewCell(CellBaseData* cell);
    // The hover frame, drawn only when active and hover are both set.
    virtual void DrawCellEdge(CDC* dc, CRect rect, int active, int selectedOrCurrent, int hover);
    // Draws the cell for the printer with the font scaled to the rectangle's height.
    virtual void OnPrint(CDC* dc, CRect* rect, CellBaseData* cell);
    // The size that fits the shown text on one line, with a small margin.
    virtual void GetBestSize(CDC* dc, CSize* size, CellBaseData* cell);
    virtual void OnSysColorChange();
    virtual long OnMessage(long value);
    virtual int OnCellTempleteNotify(CellBaseData* cell, long code, long value);
    virtual void UpdateFrm(CellBaseData* cell);
    virtual CDC* GetFatherDC();
    virtual int ReleaseFatherDC(CDC* dc);
    virtual int StartEdit(CellBaseData* cell, int firstChar, CPoint* point);
    // The cell's context menu: "编辑 单元格" (1025) and "删除 单元格 (Delete)" (1026).
    virtual void PopupMenu(CellBaseData* cell);
    // Command 1 edits, command 2 deletes.
    virtual void OnMenuCommand(CellBaseData* cell, int command);
    // The side that is not shown.
    virtual void ToolTipNeedText(CellBaseData* cell, CRect rect, CPoint point, std::wstring& text);
    virtual long OnHelpHitTest();
    // Splits first against second into [common prefix, differing middle, common suffix].
    virtual void GetDiffStr(std::wstring& first, std::wstring& second,
                            std::vector<std::wstring>& parts);
    // The page's output mode (0 outside a page).
    virtual int IsPrinting();
    // The pointer in page-view coordinates.
    virtual CPoint GetMouseFrmDrawPt();
    // Per-cell working memory: a template that keeps some makes it here and stores it with
    // CellBaseData::SetExtraMemPtr, and frees it in DeleteExtraMem.
    virtual void NewExtraMem(CellBaseData* cell);
    virtual void DeleteExtraMem(CellBaseData* cell);

    // The page view window (null outside a page).
    QWidget* GetPageView();
    // Appends an item to the page's context menu; an empty text or id -1 appends a separator.
    // 1, or 0 when the separator cannot be appended.
    int AddMenuItem(int id, const std::wstring& text);

protected:
    // The page of the call under way, or null.
    static iCellPage* Page();

    double m_PrintScale = 1.0;
    std::wstring m_TempleteName;
};

// The template of a block's title cell: draws like the base, under its own name.
class SORVANE_API TitleCellTemplete : public CellBaseTemplete {
public:
    TitleCellTemplete();
    ~TitleCellTemplete() override;
};
