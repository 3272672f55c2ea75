#pragma once
// The print preview: a modal dialog over the question and answer pages of a sheet (one
// BmpDc per paper page, Print of the page control renders them). It shows every page as a
// thumbnail in a zoomable, scrollable grid, lets the user pick the pages to print by clicking
// them, and prints the picked pages, each stretched over a whole sheet of paper, optionally
// with a page label ("第 %i 页", "(答案)第 %i 页") in its bottom-right corner.
//
// A page's print state (BmpDc::GetPrintState): questions 2 (print) or 1 (not), answers -2
// (print) or -1 (not); the dialog sets every page to print when it is built.
//
// Grid (all sizes from the first question page, PW x PH; zoom in eighths, 1..16, 4 at the
// start): thumbnails of TW = zoom x PW / 8 by TH = zoom x PH / 8 with gaps of 20; columns =
// (client width - 20) / (20 + TW), at least 1; position i at column i mod columns and row
// i / columns, left 20 + (TW + 20) x column, top 20 + (TH + 20) x row. Without interleaving
// the question pages come first, then the answer pages; interleaved, even positions hold
// question page i / 2 and odd positions answer page i / 2 (a missing page leaves its place
// empty). Sizes and positions are computed in floating point and truncated.
//
// Printing goes through a QPrinter chosen in a QPrintDialog that runs through
// plat::RunModal (tests answer it with a printer that writes a PDF file); besides the
// printers, the dialog offers printing into a PDF file, so a machine without a printer
// prints too. The page labels are
// drawn on the printed page, never into the preview's bitmaps, so printing again prints the
// same pages. User-interface thread only.
#include <QDialog>
#include <QImage>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class BmpDc;
class BmpDcArray;
class CPrintFrm;
class PrintHScroll;
class PrintVScroll;
class QAction;
class QPainter;
class QToolBar;

// The drawing surface of the preview: paints the grid and passes the mouse to the dialog.
class SORVANE_API CPrintView : public QWidget {
public:
    explicit CPrintView(CPrintFrm* frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    CPrintFrm* m_pFrame;
};

class SORVANE_API CPrintFrm : public QDialog {
public:
    // Child and command ids.
    enum : int {
        kViewId = 1,
        kVScrollId = 3,
        kHScrollId = 4,
        kPrint = 34855,
        kZoomIn = 34856,
        kZoomReset = 34857,
        kZoomOut = 34859,
        kClose = 34860,
        kLabels = 34861,
        kQuestions = 34862,
        kAnswers = 34863,
        kInterleave = 34864,
    };
    // Print states.
    enum : int { kQuestionPrint = 2, kQuestionSkip = 1, kAnswerPrint = -2, kAnswerSkip = -1 };
    static constexpr int kGap = 20;
    static constexpr int kMinZoom = 1;
    static constexpr int kMaxZoom = 16;
    static constexpr int kStartZoom = 4;
    static constexpr COLORREF kBackColor = RGB(120, 120, 120);
    static constexpr COLORREF kQuestionFrame = RGB(0, 0, 255);
    static constexpr COLORREF kAnswerFrame = RGB(255, 0, 0);

    // The dialog over the two lists (not owned: the caller frees them after the dialog);
    // every page is set to be printed.
    CPrintFrm(BmpDcArray& questions, BmpDcArray& answers, QWidget* parent = nullptr);
    ~CPrintFrm() override;

    // Lays the grid out for the content area (the client area below the toolbar), places
    // the scroll bars and the view. Does not refresh. Resizing the dialog calls it; zooming
    // and interleaving lay out again for the same area.
    void Layout(int clientWidth, int clientHeight);
    // Clamps the scroll positions, updates the buttons (enable and check states), the
    // scroll bars, and repaints the view.
    void Refresh();

    int GetZoom() const { return m_Zoom; }
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    CSize GetThumbSize() const;
    CSize GetContentSize() const { return {m_ContentWidth, m_ContentHeight}; }
    CPoint GetScrollPos() const { return {m_ScrollX, m_ScrollY}; }
    CPoint GetScrollMax() const { return {m_ScrollXMax, m_ScrollYMax}; }
    // The view's rectangle in the dialog.
    CRect GetViewRect() const { return m_ViewRect; }
    bool IsInterleaved() const;
    bool LabelsOn() const;

    // The grid: the number of positions, the page at a position (null: an empty place), a
    // position's thumbnail rectangle in content coordinates, and the position under a
    // content point (-1: none).
    int PositionCount() const;
    BmpDc* PageAtPosition(int position) const;
    bool IsAnswerPosition(int position) const;
    CRect ThumbRect(int position) const;
    int PositionAt(CPoint content) const;

    // The pages to print in print order, with their labels (question and answer pages
    // counted apart from 1); interleaved: a question page then an answer page.
    struct PrintItem {
        BmpDc* page;
        bool answer;
        std::wstring label;
    };
    std::vector<PrintItem> PagesToPrint() const;

    // Commands (toolbar ids).
    void OnCommand(int id);
    // The view's mouse, in view coordinates: a press and a release at the same point toggle
    // the page under it; a move with the button down drags the content instead.
    void OnViewPress(CPoint point);
    void OnViewRelease(CPoint point);
    void OnViewDrag(CPoint point);
    // The wheel: with Ctrl zoom (out for a negative delta), else scroll up by the delta.
    void OnWheel(int delta, bool control);
    void OnVScroll(int request, int thumb);
    void OnHScroll(int request, int thumb);
    // Paints the visible part of the grid (the view's size) with the painter.
    void PaintGrid(QPainter& painter, int width, int height);
    // Prints the chosen pages (34855); on success the dialog closes.
    void Print();

    QAction* GetAction(int id) const;
    CPrintView* GetView() const { return m_pView; }
    PrintVScroll* GetVScroll() const { return m_pVScroll; }
    PrintHScroll* GetHScroll() const { return m_pHScroll; }
    QToolBar* GetToolBar() const { return m_pToolBar; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetZoom(int zoom);
    void SetAll(BmpDcArray& pages, int state);
    bool AnyToPrint(const BmpDcArray& pages) const;
    // The thumbnail picture of a page at the current size.
    const QImage* Thumbnail(BmpDc* page);
    // Layout for the last content area.
    void LayoutAgain();
    void ClampScroll();

    BmpDcArray& m_Questions;
    BmpDcArray& m_Answers;
    QToolBar* m_pToolBar;
    PrintVScroll* m_pVScroll;
    PrintHScroll* m_pHScroll;
    CPrintView* m_pView;
    std::map<int, QAction*> m_Actions;
    int m_Zoom = kStartZoom;
    int m_ClientWidth = 0;
    int m_ClientHeight = 0;
    int m_Columns = 1;
    int m_Rows = 1;
    int m_ContentWidth = 0;
    int m_ContentHeight = 0;
    int m_ScrollX = 0;
    int m_ScrollY = 0;
    int m_ScrollXMax = 0;
    int m_ScrollYMax = 0;
    bool m_LaidOutInterleaved = false;
    CRect m_ViewRect;
    CPoint m_PressView;
    CPoint m_PressContent;
    bool m_bPressed = false;
    bool m_bDragged = false;
    std::map<const BmpDc*, std::unique_ptr<BmpDc>> m_Thumbs;
    CSize m_ThumbsSize;
};
