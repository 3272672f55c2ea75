#pragma once
// How unit conversion problems are measured and drawn in a cell: a unit (its value, then its
// name), a unit series (its chosen units, largest first) and a conversion row (LL [op LR] ＝
// RL [op RR]), each in the paint context's selected font and text colour. Apart from the unit
// records so that the rule's engine, which writes texts only, needs no drawing.
//
// A part drawn in a rectangle takes the slice of its measured width from the left
// (gCmd::RectL_X); names and operator symbols are centred on one line in their slice widened
// on both sides by half the width of "幗" (DrawTextCentered). A unit of style 1 has a black
// frame of width 1 along the edges of its name's part. Measuring and drawing leave the
// context's state as they found it. User-interface thread only.
#include <optional>

#include "platform/base/ColorRef.h"
#include "platform/base/Geometry.h"

class CDC;
class GroupUnit;
class OneUnit;
class UnitConvCoreRow;

// The value's drawing size beside the name's text extent: widths added, the larger height.
// A value colour, when given, draws the value in it (the name keeps the text colour).
CSize GetUnitSize(CDC& dc, const OneUnit& unit);
void DrawUnit(CDC& dc, const OneUnit& unit, CRect rect,
              std::optional<COLORREF> valueColor = std::nullopt);

// The chosen units (m_RandOU) side by side, from the largest to the smallest.
CSize GetGroupSize(CDC& dc, const GroupUnit& group);
void DrawGroup(CDC& dc, const GroupUnit& group, CRect rect,
               std::optional<COLORREF> valueColor = std::nullopt);

// The row's terms and symbols side by side: the width the sum, the height the largest. An
// answer colour, when given, draws the values of the asked term (the last one) in it.
CSize GetRowSize(CDC& dc, const UnitConvCoreRow& row);
void DrawRow(CDC& dc, const UnitConvCoreRow& row, CRect rect,
             std::optional<COLORREF> answerColor = std::nullopt);
