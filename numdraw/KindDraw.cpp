/*
 * Measures and draws the number kinds for their adapters. Both methods of an adapter derive the
 * shown text in the same way, which lets a caller measure first and then draw into a rectangle of
 * that size. Plain texts go to DrawTextCentered, decimals to DrawLine and then DrawRecurringDots,
 * fractions to the fraction block. The adapters of YLS and YLSRange pick the part in force and
 * hand it to that part's own drawing.
 */
#include "numdraw/KindDraw.h"

#include <string>

#include "numdraw/DrawCentered.h"
#include "numdraw/FengShuDraw.h"
#include "numdraw/NumDraw.h"

namespace {

// The texts of a fraction range as drawn: the part ranges' texts as a fraction, then the
// condition.
numdraw::FractionTexts ShownTexts(const FSRange& range) {
    return {range.m_ZS.GetText(), range.m_FZ.GetText(), range.m_FM.GetText(),
            range.GetConditionText()};
}

}  // namespace

template <>
CSize ZSRangeDraw::GetTextSize(CDC& dc) const {
    return dc.GetTextExtent(m_value->GetText());
}

template <>
void ZSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    DrawTextCentered(m_value->GetText(), {left, top, right, bottom}, &dc);
}

template <>
CSize XiaoShuDraw::GetTextSize(CDC& dc) const {
    const XiaoShu& d = *m_value;
    // In a text form (BF) a ':' belongs to the text, as in "a.5:2", and stays; otherwise "0.3:1"
    // is measured as "0.3".
    return dc.GetTextExtent(d.BF ? d.GetText() : numdraw::BeforeColon(d.GetText()));
}

template <>
void XiaoShuDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    const XiaoShu& d = *m_value;
    const std::wstring shown = d.BF ? d.GetText() : numdraw::BeforeColon(d.GetText());
    int textLeft = 0;
    const bool whole =
        numdraw::DrawLine(dc, shown, {left, top, right, bottom}, numdraw::kCentredLine, &textLeft);
    // Dots are placed by measuring prefixes of the shown text, so they fit only when no ellipsis
    // has replaced its end.
    if (!d.BF && d.CB > 0 && whole)
        numdraw::DrawRecurringDots(dc, shown, textLeft, top, bottom, d.CB);
}

template <>
CSize XSRangeDraw::GetTextSize(CDC& dc) const {
    return dc.GetTextExtent(numdraw::BeforeColon(m_value->GetText()));
}

template <>
void XSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    bool recurring = false;
    const std::wstring shown = numdraw::BeforeColon(m_value->GetText(), &recurring);
    const CSize size = dc.GetTextExtent(shown);
    // The rectangle is first cut to the text's extent, so a left-aligned text still lands near the
    // centre: in a span of 0 to 640 a text 200 wide gets x = 220, and DrawLine's widening then
    // starts it half a "幗" further left.
    const int x = left + (right - left - size.cx) / 2;
    const int y = top + (bottom - top - size.cy) / 2;
    int textLeft = 0;
    const bool whole = numdraw::DrawLine(dc, shown, {x, y, x + size.cx, y + size.cy},
                                         numdraw::kLeftLine, &textLeft);
    if (!recurring || !whole)
        return;
    // "[0, 5].[05, 25" ends with the upper bound's digits, "[0, 5].[05" with the lower's.
    const int places = m_value->CB;
    // Each bound is dotted by cutting the text after its last digit; both prefixes start at
    // textLeft. "[0, 0].[05, 25]" with 2 places gives "[0, 0].[05, 25" (dots over 2 and 5), then
    // "[0, 0].[05" (over 0 and 5).
    const std::wstring upper = shown.substr(0, shown.rfind(L']'));
    numdraw::DrawRecurringDots(dc, upper, textLeft, y, y + size.cy, places);
    const size_t comma = upper.rfind(L',');
    if (comma != std::wstring::npos)
        numdraw::DrawRecurringDots(dc, upper.substr(0, comma), textLeft, y, y + size.cy, places);
}

template <>
CSize FSRangeDraw::GetTextSize(CDC& dc) const {
    return numdraw::MeasureFraction(dc, ShownTexts(*m_value));
}

template <>
void FSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    numdraw::DrawFraction(dc, ShownTexts(*m_value), {left, top, right, bottom});
}

template <>
CSize YLSDraw::GetTextSize(CDC& dc) const {
    const YLS& v = *m_value;
    switch (v.WO) {
        case YLS::kDecimal:
            // The temporary adapter points at a member of the value, not at a copy, so its pointer
            // holds for the whole call.
            return XiaoShuDraw(v.XS).GetTextSize(dc);
        case YLS::kFraction:
            return GetFengShuTextSize(dc, v.FS);
        default:
            return dc.GetTextExtent(v.GetText());
    }
}

template <>
void YLSDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    const YLS& v = *m_value;
    // The cases must pair with those in GetTextSize, or the measured size would belong to another
    // layout.
    switch (v.WO) {
        case YLS::kDecimal:
            XiaoShuDraw(v.XS).Draw(dc, left, top, right, bottom);
            break;
        case YLS::kFraction:
            DrawFengShu(dc, v.FS, left, top, right, bottom);
            break;
        default:
            DrawTextCentered(v.GetText(), {left, top, right, bottom}, &dc);
            break;
    }
}

template <>
CSize YLSRangeDraw::GetTextSize(CDC& dc) const {
    const YLSRange& r = *m_value;
    switch (r.Kind()) {
        case YLS::kInteger:
            return ZSRangeDraw(r.m_ZS).GetTextSize(dc);
        case YLS::kDecimal:
            return XSRangeDraw(r.m_XS).GetTextSize(dc);
        // Whatever is neither integer nor decimal is measured as the fraction range; Draw falls
        // back the same way.
        default:
            return FSRangeDraw(r.m_FS).GetTextSize(dc);
    }
}

template <>
void YLSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const {
    const YLSRange& r = *m_value;
    switch (r.Kind()) {
        case YLS::kInteger:
            ZSRangeDraw(r.m_ZS).Draw(dc, left, top, right, bottom);
            break;
        case YLS::kDecimal:
            XSRangeDraw(r.m_XS).Draw(dc, left, top, right, bottom);
            break;
        default:
            FSRangeDraw(r.m_FS).Draw(dc, left, top, right, bottom);
            break;
    }
}
