#pragma once
// The drawing surface of a page control: the page model paints the sheet on it, and every
// mouse and key event of the sheet goes through it to the page model (PageData) and the
// focused block. It owns the focused block's scroll bars and the in-place editor, and keeps
// an optional back bitmap for double buffering. Thin: it translates Qt's events (keys through
// the platform's key table) and paints; layout is the page control's.
// User-interface thread only.
#include <QImage>
#include <QWidget>
#include <cstdint>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellDataOneSet;
class CellEdit;
class OSHScroll;
class OSVScroll;
class iPageHost;

class SORVANE_API CPageView : public QWidget {
public:
    // A child of the host's control window, with the in-place editor as its own child.
    explicit CPageView(iPageHost* host);
    ~CPageView() override;

    CellEdit* GetCellEdit() const { return m_pEdit; }
    OSVScroll* GetBlockVScroll() const { return m_pVScroll; }
    OSHScroll* GetBlockHScroll() const { return m_pHScroll; }

    // Double buffering: the sheet is painted into a back bitmap of the view's size and copied.
    void SetDoubleBuffer(bool on);
    bool HasBackBitmap() const { return !m_Back.isNull(); }
    // Repaints, places the focused block's scroll bars next to it and updates the cell
    // toolbar and the bars.
    void Refresh();
    // The wheel: the sheet moves up by the delta (clamped), and the control is laid out again.
    void OnMouseWheel(int delta);
    // A request of the focused block's bars: line 32 and page 64 across, 8 and 16 down.
    void OnBlockScroll(bool vertical, int request, int thumb);
    // The pointer in view coordinates, as the last mouse event left it; far off the sheet
    // when it left the view.
    CPoint GetCursor() const { return m_Cursor; }
    // The cursor shape of a drag mode.
    static Qt::CursorShape CursorForDragMode(int mode);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The focused block while it is on the page, else null.
    CellDataOneSet* FocusedBlock();
    void PlaceBlockScrollBars();
    void MakeBackBitmap();

    iPageHost* m_pControl;
    OSVScroll* m_pVScroll;
    OSHScroll* m_pHScroll;
    CellEdit* m_pEdit;
    QImage m_Back;
    bool m_bDoubleBuffer = false;
    CPoint m_Cursor{-100000, -100000};
    intptr_t m_LastTipId = 0;
};
