/*
 * Shows and edits a comparison rule as two mirrored halves, each handler taking a flag that picks
 * the left or right side of m_Core. Final ranges, brackets and options are written to m_Core as
 * soon as their dialogs are accepted, while steps and rows live in the controls until ReadControls
 * collects them, so that call has to come before any rule text is generated. LoadStr goes the
 * other way, from text to m_Core to controls. Row windows stack up in each half, and the controls
 * below them move with the longer stack.
 */
#include "rules/yestra/panel/ZZSBiDlg.h"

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
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rules/yestra/engine/ZZSBiEngine.h"
#include "rules/yestra/panel/CZZSBiOption.h"

namespace {

// Positions of dialog 7301, in dialog units.
constexpr int kDialogWidth = 789;
constexpr int kDialogHeight = 140;
// The places of a half's controls are given for the left half only; BuildControls moves the right
// half's copies by m_RightOffset. The options button and the two lines serve both halves and are
// not moved.
constexpr DialogPlace kLeftHeading{8, 9, 60, 9};
constexpr DialogPlace kOptions{300, 7, 60, 14};
constexpr DialogPlace kRowsTop{6, 40, 775, 1};
constexpr DialogPlace kRowsBottom{6, 92, 775, 1};
constexpr int kSideColumn = 412;  // dialog units from the left half's controls to the right's
constexpr int kColumnGap = 6;     // dialog units at least between the halves' row windows
constexpr int kMargin = 6;        // dialog units right of the right half's row windows
constexpr DialogPlace kStepLabel{8, 100, 40, 9};
constexpr DialogPlace kStep{50, 98, 30, 13};
constexpr DialogPlace kBracket{90, 98, 120, 14};
constexpr DialogPlace kResultLabel{8, 118, 150, 9};
constexpr DialogPlace kResult{160, 116, 180, 14};
constexpr int kRowIndent = 10;  // pixels a row window sits left of line 8059

// 请输入一个介于 0 和 4 之间的整数。
const std::wstring kStepOutOfRange = L"\u8BF7\u8F93\u5165\u4E00\u4E2A\u4ECB\u4E8E 0 \u548C " +
                                     std::to_wstring(ZZSBiDlg::kMaxStep) +
                                     L" \u4E4B\u95F4\u7684\u6574\u6570\u3002";

// A step box: it shows any step a side may store (0 to 10), while its arrows move only
// within 0 to kMaxStep; from a larger step the down arrow goes to kMaxStep.
class StepBox final : public QSpinBox {
public:
    // QSpinBox forces a value into its range, so a range ending at kMaxStep would turn a loaded
    // step of 7 into 4, and the next ReadControls would store that.
    explicit StepBox(QWidget* parent) : QSpinBox(parent) { setRange(0, ZZSBiSide::kMaxSteps); }
    void stepBy(int steps) override {
        // Without this exit an up step from 7 would be clamped from 8 to 4 and so lower the value.
        if (steps > 0 && value() >= ZZSBiDlg::kMaxStep)
            return;
        // From 7 a down step gives 6, clamped to 4; from 0 it stays at 0.
        setValue(std::clamp(value() + steps, 0, ZZSBiDlg::kMaxStep));
    }

protected:
    // Matches stepBy: at 7 only the down arrow is enabled, at 0 only the up arrow, at 2 both.
    StepEnabled stepEnabled() const override {
        StepEnabled enabled = StepNone;
        if (value() < ZZSBiDlg::kMaxStep)
            enabled |= StepUpEnabled;
        if (value() > 0)
            enabled |= StepDownEnabled;
        return enabled;
    }
};

// One menu entry of a half's drop-down button. The table below both fills the menus and resolves a
// chosen id in OnCommand, so the ids must differ; the entries of a side appear in table order.
struct AddCommand {
    int id;
    bool left;
    int op;
    const wchar_t* text;
};
constexpr AddCommand kAddCommands[] = {
    {ZZSBiDlg::ID_LEFT_PLUS, true, gCmd::kAdd, L"\u52A0\u6CD5\u8FD0\u7B97"},      // 加法运算
    {ZZSBiDlg::ID_LEFT_MINUS, true, gCmd::kSub, L"\u51CF\u6CD5\u8FD0\u7B97"},     // 减法运算
    {ZZSBiDlg::ID_LEFT_TIMES, true, gCmd::kMul, L"\u4E58\u6CD5\u8FD0\u7B97"},     // 乘法运算
    {ZZSBiDlg::ID_LEFT_DIVIDE, true, gCmd::kDiv, L"\u9664\u6CD5\u8FD0\u7B97"},    // 除法运算
    {ZZSBiDlg::ID_RIGHT_PLUS, false, gCmd::kAdd, L"\u52A0\u6CD5\u8FD0\u7B97"},    // 加法运算
    {ZZSBiDlg::ID_RIGHT_MINUS, false, gCmd::kSub, L"\u51CF\u6CD5\u8FD0\u7B97"},   // 减法运算
    {ZZSBiDlg::ID_RIGHT_TIMES, false, gCmd::kMul, L"\u4E58\u6CD5\u8FD0\u7B97"},   // 乘法运算
    {ZZSBiDlg::ID_RIGHT_DIVIDE, false, gCmd::kDiv, L"\u9664\u6CD5\u8FD0\u7B97"},  // 除法运算
};

}  // namespace

ZZSBiDlg::ZZSBiDlg(std::wstring moduleFileName, QWidget* parent)
    : RulePanelOf(RULE_COMPARE, ICON_COMPARE, &ZZSBiEngineFactory, std::move(moduleFileName),
                  parent) {
    BuildControls();
}

ZZSBiDlg::~ZZSBiDlg() = default;  // the row stacks delete the row windows

void ZZSBiDlg::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    // The right half stands as far right as the left half's row windows need.
    const int rowWidth = du.X(CZZSRow::kWidthUnits);
    // The largest of three minimum distances wins. Were a row window 420 units wide, the last one,
    // about 426 units, would beat the 412 of kSideColumn and keep the halves' rows from
    // overlapping.
    m_RightOffset = std::max({kRightOffset, du.X(kSideColumn), rowWidth + du.X(kColumnGap)});
    // Adds the offset to wherever the control stands and returns it, so it can wrap a placing
    // call; use it once per control, since a second call would move it again.
    auto right = [&](auto* control) {
        control->move(control->x() + m_RightOffset, control->y());
        return control;
    };
    auto label = [&](const wchar_t* text, const DialogPlace& at) {
        return PlaceLabel(this, du, text, at);
    };
    auto button = [&](const wchar_t* text, const DialogPlace& at, int id) {
        return PlaceButton(this, du, text, at, id);
    };
    label(L"\u4E0D\u7B49\u5F0F\u5DE6\u8FB9", kLeftHeading);         // 不等式左边
    right(label(L"\u4E0D\u7B49\u5F0F\u53F3\u8FB9", kLeftHeading));  // 不等式右边
    m_pOptions = button(L"\u4E0D\u7B49\u5F0F\u7C7B\u578B", kOptions, IDC_OPTIONS);  // 不等式类型
    m_pRowsTop = PlaceLine(this, du, kRowsTop, IDC_ROWS_TOP);
    m_pRowsBottom = PlaceLine(this, du, kRowsBottom, IDC_ROWS_BOTTOM);

    PlaceLabel(this, du, L"\u5DE6\u8FB9\u603B\u6B65\u6570", kStepLabel);  // 左边总步数
    m_pLeftStep = PlaceControl(new StepBox(this), du, kStep, IDC_LEFT_STEP);
    m_pLeftBracket =
        PlaceButton(this, du, L"\u62EC\u53F7\u8BBE\u5B9A", kBracket, IDC_LEFT_BRACKET);  // 括号设定
    // 左边最终算式结果取值范围 (默认限定)
    PlaceLabel(this, du,
               L"\u5DE6\u8FB9\u6700\u7EC8\u7B97\u5F0F\u7ED3\u679C\u53D6\u503C\u8303\u56F4 "
               L"(\u9ED8\u8BA4\u9650\u5B9A)",
               kResultLabel);
    // 不等式左边最终结果
    m_pLeftResult = PlaceButton(this, du, L"\u4E0D\u7B49\u5F0F\u5DE6\u8FB9\u6700\u7EC8\u7ED3\u679C",
                                kResult, IDC_LEFT_RESULT);

    right(label(L"\u53F3\u8FB9\u603B\u6B65\u6570", kStepLabel));  // 右边总步数
    m_pRightStep = right(PlaceControl(new StepBox(this), du, kStep, IDC_RIGHT_STEP));
    m_pRightBracket = right(button(L"\u62EC\u53F7\u8BBE\u5B9A", kBracket, IDC_RIGHT_BRACKET));
    // 右边最终算式结果取值范围 (默认限定)
    right(
        label(L"\u53F3\u8FB9\u6700\u7EC8\u7B97\u5F0F\u7ED3\u679C\u53D6\u503C\u8303\u56F4 "
              L"(\u9ED8\u8BA4\u9650\u5B9A)",
              kResultLabel));
    // 不等式右边最终结果
    m_pRightResult = right(button(L"\u4E0D\u7B49\u5F0F\u53F3\u8FB9\u6700\u7EC8\u7ED3\u679C",
                                  kResult, IDC_RIGHT_RESULT));
    // The panel holds the right half's row windows; the lines span it.
    const int rowsLeft = m_pRowsTop->x() - kRowIndent;
    // Either the designed width or the right edge of the right half's row windows plus the margin,
    // whichever is greater.
    const int width =
        std::max(du.X(kDialogWidth), rowsLeft + m_RightOffset + rowWidth + du.X(kMargin));
    // Leaves the same gap right of a line as left of it: a line at x = 9 in a panel 1200 wide
    // becomes 1182 long.
    for (QFrame* line : {m_pRowsTop, m_pRowsBottom})
        line->resize(width - 2 * line->x(), line->height());
    SetPanelSize(width, du.Y(kDialogHeight));

    m_pLeftStep->setValue(0);
    m_pRightStep->setValue(0);
    connect(m_pLeftResult, &QPushButton::clicked, this, [this] { OnFinalResult(true); });
    connect(m_pRightResult, &QPushButton::clicked, this, [this] { OnFinalResult(false); });
    connect(m_pLeftBracket, &QPushButton::clicked, this, [this] { OnBracket(true); });
    connect(m_pRightBracket, &QPushButton::clicked, this, [this] { OnBracket(false); });
    connect(m_pOptions, &QPushButton::clicked, this, [this] { OnOptions(); });

    for (bool left : {true, false}) {
        // The controls below move only with the longer side; the right side's anchoring finds
        // them closed up already.
        Rows(left).AnchorEmpty(m_pRowsTop, *m_pRowsBottom, -kRowIndent + (left ? 0 : m_RightOffset),
                               [this, left](int dy) {
                                   // With three rows on the left and one on the right, a change on
                                   // the right moves nothing, because the left rows still take up
                                   // the room.
                                   if (Rows(left).size() >= Rows(!left).size())
                                       ShiftControls(dy);
                               });
    }

    for (bool left : {true, false}) {
        CRect at = kLeftButtonRect;
        if (!left)
            at.OffsetRect(m_RightOffset, 0);
        CDropDownBtn* dropDown =
            MakeDropDown(at, m_pOptions->font(),
                         left ? L"\u5DE6\u8FD0\u7B97" : L"\u53F3\u8FD0\u7B97",  // 左运算 / 右运算
                         left ? ID_LEFT_PLUS : ID_RIGHT_PLUS);
        for (const AddCommand& command : kAddCommands) {
            if (command.left != left)
                continue;
            // The separator goes in just before multiplication, which splits add and subtract from
            // multiply and divide as long as the table keeps that order.
            if (command.op == gCmd::kMul)
                dropDown->AddSeparator();
            dropDown->AddMenuItem(command.text, command.id);
        }
        dropDown->SetCommandHandler([this](int id) { OnCommand(id); });
        (left ? m_pLeftButton : m_pRightButton) = dropDown;
    }
    // Last, because it writes to the result and bracket buttons of both halves.
    UpdateTexts();
}

void ZZSBiDlg::OnCommand(int id) {
    for (const AddCommand& command : kAddCommands) {
        if (command.id == id) {
            OnAddOperation(command.left, command.op);
            return;
        }
    }
}

// ---- layout and rows

void ZZSBiDlg::ShiftControls(int dy) {
    ShiftControlsBelow(*this, *m_pRowsBottom, dy, m_rcDlg);
}

// Adds a row window at the end of one side's stack; false, with nothing made, when the side
// already has kMaxRows. The row reaches m_Core only through ReadControls.
bool ZZSBiDlg::AddRowWindow(bool left, const ZZSCoreRow& row) {
    if (!Rows(left).HasRoom(ZZSBiSide::kMaxRows))
        return false;
    // The lambda is called on the spot, so the resource handle covers only the making of the
    // window and is gone before Place lays it out.
    Rows(left).Place([&] {
        const ExchangeResourceHandle resources(L"Tessik.dll");
        auto* made = new CZZSRow(this);
        // Gives the new row the side's present range; later changes reach it through UpdateTexts.
        made->SetFinalRange(Side(left).m_DisResult);
        made->Init(row);
        return made;
    }());
    return true;
}

void ZZSBiDlg::RemoveAllRowWindows() {
    // The side is chosen anew on each pass: 3 and 1 rows go to 2 and 1, 1 and 1, 0 and 1, then
    // none. The longer side cannot be empty while the loop runs, so back() has a window to return.
    while (!m_LeftRows.empty() || !m_RightRows.empty()) {
        // The longer side first, so that the controls close up row by row.
        RowWindowStack<CZZSRow>& longer = Rows(m_LeftRows.size() >= m_RightRows.size());
        longer.Remove(longer.back(), false);
    }
}

bool ZZSBiDlg::OnAddOperation(bool left, int op) {
    return AddRowWindow(left, ZZSCoreRow::Added(op));
}

// A row request is offered to the left stack, then to the right, and counts as handled even if
// neither answers; other events take the usual widget path.
bool ZZSBiDlg::event(QEvent* event) {
    if (!IsRowRequest(event))
        return QWidget::event(event);
    for (bool left : {true, false}) {
        const bool answered = Rows(left).Answer<ZZSCoreRow>(event, [this, left](ZZSCoreRow& copy) {
            // The copy joins the side of the row it came from, switched off; on a full side
            // AddRowWindow adds nothing.
            copy.m_bEnabled = false;
            AddRowWindow(left, copy);
        });
        if (answered)
            break;
    }
    return true;
}

// ---- the settings' dialogs

void ZZSBiDlg::OnFinalResult(bool left) {
    const ExchangeResourceHandle resources(L"Tessik.dll");
    CZSUnitDlg editor(nullptr);
    editor.Init(Side(left).m_DisResult, CZSUnitDlg::kPlain);
    if (plat::RunModal(editor) != plat::IDCANCEL) {
        // UpdateTexts also hands the new range to the side's row windows, which would otherwise
        // keep the old one.
        editor.Generate(Side(left).m_DisResult);
        UpdateTexts();
    }
}

void ZZSBiDlg::OnBracket(bool left) {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CBracket dialog(nullptr);
    // The dialog works on its own copy, so leaving it without IDOK keeps the side's brackets.
    dialog.m_Bracket = Side(left).m_Bracket;
    if (dialog.DoModal() == plat::IDOK) {
        Side(left).m_Bracket = dialog.m_Bracket;
        UpdateTexts();
    }
}

// No UpdateTexts follows, since the panel shows none of the options.
void ZZSBiDlg::OnOptions() {
    const ExchangeResourceHandle resources(m_strModule);
    CZZSBiOption dialog(nullptr);
    dialog.SetData(m_Core.m_Ad);
    if (plat::RunModal(dialog) != plat::IDCANCEL)
        m_Core.m_Ad = dialog.GetData();
}

// Brings captions and row windows into line with m_Core; call it after changing a side's range or
// bracket. Steps and row contents are not touched.
void ZZSBiDlg::UpdateTexts() {
    m_pLeftResult->setText(QString::fromStdWString(m_Core.m_Left.m_DisResult.GetText()));
    m_pRightResult->setText(QString::fromStdWString(m_Core.m_Right.m_DisResult.GetText()));
    for (CZZSRow* row : m_LeftRows.Windows())
        row->SetFinalRange(m_Core.m_Left.m_DisResult);
    for (CZZSRow* row : m_RightRows.Windows())
        row->SetFinalRange(m_Core.m_Right.m_DisResult);
    m_pLeftBracket->setText(QString::fromStdWString(m_Core.m_Left.m_Bracket.GetText()));
    m_pRightBracket->setText(QString::fromStdWString(m_Core.m_Right.m_Bracket.GetText()));
}

// Copies steps and rows from the controls into m_Core, replacing each side's row list whole. Until
// it runs, m_Core may hold older steps and rows than the panel shows.
void ZZSBiDlg::ReadControls(bool tell) {
    for (bool left : {true, false}) {
        QSpinBox* step = left ? m_pLeftStep : m_pRightStep;
        // Takes in a number still being typed, which value() might not reflect yet.
        step->interpretText();
        ZZSBiSide& side = Side(left);
        // A step beyond the arrows' range is told, and kept: the side's check judges it.
        side.m_nStep = step->value();
        // A step of 7 brings the warning when tell is set, yet m_nStep is already 7 and stays so;
        // with both steps too large the message comes twice.
        if (tell && side.m_nStep > kMaxStep)
            plat::MessageBox(kStepOutOfRange, L"", plat::MB_OK | plat::MB_ICONWARNING);
        side.m_vecRows = Rows(left).Records<ZZSCoreRow>();
    }
}

// ---- iRule

bool ZZSBiDlg::LoadStr(const std::string& ruleText) {
    // A refused text changes nothing.
    if (!LoadRuleText(ruleText, GetRuleGUIId(), m_Core))
        return false;

    // m_Core holds the loaded rule by now, so the old windows go first and the new ones are made
    // with the loaded ranges. AddRowWindow does not change m_vecRows, which lets the loops run
    // over it.
    RemoveAllRowWindows();
    for (const ZZSCoreRow& row : m_Core.m_Left.m_vecRows)
        AddRowWindow(true, row);
    for (const ZZSCoreRow& row : m_Core.m_Right.m_vecRows)
        AddRowWindow(false, row);
    m_pLeftStep->setValue(m_Core.m_Left.m_nStep);
    m_pRightStep->setValue(m_Core.m_Right.m_nStep);
    UpdateTexts();
    return true;
}

std::string ZZSBiDlg::GenerateStr() {
    ReadControls();
    return CheckedRuleText();
}

// Writes the settings as they stand: no message for a large step, and the text comes straight from
// GenerateRuleText, not through CheckedRuleText as in GenerateStr.
std::string ZZSBiDlg::SettingsStr() {
    ReadControls(false);
    return GenerateRuleText(m_Core, GetRuleGUIId());
}

// Appends a pointer to a member: the panel keeps ownership, and the pointer is valid only while
// the panel exists.
void ZZSBiDlg::GetCellTempletes(std::vector<CellBaseTemplete*>& templates) {
    templates.push_back(&m_Templete);
}
