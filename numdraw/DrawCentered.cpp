/*
 * Draws centred text through numdraw::DrawLine.
 */
#include "numdraw/DrawCentered.h"

#include "numdraw/NumDraw.h"

void DrawTextCentered(const std::wstring& text, const CRect& rect, CDC* dc) {
    // The call dereferences dc, so null must stop here.
    if (dc)
        numdraw::DrawLine(*dc, text, rect, numdraw::kCentredLine);
}
