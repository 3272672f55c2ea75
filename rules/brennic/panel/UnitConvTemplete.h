#pragma once
// UnitConvTemplete: the cell template of unit conversion problems, registered under
// "UnitconvTemplete" (the name the engine gives its cells). A cell keeps its question and
// answer as conversion-row texts (UnitConvCoreRow::ToString); the template parses the shown
// side afresh at every call and lets the row measure and draw itself (UnitDraw.h).
//
// Sizes: "[n] " in the resource's font when the block shows indices (else nothing), beside the
// row: width the index's width plus the row's, height the larger of the two. Drawing: the
// index in the text-number colour, the row in the text colour, or in the highlight colours
// when the cell is selected or current on screen (never when printing); before drawing, the
// row's units take their styles from the unit set given to the template (SetUnitSet). A text
// that does not parse shows what the row holds after the failed parse.
// User-interface thread only.
#include "page/model/CellBaseTemplete.h"

class SetUnit;

class UnitConvTemplete : public CellBaseTemplete {
public:
    UnitConvTemplete();
    ~UnitConvTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;

    // The unit set whose styles the drawn rows take; null draws them as parsed.
    void SetUnitSet(const SetUnit* units) { m_pSetUnit = units; }

private:
    const SetUnit* m_pSetUnit = nullptr;
};
