// "ZZSShuShiTemplete": the expression line, then the column calculation or the long division
// read from the answer.
#include <algorithm>
#include <vector>

#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "rulecommon/ostrel/CellPieces.h"
#include "rulecommon/ostrel/ColumnDrawing.h"
#include "rulecommon/ostrel/ColumnLayout.h"
#include "rulecommon/ostrel/ZZSTempletes.h"

namespace {

constexpr unsigned kRowFormat = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

// A row's trailing blanks shift it left by one digit place each: they are measured as digits
// (the text drawing would drop them from a right-aligned line).
struct RowText {
    std::wstring shown;  // without the trailing blanks
    int shift = 0;       // their width
};

RowText SplitRow(CDC* dc, const std::wstring& text) {
    const size_t end = text.find_last_not_of(L' ') + 1;  // 0 for blanks only
    const int blanks = static_cast<int>(text.size() - end);
    return {text.substr(0, end), blanks ? blanks * dc->GetTextExtent(L"0").cx : 0};
}

int RowWidth(CDC* dc, const std::wstring& text) {
    const RowText row = SplitRow(dc, text);
    return dc->GetTextExtent(row.shown).cx + row.shift;
}

// The measured layout of one cell.
struct ShuShiLayout {
    std::vector<Piece> index;
    std::vector<Piece> expression;  // the question, then the answer's part beyond it
    CSize indexSize;
    CSize expressionSize;
    int lineHeight = 0;  // the expression's measured height
    bool division = false;
    std::vector<ColumnRow> rows;  // of a column calculation
    std::vector<int> rowHeights;
    LongDivisionRows longDivision;
    int divisorWidth = 0;
    int rowHeight = 0;  // of a long division's lines
    CSize column;       // the column part

    int ColumnTop() const { return lineHeight * 3 / 2; }
    CSize Size() const {
        return {indexSize.cx + std::max(expressionSize.cx, column.cx),
                std::max(indexSize.cy, ColumnTop() + column.cy)};
    }
};

// False when the cell cannot be laid out in columns (it is then plain text).
bool BuildLayout(CDC* dc, CellLook& look, CellBaseData* cell, ShuShiLayout& layout) {
    const std::wstring question = cell->GetTimu(0), answer = cell->GetDaan(0);
    if (answer.size() < question.size())
        return false;
    layout.division = IsLongDivisionText(answer);
    if (layout.division ? !BuildLongDivisionRows(answer, layout.longDivision)
                        : !BuildColumnRows(answer, layout.rows))
        return false;

    layout.index = IndexPieces(look);
    layout.indexSize = MeasurePieces(dc, look, layout.index);
    layout.expression = {{question, PieceStyle::kPlain}};
    if (answer.size() > question.size())
        layout.expression.push_back({answer.substr(question.size()), PieceStyle::kAnswerBold});
    layout.expressionSize = MeasurePieces(dc, look, layout.expression);
    layout.lineHeight = layout.expressionSize.cy;

    const int saved = dc->SaveDC();
    look.Select(dc, look.TextColor());
    if (layout.division) {
        const LongDivisionRows& d = layout.longDivision;
        layout.divisorWidth = RowWidth(dc, d.divisor);
        layout.rowHeight = dc->GetTextExtent(d.dividend).cy;
        layout.column = {layout.divisorWidth + RowWidth(dc, d.dividend),
                         layout.rowHeight * static_cast<int>(d.rows.size() + 3)};
    } else {
        for (const ColumnRow& row : layout.rows) {
            const int height = dc->GetTextExtent(row.answer).cy;
            layout.column.cx = std::max(layout.column.cx, RowWidth(dc, row.answer));
            layout.column.cy += height;
            layout.rowHeights.push_back(height);
        }
    }
    dc->RestoreDC(saved);
    return true;
}

// One row right-aligned in its rectangle, and its rule line along the bottom edge; the rule
// spans the rectangle, or only the row's text when ruleToText is set.
void DrawRow(CDC* dc, CellLook& look, const ColumnRow& row, CRect box, bool ruleToText) {
    const bool answerShown = !look.ShowsQuestion();
    const bool written = answerShown && row.answer != row.question;
    const RowText text = SplitRow(dc, written ? row.answer : row.question);
    dc->SetTextColor(written ? look.AnswerColor() : look.TextColor());
    // The measured width of a text may fall short of its drawn width by a fraction of a pixel:
    // the box reaches further left than the row (the text stays right-aligned), so that a row
    // as wide as its column is not cut.
    const int slack = dc->GetTextExtent(L"\u5E57").cx / 2;
    CRect shifted{box.left - slack, box.top, box.right - text.shift, box.bottom};
    dc->DrawText(text.shown, shifted, kRowFormat);
    if (!row.rule || !(row.answer == row.question || answerShown))
        return;
    int left = box.left, right = box.right;
    if (ruleToText) {
        const RowText ruled = SplitRow(dc, row.answer);
        right = box.right - ruled.shift;
        left = right - dc->GetTextExtent(ruled.shown).cx;
    }
    DrawRuleBar(dc, left, right, box.bottom, box.Height(), look.TextColor());
}

void DrawLongDivision(CDC* dc, CellLook& look, const ShuShiLayout& layout, int left, int top) {
    const LongDivisionRows& d = layout.longDivision;
    const int h = layout.rowHeight;
    const int right = left + layout.column.cx;
    const int numbers = left + layout.divisorWidth;  // where the dividend's column starts
    int y = top;
    DrawRow(dc, look, d.quotient, {numbers, y, right, y + h}, false);
    y += h;
    DrawRow(dc, look, {d.divisor, d.divisor, false}, {left, y, numbers, y + h}, false);
    DrawRow(dc, look, {d.dividend, d.dividend, false}, {numbers, y, right, y + h}, false);
    const int blank = dc->GetTextExtent(L"0").cx;  // the divisor's trailing blank
    DrawDivisionBracket(dc, {numbers - blank, y, numbers, y + h}, right, look.TextColor());
    y += h;
    for (const ColumnRow& row : d.rows) {
        DrawRow(dc, look, row, {left, y, right, y + h}, true);
        y += h;
    }
    DrawRow(dc, look, d.remainder, {left, y, right, y + h}, false);
}

}  // namespace

ZZSShuShiTemplete::ZZSShuShiTemplete() {
    m_TempleteName = L"ZZSShuShiTemplete";
}

ZZSShuShiTemplete::ZZSShuShiTemplete(const ZZSShuShiTemplete& other) = default;
ZZSShuShiTemplete::~ZZSShuShiTemplete() = default;

void ZZSShuShiTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                          CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellLook look(cell);
    ShuShiLayout layout;
    if (!BuildLayout(dc, look, cell, layout)) {
        CellBaseTemplete::CalculateCellRect(dc, cell, questionSize, answerSize);
        return;
    }
    questionSize = answerSize = layout.Size();
}

void ZZSShuShiTemplete::DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell,
                                  int selected, int current) {
    if (!dc || !rect || !cell)
        return;
    CellLook look(cell);
    look.SetHighlight(*this, dc, selected, current);
    ShuShiLayout layout;
    if (!BuildLayout(dc, look, cell, layout)) {
        CellBaseTemplete::DrawTextW(dc, rect, pictureOffset, cell, selected, current);
        return;
    }
    const int saved = dc->SaveDC();
    look.FillBackground(dc, *rect);
    const CRect position = CalcTextPos(cell, rect);
    const int x = DrawPieces(dc, look, layout.index, position.left, position.top, rect->right);
    std::vector<Piece> expression = layout.expression;
    if (look.ShowsQuestion())
        expression.resize(1);  // the result shows with the answer only
    DrawPieces(dc, look, expression, x, position.top, rect->right);

    const int columnLeft = position.left + layout.indexSize.cx;
    int y = position.top + layout.ColumnTop();
    const int inner = dc->SaveDC();
    look.Select(dc, look.TextColor());
    if (layout.division) {
        DrawLongDivision(dc, look, layout, columnLeft, y);
    } else {
        for (size_t i = 0; i < layout.rows.size(); ++i) {
            const int h = layout.rowHeights[i];
            DrawRow(dc, look, layout.rows[i], {columnLeft, y, columnLeft + layout.column.cx, y + h},
                    false);
            y += h;
        }
    }
    dc->RestoreDC(inner);
    dc->RestoreDC(saved);
}
