#pragma once
// The centred one-line text of the number kinds and of the rules' cells: the rectangle is
// widened on both sides by half the width of "幗" in the context's font (the slack that keeps a
// text drawn in a rectangle of its own width whole), and the text is drawn in it on one line,
// centred both ways, with an ellipsis at its end when it still does not fit (DT_CENTER,
// DT_VCENTER, DT_SINGLELINE, DT_END_ELLIPSIS). It draws in the context's selected font and text
// colour and leaves its state as it found it. A null context draws nothing.
#include <string>

#include "platform/base/Geometry.h"

class CDC;

void DrawTextCentered(const std::wstring& text, const CRect& rect, CDC* dc);
