#pragma once
// Measuring and drawing a fraction (the foundation's FengShu, which cannot see the paint
// context): the whole part, when not 0, on the left; the numerator over the denominator with
// a fraction bar between them. A text form is laid out the same way from its three texts (a
// whole-part text only when not empty).
#include "foundation/records/FengShu.h"
#include "platform/base/Geometry.h"

class CDC;

// Width: the whole part's width (when shown) + the wider of numerator and denominator;
// height: the larger of the whole part's height and the numerator's plus the denominator's.
CSize GetFengShuTextSize(CDC& dc, const FengShu& f);
// The fraction centred in the rectangle, in the context's font and text colour.
void DrawFengShu(CDC& dc, const FengShu& f, int left, int top, int right, int bottom);
