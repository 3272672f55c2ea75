/*
 * Draws single lines, recurring dots and fraction blocks from ready texts, placing everything by
 * text extents in the context's current font. DrawLine reports where its text starts and whether
 * it fitted, which a caller needs before it can ask DrawRecurringDots for dots. DrawFraction takes
 * the block's size from MeasureFraction and then works out the same widths again cell by cell, so
 * the two must change together.
 */
#include "numdraw/NumDraw.h"

#include <QBrush>
#include <algorithm>

#include "numdraw/DrawCentered.h"

namespace numdraw {

namespace {

const wchar_t kWideChar[] = L"\u5E57";  // 幗

int Width(const CDC& dc, const std::wstring& text) {
    return text.empty() ? 0 : dc.GetTextExtent(text).cx;
}

// A text centred in its cell, when there is one.
void DrawCell(CDC& dc, const std::wstring& text, const CRect& cell) {
    if (!text.empty())
        DrawTextCentered(text, cell, &dc);
}

}  // namespace

CSize WideCharExtent(const CDC& dc) {
    return dc.GetTextExtent(kWideChar);
}

std::wstring BeforeColon(const std::wstring& text, bool* hadColon) {
    const size_t colon = text.find(L':');
    if (hadColon)
        *hadColon = colon != std::wstring::npos;
    // Without a ':' the position is npos, and substr returns the whole text.
    return text.substr(0, colon);
}

bool DrawLine(CDC& dc, const std::wstring& text, const CRect& rect, unsigned format,
              int* textLeft) {
    const int half = WideCharExtent(dc).cx / 2;
    CRect wide = rect;
    wide.InflateRect(half, 0);
    const int width = dc.GetTextExtent(text).cx;
    // A centred text wider than the widened rectangle gives a start left of it; the function then
    // returns false.
    if (textLeft)
        *textLeft = (format & DT_CENTER) ? wide.left + (wide.Width() - width) / 2 : wide.left;
    dc.DrawText(text, wide, format);
    return width <= wide.Width();
}

void DrawRecurringDots(CDC& dc, const std::wstring& text, int left, int top, int bottom,
                       int recurring) {
    const size_t length = text.size();
    // Past this check both indexes used below, length - 1 and length - recurring, lie inside the
    // text.
    if (recurring <= 0 || length < static_cast<size_t>(recurring))
        return;
    const CSize unit = WideCharExtent(dc);
    const int r = std::max(1, unit.cx / 10);
    const int y = top + (bottom - top - unit.cy) / 2;
    // The centre of the character at index i of the text.
    auto centre = [&](size_t i) {
        // Averages the widths of the text before the character and through it: 50 and 70 give left
        // + 60.
        return left + (Width(dc, text.substr(0, i)) + Width(dc, text.substr(0, i + 1))) / 2;
    };
    const COLORREF color = dc.GetTextColor();
    // Saved before the pen and brush are selected, so that RestoreDC brings back the caller's.
    const int saved = dc.SaveDC();
    dc.SelectPen(MakePen(PS_SOLID, 1, color));
    dc.SelectBrush(QBrush(ToQColor(color)));
    auto dot = [&](int x) { dc.Ellipse({x - r, y - r, x + r, y + r}); };
    dot(centre(length - 1));
    // In "0.123" with 2 recurring digits the dots go over index 4 and index 3; with 1 the two
    // indexes would coincide.
    if (recurring > 1)
        dot(centre(length - static_cast<size_t>(recurring)));
    dc.RestoreDC(saved);
}

CSize MeasureFraction(const CDC& dc, const FractionTexts& texts) {
    const CSize whole = dc.GetTextExtent(texts.whole);
    const CSize numerator = dc.GetTextExtent(texts.numerator);
    const CSize denominator = dc.GetTextExtent(texts.denominator);
    const CSize tail = dc.GetTextExtent(texts.tail);
    const int width =
        Width(dc, texts.whole) + std::max(numerator.cx, denominator.cx) + Width(dc, texts.tail);
    const int height = std::max({whole.cy, numerator.cy + denominator.cy, tail.cy});
    return {width, height};
}

void DrawFraction(CDC& dc, const FractionTexts& texts, const CRect& rect) {
    const CSize block = MeasureFraction(dc, texts);
    // A block larger than the rectangle gets a negative offset and overhangs it on both sides.
    const int left = rect.left + (rect.Width() - block.cx) / 2;
    const int top = rect.top + (rect.Height() - block.cy) / 2;
    const int bottom = top + block.cy;

    int x = left;
    const int wholeWidth = Width(dc, texts.whole);
    DrawCell(dc, texts.whole, {x, top, x + wholeWidth, bottom});
    x += wholeWidth;

    const CSize numerator = dc.GetTextExtent(texts.numerator);
    const CSize denominator = dc.GetTextExtent(texts.denominator);
    const int column = std::max(numerator.cx, denominator.cx);
    // Centres the column within the block when the whole part or the tail is taller.
    const int columnTop = top + (block.cy - numerator.cy - denominator.cy) / 2;
    const int line = columnTop + numerator.cy;
    DrawCell(dc, texts.numerator, {x, columnTop, x + column, line});
    DrawCell(dc, texts.denominator, {x, line, x + column, line + denominator.cy});
    // With a "幗" 40 high the bar is 2 thick and runs from line - 1 to line + 1.
    const int thickness = std::max(1, WideCharExtent(dc).cy / 18);
    const int barTop = line - thickness / 2;
    dc.FillSolidRect({x, barTop, x + column, barTop + thickness}, dc.GetTextColor());
    x += column;

    DrawCell(dc, texts.tail, {x, top, x + Width(dc, texts.tail), bottom});
}

}  // namespace numdraw
