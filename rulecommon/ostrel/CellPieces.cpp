/*
 * Works out how a cell's text looks, then measures and draws styled pieces of it side by side on
 * one line. A CellLook is built from the cell, and SetHighlight has to run before colours are
 * asked for, since they depend on it. Measuring and drawing both turn a Piece into a PiecesText
 * through MakePiece, so they use the same font and styles.
 */
#include "rulecommon/ostrel/CellPieces.h"

#include <algorithm>

#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/paint/CDC.h"
#include "page/paint/PiecesText.h"

// The pointer starts at the look's own default resource and moves to the cell's if there is one. A
// member-wise copy would point into the object it was copied from, which is why copying is
// deleted.
CellLook::CellLook(CellBaseData* cell) : resource_(&own_) {
    if (cell && cell->GetCellResPtr())
        resource_ = cell->GetCellResPtr();
    if (cell && resource_->GetShowIdx())
        index_ = L"[" + std::to_wstring(cell->GetIdx()) + L"] ";
}

void CellLook::SetHighlight(CellBaseTemplete& templete, CDC* dc, int selected, int current) {
    // With a null context the template alone decides whether this is printing.
    const bool printing = templete.IsPrinting() != 0 || (dc && dc->IsPrinting());
    highlight_ = (selected || current) && !printing;
}

COLORREF CellLook::TextColor() const {
    return highlight_ ? resource_->GetHTextColor() : resource_->GetTextColor();
}

void CellLook::FillBackground(CDC* dc, const CRect& rect) {
    if (dc && highlight_)
        dc->FillSolidRect(rect, resource_->GetHBackColor());
}

void CellLook::Select(CDC* dc, COLORREF color, bool bold) {
    // Works on a copy, so that adding bold does not change the resource's font.
    QFont font = Font();
    if (bold)
        font.setWeight(QFont::Bold);
    dc->SelectFont(font);
    dc->SetTextColor(color);
    dc->SetBkMode(TRANSPARENT);
}

namespace {

PiecesText MakePiece(CellLook& look, const Piece& piece) {
    PiecesText p;
    CellResource& resource = look.Resource();
    p.m_Text = piece.text;
    // Only a pointer is kept, so the font must stay alive while the piece is in use.
    p.m_pFont = &look.Font();
    p.m_bBold = resource.GetBold() || piece.style == PieceStyle::kAnswerBold;
    p.m_bItalic = resource.GetItalic();
    p.m_bUnderline = resource.GetUnderline();
    p.m_BkColor = PiecesText::kTransparent;
    switch (piece.style) {
        case PieceStyle::kIndex:
            p.m_TextColor = look.NumberColor();
            break;
        case PieceStyle::kPlain:
            p.m_TextColor = look.TextColor();
            break;
        case PieceStyle::kAnswer:
        case PieceStyle::kAnswerBold:
            p.m_TextColor = look.AnswerColor();
            break;
    }
    return p;
}

}  // namespace

std::vector<Piece> IndexPieces(const CellLook& look) {
    if (look.IndexPrefix().empty())
        return {};
    return {{look.IndexPrefix(), PieceStyle::kIndex}};
}

CSize MeasurePieces(CDC* dc, CellLook& look, const std::vector<Piece>& pieces) {
    CSize size;
    if (!dc)
        return size;
    for (const Piece& piece : pieces) {
        PiecesText p = MakePiece(look, piece);
        p.CalcPiecesText(dc);
        size.cx += p.m_Width;
        size.cy = std::max(size.cy, p.m_Height);
    }
    return size;
}

int DrawPieces(CDC* dc, CellLook& look, const std::vector<Piece>& pieces, int x, int top,
               int right) {
    if (!dc)
        return x;
    for (const Piece& piece : pieces) {
        PiecesText p = MakePiece(look, piece);
        // The max keeps the rectangle's width from going negative once x has passed the right
        // limit.
        p.m_Rect = {x, top, std::max(x, right), top};
        p.DrawPiecesText(dc);
        // The drawn piece's left edge is read back as the start of the next piece, and after the
        // last one as the result.
        x = p.m_Rect.left;
    }
    return x;
}
