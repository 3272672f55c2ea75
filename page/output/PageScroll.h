#pragma once
// The scroll bars of the page control: the page's own (PageVScroll, PageHScroll) and those of
// the focused block (OSVScroll, OSHScroll); and those of the print preview (PrintVScroll,
// PrintHScroll). They are thin: a user request (line, page, thumb,
// top, bottom) is handed to their owner as a scroll request with the thumb position, the
// owner computes the new position (ScrollPosition) and sets the bar again.
//
// A vertical bar shows positions in units of content height / 32768 + 1, so that positions
// of a very tall sheet stay in the range a scroll bar was made for; the thumb position times
// the unit is the position in pixels.
#include <QScrollBar>
#include <functional>

#include "page/paint/SorvaneApi.h"

// Scroll requests, with the system's values (left and up share theirs).
enum : int {
    SB_LINEUP = 0,
    SB_LINEDOWN = 1,
    SB_PAGEUP = 2,
    SB_PAGEDOWN = 3,
    SB_THUMBPOSITION = 4,
    SB_THUMBTRACK = 5,
    SB_TOP = 6,
    SB_BOTTOM = 7,
    SB_ENDSCROLL = 8,
};

// The position after a request: pos -/+ line or page, the thumb (already in pixels), 0 or the
// maximum; clamped to [0, maximum]. Other requests keep the position.
SORVANE_API int ScrollPosition(int request, int pos, int maximum, int line, int page, int thumb);

// The unit of a vertical bar for a content height.
inline int ScrollUnit(int contentHeight) {
    return (contentHeight > 0 ? contentHeight : 0) / 32768 + 1;
}

class SORVANE_API ScrollBarBase : public QScrollBar {
public:
    using Handler = std::function<void(int request, int thumb)>;

    ScrollBarBase(Qt::Orientation orientation, QWidget* parent, Handler handler);

    // The bar's range (0..total), page and position, all in pixels; a vertical bar divides
    // them by its unit.
    void SetScrollInfo(int total, int page, int position);
    int GetUnit() const { return m_Unit; }

private:
    void OnAction(int action);

    Handler m_Handler;
    int m_Unit = 1;
};

class SORVANE_API PageVScroll : public ScrollBarBase {
public:
    PageVScroll(QWidget* parent, Handler handler);
};

class SORVANE_API PageHScroll : public ScrollBarBase {
public:
    PageHScroll(QWidget* parent, Handler handler);
};

class SORVANE_API OSVScroll : public ScrollBarBase {
public:
    OSVScroll(QWidget* parent, Handler handler);
};

class SORVANE_API OSHScroll : public ScrollBarBase {
public:
    OSHScroll(QWidget* parent, Handler handler);
};

// The print preview's bars (PrintFrm.h).
class SORVANE_API PrintVScroll : public ScrollBarBase {
public:
    PrintVScroll(QWidget* parent, Handler handler);
};

class SORVANE_API PrintHScroll : public ScrollBarBase {
public:
    PrintHScroll(QWidget* parent, Handler handler);
};
