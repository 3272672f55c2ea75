#pragma once
// The cell templates of formula and rational problems, "FormulaTemplete" and "ZYLSTemplete":
// the question and the answer are drawn as one expression tree (FormulaTree.h), each operand
// with its number kind's own drawing (a fraction over its bar), the blanks in the answer
// colour. The two differ only in their names. A cell that cannot be laid out as a tree (an
// answer without operator, a value that does not parse, too deep a nesting) or whose number
// kinds fail while it is measured or drawn is measured and drawn as plain text, as the base
// template does. When the resource shows indices, "[n] " comes first in the text-number
// colour. User-interface thread only.
#include "page/model/CellBaseTemplete.h"
#include "rulecommon/ostrel/OstrelApi.h"

class OSTREL_API FormulaTemplete : public CellBaseTemplete {
public:
    FormulaTemplete();
    FormulaTemplete(const FormulaTemplete& other);
    ~FormulaTemplete() override;

    // Width: the index's and the tree's; height: the taller of the two. The question and the
    // answer get the same size.
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
    // The index, then the tree in the text colour (highlight text colour when highlighted on
    // screen), its blanks in the answer colour.
    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
};

class OSTREL_API ZYLSTemplete : public FormulaTemplete {
public:
    ZYLSTemplete();
    ZYLSTemplete(const ZYLSTemplete& other);
    ~ZYLSTemplete() override;
};
