/*
 * Builds and runs the settings panel of the integer rule. The final range, brackets and
 * simplification switches go into m_Core as soon as their dialogs are confirmed, while the step
 * count and rows stay in their controls until ReadControls fetches them; both functions that write
 * rule text therefore call it first. Loading goes the other way: the record is replaced, then the
 * row windows, the step box and the button texts are rebuilt from it. Any change to the final
 * range must be followed by UpdateTexts, which passes it on to the row windows.
 */
#include "rules/kaldur/panel/ZZSDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <utility>

#include "platform/crindle/CDropDownBtn.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/CBracket.h"
#include "rulecommon/ostrel/CYouHua.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rules/kaldur/engine/ZZSEngine.h"

namespace {

// Positions of dialog 7301 (482 x 125 dialog units), in dialog units.
constexpr int kDialogWidth = 482;
constexpr int kDialogHeight = 125;
constexpr DialogPlace kStepLabel{8, 9, 26, 9};
constexpr DialogPlace kStep{36, 7, 30, 13};
constexpr DialogPlace kFinalLabel{74, 9, 132, 9};
constexpr DialogPlace kFinal{208, 7, 120, 14};
constexpr DialogPlace kRowsTop{6, 40, 470, 1};
constexpr DialogPlace kRowsBottom{6, 92, 470, 1};
constexpr DialogPlace kResultLabel{8, 100, 24, 9};
constexpr DialogPlace kBracket{34, 98, 110, 14};
constexpr DialogPlace kYouHua{150, 98, 110, 14};
constexpr int kHeadTop = 29;  // the column heads of the rows: top and height
constexpr int kHeadHeight = 9;
constexpr int kRowIndent = 8;     // pixels a row window sits left of line 8059
constexpr int kAddButtonGap = 8;  // pixels at least between the final-result and add buttons

// The column heads over the row windows: column of CZZSRow (dialog units from the row's left
// edge), width, text.
struct ColumnHead {
    int column;
    int width;
    const wchar_t* text;
};
constexpr ColumnHead kHeads[] = {
    {40, 48, L"\u5019\u9009\u6B65\u6570"},                           // 候选步数
    {90, 110, L"\u88AB\u64CD\u4F5C\u6570\u8303\u56F4\u9009\u62E9"},  // 被操作数范围选择
    {214, 110, L"\u64CD\u4F5C\u6570\u8303\u56F4\u9009\u62E9"},       // 操作数范围选择
    {338, 110, L"\u503C\u8303\u56F4\u9009\u62E9"},                   // 值范围选择
};

// The commands of "增加运算" and their operations.
struct AddCommand {
    int id;
    int op;
    const wchar_t* text;
};
constexpr AddCommand kAddCommands[] = {
    {ZZSDlg::ID_ADD_PLUS, gCmd::kAdd, L"\u52A0\u6CD5\u8FD0\u7B97"},    // 加法运算
    {ZZSDlg::ID_ADD_MINUS, gCmd::kSub, L"\u51CF\u6CD5\u8FD0\u7B97"},   // 减法运算
    {ZZSDlg::ID_ADD_TIMES, gCmd::kMul, L"\u4E58\u6CD5\u8FD0\u7B97"},   // 乘法运算
    {ZZSDlg::ID_ADD_DIVIDE, gCmd::kDiv, L"\u9664\u6CD5\u8FD0\u7B97"},  // 除法运算
};

}  // namespace

ZZSDlg::ZZSDlg(std::wstring moduleFileName, QWidget* parent)
    : RowsPanelOf(RULE_INTEGER, ICON_INTEGER, &ZZSEngineFactory, std::move(moduleFileName),
                  parent) {
    // The controls have to exist first: OnInitDialog sets the step box, measures the final-result
    // button and borrows the bracket button's font.
    BuildControls();
    OnInitDialog();
}

ZZSDlg::~ZZSDlg() = default;  // the row stack deletes the row windows

void ZZSDlg::BuildControls() {
    // The dialog units come from the font set here, so the places converted with them below scale
    // with that font.
    const DialogUnits du = UseDialogFont();
    PlaceLabel(this, du, L"\u603B\u6B65\u6570", kStepLabel);  // 总步数
    m_pStep = PlaceControl(new QSpinBox(this), du, kStep, IDC_STEP);
    // 最终算式结果取值范围 (默认限定)
    PlaceLabel(this, du,
               L"\u6700\u7EC8\u7B97\u5F0F\u7ED3\u679C\u53D6\u503C\u8303\u56F4 "
               L"(\u9ED8\u8BA4\u9650\u5B9A)",
               kFinalLabel);
    m_pFinalResult =
        PlaceButton(this, du, L"\u6700\u7EC8\u7ED3\u679C", kFinal, IDC_FINAL_RESULT);  // 最终结果
    PlaceRowLines(du, kRowsTop, kRowsBottom);
    // The heads are measured from the left edge of the row windows, 8 pixels left of the line, and
    // not from the panel's edge; otherwise they would not stand over their columns.
    const int rowLeft = m_pRowsTop->x() - kRowIndent;
    for (const ColumnHead& head : kHeads) {
        auto* text = new QLabel(QString::fromStdWString(head.text), this);
        text->setGeometry(rowLeft + du.X(head.column), du.Y(kHeadTop), du.X(head.width),
                          du.Y(kHeadHeight));
    }
    PlaceLabel(this, du, L"\u7ED3\u679C", kResultLabel);  // 结果
    m_pBracket =
        PlaceButton(this, du, L"\u62EC\u53F7\u8BBE\u5B9A", kBracket, IDC_BRACKET);  // 括号设定
    m_pYouHua =
        PlaceButton(this, du, L"\u7ED3\u679C\u4F18\u5316", kYouHua, IDC_YOUHUA);  // 结果优化
    SetPanelSize(du.X(kDialogWidth), du.Y(kDialogHeight));

    // The panel is the context object of these connections, so Qt drops them when it is destroyed.
    connect(m_pFinalResult, &QPushButton::clicked, this, [this] { OnFinalResult(); });
    connect(m_pBracket, &QPushButton::clicked, this, [this] { OnBracket(); });
    connect(m_pYouHua, &QPushButton::clicked, this, [this] { OnYouHua(); });
}

void ZZSDlg::OnInitDialog() {
    // The range is set before the value because QSpinBox holds its value within the range;
    // ReadControls relies on that for 0 to 10.
    m_pStep->setRange(0, ZZSCore::kMaxSteps);
    m_pStep->setValue(m_Core.m_nStep);
    AnchorRows(kRowIndent);

    // The add button's place is given in pixels while the controls beside it scale with the
    // dialog font: with a wider font it moves right of the final-result button instead of
    // covering it.
    const int addLeft =
        std::max<int>(kAddButtonRect.left, m_pFinalResult->geometry().right() + kAddButtonGap);
    const CRect addAt{addLeft, kAddButtonRect.top, addLeft + kAddButtonRect.Width(),
                      kAddButtonRect.bottom};
    m_pAddButton = MakeDropDown(addAt, m_pBracket->font(), L"\u589E\u52A0\u8FD0\u7B97",
                                ID_ADD_PLUS);  // 增加运算
    for (const AddCommand& command : kAddCommands) {
        // Sets addition and subtraction apart from multiplication and division; this depends on
        // multiplication leading its pair in kAddCommands.
        if (command.id == ID_ADD_TIMES)
            m_pAddButton->AddSeparator();
        m_pAddButton->AddMenuItem(command.text, command.id);
    }
    m_pAddButton->SetCommandHandler([this](int id) { OnCommand(id); });
    UpdateTexts();
}

// Looks the id up in the table the menu was built from; an id that is not there does nothing.
void ZZSDlg::OnCommand(int id) {
    for (const AddCommand& command : kAddCommands) {
        if (command.id == id) {
            OnAddOperation(command.op);
            return;
        }
    }
}

// ---- layout and rows

bool ZZSDlg::AddRowWindow(const ZZSCoreRow& row) {
    // Added, copied and loaded rows all come through here, so this one test keeps the panel within
    // the 20 rows a stored record may hold.
    if (!m_Rows.HasRoom(ZZSCore::kMaxRows))
        return false;
    // The lambda is called before Place is entered, so the row is fully set up when it is placed,
    // and the resource object is already gone.
    m_Rows.Place([&] {
        const ExchangeResourceHandle resources(L"Tessik.dll");
        auto* made = new CZZSRow(this);
        // Given before Init, so the final range is in place when the row's own settings arrive.
        made->SetFinalRange(m_Core.m_DisResult);
        made->Init(row);
        return made;
    }());
    return true;
}

bool ZZSDlg::OnAddOperation(int op) {
    return AddRowWindow(ZZSCoreRow::Added(op));
}

bool ZZSDlg::event(QEvent* event) {
    // Events other than row requests must go on to QWidget, or the panel would lose its normal
    // event handling.
    if (!IsRowRequest(event))
        return QWidget::event(event);
    m_Rows.Answer<ZZSCoreRow>(event, [this](ZZSCoreRow& copy) {
        // A copied row starts switched off, so it takes no part in generation until the user
        // enables it. When the panel is full, AddRowWindow adds nothing.
        copy.m_bEnabled = false;
        AddRowWindow(copy);
    });
    return true;
}

// ---- the settings' dialogs

void ZZSDlg::OnFinalResult() {
    const ExchangeResourceHandle resources(L"Tessik.dll");
    CZSUnitDlg editor(nullptr);
    editor.Init(m_Core.m_DisResult, CZSUnitDlg::kPlain);
    // Any way of closing but cancel takes the range over, whereas the bracket and simplification
    // dialogs need IDOK.
    if (plat::RunModal(editor) != plat::IDCANCEL) {
        editor.Generate(m_Core.m_DisResult);
        UpdateTexts();
    }
}

void ZZSDlg::OnBracket() {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CBracket dialog(nullptr);
    // The dialog edits its own bracket record, so cancelling leaves the settings as they were.
    dialog.m_Bracket = m_Core.m_Bracket;
    if (dialog.DoModal() == plat::IDOK) {
        m_Core.m_Bracket = dialog.m_Bracket;
        UpdateTexts();
    }
}

void ZZSDlg::OnYouHua() {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CYouHua dialog(nullptr);
    dialog.SetData(m_Core.m_YouHua);
    if (dialog.DoModal() == plat::IDOK) {
        m_Core.m_YouHua = dialog.GetData();
        UpdateTexts();
    }
}

// Brings the button texts and the row windows' final range into line with m_Core. The step box is
// not refreshed here, so LoadStr sets it separately.
void ZZSDlg::UpdateTexts() {
    m_pFinalResult->setText(QString::fromStdWString(m_Core.m_DisResult.GetText()));
    for (CZZSRow* row : m_Rows.Windows())
        row->SetFinalRange(m_Core.m_DisResult);
    m_pBracket->setText(QString::fromStdWString(m_Core.m_Bracket.GetText()));
    m_pYouHua->setText(QString::fromStdWString(m_Core.m_YouHua.GetText()));
}

void ZZSDlg::ReadControls() {
    // Makes the box evaluate text still being typed, so value() does not return an older number.
    m_pStep->interpretText();
    m_Core.m_nStep = m_pStep->value();  // the box holds 0 to 10 only
    // The rows are replaced outright, so a row whose window has been removed also leaves the
    // record.
    m_Core.m_vecRows = m_Rows.Records<ZZSCoreRow>();
}

// ---- iRule

bool ZZSDlg::LoadStr(const std::string& ruleText) {
    // A refused text changes nothing.
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;

    // The old windows must go first, as they would take up room: with 15 still there, only 5 of 10
    // loaded rows would fit under the limit of 20.
    m_Rows.RemoveAll();
    for (const ZZSCoreRow& row : m_Core.m_vecRows)
        AddRowWindow(row);
    m_pStep->setValue(m_Core.m_nStep);
    UpdateTexts();
    return true;
}

std::string ZZSDlg::GenerateStr() {
    // Without this the text would carry the step count and rows of the last load or read, not what
    // the panel shows.
    ReadControls();
    return CheckedRuleText();
}

// Writes the current settings directly instead of through CheckedRuleText, which GenerateStr uses.
std::string ZZSDlg::SettingsStr() {
    ReadControls();
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

// The pointers lead to templates held by the panel itself, so they end with the panel and the
// caller must not delete them.
void ZZSDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    templates.push_back(&m_Templete);
    templates.push_back(&m_ShuShiTemplete);
    templates.push_back(&m_TianShuTemplete);
    templates.push_back(&m_ShuShiTianShuTemplete);
}
