/*
 * Measures and draws one run of styled text on a device context. Measuring, drawing and FillDc
 * share Prepare, which changes the context's font, colours and background mode. Measuring and
 * drawing then put the old font back, while FillDc leaves the derived one selected. Successive
 * measurements add up in m_Width, so a new sum needs both measures zeroed or a fresh piece.
 */
#include "page/paint/PiecesText.h"

#include <algorithm>

#include "foundation/bindings/Msg.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"

namespace {

// DrawText shows "&&" as one "&".
std::wstring DoubleAmpersands(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'&')
            out += L'&';
    }
    return out;
}

}  // namespace

PiecesText::PiecesText()
    : m_TextColor(GetSysColor(COLOR_WINDOWTEXT)),
      m_BkColor(GetSysColor(COLOR_WINDOW)),
      m_Format(DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS) {}

QFont PiecesText::Prepare(CDC* dc) {
    const QFont previous = dc->GetCurrentFont();
    if (m_pFont)
        dc->SelectFont(*m_pFont);
    // Styles are only switched on, on a copy: a font that is already bold stays bold when m_bBold
    // is 0.
    QFont derived = dc->GetCurrentFont();
    if (m_bBold)
        derived.setWeight(QFont::Bold);
    if (m_bItalic)
        derived.setItalic(true);
    if (m_bUnderline)
        derived.setUnderline(true);
    dc->SelectFont(derived);
    if (m_BkColor == kTransparent) {
        dc->SetBkMode(TRANSPARENT);
    } else {
        dc->SetBkMode(OPAQUE);
        dc->SetBkColor(m_BkColor);
    }
    dc->SetTextColor(m_TextColor);
    return previous;
}

void PiecesText::CalcPiecesText(CDC* dc) {
    if (!dc || m_Text.empty())
        return;
    const QFont previous = Prepare(dc);
    // The extent of the text as it shows (an ampersand counts once).
    const CSize extent = dc->GetTextExtent(m_Text);
    m_Width += extent.cx;
    m_Height = std::max(m_Height, extent.cy);
    dc->SelectFont(previous);
}

void PiecesText::DrawPiecesText(CDC* dc) {
    // Cleared before the early return, so an empty piece reports 0 x 0 instead of its previous
    // measures.
    m_Width = 0;
    m_Height = 0;
    if (!dc || m_Text.empty())
        return;
    const QFont previous = Prepare(dc);
    const CSize extent = dc->GetTextExtent(m_Text);
    // The bottom of m_Rect is not used. The right edge still limits the text, but the left edge
    // moves by the full extent: with left 10, right 50 and an extent of 60, left becomes 70.
    CRect box{m_Rect.left, m_Rect.top, m_Rect.right, m_Rect.top + extent.cy};
    dc->DrawText(DoubleAmpersands(m_Text), box, m_Format);
    m_Rect.left += extent.cx;
    m_Width = extent.cx;
    m_Height = extent.cy;
    dc->SelectFont(previous);
}

void PiecesText::FillDc(CDC* dc) {
    if (!dc) {
        SendDiagnostic("PageCommon\\UITemplete\\PiecesText", "PiecesText::FillDc", __LINE__, "dc");
        return;
    }
    Prepare(dc);
}

CSize PiecesText::GetOneWordSize(CDC* dc, CellResource* resource) {
    PiecesText word;
    word.m_Text = L"幗";
    if (resource) {
        word.m_pFont = &resource->GetFont();
        word.m_bBold = resource->GetBold();
        word.m_bItalic = resource->GetItalic();
        word.m_bUnderline = resource->GetUnderline();
        word.m_TextColor = resource->GetTextColor();
    }
    word.m_BkColor = kTransparent;
    // The fresh piece starts at 0, so the sum is this one character; a null context yields {0, 0}.
    word.CalcPiecesText(dc);
    return {word.m_Width, word.m_Height};
}
