/*
 * Draws a formula row on a device context, handing a range row to YLSRangeDraw and printing other
 * rows as text; both methods read the row afresh on each call.
 */
#include "rulerows/lumdar/FormulaRowDraw.h"

#include "numdraw/KindDraw.h"
#include "page/paint/CDC.h"

CSize FormulaRowDraw::GetTextSize(CDC& dc) const {
    return dc.GetTextExtent(m_row->GetText());
}

void FormulaRowDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    if (m_row->m_nKind == FormulaCoreRow::kRange) {
        YLSRangeDraw(m_row->m_range).Draw(dc, left, top, right, bottom);
        return;
    }
    CRect rect{left, top, right, bottom};
    dc.DrawText(m_row->GetText(), rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
}
