/*
 * Splits a conversion row into parts, measures them and draws them from left to right. Drawing
 * asks the measuring functions for each part's width and cuts that much off the rectangle with
 * gCmd::RectL_X, which moves the left edge of the rectangle passed to it. Parts therefore fit only
 * if the font is the same as when the rectangle was measured, and a change to one side needs the
 * same change on the other.
 */
#include "rulerows/unitdraw/UnitDraw.h"

#include <algorithm>
#include <string>
#include <vector>

#include "numdraw/DrawCentered.h"
#include "numdraw/KindDraw.h"
#include "page/paint/CDC.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/unitrows/GroupUnit.h"
#include "rulerows/unitrows/OneUnit.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

namespace {

CSize Beside(CSize sum, CSize part) {
    return {sum.cx + part.cx, std::max(sum.cy, part.cy)};
}

// One part of a row: a series or an operator symbol, in drawing order.
struct RowPart {
    // When this is null the part is the symbol. It points into the row, which must outlive the
    // list.
    const GroupUnit* group = nullptr;
    wchar_t symbol = 0;
};

std::vector<RowPart> PartsOf(const UnitConvCoreRow& row) {
    // With neither LP nor RP set there are three parts, with both seven. The last is a series in
    // each case, which DrawRow relies on for the answer colour.
    std::vector<RowPart> parts{{&row.m_GU_LL, 0}};
    if (row.LP != UnitConvCoreRow::kNone) {
        parts.push_back({nullptr, gCmd::GetSymbolByOpeValue(row.LP)});
        parts.push_back({&row.m_GU_LR, 0});
    }
    parts.push_back({nullptr, gCmd::GetSymbolByOpeValue(row.m_nRelation)});
    parts.push_back({&row.m_GU_RL, 0});
    if (row.RP != UnitConvCoreRow::kNone) {
        parts.push_back({nullptr, gCmd::GetSymbolByOpeValue(row.RP)});
        parts.push_back({&row.m_GU_RR, 0});
    }
    return parts;
}

CSize PartSize(CDC& dc, const RowPart& part) {
    return part.group ? GetGroupSize(dc, *part.group)
                      : dc.GetTextExtent(std::wstring(1, part.symbol));
}

}  // namespace

CSize GetUnitSize(CDC& dc, const OneUnit& unit) {
    return Beside(YLSDraw(unit.m_RandData).GetTextSize(dc), dc.GetTextExtent(unit.NAME));
}

void DrawUnit(CDC& dc, const OneUnit& unit, CRect rect, std::optional<COLORREF> valueColor) {
    const YLSDraw drawn(unit.m_RandData);
    // After this cut rect is just the name's part, so the name and the frame below leave the value
    // uncovered.
    const CRect value = gCmd::RectL_X(rect, drawn.GetTextSize(dc).cx);
    const COLORREF textColor = dc.GetTextColor();
    if (valueColor)
        dc.SetTextColor(*valueColor);
    drawn.Draw(dc, value.left, value.top, value.right, value.bottom);
    dc.SetTextColor(textColor);
    DrawTextCentered(unit.NAME, rect, &dc);
    if (unit.T != 1)
        return;
    const int saved = dc.SaveDC();
    dc.SelectPen(MakePen(PS_SOLID, 1, RGB(0, 0, 0)));
    dc.MoveTo(rect.left, rect.top);
    dc.LineTo(rect.right, rect.top);
    dc.LineTo(rect.right, rect.bottom);
    dc.LineTo(rect.left, rect.bottom);
    dc.LineTo(rect.left, rect.top);
    dc.RestoreDC(saved);
}

CSize GetGroupSize(CDC& dc, const GroupUnit& group) {
    CSize size{0, 0};
    // m_RandOU holds the smallest unit first, hence the reverse walk here and in DrawGroup. An
    // empty series measures 0 by 0.
    for (auto unit = group.m_RandOU.rbegin(); unit != group.m_RandOU.rend(); ++unit)
        size = Beside(size, GetUnitSize(dc, *unit));
    return size;
}

void DrawGroup(CDC& dc, const GroupUnit& group, CRect rect, std::optional<COLORREF> valueColor) {
    for (auto unit = group.m_RandOU.rbegin(); unit != group.m_RandOU.rend(); ++unit)
        DrawUnit(dc, *unit, gCmd::RectL_X(rect, GetUnitSize(dc, *unit).cx), valueColor);
}

CSize GetRowSize(CDC& dc, const UnitConvCoreRow& row) {
    CSize size{0, 0};
    for (const RowPart& part : PartsOf(row))
        size = Beside(size, PartSize(dc, part));
    return size;
}

void DrawRow(CDC& dc, const UnitConvCoreRow& row, CRect rect, std::optional<COLORREF> answerColor) {
    const std::vector<RowPart> parts = PartsOf(row);
    // Has to be a reference: the address of a copy would never equal that of the last element, and
    // the answer colour would not be used.
    for (const RowPart& part : parts) {
        const CRect slice = gCmd::RectL_X(rect, PartSize(dc, part).cx);
        if (part.group)
            DrawGroup(dc, *part.group, slice, &part == &parts.back() ? answerColor : std::nullopt);
        else
            DrawTextCentered(std::wstring(1, part.symbol), slice, &dc);
    }
}
