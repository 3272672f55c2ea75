#pragma once
// The look of a check box, an edit box and a push button drawn inside a cell rectangle,
// without any window (templates of the section combiner draw their controls with them).
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class CellResource;

// Check box styles: the frame (recessed, raised, round; else a square) and the sign.
enum : int {
    CHECKBOX_RECESSED = 0x100,
    CHECKBOX_RAISED = 0x200,
    CHECKBOX_ROUND = 0x400,  // also the dot sign when no tick is asked for
    CHECKBOX_CROSS = 0x80,
    CHECKBOX_TICK = 0x1000,
};

class SORVANE_API CheckBoxCtrl {
public:
    // Background, then the box (side = the smaller of width and height) with its frame and
    // sign; a rectangle smaller than 12 x 12 shows only the background.
    static void DrawCtrl(CDC* dc, CRect rect, int style, bool disabled);
};

class SORVANE_API EditCtrl {
public:
    // Grey when disabled, else white; a recessed frame; the text inside it.
    static void DrawCtrl(CDC* dc, CRect rect, std::wstring text, CellResource* resource,
                         bool disabled);
    // Left-aligned, vertically centred, one line, in the resource's font and text colour.
    static void DrawTextW(CDC* dc, CRect* rect, std::wstring text, CellResource* resource);
};

class SORVANE_API PushButtonCtrl {
public:
    // Button face; pressed while the left button is down on it (and it is enabled), else
    // raised; the caption centred in the resource's font.
    static void DrawCtrl(CDC* dc, CRect rect, CPoint mouse, std::wstring caption,
                         CellResource* resource, bool disabled);
    // Centred, one line, in the resource's font and text colour.
    static void DrawTextW(CDC* dc, CRect* rect, std::wstring text, CellResource* resource);
};

class SORVANE_API StaticCtrl {
public:
    // A label: the text left-aligned and vertically centred on one line, no background.
    static void DrawCtrl(CDC* dc, CRect rect, std::wstring text, CellResource* resource);
};

// An up-down pair stacked in one rectangle: the upper half steps up, the lower half down.
class SORVANE_API SpinButtonCtrl {
public:
    // Both halves as raised buttons with their arrows; the half under the mouse looks pressed
    // while the left button is down (and the control is enabled).
    static void DrawCtrl(CDC* dc, CRect rect, CPoint mouse, bool disabled);
    // 1 when the point lies on the upper half, 2 on the lower half (edges included), else 0.
    static int ClickedUpDown(CRect rect, CPoint point);
};
