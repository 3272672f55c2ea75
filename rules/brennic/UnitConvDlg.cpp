/*
 * Runs the dialog that edits a unit conversion rule: a column of row windows between two lines, a
 * button whose menu adds a row for a series of the unit set, and buttons for the unit set and the
 * result settings. Row edits live in the windows and reach m_Core when CollectRows runs before a
 * save, while the result settings go into m_Core as soon as their dialog is accepted. Loading goes
 * the other way, from m_Core into new windows. Adding or removing a row shifts the controls below
 * and asks the parent for a new layout.
 */
#include "rules/brennic/UnitConvDlg.h"

#include <QCoreApplication>
#include <QFrame>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"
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
#include "rules/brennic/UnitConvEngine.h"
#include "rules/brennic/UnitSetStore.h"

namespace {

const wchar_t kTooManyRows[] = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";  // 太多运算规则！

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

constexpr int kRowIndent = 8;   // pixels a row window sits left of line 8059
constexpr int kRowGap = 2;      // pixels between line 8059 and the first row window
constexpr int kBottomGap = 10;  // pixels between line 8059 and line 8058 without rows

// The first pixel below the control, one more than QRect::bottom() would give.
int Bottom(const QWidget* control) {
    return control->y() + control->height();
}

// A new row: every term of the series, no second terms, switched on.
UnitConvCoreRow RowOf(const GroupUnit& group) {
    UnitConvCoreRow row;
    row.m_GU_LL = row.m_GU_LR = row.m_GU_RL = row.m_GU_RR = group;
    return row;
}

}  // namespace

UnitConvDlg::UnitConvDlg(std::wstring moduleFileName, QWidget* parent)
    : QWidget(parent), m_strModule(std::move(moduleFileName)) {
    setFont(DialogFont());
    const DialogUnits du(font());
    auto line = [&](const DialogPlace& at, int id) {
        auto* frame = new QFrame(this);
        frame->setFrameShape(QFrame::HLine);
        frame->setFrameShadow(QFrame::Sunken);
        return PlaceControl(frame, du, at, id);
    };
    auto* unitSet = PlaceControl(new QPushButton(Text(L"\u5355\u4F4D\u914D\u7F6E"), this), du,
                                 {28, 9, 84, 14}, IDC_UNIT_SET);  // 单位配置
    connect(unitSet, &QPushButton::clicked, this, [this] { OnUnitSet(); });
    m_pRowsTop = line({29, 24, 444, 1}, IDC_ROWS_TOP);
    m_pRowsBottom = line({29, 77, 444, 1}, IDC_ROWS_BOTTOM);
    m_pYouHua = PlaceControl(new QPushButton(Text(L"\u7ED3\u679C\u4F18\u5316"), this), du,
                             {419, 82, 50, 14}, IDC_YOUHUA);  // 结果优化
    connect(m_pYouHua, &QPushButton::clicked, this, [this] { OnYouHua(); });
    resize(du.X(506), du.Y(108));

    m_rcDlg = CRect{0, 0, width(), height()};
    // Without rows the space between the lines is closed. With the lines at 48 and 154, the shift
    // is 48 - 154 + 10 = -96, which puts the lower one at 58.
    ShiftControls(m_pRowsTop->y() - m_pRowsBottom->y() + kBottomGap);

    m_pAddButton = new CDropDownBtn(this);
    m_pAddButton->setFont(m_pYouHua->font());
    m_pAddButton->setGeometry(kAddButtonRect.left, kAddButtonRect.top, kAddButtonRect.Width(),
                              kAddButtonRect.Height());
    m_pAddButton->SetText(L"\u589E\u52A0\u5355\u4F4D\u6362\u7B97");  // 增加单位换算
    m_pAddButton->SetCommand(ID_GROUP_FIRST);
    m_pAddButton->SetCommandHandler([this](int id) { OnGroupMenu(id); });
    m_Templete.SetUnitSet(&m_SetUnit);
    BuildGroupMenu();
}

// The row windows are children of the dialog. Deleting them here takes them off its child list, so
// QWidget's destructor does not delete them again.
UnitConvDlg::~UnitConvDlg() {
    for (CUnitConvRowUI* row : m_vecRows)
        delete row;
    m_vecRows.clear();
}

void UnitConvDlg::BuildGroupMenu() {
    // The old items are removed by id and name, so this must run before m_SetUnit is replaced.
    for (size_t i = 0; i < m_SetUnit.m_Groups.size(); ++i)
        m_pAddButton->RemoveMenuItem(ID_GROUP_FIRST + static_cast<int>(i),
                                     m_SetUnit.m_Groups[i].NAME);
    m_SetUnit = unitsetstore::Load();
    for (size_t i = 0; i < m_SetUnit.m_Groups.size(); ++i)
        m_pAddButton->AddMenuItem(m_SetUnit.m_Groups[i].NAME, ID_GROUP_FIRST + static_cast<int>(i));
}

void UnitConvDlg::ShiftControls(int dy) {
    // Read before the loop, because the lower line is itself one of the controls that move.
    const int from = m_pRowsBottom->y();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->y() >= from && control != m_pAddButton)
            control->move(control->x(), control->y() + dy);
    }
    m_rcDlg.bottom += dy;
    if (QWidget* parent = parentWidget()) {
        QEvent request(kRequestLayoutEvent);
        QCoreApplication::sendEvent(parent, &request);
    }
}

bool UnitConvDlg::AddRowWindow(const UnitConvCoreRow& row) {
    if (m_vecRows.size() >= UnitConvCore::kMaxRows) {
        plat::MessageBox(kTooManyRows, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    auto* window = [&] {
        // The lambda ends the handle's life as soon as the window is made and filled.
        const ExchangeResourceHandle resources(L"Lumdar.dll");
        auto* made = new CUnitConvRowUI(this);
        made->Init(row);
        return made;
    }();
    const int height = window->height();
    ShiftControls(height);
    const int before = static_cast<int>(m_vecRows.size());
    // The rows are taken to be equally high: with height 40 and the upper line ending at 50, the
    // third row goes to 50 + 2 + 80 = 132.
    window->move(m_pRowsTop->x() - kRowIndent, Bottom(m_pRowsTop) + kRowGap + height * before);
    window->show();
    m_vecRows.push_back(window);
    return true;
}

void UnitConvDlg::RemoveRowWindow(const QWidget* window, bool later) {
    auto found = std::find(m_vecRows.begin(), m_vecRows.end(), window);
    if (found == m_vecRows.end())
        return;
    CUnitConvRowUI* row = *found;
    // Kept in a variable, as the row may be deleted before ShiftControls needs its height.
    const int height = row->height();
    for (auto after = m_vecRows.erase(found); after != m_vecRows.end(); ++after)
        (*after)->move((*after)->x(), (*after)->y() - height);
    if (later) {
        // Hidden at once, since deleteLater destroys the row only when control is back in the
        // event loop.
        row->hide();
        row->deleteLater();
    } else {
        delete row;
    }
    ShiftControls(-height);
}

void UnitConvDlg::RemoveAllRowWindows() {
    // Taken from the end, so no remaining row has to move up.
    while (!m_vecRows.empty())
        RemoveRowWindow(m_vecRows.back(), false);
}

void UnitConvDlg::CopyRowWindow(const QWidget* window) {
    auto found = std::find(m_vecRows.begin(), m_vecRows.end(), window);
    if (found == m_vecRows.end())
        return;
    UnitConvCoreRow row;
    (*found)->Generate(row);
    // The copy holds the window's current edits and goes to the end of the column, not next to its
    // source.
    AddRowWindow(row);
}

// Turns the id back into an index into m_Groups. With three series, ID_GROUP_FIRST + 2 is the last
// id accepted.
bool UnitConvDlg::OnGroupMenu(int id) {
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
    unitsetstore::SaveText(editor.Generate());  // a refused write keeps the old setting
    // Must follow the save, because the menu is filled from what the store now holds.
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
    m_pYouHua->setText(Text(m_Core.m_YouHua.GetText()));
}

bool UnitConvDlg::event(QEvent* event) {
    if (event->type() == kRowRemoveEvent || event->type() == kRowCopyEvent) {
        // The cast is valid only for these two event types, so the type is tested first.
        const QWidget* row = static_cast<RowMessageEvent*>(event)->Row();
        if (event->type() == kRowRemoveEvent)
            RemoveRowWindow(row, true);  // the request comes from the row's own button
        else
            CopyRowWindow(row);
        return true;
    }
    return QWidget::event(event);
}

// Prunes only if the pass over the rates returned true.
void UnitConvDlg::MatchWithUnitSet(UnitConvCoreRow& row) const {
    if (row.SyncWithUnitSet(m_SetUnit, UnitConvCoreRow::SyncForm::kRates))
        row.SyncWithUnitSet(m_SetUnit, UnitConvCoreRow::SyncForm::kPrune);
}

void UnitConvDlg::CollectRows() {
    m_Core.m_vecRows.clear();
    for (const CUnitConvRowUI* window : m_vecRows) {
        UnitConvCoreRow row;
        window->Generate(row);
        // Matching changes this copy of the row; the window keeps showing what was entered.
        MatchWithUnitSet(row);
        m_Core.m_vecRows.push_back(row);
    }
}

// ---- iRule

bool UnitConvDlg::LoadStr(const std::string& ruleText) {
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;  // a refused text changes nothing
    RemoveAllRowWindows();
    for (UnitConvCoreRow& row : m_Core.m_vecRows) {
        // Here the row in m_Core is matched first, so the window shows the matched form.
        MatchWithUnitSet(row);
        AddRowWindow(row);
    }
    UpdateYouHuaText();
    return true;
}

std::string UnitConvDlg::GenerateStr() {
    // Fetches the edits from the windows; without it the text would hold the rows of the last load
    // or save.
    CollectRows();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

void UnitConvDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    m_Templete.SetUnitSet(&m_SetUnit);
    // The list gets a pointer to a member, which is valid only as long as this dialog lives.
    templates.push_back(&m_Templete);
}

iEngine* UnitConvDlg::CreateEngine(serialize_utf8* rule) {
    return CreateEngineBy(UnitConvEngineFactory(), rule);
}

void UnitConvDlg::DestroyEngine(iEngine* engine) {
    // The engine goes back to the same factory that CreateEngine uses.
    DestroyEngineBy(UnitConvEngineFactory(), engine);
}
