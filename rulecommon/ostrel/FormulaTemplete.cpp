/*
 * Measures and draws a cell as an expression tree, with the base template's plain text as the
 * fallback. Measuring and drawing each build and measure a fresh tree through MeasuredTree, so
 * nothing is kept between calls. A null tree or a failure while drawing leads to the base class
 * method with the same arguments. Each change of font or colour for the tree sits between SaveDC
 * and RestoreDC.
 */
#include "rulecommon/ostrel/FormulaTemplete.h"

#include <exception>
#include <memory>

#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "rulecommon/ostrel/CellPieces.h"
#include "rulecommon/ostrel/FormulaTree.h"

namespace {

// The measured tree of the cell in the cell's font; null when the cell is plain text.
std::unique_ptr<FormulaNode> MeasuredTree(CDC* dc, CellLook& look, CellBaseData* cell) {
    // Only the first question and the first answer of the cell are used.
    std::unique_ptr<FormulaNode> tree = BuildFormulaTree(cell->GetTimu(0), cell->GetDaan(0));
    if (!tree)
        return nullptr;
    const int saved = dc->SaveDC();
    // The handlers turn a failure into a null tree instead of passing it on, so RestoreDC below
    // still runs and the caller falls back to plain text.
    try {
        look.Select(dc, look.TextColor());
        MeasureFormulaTree(*dc, *tree);
    } catch (int) {
        tree.reset();
    } catch (const std::exception&) {
        tree.reset();
    }
    dc->RestoreDC(saved);
    return tree;
}

}  // namespace

FormulaTemplete::FormulaTemplete() {
    m_TempleteName = L"FormulaTemplete";
}

FormulaTemplete::FormulaTemplete(const FormulaTemplete& other) = default;
FormulaTemplete::~FormulaTemplete() = default;

void FormulaTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                        CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellLook look(cell);
    const std::unique_ptr<FormulaNode> tree = MeasuredTree(dc, look, cell);
    if (!tree) {
        CellBaseTemplete::CalculateCellRect(dc, cell, questionSize, answerSize);
        return;
    }
    const CSize index = MeasurePieces(dc, look, IndexPieces(look));
    // An index 20 wide and 16 high beside a tree 100 wide and 40 high gives 120 by 40.
    questionSize = answerSize = {index.cx + tree->size.cx, std::max(index.cy, tree->size.cy)};
}

void FormulaTemplete::DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell,
                                int selected, int current) {
    if (!dc || !rect || !cell)
        return;
    CellLook look(cell);
    look.SetHighlight(*this, dc, selected, current);
    // Done before the background is filled, so a cell without a tree reaches the base template
    // with nothing painted yet. It also supplies the tree size needed for placing.
    const std::unique_ptr<FormulaNode> tree = MeasuredTree(dc, look, cell);
    if (!tree) {
        CellBaseTemplete::DrawTextW(dc, rect, pictureOffset, cell, selected, current);
        return;
    }
    const int saved = dc->SaveDC();
    look.FillBackground(dc, *rect);
    const CRect position = CalcTextPos(cell, rect);
    const std::vector<Piece> index = IndexPieces(look);
    // The index is centred vertically: a height of 16 in a position 40 high starts 12 below its
    // top.
    const CSize indexSize = MeasurePieces(dc, look, index);
    const int x = DrawPieces(dc, look, index, position.left,
                             position.top + (position.Height() - indexSize.cy) / 2, rect->right);
    // A flag is set rather than falling back inside the handlers, so that the context is restored
    // before the base template draws.
    bool drawn = true;
    try {
        look.Select(dc, look.TextColor());
        // The tree starts right after the index with its measured width, but gets the full height
        // of the text position.
        DrawFormulaTree(*dc, *tree, {x, position.top, x + tree->size.cx, position.bottom},
                        look.AnswerColor(), look.ShowsQuestion());
    } catch (int) {
        drawn = false;
    } catch (const std::exception&) {
        drawn = false;
    }
    dc->RestoreDC(saved);
    if (!drawn)
        CellBaseTemplete::DrawTextW(dc, rect, pictureOffset, cell, selected, current);
}

ZYLSTemplete::ZYLSTemplete() {
    // The base constructor has already stored its own name, and this assignment replaces it.
    m_TempleteName = L"ZYLSTemplete";
}

ZYLSTemplete::ZYLSTemplete(const ZYLSTemplete& other) = default;
ZYLSTemplete::~ZYLSTemplete() = default;
