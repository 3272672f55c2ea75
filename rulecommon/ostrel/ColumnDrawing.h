#pragma once
// Lines of the column templates (inside the rule library), drawn in a colour on the context.
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;

// A rule line: a bar filled across [left, right) and centred on y, max(1, lineHeight / 18)
// pixels thick.
void DrawRuleBar(CDC* dc, int left, int right, int y, int lineHeight, COLORREF color);

// The long-division bracket in the cell: an arc bulging to the right from the cell's top to its
// bottom, and the bar along the cell's top from the arc to barRight.
void DrawDivisionBracket(CDC* dc, const CRect& cell, int barRight, COLORREF color);
