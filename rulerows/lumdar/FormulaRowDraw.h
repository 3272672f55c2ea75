#pragma once
// How a formula variable's row shows on its button: a range row draws its range as the
// number kinds draw (YLSRangeDraw; the button puts the row's Label ahead of it); a dependency
// row draws GetText centred on one line, cut with an ellipsis. The size is the extent of
// GetText. The row must outlive the adapter.
#include "numdraw/iDraw.h"
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

class FormulaRowDraw final : public iDraw {
public:
    explicit FormulaRowDraw(const FormulaCoreRow& row) : m_row(&row) {}
    FormulaRowDraw(const FormulaCoreRow&& row) = delete;

    // The row drawn.
    const FormulaCoreRow& Row() const { return *m_row; }

    CSize GetTextSize(CDC& dc) const override;
    void Draw(CDC& dc, int left, int top, int right, int bottom) const override;

private:
    const FormulaCoreRow* m_row;
};
