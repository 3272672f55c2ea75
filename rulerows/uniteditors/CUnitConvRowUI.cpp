/*
 * Edits a private copy of one conversion row, m_row, which Init fills and Generate hands back. A
 * user action that changes the row writes m_row first and then calls UpdateRowUI, which sets the
 * switch, the operator lists and the unit buttons from it, so m_row is the one place where the
 * row's state lives. The unit buttons run a modal dialog on a copy of one series, while the remove
 * and clone buttons only send a message and leave m_row alone.
 */
#include "rulerows/uniteditors/CUnitConvRowUI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulerows/uniteditors/CUnitConvElement.h"
#include "rulerows/uniteditors/UnitGridButton.h"

namespace {

constexpr int kRowWidth = 530;
constexpr int kRowHeight = 32;
// Indexed by Term, like kTermLeft and the array in GroupOf, so the order LL, LR, RL, RR must stay
// the same in all three.
constexpr int kTermIds[] = {CUnitConvRowUI::IDC_LL, CUnitConvRowUI::IDC_LR, CUnitConvRowUI::IDC_RL,
                            CUnitConvRowUI::IDC_RR};
// Each unit button is 84 units wide: the first ends at 16 + 84 = 100, just before the operator
// list at 102.
constexpr int kTermLeft[] = {16, 132, 254, 370};

QString Text(const wchar_t* text) {
    return QString::fromWCharArray(text);
}

QComboBox* OperatorList(QWidget* parent) {
    auto* list = new QComboBox(parent);
    // OperatorIndex and OperatorCode count on this order of entries.
    list->addItems({Text(L" "), Text(L"\uFF0B"), Text(L"\uFF0D")});  // " ", ＋, －
    return list;
}

}  // namespace

CUnitConvRowUI::CUnitConvRowUI(QWidget* parent, const UnitValueEditors& editors)
    : QWidget(parent), m_editors(editors) {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_enabled = PlaceControl(new QCheckBox(this), du, DialogPlace{4, 11, 10, 10}, IDC_ENABLED);
    for (int t = 0; t < kTerms; ++t) {
        m_terms[t] = PlaceControl(new UnitGridButton(this), du,
                                  DialogPlace{kTermLeft[t], 2, 84, 28}, kTermIds[t]);
        connect(m_terms[t], &QPushButton::clicked, this,
                [this, t] { OnUnitButton(static_cast<Term>(t)); });
    }
    m_lp = PlaceControl(OperatorList(this), du, DialogPlace{102, 9, 28, 14}, IDC_LP);
    m_rp = PlaceControl(OperatorList(this), du, DialogPlace{340, 9, 28, 14}, IDC_RP);
    auto* equals =
        PlaceControl(new QLabel(QStringLiteral("="), this), du, DialogPlace{218, 12, 34, 8});
    equals->setAlignment(Qt::AlignCenter);
    const struct {
        const wchar_t* text;
        int id;
        int x;
        int w;
    } buttons[] = {{L"\u5220\u9664", IDC_REMOVE, 458, 22},       // 删除
                   {L"\u514B\u9686", IDC_CLONE, 482, 22},        // 克隆
                   {L"\u5DE6\u53F3\u6362", IDC_SWAP, 506, 24}};  // 左右换
    for (const auto& b : buttons) {
        auto* button = PlaceControl(new QPushButton(Text(b.text), this), du,
                                    DialogPlace{b.x, 9, b.w, 14}, b.id);
        button->setAutoDefault(false);
        // The handler captures a copy of the id, since b is gone once the constructor returns.
        const int id = b.id;
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == IDC_REMOVE)
                OnRemove();
            else if (id == IDC_CLONE)
                OnClone();
            else
                OnSwap();
        });
    }
    connect(m_enabled, &QCheckBox::clicked, this, [this](bool on) { OnEnabled(on); });
    connect(m_lp, &QComboBox::activated, this, [this](int index) { OnOperator(false, index); });
    connect(m_rp, &QComboBox::activated, this, [this](int index) { OnOperator(true, index); });
    // The last button ends at 506 + 24 = 530, which is kRowWidth; 4 more units leave a margin.
    setFixedSize(du.X(kRowWidth + 4), du.Y(kRowHeight));
    UpdateRowUI();
}

CUnitConvRowUI::~CUnitConvRowUI() = default;

int CUnitConvRowUI::OperatorIndex(int code) {
    return code == UnitConvCoreRow::kPlus ? 1 : code == UnitConvCoreRow::kMinus ? 2 : 0;
}

int CUnitConvRowUI::OperatorCode(int index) {
    return index == 1 ? UnitConvCoreRow::kPlus : index == 2 ? UnitConvCoreRow::kMinus : 0;
}

void CUnitConvRowUI::Init(const UnitConvCoreRow& row) {
    m_row = row;
    UpdateRowUI();
}

void CUnitConvRowUI::Generate(UnitConvCoreRow& row) const {
    row = m_row;
}

GroupUnit& CUnitConvRowUI::GroupOf(Term term) {
    // term must be one of the four; kTerms would index past the array.
    GroupUnit* groups[] = {&m_row.m_GU_LL, &m_row.m_GU_LR, &m_row.m_GU_RL, &m_row.m_GU_RR};
    return *groups[term];
}

void CUnitConvRowUI::UpdateRowUI() {
    const bool on = m_row.V;
    m_enabled->setChecked(on);
    // setCurrentIndex does not emit activated, nor setChecked clicked, so the refresh does not
    // loop back into the handlers.
    m_lp->setCurrentIndex(OperatorIndex(m_row.LP));
    m_rp->setCurrentIndex(OperatorIndex(m_row.RP));
    m_terms[kLL]->setEnabled(on);
    m_terms[kRL]->setEnabled(on);
    m_lp->setEnabled(on);
    m_rp->setEnabled(on);
    // With LP at kPlus and RP at 0, LR can be edited and RR cannot; the grids below are drawn for
    // all four either way.
    m_terms[kLR]->setEnabled(on && m_row.LP != 0);
    m_terms[kRR]->setEnabled(on && m_row.RP != 0);
    for (int t = 0; t < kTerms; ++t)
        m_terms[t]->SetGrid(LayoutUnitGrid(GroupOf(static_cast<Term>(t))));
}

void CUnitConvRowUI::OnUnitButton(Term term) {
    CUnitConvElement dialog(this, m_editors);
    dialog.SetGroup(GroupOf(term));
    // The dialog holds its own copy, so an answer other than IDOK drops the edits with it.
    if (plat::RunModal(dialog) == plat::IDOK)
        GroupOf(term) = dialog.GetGroup();
    UpdateRowUI();
}

void CUnitConvRowUI::OnOperator(bool right, int index) {
    (right ? m_row.RP : m_row.LP) = OperatorCode(index);
    UpdateRowUI();
}

void CUnitConvRowUI::OnEnabled(bool on) {
    m_row.V = on;
    UpdateRowUI();
}

void CUnitConvRowUI::OnSwap() {
    m_row.SwapSides();
    UpdateRowUI();
}

void CUnitConvRowUI::OnRemove() {
    // The receiver may remove this row, so nothing here touches the members after the send.
    SendRowMessage(this, kRowRemoveEvent);
}

void CUnitConvRowUI::OnClone() {
    SendRowMessage(this, kRowCopyEvent);
}
