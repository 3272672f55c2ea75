/*
 * Draws one rule instance as a cell and turns clicks and typed text into changes of its head
 * record. NewExtraMem loads the record into the cell's extra memory, DeleteExtraMem frees it, and
 * the other methods reach it through Record. Painting and hit testing share AreaRect, so a control
 * reacts where it is drawn. A change is made in the record first and then passed to StoreRecord,
 * which moves the cell's answer text to the new key. Building a section and adding it to a page
 * are separate steps, so the size limit can be checked before the page changes.
 */
#include "rules/harvo/panel/RuleTemplete.h"

#include <QImage>
#include <QPainter>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/CellPage.h"
#include "page/paint/CDC.h"
#include "page/paint/CellCtrls.h"
#include "page/paint/CommonRes.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"
#include "rulecommon/ostrel/CRuleEditDlg.h"
#include "rulecommon/ostrel/CTiTypeDlg.h"
#include "rules/harvo/core/PGCore.h"

namespace {

constexpr int kGap = 4;
constexpr int kCheckSide = 18;
constexpr int kIconSide = 20;
constexpr int kLineHeight = 24;
constexpr int kMargin = 30;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 28;
constexpr int kTile = 20;
constexpr COLORREF kIconKey = 0x808000;

// The starting problem count that a new section's title cell shows; it is not the limit on
// instances.
const wchar_t kNewCount[] = L"12";

CRect Box(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

// Image n of the icon strip, or a null image.
QImage IconTile(int index) {
    QImage* strip = g_pIconStrip.load();
    if (!strip || index < 0)
        return {};
    // Integer division ignores a partial tile at the right or bottom edge. A strip 200 pixels wide
    // and 40 high has 10 columns and 2 rows, so index 13 is cut out at (60, 20) and index 20 gives
    // a null image.
    const int columns = strip->width() / kTile;
    const int rows = strip->height() / kTile;
    if (columns <= 0 || index >= columns * rows)
        return {};
    return strip->copy((index % columns) * kTile, (index / columns) * kTile, kTile, kTile);
}

}  // namespace

RuleTemplete::RuleTemplete() {
    m_TempleteName = L"RuleTemplete";
}

RuleTemplete::~RuleTemplete() = default;

CRect RuleTemplete::AreaRect(Area area, const CRect& c) {
    // The buttons are placed from the bottom right corner leftwards. In a cell from (0, 0) to
    // (288, 64) Delete spans x 234 to 284, Clone 180 to 230 and Edit 126 to 176, with y from 32 to
    // 60; the problem-type button takes x 4 to 122.
    const CRect remove = Box(c.right - kGap - kButtonWidth, c.bottom - kGap - kButtonHeight,
                             kButtonWidth, kButtonHeight);
    CRect clone = remove, edit = remove;
    clone.OffsetRect(-(kButtonWidth + kGap), 0);
    edit.OffsetRect(-2 * (kButtonWidth + kGap), 0);
    switch (area) {
        case kCheck:
            return Box(c.left + kGap, c.top + kGap, kCheckSide, kCheckSide);
        case kIcon:
            return Box(c.left + kCheckSide + 2 * kGap, c.top + kGap, kIconSide, kIconSide);
        case kName:
            return {c.left + 3 * kGap + kCheckSide + kIconSide, c.top + kGap,
                    c.right - 2 * kGap - kMargin, c.top + kGap + kLineHeight};
        case kTiType:
            return {c.left + kGap, edit.top, edit.left - kGap, edit.bottom};
        case kEdit:
            return edit;
        case kClone:
            return clone;
        case kDelete:
            return remove;
        case kNone:
            break;
    }
    return {};
}

RuleTemplete::Area RuleTemplete::AreaAt(const CRect& cell, CPoint point) {
    // At the standard cell size the areas lie at least 4 pixels apart, so a point matches one at
    // most and the order of this list does not matter.
    for (Area area : {kCheck, kIcon, kName, kTiType, kEdit, kClone, kDelete}) {
        if (CommonRes::OverRect(AreaRect(area, cell), point))
            return area;
    }
    return kNone;
}

RHData* RuleTemplete::Record(CellBaseData* cell) {
    return cell ? static_cast<RHData*>(cell->GetExtraMemPtr()) : nullptr;
}

bool RuleTemplete::StoreRecord(CellBaseData* cell) {
    RHData* record = Record(cell);
    if (!record)
        return false;
    const std::wstring key = Utf8ToWide(SaveRHToMap(*record));
    // On an empty key the cell keeps its old answer text, and an unchanged key needs no write;
    // both give false.
    if (key.empty() || key == cell->GetDaan(0))
        return false;
    cell->SetDaan(key);
    return true;
}

void RuleTemplete::MakeSection(CellDataOneSet& block, const std::wstring& name,
                               const std::vector<std::string>& keys) {
    // Cells are appended without clearing the block first, so the caller passes a fresh one.
    CellBaseData* title = block.GetTitleData_OS();
    title->SetCellTmpltName(L"RuleTitleTemplete");
    title->SetTimu(name);
    title->SetDaan(kNewCount);
    for (const std::string& key : keys) {
        CellBaseData cell;
        cell.SetCellTmpltName(L"RuleTemplete");
        cell.SetTimu(L"");
        cell.SetDaan(Utf8ToWide(key));
        block.PushData_OS(cell);
    }
}

bool RuleTemplete::AddSection(iCellPage& page, CellDataOneSet& block) {
    CellDataOneSet* target = page.ActiveBlock();
    if (!page.IsDataBlock(target))
        target = nullptr;  // a new section takes the instances
    CellDataOneSet& section = target ? *target : block;
    // Counts what the receiving section already holds. With a limit of 12, 11 held and 1 new pass,
    // while 12 held and 1 new are refused.
    const size_t held = target ? static_cast<size_t>(target->GetDataSize_OS()) : 0;
    // This check comes before AddNewSubjects so that a refusal leaves the page as it was. The name
    // passed is that of the section that would receive the instances.
    if (!PGCore::CheckInstanceCount(section.GetTitleData_OS()->GetTimu(0),
                                    held + static_cast<size_t>(block.GetDataSize_OS())))
        return false;
    page.AddNewSubjects(&block, target);
    return true;
}

void RuleTemplete::NewExtraMem(CellBaseData* cell) {
    // A record already present is kept; replacing it would leak it and drop changes not yet
    // stored.
    if (!cell || cell->PeekExtraMem())
        return;
    auto* record = new RHData();
    serialize_utf8 node;
    if (node.load(ReadFromMap(WideToUtf8(cell->GetDaan(0))))) {
        // Loading goes into a separate record, so a failed load leaves the cell with an empty
        // record and not a half-filled one.
        RHData loaded;
        if (loaded.Load(&node, 0))
            *record = loaded;
    }
    // The offered types are set after the copy above, which would overwrite them. Without a rule
    // for the head nothing is offered.
    if (iRule* rule = RuleOfHead(*record))
        record->TT.m_offer = rule->GetTiTypeOptions();
    // From here on the cell holds the only pointer to the record, and DeleteExtraMem must free it.
    cell->SetExtraMemPtr(record);
}

void RuleTemplete::DeleteExtraMem(CellBaseData* cell) {
    if (!cell)
        return;
    // The cast must match the type NewExtraMem allocates. Deleting null does nothing, and clearing
    // the pointer afterwards keeps a second call from freeing the record twice.
    delete static_cast<RHData*>(cell->PeekExtraMem());
    cell->SetExtraMemPtr(nullptr);
}

void RuleTemplete::CalculateCellRect(CDC*, CellBaseData* cell, CSize& questionSize,
                                     CSize& answerSize) {
    if (cell)
        questionSize = answerSize = CSize{kWidth, kHeight};
}

void RuleTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int, int) {
    RHData* record = Record(cell);
    if (!dc || !rect || !record)
        return;
    CellResource* resource = cell->GetCellResPtr();
    const CRect& c = *rect;
    const bool on = record->V;
    const CPoint mouse = GetMouseFrmDrawPt();
    CheckBoxCtrl::DrawCtrl(dc, AreaRect(kCheck, c), on ? CHECKBOX_TICK : 0, false);
    iRule* rule = RuleOfHead(*record);
    // A record whose rule is not found is drawn with icon 0.
    const QImage tile = IconTile(rule ? rule->GetRuleIcon() : 0);
    if (!tile.isNull()) {
        CRect icon = AreaRect(kIcon, c);
        CommonRes::DrawBitmap(dc, &tile, &icon, kIconKey);
    }
    EditCtrl::DrawCtrl(dc, AreaRect(kName, c), record->RULE_NAME, resource, !on);
    PushButtonCtrl::DrawCtrl(dc, AreaRect(kTiType, c), mouse, record->TT.GetText(), resource, !on);
    PushButtonCtrl::DrawCtrl(dc, AreaRect(kEdit, c), mouse, L"Edit", resource, false);
    PushButtonCtrl::DrawCtrl(dc, AreaRect(kClone, c), mouse, L"Clone", resource, false);
    PushButtonCtrl::DrawCtrl(dc, AreaRect(kDelete, c), mouse, L"Delete", resource, false);
}

int RuleTemplete::GetEditArea(CellBaseData* cell, CRect* rect, CPoint*) {
    RHData* record = Record(cell);
    if (!record || !record->V)
        return kNone;
    // The rectangle comes in as the whole cell and goes out as the name box.
    if (rect)
        *rect = AreaRect(kName, *rect);
    return kName;
}

int RuleTemplete::GetAreaFromPos(CellBaseData* cell, CRect* rect, int n) {
    return n == kName ? GetEditArea(cell, rect, nullptr) : kNone;
}

std::wstring RuleTemplete::GetEditString(CellBaseData* cell, int area) {
    RHData* record = Record(cell);
    return record && area == kName ? record->RULE_NAME : std::wstring();
}

void RuleTemplete::SetEditString(CellBaseData* cell, std::wstring text, int area) {
    RHData* record = Record(cell);
    if (!record || area != kName)
        return;
    record->RULE_NAME = std::move(text);
    // NewExtraMem reads the record back by the answer text, so without this the old name would
    // return on the next load.
    StoreRecord(cell);
}

void RuleTemplete::OnLButtonDown(CellBaseData* cell, CRect* rect, CPoint* point) {
    RHData* record = Record(cell);
    // Only the name box reacts to the press; the check box and the buttons wait for the release.
    if (record && rect && point && record->V && AreaAt(*rect, *point) == kName)
        StartEdit(cell, 0, point);
}

void RuleTemplete::OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point) {
    RHData* record = Record(cell);
    if (!record || !rect || !point)
        return;
    switch (AreaAt(*rect, *point)) {
        case kCheck:
            record->V = !record->V;
            StoreRecord(cell);
            break;
        case kIcon:
        case kName:
            break;
        case kTiType:
            EditTiType(cell);
            break;
        case kEdit:
            EditInstance(cell);
            break;
        case kClone:
            CloneCell(cell);
            break;
        case kDelete:
            // The cell is not used again after this call.
            DeleteCell(cell);
            break;
        case kNone:
            CellBaseTemplete::OnLButtonUp(cell, rect, point);
            break;
    }
}

void RuleTemplete::EditTiType(CellBaseData* cell) {
    RHData* record = Record(cell);
    if (!record || !record->V)
        return;
    // Declared before the dialog and therefore destroyed after it, so the exchange lasts for the
    // dialog's whole life.
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CTiTypeDlg dialog(nullptr);
    dialog.load(record->TT);
    // The dialog's result is written to the record only on OK, so a cancelled dialog leaves both
    // record and key alone.
    if (dialog.DoModal() == plat::IDOK) {
        dialog.generate(record->TT);
        StoreRecord(cell);
    }
}

void RuleTemplete::EditInstance(CellBaseData* cell) {
    RHData* record = Record(cell);
    if (!record || !record->V)
        return;
    {
        const ExchangeResourceHandle resources(L"Ostrel.dll");
        CRuleEditDlg dialog(nullptr);
        if (dialog.init(record))
            dialog.DoModal();
    }
    // The dialog works on the record itself, so it is stored whatever way the dialog ended. If the
    // key comes out the same, the answer text stays.
    StoreRecord(cell);
}

void RuleTemplete::CloneCell(CellBaseData* cell) {
    RHData* record = Record(cell);
    iCellPage* page = Page();
    if (!record || !page)
        return;
    CellDataOneSet block;
    // The new cell gets this cell's key, not its record, and so loads its own copy from the store.
    MakeSection(block, record->RULE_NAME, {WideToUtf8(cell->GetDaan(0))});
    AddSection(*page, block);
}

void RuleTemplete::ToolTipNeedText(CellBaseData*, CRect rect, CPoint point, std::wstring& text) {
    // The text depends on the position alone, so an unchecked instance shows the same tips.
    switch (AreaAt(rect, point)) {
        case kCheck:
            text = L"\u53EF\u4EE5\u9009\u62E9\u8BE5\u89C4\u5219";  // 可以选择该规则
            break;
        case kIcon:
            text = L"\u8BE5\u89C4\u5219\u56FE\u6807";  // 该规则图标
            break;
        case kName:
            text = L"\u8BE5\u89C4\u5219\u540D\u79F0";  // 该规则名称
            break;
        case kTiType:
            text = L"\u9898\u578B\u7F16\u8F91";  // 题型编辑
            break;
        case kEdit:
            text = L"\u51FA\u9898\u89C4\u5219\u7F16\u8F91";  // 出题规则编辑
            break;
        case kClone:
            text = L"\u51FA\u9898\u89C4\u5219\u514B\u9686";  // 出题规则克隆
            break;
        case kDelete:
            text = L"\u51FA\u9898\u89C4\u5219\u5220\u9664";  // 出题规则删除
            break;
        case kNone:
            text = L"\u8FD9\u662F\u4E00\u4E2A\u51FA\u9898\u89C4\u5219!";  // 这是一个出题规则!
            break;
    }
}
