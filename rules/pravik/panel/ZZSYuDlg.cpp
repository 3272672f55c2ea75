/*
 * Builds the remainder rule's panel and moves its settings between rule texts and row windows.
 * While the panel is open the row windows hold the current rows, and m_Core.m_vecRows catches up
 * only when ReadControls copies them back, so both text-producing methods call it first. Loading
 * goes the other way: the text fills m_Core, then one window is made per row. Row windows never
 * call the panel; their requests arrive as events and are routed in event(). The fill text has no
 * control here and is written straight into m_Core by OnAdvanced.
 */
#include "rules/pravik/panel/ZZSYuDlg.h"

#include <QLabel>
#include <QPushButton>
#include <utility>

#include "platform/crindle/CDropDownBtn.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rules/pravik/engine/ZZSYuEngine.h"
#include "rules/pravik/panel/CZZSYuAdvanced.h"
#include "rules/pravik/panel/CZZSYuRow.h"

namespace {

constexpr int kRowIndent = 14;  // pixels a row window sits left of line 8059

// The column heads over the rows.
struct ColumnHead {
    const wchar_t* text;
    DialogPlace at;
};
constexpr ColumnHead kHeads[] = {
    {L"\u9009\u62E9", {26, 11, 17, 8}},          // 选择
    {L"\u88AB\u9664\u6570", {110, 11, 25, 8}},   // 被除数
    {L"\u9664\u6570", {214, 11, 17, 8}},         // 除数
    {L"\u5546/\u4F59\u6570", {314, 11, 28, 8}},  // 商/余数
};

}  // namespace

ZZSYuDlg::ZZSYuDlg(std::wstring moduleFileName, QWidget* parent)
    : RowsPanelOf(RULE_REMAINDER, ICON_REMAINDER, &ZZSYuEngineFactory, std::move(moduleFileName),
                  parent) {
    const DialogUnits du = UseDialogFont();
    for (const ColumnHead& head : kHeads)
        PlaceLabel(this, du, head.text, head.at);
    m_pAdvanced = PlaceAdvancedFrame(du, IDC_ADVANCED, kRowIndent);
    connect(m_pAdvanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });

    // Comes after PlaceAdvancedFrame because it borrows that button's font.
    m_pAddButton = MakeDropDown(kAddButtonRect, m_pAdvanced->font(), L"\u589E\u52A0\u8FD0\u7B97",
                                ID_ADD_DIVISION);                             // 增加运算
    m_pAddButton->AddMenuItem(L"\u4F59\u6570\u9664\u6CD5", ID_ADD_DIVISION);  // 余数除法
    m_pAddButton->SetCommandHandler([this](int id) {
        if (id == ID_ADD_DIVISION)
            OnAddDivision();
    });
}

ZZSYuDlg::~ZZSYuDlg() = default;  // the row stack deletes the row windows

// The lambda has finished before Place starts, so a selected row reports itself from Init while
// the stack does not hold it yet. The window needs this panel as its parent for that message to
// arrive.
bool ZZSYuDlg::AddRowWindow(const ZZSYuCoreRow& row) {
    if (!m_Rows.HasRoom(ZZSYuCore::kMaxRows))
        return false;
    m_Rows.Place([&] {
        const ExchangeResourceHandle resources(m_strModule);
        auto* made = new CZZSYuRow(this);
        made->Init(row);
        return made;
    }());
    return true;
}

void ZZSYuDlg::OnRowSelected(const QWidget* window) {
    for (CZZSYuRow* row : m_Rows.Windows()) {
        if (row != window)
            row->Unselect();
    }
}

bool ZZSYuDlg::OnAddDivision() {
    // A default row is selected; without clearing VD, adding a row would take the selection from
    // the one in use.
    ZZSYuCoreRow row;
    row.VD = false;
    return AddRowWindow(row);
}

// Any result but IDCANCEL stores the text. ReadControls replaces only the rows, so the text stays
// until the next load.
void ZZSYuDlg::OnAdvanced() {
    const ExchangeResourceHandle resources(m_strModule);
    CZZSYuAdvanced dialog(nullptr);
    dialog.SetText(m_Core.m_strYuReplace);
    if (plat::RunModal(dialog) != plat::IDCANCEL)
        m_Core.m_strYuReplace = dialog.GetText();
}

bool ZZSYuDlg::event(QEvent* event) {
    const QWidget* row = RequestingRow(event);
    if (!row)
        return QWidget::event(event);
    if (event->type() == kRowRemoveEvent)
        m_Rows.Remove(row, true);  // the request comes from the row's own button
    else
        OnRowSelected(row);  // a remainder row's copy request says it was selected
    return true;
}

void ZZSYuDlg::ReadControls() {
    m_Core.m_vecRows = m_Rows.Records<ZZSYuCoreRow>();
}

bool ZZSYuDlg::LoadStr(const std::string& ruleText) {
    // A refused text changes nothing.
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;
    m_Rows.RemoveAll();
    // Rows are added in text order and a selected one unselects those before it, so the last
    // selected row wins.
    for (const ZZSYuCoreRow& row : m_Core.m_vecRows)
        AddRowWindow(row);
    return true;
}

std::string ZZSYuDlg::GenerateStr() {
    ReadControls();
    return CheckedRuleText();
}

// Unlike GenerateStr, this writes the settings without checking them.
std::string ZZSYuDlg::SettingsStr() {
    ReadControls();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

void ZZSYuDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    templates.push_back(&m_Templete);
}
