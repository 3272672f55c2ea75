#pragma once
// What the rule library's cell templates share (inside the library): the look of the cell being
// measured or drawn (its resource's font and colours, whether it is highlighted and which side
// it shows), the index prefix, and lines of text pieces in the index, plain or answer style.
//
// Colours: index pieces use the text-number colour; plain pieces the text colour, or the
// highlight text colour when the cell is highlighted on screen; answer pieces the answer colour
// in both cases. A highlighted cell's rectangle is filled with the highlight back colour first
// and every piece is drawn on a transparent background.
#include <string>
#include <vector>

#include "page/paint/CellResource.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;
class CellBaseData;
class CellBaseTemplete;

class CellLook {
public:
    // The cell's resource, or a default one for a cell without; not highlighted.
    explicit CellLook(CellBaseData* cell);
    CellLook(const CellLook&) = delete;
    CellLook& operator=(const CellLook&) = delete;

    // Highlighted when selected or current, unless the template's page or the context prints.
    void SetHighlight(CellBaseTemplete& templete, CDC* dc, int selected, int current);

    CellResource& Resource() { return *resource_; }
    const QFont& Font() { return resource_->GetFont(); }
    bool ShowsQuestion() const { return resource_->GetShowTimu() != 0; }
    bool Highlighted() const { return highlight_; }
    // The colour of plain text: highlight text or text colour.
    COLORREF TextColor() const;
    COLORREF AnswerColor() const { return resource_->GetAnswerTextColor(); }
    COLORREF NumberColor() const { return resource_->GetTextNumberColor(); }
    // "[n] " when the resource shows indices, else "".
    const std::wstring& IndexPrefix() const { return index_; }

    // Fills the rectangle with the highlight back colour when highlighted.
    void FillBackground(CDC* dc, const CRect& rect);
    // Selects the resource's font (bold added when asked) and the colour on a transparent
    // background.
    void Select(CDC* dc, COLORREF color, bool bold = false);

private:
    CellResource own_;
    CellResource* resource_;
    bool highlight_ = false;
    std::wstring index_;
};

enum class PieceStyle { kIndex, kPlain, kAnswer, kAnswerBold };

struct Piece {
    std::wstring text;
    PieceStyle style;
};

// The index prefix as a piece list (empty when the resource shows no index).
std::vector<Piece> IndexPieces(const CellLook& look);
// Width (summed) and height (the tallest) of the pieces on one line.
CSize MeasurePieces(CDC* dc, CellLook& look, const std::vector<Piece>& pieces);
// Draws the pieces on one line from (x, top), each cut at `right`; returns the x after them.
int DrawPieces(CDC* dc, CellLook& look, const std::vector<Piece>& pieces, int x, int top,
               int right);
