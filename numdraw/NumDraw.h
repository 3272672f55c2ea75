#pragma once
// Drawing helpers shared by the number kinds' adapters (KindDraw.cpp) and the fraction's
// drawing (FengShuDraw.cpp). They measure and draw in the context's selected font and text
// colour and leave its state as they found it.
#include <string>

#include "page/paint/CDC.h"
#include "platform/base/Geometry.h"

namespace numdraw {

// One line centred both ways, cut with an ellipsis at its end (0x8025).
constexpr unsigned kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
// One line from the left edge, centred vertically, cut with an ellipsis at its end (0x8024).
constexpr unsigned kLeftLine = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// The extent of "幗" in the selected font: the unit of the kinds' margins, dots and bars.
CSize WideCharExtent(const CDC& dc);

// The text before the first ':' (the recurring count of a decimal follows it); *hadColon
// tells whether there was one.
std::wstring BeforeColon(const std::wstring& text, bool* hadColon = nullptr);

// Draws the text on one line in the rectangle widened on both sides by half the width of
// "幗" (the slack that keeps a text drawn in a rectangle of its own width whole). *textLeft
// is where the text starts. False when the text was cut (it is wider than the widened
// rectangle).
bool DrawLine(CDC& dc, const std::wstring& text, const CRect& rect, unsigned format,
              int* textLeft = nullptr);

// The dots of a recurring decimal. text is the drawn text up to and including the last
// recurring digit, starting at x = left on a line centred vertically between top and bottom;
// recurring is the number of recurring digits at its end. Filled circles in the text colour
// of radius (width of "幗") / 10 (at least 1), centred on the line's upper edge: one over the
// last digit and, for more than one recurring digit, one over the first digit of the block.
void DrawRecurringDots(CDC& dc, const std::wstring& text, int left, int top, int bottom,
                       int recurring);

// A fraction laid out from texts: the whole part (none when empty) on the left, vertically
// centred; a column as wide as the wider of numerator and denominator with the numerator
// over the denominator and a bar between them; a tail text (none when empty) on the right.
struct FractionTexts {
    std::wstring whole;
    std::wstring numerator;
    std::wstring denominator;
    std::wstring tail;
};
// Width: whole + column + tail; height: the largest of the whole's, numerator's plus
// denominator's and tail's heights.
CSize MeasureFraction(const CDC& dc, const FractionTexts& texts);
// The block of MeasureFraction's size centred in the rectangle; each text centred in its cell
// (kCentredLine, widened); the bar as wide as the column, max(1, (height of "幗") / 18)
// thick, centred on the line between numerator and denominator, in the text colour.
void DrawFraction(CDC& dc, const FractionTexts& texts, const CRect& rect);

}  // namespace numdraw
