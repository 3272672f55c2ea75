#pragma once
// A text piece: one run of a cell's text in its own weight, slant, underline and colours.
// A template fills in a piece, measures it (widths add up, the height is the tallest) or
// draws it (its left edge advances for the next piece), and fills in the next. Fields are set
// directly between calls.
#include <QFont>
#include <string>

#include "page/paint/SorvaneApi.h"
#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;
class CellResource;

class SORVANE_API PiecesText {
public:
    // A background colour that leaves what is behind the text visible.
    static constexpr COLORREF kTransparent = 0xFFFFFFFF;

    PiecesText();

    // Adds the text's extent to the measured width and raises the measured height to it, in
    // the piece's font and style; the context keeps the piece's colours and background mode.
    void CalcPiecesText(CDC* dc);
    // Draws the text in (left, top, right, top + its height) with the piece's format and
    // moves the left edge past it; the measured width and height become the text's. An empty
    // text draws nothing and does not move. Every "&" shows as itself.
    void DrawPiecesText(CDC* dc);
    // Prepares the context to draw in the piece's style without drawing (font, colours,
    // background mode); a null context is reported as a diagnostic.
    void FillDc(CDC* dc);
    // The extent of "幗" in the resource's font and style.
    CSize GetOneWordSize(CDC* dc, CellResource* resource);

    std::wstring m_Text;
    COLORREF m_TextColor;
    COLORREF m_BkColor;  // kTransparent: no background
    int m_bBold = 0;
    int m_bItalic = 0;
    int m_bUnderline = 0;
    unsigned m_Format;  // DrawText format, DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS
    CRect m_Rect;
    int m_Width = 0;
    int m_Height = 0;
    const QFont* m_pFont = nullptr;  // not owned; null keeps the context's font

private:
    // Selects the derived font and sets the colours; returns the font selected before.
    QFont Prepare(CDC* dc);
};
