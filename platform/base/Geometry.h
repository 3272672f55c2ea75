#pragma once
// Points, sizes and rectangles of model code, with the system's meaning: right and bottom are
// the edges just past the rectangle, so width = right - left and height = bottom - top. All
// three are aggregates ({x, y}, {cx, cy}, {left, top, right, bottom}); Qt's geometry types
// appear only where a QPainter call is made.
#include <cstdint>

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;

    bool operator==(const CPoint&) const = default;
};

struct CSize {
    int32_t cx = 0;
    int32_t cy = 0;

    bool operator==(const CSize&) const = default;
};

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const CRect&) const = default;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    CSize Size() const { return {right - left, bottom - top}; }
    CPoint TopLeft() const { return {left, top}; }
    CPoint BottomRight() const { return {right, bottom}; }
    CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    // True when the width or the height is not positive.
    bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Right and bottom edges excluded, as the system's hit test of a rectangle.
    bool PtInRect(CPoint p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    void SetRect(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    void OffsetRect(int32_t dx, int32_t dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void InflateRect(int32_t dx, int32_t dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int32_t dx, int32_t dy) { InflateRect(-dx, -dy); }
    // Exchanges the edges where right < left or bottom < top.
    void NormalizeRect() {
        if (right < left) {
            int32_t t = left;
            left = right;
            right = t;
        }
        if (bottom < top) {
            int32_t t = top;
            top = bottom;
            bottom = t;
        }
    }
};
