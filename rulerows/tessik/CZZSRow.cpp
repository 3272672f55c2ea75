/*
 * Shows one ZZSCoreRow as a line of controls and collects the edits again. The ranges and the
 * operation live in m_row, and the range editor writes there directly; the count, the enabled flag
 * and the five follow flags live in their controls until Generate reads them. kSlotInfo ties each
 * Slot to its range, its flag and its places, so the same loops build, fill and read all five. A
 * followed range is worked out afresh for display from m_final and is not stored in m_row.
 */
#include "rulerows/tessik/CZZSRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/TessikControls.h"

using Place = DialogPlace;
using tessik::Text;

namespace {

// Pointers to members let one piece of code reach the range and flag of whichever slot it is
// given, on m_row or on a copy of it.
struct SlotInfo {
    ZSRange ZZSCoreRow::*range;
    bool ZZSCoreRow::*flag;
    Place button;
    Place follow;
};
// Indexed by Slot, so the entries must stay in the order DL, ML, DR, MR, MV. The control ids and
// the arrays m_range and m_follow use the same index.
constexpr SlotInfo kSlotInfo[CZZSRow::kSlots] = {
    {&ZZSCoreRow::DL, &ZZSCoreRow::DL_A, {90, 2, 80, 12}, {172, 2, 28, 12}},
    {&ZZSCoreRow::ML, &ZZSCoreRow::ML_A, {90, 16, 80, 12}, {172, 16, 28, 12}},
    {&ZZSCoreRow::DR, &ZZSCoreRow::DR_A, {214, 2, 80, 12}, {296, 2, 28, 12}},
    {&ZZSCoreRow::MR, &ZZSCoreRow::MR_A, {214, 16, 80, 12}, {296, 16, 28, 12}},
    {&ZZSCoreRow::MV, &ZZSCoreRow::MV_A, {338, 2, 80, 12}, {420, 2, 28, 12}},
};

struct Operation {
    int op;
    const wchar_t* name;
};
constexpr Operation kOperations[] = {
    {gCmd::kAdd, L"\u52A0\u6CD5"},  // 加法
    {gCmd::kSub, L"\u51CF\u6CD5"},  // 减法
    {gCmd::kMul, L"\u4E58\u6CD5"},  // 乘法
    {gCmd::kDiv, L"\u9664\u6CD5"},  // 除法
};

// Gives null for an operation outside the table, and UpdateControls then falls back to a general
// name and the bare number.
const Operation* FindOperation(int op) {
    for (const Operation& o : kOperations) {
        if (o.op == op)
            return &o;
    }
    return nullptr;
}

}  // namespace

CZZSRow::CZZSRow(QWidget* parent) : QWidget(parent) {
    BuildControls();
    UpdateControls();
}

CZZSRow::~CZZSRow() = default;

void CZZSRow::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_enabled = PlaceControl(new QCheckBox(this), du, Place{2, 2, 36, 12}, IDC_ENABLED);
    m_count = PlaceControl(new QSpinBox(this), du, Place{40, 2, 26, 12}, IDC_COUNT);
    m_count->setRange(0, ZZSCoreRow::kMaxCount);
    PlaceControl(new QLabel(Text(L"\u6570\u5B57"), this), du, Place{70, 4, 18, 8});   // 数字
    PlaceControl(new QLabel(Text(L"\u7B97\u5F0F"), this), du, Place{70, 18, 18, 8});  // 算式
    // The labels sit at heights 4 and 18, two units below the buttons of the two lines at 2 and
    // 16, which centres the 8-unit text on the 12-unit buttons.
    for (int line = 0; line < 2; ++line) {
        m_symbols[line] = PlaceControl(new QLabel(this), du, Place{202, 4 + 14 * line, 10, 8});
        m_symbols[line]->setAlignment(Qt::AlignCenter);
    }
    auto* equals = PlaceControl(new QLabel(Text(L"\uFF1D"), this), du, Place{326, 4, 10, 8});
    equals->setAlignment(Qt::AlignCenter);
    for (int s = 0; s < kSlots; ++s) {
        const Slot slot = static_cast<Slot>(s);
        m_range[s] =
            PlaceControl(new QPushButton(this), du, kSlotInfo[s].button, RangeButtonId(slot));
        m_follow[s] = PlaceControl(new QCheckBox(Text(L"\u9ED8\u8BA4"), this), du,  // 默认
                                   kSlotInfo[s].follow, FollowBoxId(slot));
        connect(m_range[s], &QPushButton::clicked, this, [this, slot] { OnRangeButton(slot); });
        // toggled also fires when setChecked changes the state from code, so this handler runs
        // during UpdateControls too, not only on a user's click.
        connect(m_follow[s], &QCheckBox::toggled, this, [this, slot](bool follow) {
            m_range[slot]->setEnabled(!follow);
            UpdateRangeButton(slot);
        });
    }
    auto* remove = PlaceControl(new QPushButton(Text(L"\u5220\u9664"), this), du,  // 删除
                                Place{450, 2, 22, 12}, IDC_REMOVE);
    auto* copy = PlaceControl(new QPushButton(Text(L"\u590D\u5236"), this), du,  // 复制
                              Place{450, 16, 22, 12}, IDC_COPY);
    connect(remove, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    setFixedSize(du.X(kWidthUnits), du.Y(kHeightUnits));
}

void CZZSRow::Init(const ZZSCoreRow& row) {
    m_row = row;
    UpdateControls();
}

void CZZSRow::SetFinalRange(const ZSRange& finalRange) {
    m_final = finalRange;
    for (int s = 0; s < kSlots; ++s)
        UpdateRangeButton(static_cast<Slot>(s));
}

void CZZSRow::Generate(ZZSCoreRow& row) const {
    // Starting from m_row keeps what has no control to read from here: the operation and the five
    // ranges. A range whose box is checked is therefore given as the row's own, not as the final
    // range shown on its button.
    ZZSCoreRow edited = m_row;
    // Takes over a number that was typed but not yet committed by Enter or a change of focus;
    // value() could otherwise be the old one.
    m_count->interpretText();
    edited.m_nCount = m_count->value();
    edited.m_bEnabled = m_enabled->isChecked();
    for (int s = 0; s < kSlots; ++s)
        edited.*kSlotInfo[s].flag = m_follow[s]->isChecked();
    row = edited;
}

void CZZSRow::UpdateControls() {
    const Operation* operation = FindOperation(m_row.m_nOpe);
    // An operation of no arithmetic row shows its code.
    const std::wstring symbol = operation ? std::wstring(1, gCmd::GetSymbolByOpeValue(m_row.m_nOpe))
                                          : std::to_wstring(m_row.m_nOpe);
    m_enabled->setText(Text(operation ? operation->name : L"\u8FD0\u7B97"));  // 运算
    m_enabled->setChecked(m_row.m_bEnabled);
    for (QLabel* label : m_symbols)
        label->setText(Text(symbol));
    m_count->setValue(m_row.m_nCount);
    for (int s = 0; s < kSlots; ++s) {
        m_follow[s]->setChecked(m_row.*kSlotInfo[s].flag);
        // Set here as well as in the toggled handler, because setChecked emits nothing when the
        // box already has that state. Without these two steps a new range under an unchanged flag
        // would keep its old text.
        m_range[s]->setEnabled(!m_follow[s]->isChecked());
        UpdateRangeButton(static_cast<Slot>(s));
    }
}

void CZZSRow::UpdateRangeButton(Slot slot) {
    if (!m_follow[slot]->isChecked()) {
        m_range[slot]->setText(Text(RangeOf(slot).GetText()));
        return;
    }
    // The copy protects the row's own range, which must come back when the box is cleared. Its
    // flag is set by hand because m_row still has the flags given to Init, while the check box has
    // the current one.
    ZZSCoreRow followed = m_row;
    followed.*kSlotInfo[slot].flag = true;
    followed.FollowFinalRange(m_final);
    m_range[slot]->setText(Text((followed.*kSlotInfo[slot].range).GetText()));
}

ZSRange& CZZSRow::RangeOf(Slot slot) {
    return m_row.*kSlotInfo[slot].range;
}

int CZZSRow::RangeMode(Slot slot) const {
    // Only the right operands divide, so in a ÷ row DR and MR get mode 6, while DL, ML and the
    // result MV stay in mode 4.
    const bool divisor = slot == kDR || slot == kMR;
    return m_row.m_nOpe == gCmd::kDiv && divisor ? CZSUnitDlg::kDivisor : CZSUnitDlg::kPlain;
}

void CZZSRow::OnRangeButton(Slot slot) {
    // The slot indexes kSlotInfo and m_range, and this method is public, so values such as -1 or
    // kSlots are turned away before use.
    if (slot < 0 || slot >= kSlots)
        return;
    CZSUnitDlg editor(this);
    editor.Init(RangeOf(slot), RangeMode(slot));
    if (plat::RunModal(editor) != plat::IDCANCEL) {
        editor.Generate(RangeOf(slot));
        UpdateRangeButton(slot);
    }
}

void CZZSRow::OnRemove() {
    SendRowMessage(this, kRowRemoveEvent);
}

void CZZSRow::OnCopy() {
    SendRowMessage(this, kRowCopyEvent);
}
