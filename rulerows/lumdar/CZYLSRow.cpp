/*
 * Shows one calculation row and keeps its edited state. Operation and operands are written to
 * m_row as soon as they change, while the count and the enable box live in their controls until
 * Generate merges them in. Init goes the other way and sets every control from the row. Operand
 * edits run through a modal dialog that works on m_row, after which only the button texts are
 * redrawn.
 */
#include "rulerows/lumdar/CZYLSRow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "numdraw/KindDraw.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/LumdarControls.h"
#include "rulerows/xbutton/CXButton.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kRowWidth = 378;
constexpr int kRowHeight = 41;
// The order is that of the operation list: UpdateControls and OnCbnSelchangeComboOpe both use the
// index here as the list index, so entry 2 is kMul in both directions.
constexpr int kOperations[] = {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv};
const wchar_t kDefaultLimit[] = L"[\u9ED8\u8BA4\u9650\u5B9A]";  // [默认限定]

}  // namespace

CZYLSRow::CZYLSRow(QWidget* parent) : QWidget(parent) {
    BuildControls();
    UpdateControls();
}

CZYLSRow::~CZYLSRow() = default;

void CZYLSRow::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_enabled = PlaceControl(new QCheckBox(this), du, Place{4, 14, 10, 10}, IDC_ENABLED);
    m_count = PlaceControl(new QSpinBox(this), du, Place{16, 12, 28, 14}, IDC_COUNT);
    m_count->setRange(1, ZYLSCoreRow::kMaxCount);
    m_left = PlaceControl(new CXButton(this), du, Place{48, 4, 100, 32}, IDC_LEFT);
    m_operation = PlaceControl(new QComboBox(this), du, Place{152, 12, 30, 60}, IDC_OPERATION);
    for (int op : kOperations)
        m_operation->addItem(Text(std::wstring(1, gCmd::GetSymbolByOpeValue(op))));
    m_right = PlaceControl(new CXButton(this), du, Place{186, 4, 100, 32}, IDC_RIGHT);
    PlaceControl(new QLabel(QStringLiteral("="), this), du, Place{290, 15, 6, 8});
    m_value = PlaceControl(new CXButton(this), du, Place{298, 12, 42, 16}, IDC_VALUE);
    auto* remove = PlaceControl(new QPushButton(Text(L"\u5220\u9664"), this), du,  // 删除
                                Place{344, 4, 30, 14}, IDC_REMOVE);
    auto* clone = PlaceControl(new QPushButton(Text(L"\u514B\u9686"), this), du,  // 克隆
                               Place{344, 22, 30, 14}, IDC_CLONE);
    // One line with two cells: UpdateButtonText puts the operand range into cell 0, 0 and the
    // intermediate range into cell 0, 1. The value button is left without this call, as it shows a
    // single text.
    m_left->SetLayout(1, 2);
    m_right->SetLayout(1, 2);
    connect(m_enabled, &QCheckBox::clicked, this, [this] { OnCheckEnableRow(); });
    connect(m_operation, &QComboBox::activated, this, [this] { OnCbnSelchangeComboOpe(); });
    connect(m_left, &QPushButton::clicked, this, [this] { OnOperandButton(CLumdarDlg::kLeft); });
    connect(m_right, &QPushButton::clicked, this, [this] { OnOperandButton(CLumdarDlg::kRight); });
    connect(m_value, &QPushButton::clicked, this, [this] { OnOperandButton(CLumdarDlg::kValue); });
    connect(remove, &QPushButton::clicked, this, [this] { OnBnClickedButtonDel(); });
    connect(clone, &QPushButton::clicked, this, [this] { OnBnClickedButtonClone(); });
    setFixedSize(du.X(kRowWidth), du.Y(kRowHeight));
}

// Accepting the event stops Qt from passing it on to the parent, where a QDialog would take Enter
// as its default button and Escape as cancel.
void CZYLSRow::keyPressEvent(QKeyEvent* event) {
    if (lumdar::IsEnterOrEscape(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CZYLSRow::Init(const ZYLSCoreRow& row) {
    try {
        m_row = row;
    } catch (int) {
        lumdar::NoticeFaultyNumbers();
    }
    UpdateControls();
}

// The count and the enable box are read from their controls because no handler stores them in
// m_row. The rest of m_row is already current.
void CZYLSRow::Generate(ZYLSCoreRow& row) const {
    ZYLSCoreRow out = m_row;
    out.m_nCount = m_count->value();
    out.m_bEnabled = m_enabled->isChecked();
    row = out;
}

void CZYLSRow::UpdateControls() {
    // Cleared first, so an operation outside the four shows as an empty choice instead of the
    // previous row's. The row keeps that operation until the user picks another.
    m_operation->setCurrentIndex(-1);
    for (int i = 0; i < 4; ++i) {
        if (kOperations[i] == m_row.m_nOpe)
            m_operation->setCurrentIndex(i);
    }
    // The spin box limits the value to its range of 1 to kMaxCount, so a count of 0 is shown, and
    // later given out, as 1.
    m_count->setValue(m_row.m_nCount);
    m_enabled->setChecked(m_row.m_bEnabled);
    UpdateButtonText();
    // setChecked does not emit clicked, so the enabled state of the other controls is brought in
    // line here.
    OnCheckEnableRow();
}

// The flags ML_A, MR_A and MV_A decide between the fixed text and the stored range; while a flag
// is set, its range is not drawn, whatever it holds.
void CZYLSRow::UpdateButtonText() {
    m_left->SetDraw(std::make_unique<YLSRangeDraw>(m_row.DL), 0, 0);
    if (m_row.ML_A)
        m_left->SetDraw(kDefaultLimit, 0, 1);
    else
        m_left->SetDraw(std::make_unique<ZSRangeDraw>(m_row.ML), 0, 1);
    m_right->SetDraw(std::make_unique<YLSRangeDraw>(m_row.DR), 0, 0);
    if (m_row.MR_A)
        m_right->SetDraw(kDefaultLimit, 0, 1);
    else
        m_right->SetDraw(std::make_unique<ZSRangeDraw>(m_row.MR), 0, 1);
    if (m_row.MV_A)
        m_value->SetDraw(kDefaultLimit, 0, 0);
    else
        m_value->SetDraw(std::make_unique<ZSRangeDraw>(m_row.MV), 0, 0);
}

void CZYLSRow::OnCbnSelchangeComboOpe() {
    const int i = m_operation->currentIndex();
    // Index -1 means no selection and would read before the start of kOperations.
    if (i >= 0 && i < 4)
        m_row.m_nOpe = kOperations[i];
}

// Only the editing controls follow the box. The remove and clone buttons stay usable, so a
// disabled row can still be deleted or copied.
void CZYLSRow::OnCheckEnableRow() {
    const bool on = m_enabled->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(m_count), static_cast<QWidget*>(m_left),
                       static_cast<QWidget*>(m_right), static_cast<QWidget*>(m_value),
                       static_cast<QWidget*>(m_operation)})
        w->setEnabled(on);
}

void CZYLSRow::OnOperandButton(int mode) {
    CLumdarDlg dlg(this);
    dlg.Init(m_row, mode);
    if (plat::RunModal(dlg) == plat::IDCANCEL)
        return;
    dlg.Generate(m_row);
    // Only the texts are refreshed. UpdateControls would reset the count and the enable box to the
    // older values in m_row: a count changed from 3 to 5 would fall back to 3.
    UpdateButtonText();
}

void CZYLSRow::OnBnClickedButtonDel() {
    // The row does not remove itself; it only sends the request.
    SendRowMessage(this, kRowRemoveEvent);
}

void CZYLSRow::OnBnClickedButtonClone() {
    SendRowMessage(this, kRowCopyEvent);
}
