/*
 * Runs the unit conversion panel around three stores: the loaded configuration m_SetUnit, the row
 * windows in m_Rows and the rule data m_Core. The configuration feeds the add menu, the cell
 * template and the matching of rows. Edits made in row windows reach m_Core only through
 * CollectRows, which GenerateStr calls first, while the simplification switches are written to
 * m_Core as soon as their dialog is accepted. LoadStr goes the other way, from text to m_Core to
 * new windows.
 */
#include "rules/brennic/panel/UnitConvDlg.h"

#include <QPushButton>
#include <utility>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulerows/uniteditors/CUnitConvRowUI.h"
#include "rulerows/uniteditors/CUnitEdit.h"
#include "rules/brennic/engine/UnitConvEngine.h"
#include "rules/brennic/panel/UnitSetStore.h"
#include "services/tablestore/WriteFailureText.h"

namespace {

constexpr int kRowIndent = 8;  // pixels a row window sits left of line 8059

// A new row: every term of the series, no second terms, switched on.
UnitConvCoreRow RowOf(const GroupUnit& group) {
    UnitConvCoreRow row;
    row.m_GU_LL = row.m_GU_LR = row.m_GU_RL = row.m_GU_RR = group;
    return row;
}

}  // namespace

UnitConvDlg::UnitConvDlg(std::wstring moduleFileName, QWidget* parent)
    : RowsPanelOf(RULE_UNIT_CONVERSION, ICON_UNIT_CONVERSION, &UnitConvEngineFactory,
                  std::move(moduleFileName), parent) {
    const DialogUnits du = UseDialogFont();
    auto* unitSet = PlaceButton(this, du, L"\u5355\u4F4D\u914D\u7F6E", {28, 9, 84, 14},
                                IDC_UNIT_SET);  // 单位配置
    connect(unitSet, &QPushButton::clicked, this, [this] { OnUnitSet(); });
    PlaceRowLines(du, {29, 24, 444, 1}, {29, 77, 444, 1});
    m_pYouHua = PlaceButton(this, du, L"\u7ED3\u679C\u4F18\u5316", {419, 82, 50, 14},
                            IDC_YOUHUA);  // 结果优化
    connect(m_pYouHua, &QPushButton::clicked, this, [this] { OnYouHua(); });
    SetPanelSize(du.X(506), du.Y(108));
    AnchorRows(kRowIndent);

    // Comes after m_pYouHua is placed, since it borrows that button's font, and before
    // BuildGroupMenu, which fills it.
    m_pAddButton =
        MakeDropDown(kAddButtonRect, m_pYouHua->font(), L"\u589E\u52A0\u5355\u4F4D\u6362\u7B97",
                     ID_GROUP_FIRST);  // 增加单位换算
    m_pAddButton->SetCommandHandler([this](int id) { OnGroupMenu(id); });
    // The template is given the address of the member, and BuildGroupMenu assigns into that same
    // object, so the pointer stays good after a reload.
    m_Templete.SetUnitSet(&m_SetUnit);
    BuildGroupMenu();
}

UnitConvDlg::~UnitConvDlg() = default;

void UnitConvDlg::BuildGroupMenu() {
    // Items are removed by id and name, so this must run while m_SetUnit still holds the old
    // series; after Load the old names are gone.
    for (size_t i = 0; i < m_SetUnit.m_Groups.size(); ++i)
        m_pAddButton->RemoveMenuItem(ID_GROUP_FIRST + static_cast<int>(i),
                                     m_SetUnit.m_Groups[i].NAME);
    m_SetUnit = unitsetstore::Load();
    for (size_t i = 0; i < m_SetUnit.m_Groups.size(); ++i)
        m_pAddButton->AddMenuItem(m_SetUnit.m_Groups[i].NAME, ID_GROUP_FIRST + static_cast<int>(i));
}

bool UnitConvDlg::AddRowWindow(const UnitConvCoreRow& row) {
    if (!m_Rows.HasRoom(UnitConvCore::kMaxRows))
        return false;
    // The lambda runs before Place is entered, so the resource handle covers the building and Init
    // of the row and is released before the row is placed.
    m_Rows.Place([&] {
        const ExchangeResourceHandle resources(L"Lumdar.dll");
        auto* made = new CUnitConvRowUI(this);
        made->Init(row);
        return made;
    }());
    return true;
}

bool UnitConvDlg::OnGroupMenu(int id) {
    // The range test comes first, so the subtraction is never negative when cast. With two series,
    // 32773 picks index 1 and 32774 is refused.
    if (id < ID_GROUP_FIRST || id > ID_GROUP_LAST ||
        static_cast<size_t>(id - ID_GROUP_FIRST) >= m_SetUnit.m_Groups.size())
        return false;
    return AddRowWindow(RowOf(m_SetUnit.m_Groups[id - ID_GROUP_FIRST]));
}

void UnitConvDlg::OnUnitSet() {
    const ExchangeResourceHandle resources(L"Lumdar.dll");
    CUnitEdit editor(nullptr);
    editor.Init(unitsetstore::ReadText());
    if (plat::RunModal(editor) != plat::IDOK)
        return;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    if (!unitsetstore::SaveText(editor.Generate(), &failure)) {
        // The old setting stays in place: nothing else changes.
        plat::MessageBox(NotStoredText(L"单位配置没有保存", failure), L"单位配置",
                         plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    // Precedes the dispatch, so m_SetUnit already holds the stored configuration when the message
    // goes out.
    BuildGroupMenu();
    BusDispatch<MSG_UNIT_SET_SAVED>(GetTivolkPtr());
}

void UnitConvDlg::OnYouHua() {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CYouHua dialog(nullptr);
    dialog.SetData(m_Core.m_YouHua);
    if (dialog.DoModal() == plat::IDOK) {
        m_Core.m_YouHua = dialog.GetData();
        UpdateYouHuaText();
    }
}

void UnitConvDlg::UpdateYouHuaText() {
    m_pYouHua->setText(QString::fromStdWString(m_Core.m_YouHua.GetText()));
}

bool UnitConvDlg::event(QEvent* event) {
    if (!IsRowRequest(event))
        return QWidget::event(event);
    // A copy goes through AddRowWindow too, so the row limit holds for it as well.
    m_Rows.Answer<UnitConvCoreRow>(event,
                                   [this](const UnitConvCoreRow& copy) { AddRowWindow(copy); });
    return true;
}

void UnitConvDlg::MatchWithUnitSet(UnitConvCoreRow& row) const {
    // Pruning runs only when the rates pass returns true.
    if (row.SyncWithUnitSet(m_SetUnit, UnitConvCoreRow::SyncForm::kRates))
        row.SyncWithUnitSet(m_SetUnit, UnitConvCoreRow::SyncForm::kPrune);
}

void UnitConvDlg::CollectRows() {
    m_Core.m_vecRows = m_Rows.Records<UnitConvCoreRow>();
    // Matching changes the collected records, not the windows they came from.
    for (UnitConvCoreRow& row : m_Core.m_vecRows)
        MatchWithUnitSet(row);
}

// ---- iRule

bool UnitConvDlg::LoadStr(const std::string& ruleText) {
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;  // a refused text changes nothing
    m_Rows.RemoveAll();
    for (UnitConvCoreRow& row : m_Core.m_vecRows) {
        // Matched before its window is made, so the window starts with the configured rates.
        MatchWithUnitSet(row);
        AddRowWindow(row);
    }
    UpdateYouHuaText();
    return true;
}

std::string UnitConvDlg::GenerateStr() {
    CollectRows();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

std::string UnitConvDlg::SettingsStr() {
    return GenerateStr();  // it checks nothing
}

void UnitConvDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    m_Templete.SetUnitSet(&m_SetUnit);
    // Points to a member of the panel: the receiver must not delete it.
    templates.push_back(&m_Templete);
}
