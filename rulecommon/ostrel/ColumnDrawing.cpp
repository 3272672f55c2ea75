/*
 * Draws the bars and the long-division bracket of column layouts. The bracket's top bar goes
 * through DrawRuleBar and its arc through the painter; both take their thickness from the cell
 * height by the same formula, so they join in equal weight.
 */
#include "rulecommon/ostrel/ColumnDrawing.h"

#include <QPainter>
#include <QPen>
#include <algorithm>

#include "page/paint/CDC.h"

void DrawRuleBar(CDC* dc, int left, int right, int y, int lineHeight, COLORREF color) {
    if (!dc || right <= left)
        return;
    const int thickness = std::max(1, lineHeight / 18);
    // A line height of 54 gives a thickness of 3, covering y - 1 to y + 1.
    const int top = y - thickness / 2;
    dc->FillSolidRect({left, top, right, top + thickness}, color);
}

void DrawDivisionBracket(CDC* dc, const CRect& cell, int barRight, COLORREF color) {
    if (!dc)
        return;
    const int height = cell.Height();
    const int thickness = std::max(1, height / 18);
    // DrawRuleBar takes off the same half thickness again, so the bar's upper edge lands exactly
    // on cell.top.
    DrawRuleBar(dc, cell.left + cell.Width() / 2, barRight, cell.top + thickness / 2, height,
                color);
    QPainter* painter = dc->GetPainter();
    if (!painter || height <= 0 || cell.Width() <= 0)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(ToQColor(color), thickness, Qt::SolidLine, Qt::FlatCap));
    painter->setBrush(Qt::NoBrush);
    // The right half of an ellipse as tall as the cell, from its top (90°) down to its bottom.
    const int half = std::max(1, cell.Width() / 2);
    // The pen straddles its path, so the ellipse starts half a thickness down and is one thickness
    // shorter, which keeps the stroke within the cell's height.
    const QRectF ellipse(cell.left + cell.Width() / 2.0 - half, cell.top + thickness / 2.0,
                         2.0 * half, height - thickness);
    // Qt counts angles in sixteenths of a degree, and a negative span runs clockwise.
    painter->drawArc(ellipse, 90 * 16, -180 * 16);
    painter->restore();
}
