/*
 * Measures and paints one cell of a unit conversion sheet. Both entry points use the cell's own
 * resource, or a default one when it has none, and parse the row text on the spot, so no parsed
 * row passes from measuring to drawing. Measuring works out question and answer alike, while
 * drawing shows the one its resource selects. The caller's font is put back after measuring, and
 * the whole device state after drawing.
 */
#include "rules/brennic/panel/UnitConvTemplete.h"

#include <algorithm>
#include <optional>
#include <string>

#include "page/model/CellBaseData.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "rulerows/unitdraw/UnitDraw.h"
#include "rulerows/unitrows/SetUnit.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

namespace {

std::wstring IndexText(const CellBaseData* cell) {
    return L"[" + std::to_wstring(cell->GetIdx()) + L"] ";
}

// A row parsed from a cell's text, in place (a copy of a row drops its chosen units).
struct ParsedRow : UnitConvCoreRow {
    explicit ParsedRow(const std::wstring& text) { LoadFromStr(text); }
};

}  // namespace

UnitConvTemplete::UnitConvTemplete() {
    m_TempleteName = L"UnitconvTemplete";
}

UnitConvTemplete::~UnitConvTemplete() = default;

void UnitConvTemplete::CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                                         CSize& answerSize) {
    if (!dc || !cell)
        return;
    CellResource own;
    // Both branches are lvalues, so the reference binds without copying; own is declared outside
    // the expression because it must live as long as resource is used.
    CellResource& resource = cell->GetCellResPtr() ? *cell->GetCellResPtr() : own;
    const QFont oldFont = dc->SelectFont(resource.GetFont());
    const CSize index = resource.GetShowIdx() ? dc->GetTextExtent(IndexText(cell)) : CSize{0, 0};
    // An index 20 wide and 12 high beside a row of 100 by 30 gives 120 by 30.
    auto beside = [&](const std::wstring& text) {
        const CSize row = GetRowSize(*dc, ParsedRow(text));
        return CSize{index.cx + row.cx, std::max(index.cy, row.cy)};
    };
    questionSize = beside(cell->GetTimu(0));
    answerSize = beside(cell->GetDaan(0));
    dc->SelectFont(oldFont);
}

void UnitConvTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int selected,
                                 int current) {
    if (!dc || !rect || !cell)
        return;
    CellResource own;
    CellResource& resource = cell->GetCellResPtr() ? *cell->GetCellResPtr() : own;
    const bool highlight = (selected || current) && !IsPrinting() && !dc->IsPrinting();
    const int saved = dc->SaveDC();
    CRect text = CalcTextPos(cell, rect);
    dc->SelectFont(resource.GetFont());
    auto background = [&] {
        if (highlight) {
            dc->SetBkMode(OPAQUE);
            dc->SetBkColor(resource.GetHBackColor());
        } else {
            dc->SetBkMode(TRANSPARENT);
        }
    };

    if (resource.GetShowIdx()) {
        const std::wstring index = IndexText(cell);
        dc->SetTextColor(resource.GetTextNumberColor());
        background();
        dc->TextOut(text.left, text.top, index);
        text.left += dc->GetTextExtent(index).cx;
    }

    const bool question = resource.GetShowTimu() != 0;
    ParsedRow row(question ? cell->GetTimu(0) : cell->GetDaan(0));
    // Styles go in before the row is measured and drawn below, so both steps see the same ones.
    if (m_pSetUnit)
        row.SyncWithUnitSet(*m_pSetUnit, UnitConvCoreRow::SyncForm::kStyles);
    dc->SetTextColor(highlight ? resource.GetHTextColor() : resource.GetTextColor());
    background();
    // Only ever widens: with left at 30 after the index and a row 100 wide, a right edge of 90
    // becomes 130.
    text.right = std::max(text.right, text.left + GetRowSize(*dc, row).cx);
    // The answer sheet sets the asked term's values apart in the answer colour.
    DrawRow(*dc, row, text,
            question ? std::nullopt : std::optional<COLORREF>(resource.GetAnswerTextColor()));
    dc->RestoreDC(saved);
}
