/*
 * Splits a sheet rectangle into numbered parts and paints one part per call, scaled to the paper.
 * PrintInit must come first: it stores the parts, the ratios and the printable offset, and
 * PrintPage only reads them, so pages can be drawn in any order or repeated. Margins are read by
 * PrintInit alone, so a changed margin takes effect at the next PrintInit. The context given to
 * PrintPage needs the resolution of the one that was measured.
 */
#include "page/output/PagePrint.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "page/model/PageData.h"
#include "page/output/PageExport.h"
#include "page/paint/CDC.h"

int PagePrint::PrintInit(CDC* dc, const CRect& area) {
    // Cleared before the checks, so after a failed call PrintPage answers 1 for every number
    // instead of using old parts.
    m_Pages.clear();
    if (!dc)
        return 0;
    const double horzRes = dc->GetDeviceCaps(HORZRES);
    const double vertRes = dc->GetDeviceCaps(VERTRES);
    const double horzSize = dc->GetDeviceCaps(HORZSIZE);
    const double vertSize = dc->GetDeviceCaps(VERTSIZE);
    const auto [left, top, right, bottom] =
        std::array<double, 4>{static_cast<double>(m_Margins[0]), static_cast<double>(m_Margins[1]),
                              static_cast<double>(m_Margins[2]), static_cast<double>(m_Margins[3])};
    const double paperWidth = horzSize - left - right;
    const double paperHeight = vertSize - top - bottom;
    if (horzRes <= 0 || vertRes <= 0 || paperWidth <= 0 || paperHeight <= 0)
        return 0;
    const int pageWidth = std::max(1, static_cast<int>(paperWidth * 3.79));
    const int pageHeight = std::max(1, static_cast<int>(paperHeight * 3.78));
    // Dividing by the truncated page size lets a full part fill the paper between the margins: 210
    // mm across 4960 pixels with margins of 25 gives 606 sheet pixels and a ratio of about 6.24.
    m_VertRatio = paperHeight * (vertRes / vertSize) / pageHeight;
    m_HorzRatio = paperWidth * (horzRes / horzSize) / pageWidth;
    m_Printable = {static_cast<int>(left * horzRes / horzSize),
                   static_cast<int>(top * vertRes / vertSize),
                   static_cast<int>(horzRes - right * horzRes / horzSize),
                   static_cast<int>(vertRes - bottom * vertRes / vertSize)};
    m_DeviceWidth = static_cast<int>(horzRes);
    m_DeviceHeight = static_cast<int>(vertRes);
    // Logical units of `factor` device pixels (a small device gets 1, never 0).
    m_Factor = std::max(1, m_DeviceWidth / 450);
    // PrintPage multiplies by the factor again, so ratios and offsets must both be divided here.
    m_VertRatio /= m_Factor;
    m_HorzRatio /= m_Factor;
    m_Printable = {m_Printable.left / m_Factor, m_Printable.top / m_Factor,
                   m_Printable.right / m_Factor, m_Printable.bottom / m_Factor};
    m_DeviceWidth /= m_Factor;
    m_DeviceHeight /= m_Factor;

    int number = 0;
    // The 64-bit counters keep the step past the far edge from overflowing. With parts of 606 x
    // 933, an area of 1000 x 1500 gives four pages, 0 and 1 being the top row; an empty area gives
    // none.
    for (int64_t y = area.top; y < area.bottom; y += pageHeight) {
        for (int64_t x = area.left; x < area.right; x += pageWidth) {
            m_Pages[number++] = {static_cast<int>(x), static_cast<int>(y),
                                 static_cast<int>(std::min<int64_t>(x + pageWidth, area.right)),
                                 static_cast<int>(std::min<int64_t>(y + pageHeight, area.bottom))};
        }
    }
    return number;
}

int PagePrint::PrintPage(PageData& page, CDC* dc, int number) {
    auto it = m_Pages.find(number);
    if (it == m_Pages.end())
        return 1;
    if (!dc || !dc->GetPainter())
        return 0;
    const CRect& part = it->second;
    QPainter* painter = dc->GetPainter();
    const int saved = dc->SaveDC();
    // Logical units of `factor` pixels; x' = printable left + x x ratio (likewise y).
    painter->scale(m_Factor, m_Factor);
    // The painter applies the latest transform first, so a sheet x is multiplied by the ratio,
    // moved by the margin, then multiplied by the factor; another order would scale the margin
    // wrongly.
    painter->translate(m_Printable.left, m_Printable.top);
    painter->scale(m_HorzRatio, m_VertRatio);
    // Set after the scaling, so the rectangle is in sheet pixels; intersecting keeps a clip the
    // painter already has.
    painter->setClipRect(QRect(0, 0, part.Width(), part.Height()), Qt::IntersectClip);
    {
        OutputScope output(page);
        page.DrawPage(dc, nullptr, part);
    }
    dc->RestoreDC(saved);
    return 0;
}

int PagePrint::PrintSetScale(int percent) {
    if (percent < 1 || percent > 5000)
        return 1;
    m_Scale = percent;
    return 0;
}

int PagePrint::PrintSetOption(int option, long value) {
    // Options 3 to 6 map to indexes 0 to 3.
    if (option >= kLeftMargin && option <= kBottomMargin)
        m_Margins[option - kLeftMargin] = value;
    else if (option == kFlag)
        m_Flag = value ? 1 : 0;
    return 0;
}

int PagePrint::PrintGetOption(int option, long* value) const {
    long result = 0;
    int status = 0;
    if (option >= kLeftMargin && option <= kBottomMargin)
        result = m_Margins[option - kLeftMargin];
    else if (option == kFlag)
        result = m_Flag;
    else
        status = 1;
    // A null pointer is accepted, so a caller can just test whether an option is known.
    if (value)
        *value = result;
    return status;
}
