/*
 * Turns a FengShu into the texts of a numdraw fraction block, so that measuring and drawing share
 * one layout.
 */
#include "numdraw/FengShuDraw.h"

#include <string>

#include "numdraw/NumDraw.h"

namespace {

numdraw::FractionTexts Texts(const FengShu& f) {
    if (f.m_bText)
        return {f.m_ZhengShuF, f.m_FengZiF, f.m_FengMuF, {}};
    // A whole part of 0 becomes an empty text and takes no width: 0, 7, 8 shows as 7 over 8.
    return {f.m_ZhengShu != 0 ? std::to_wstring(f.m_ZhengShu) : std::wstring(),
            std::to_wstring(f.m_FengZi),
            std::to_wstring(f.m_FengMu),
            {}};
}

}  // namespace

CSize GetFengShuTextSize(CDC& dc, const FengShu& f) {
    return numdraw::MeasureFraction(dc, Texts(f));
}

void DrawFengShu(CDC& dc, const FengShu& f, int left, int top, int right, int bottom) {
    numdraw::DrawFraction(dc, Texts(f), {left, top, right, bottom});
}
