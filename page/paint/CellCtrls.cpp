/*
 * Paints controls as plain pictures inside cell rectangles; no control object outlives a call, so
 * rectangle, style, text and mouse point arrive afresh each time. Apart from the label, a control
 * fills its background first, then lays its frame over it, then its sign, text or arrow. Text goes
 * through one shared helper. Pressed looks combine the passed mouse point with the left button's
 * state at the moment of painting.
 */
#include "page/paint/CellCtrls.h"

#include <algorithm>

#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "page/paint/CommonRes.h"
#include "platform/runtime/InputState.h"

namespace {

// A null resource is allowed: the text then keeps the context's current font and takes the
// system's window text colour. Font, colour and mode are put back before returning.
void DrawResourceText(CDC* dc, CRect* rect, const std::wstring& text, CellResource* resource,
                      unsigned format) {
    if (!dc || !rect)
        return;
    const QFont oldFont = resource ? dc->SelectFont(resource->GetFont()) : dc->GetCurrentFont();
    const COLORREF oldColor =
        dc->SetTextColor(resource ? resource->GetTextColor() : GetSysColor(COLOR_WINDOWTEXT));
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, *rect, format);
    dc->SetBkMode(oldMode);
    dc->SetTextColor(oldColor);
    dc->SelectFont(oldFont);
}

// LineTo leaves out its end point, so callers pass an end one step past the last pixel they want.
void Stroke(CDC* dc, int x0, int y0, int x1, int y1) {
    dc->MoveTo(x0, y0);
    dc->LineTo(x1, y1);
}

}  // namespace

void CheckBoxCtrl::DrawCtrl(CDC* dc, CRect rect, int style, bool disabled) {
    if (!dc)
        return;
    dc->SetBkMode(TRANSPARENT);
    dc->FillSolidRect(rect, disabled ? RGB(192, 192, 192) : GetSysColor(COLOR_WINDOW));
    const int c = std::min(rect.right - rect.left, rect.bottom - rect.top);
    if (c - 6 < 6)
        return;
    CRect box{rect.left, rect.top, rect.left + c, rect.top + c};
    const QPen oldPen = dc->SelectStockPen(disabled ? WHITE_PEN : BLACK_PEN);
    const QBrush oldBrush = dc->SelectStockBrush(NULL_BRUSH);
    // The first matching frame bit wins. The two CommonRes frames also shrink box, by 2 pixels at
    // left and top and 1 at right and bottom, and the sign is laid out in what remains.
    if (style & CHECKBOX_RECESSED) {
        CommonRes::Draw3DRecess(dc, box);
    } else if (style & CHECKBOX_RAISED) {
        CommonRes::Draw3DRaised(dc, box);
    } else if (style & CHECKBOX_ROUND) {
        dc->Ellipse(box);
    } else {
        dc->Rectangle(box);
        box.left += 1;
        box.top += 1;
    }
    dc->SelectStockPen(disabled ? WHITE_PEN : BLACK_PEN);
    const int s = c - 6;
    if (style & CHECKBOX_TICK) {
        // A fifth of the box sets the tick's corners. A 20 x 20 square at (0, 0) leaves box (1, 1,
        // 20, 20), so x is 3.8 and the tick runs (4, 11), (8, 15), (16, 7).
        const double x = (box.right - box.left) / 5.0;
        const int x1 = static_cast<int>(box.left + x);
        const int y1 = static_cast<int>(box.bottom - 2 * x - 1);
        const int x2 = static_cast<int>(box.left + 2 * x);
        const int y2 = static_cast<int>(box.bottom - x - 1);
        const int x3 = static_cast<int>(box.right - x);
        const int y3 = static_cast<int>(box.top + 2 * x - 1);
        // The tick; thicker boxes get a second stroke one pixel lower-left and a third one
        // pixel higher.
        dc->MoveTo(x1, y1);
        dc->LineTo(x2, y2);
        dc->LineTo(x3, y3);
        if (s > 7) {
            dc->MoveTo(x1 - 1, y1);
            dc->LineTo(x2, y2 + 1);
            dc->LineTo(x3 + 1, y3);
        }
        if (s > 9) {
            dc->MoveTo(x1, y1 - 1);
            dc->LineTo(x2, y2 - 1);
            dc->LineTo(x3, y3 - 1);
        }
    } else if (style & CHECKBOX_ROUND) {
        box.DeflateRect(2, 2);
        dc->SelectStockBrush(disabled ? WHITE_BRUSH : BLACK_BRUSH);
        dc->Ellipse(box);
    } else if (style & CHECKBOX_CROSS) {
        box.right -= 2;
        box.bottom -= 2;
        box.left += 1;
        box.top += 1;
        // Ends lie one step outside the box because Stroke omits them: from (1, 1, 20, 20) the
        // insets give (2, 2, 18, 18), and both diagonals cover x 2 to 18. d shifts them sideways
        // to thicken the cross.
        auto cross = [&](int d) {
            Stroke(dc, box.left + d, box.top, box.right + 1 + d, box.bottom + 1);
            Stroke(dc, box.left + d, box.bottom, box.right + 1 + d, box.top - 1);
        };
        cross(0);
        if (s > 7)
            cross(1);
        if (s > 9)
            cross(-1);
    }
    dc->SelectBrush(oldBrush);
    dc->SelectPen(oldPen);
}

void EditCtrl::DrawCtrl(CDC* dc, CRect rect, std::wstring text, CellResource* resource,
                        bool disabled) {
    if (!dc)
        return;
    dc->FillSolidRect(rect, disabled ? RGB(204, 204, 204) : RGB(255, 255, 255));
    // rect is this call's own copy; the frame shrinks it, so the text is laid out in the smaller
    // rectangle.
    CommonRes::Draw3DRecess(dc, rect);
    DrawTextW(dc, &rect, text, resource);
}

void EditCtrl::DrawTextW(CDC* dc, CRect* rect, std::wstring text, CellResource* resource) {
    DrawResourceText(dc, rect, text, resource, DT_VCENTER | DT_SINGLELINE);
}

void PushButtonCtrl::DrawCtrl(CDC* dc, CRect rect, CPoint mouse, std::wstring caption,
                              CellResource* resource, bool disabled) {
    if (!dc)
        return;
    dc->FillSolidRect(rect, disabled ? RGB(204, 204, 204) : GetSysColor(COLOR_BTNFACE));
    const bool pressed =
        !disabled && plat::IsKeyDown(plat::VK_LBUTTON) && CommonRes::OverRect(rect, mouse);
    CommonRes::DrawDepthFrame(dc, rect, pressed);
    // The caption moves with the frame's depth to look pushed in; without a resource no caption is
    // drawn, unlike the edit box's text.
    CRect captionRect = rect;
    if (pressed)
        captionRect.OffsetRect(CommonRes::Depth(), CommonRes::Depth());
    if (resource && !caption.empty())
        DrawTextW(dc, &captionRect, caption, resource);
}

void PushButtonCtrl::DrawTextW(CDC* dc, CRect* rect, std::wstring text, CellResource* resource) {
    DrawResourceText(dc, rect, text, resource, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void StaticCtrl::DrawCtrl(CDC* dc, CRect rect, std::wstring text, CellResource* resource) {
    DrawResourceText(dc, &rect, text, resource, DT_VCENTER | DT_SINGLELINE);
}

namespace {

CRect SpinHalf(const CRect& rect, bool upper) {
    const int middle = rect.top + (rect.bottom - rect.top) / 2;
    return upper ? CRect{rect.left, rect.top, rect.right, middle}
                 : CRect{rect.left, middle, rect.right, rect.bottom};
}

// A small filled arrow centred in the rectangle, pointing up or down.
void DrawArrow(CDC* dc, const CRect& rect, bool up, bool disabled) {
    const int cx = (rect.left + rect.right) / 2;
    const int cy = (rect.top + rect.bottom) / 2;
    // At least 1, so a tiny button still gets a two-row arrow. A 16 x 10 rectangle gives 2: rows
    // of 1, 3 and 5 pixels, the widest at the bottom for up and at the top for down.
    const int half = std::max(1, std::min(rect.Width(), rect.Height()) / 4);
    const QPen oldPen = dc->SelectStockPen(disabled ? WHITE_PEN : BLACK_PEN);
    for (int row = 0; row <= half; ++row) {
        const int y = up ? cy - half / 2 + row : cy + half / 2 - row;
        Stroke(dc, cx - row, y, cx + row + 1, y);
    }
    dc->SelectPen(oldPen);
}

}  // namespace

void SpinButtonCtrl::DrawCtrl(CDC* dc, CRect rect, CPoint mouse, bool disabled) {
    if (!dc)
        return;
    const bool held = !disabled && plat::IsKeyDown(plat::VK_LBUTTON);
    for (const bool upper : {true, false}) {
        const CRect half = SpinHalf(rect, upper);
        dc->FillSolidRect(half, disabled ? RGB(204, 204, 204) : GetSysColor(COLOR_BTNFACE));
        const bool pressed = held && CommonRes::OverRect(half, mouse);
        CommonRes::DrawDepthFrame(dc, half, pressed);
        DrawArrow(dc, half, upper, disabled);
    }
}

int SpinButtonCtrl::ClickedUpDown(CRect rect, CPoint point) {
    if (!CommonRes::OverRect(rect, point))
        return 0;
    // Uses the same split as the drawing, where an odd height gives its extra row to the lower
    // half. In (0, 0, 20, 21) y 9 gives 1, while y 10 and the edge y 21 give 2.
    return point.y < SpinHalf(rect, true).bottom ? 1 : 2;
}
