/*
 * Shows one division row as a checkbox and four range buttons, and edits a private copy of it.
 * Init copies the caller's row into m_Row, the handlers change that copy and refresh the buttons
 * from it, and Generate copies it back out. Selecting or removing a row is only reported through
 * row messages; the widget neither clears other rows nor deletes itself.
 */
#include "rules/pravik/panel/CZZSYuRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulerows/tessik/CZSUnitDlg.h"

namespace {

// Index i links this table with kRangePlaces and m_pButtons, so all of them must keep the same
// order: index 1 is the divisor, placed at x 137.
constexpr int kRangeIds[] = {CZZSYuRow::IDC_DIVIDEND, CZZSYuRow::IDC_DIVISOR,
                             CZZSYuRow::IDC_QUOTIENT, CZZSYuRow::IDC_REMAINDER};
constexpr DialogPlace kRangePlaces[] = {
    {47, 10, 77, 13}, {137, 10, 77, 13}, {228, 3, 77, 13}, {228, 18, 77, 13}};

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The result points into the given row, so writing through it edits that row directly; an id
// without a range gives null.
ZSRange* RangeOf(ZZSYuCoreRow& row, int id) {
    switch (id) {
        case CZZSYuRow::IDC_DIVIDEND:
            return &row.L;
        case CZZSYuRow::IDC_DIVISOR:
            return &row.R;
        case CZZSYuRow::IDC_QUOTIENT:
            return &row.V;
        case CZZSYuRow::IDC_REMAINDER:
            return &row.Y;
        default:
            return nullptr;
    }
}

}  // namespace

CZZSYuRow::CZZSYuRow(QWidget* parent) : QWidget(parent) {
    QFont font = DialogFont();
    font.setPointSize(9);
    setFont(font);
    const DialogUnits du(this->font());
    m_pSelected = PlaceControl(new QCheckBox(Text(L"\u4F59\u6570\u9664\u6CD5"), this), du,
                               {7, 12, 38, 9}, IDC_SELECTED);  // 余数除法
    PlaceControl(new QLabel(Text(L"\u00F7"), this), du, {127, 12, 8, 8}, 8049);
    PlaceControl(new QLabel(Text(L"\u5546"), this), du, {217, 5, 8, 8}, 8050);   // 商
    PlaceControl(new QLabel(Text(L"\u4F59"), this), du, {217, 20, 8, 8}, 8056);  // 余
    for (int i = 0; i < 4; ++i) {
        m_pButtons[i] = PlaceControl(new QPushButton(this), du, kRangePlaces[i], kRangeIds[i]);
        const int id = kRangeIds[i];
        connect(m_pButtons[i], &QPushButton::clicked, this, [this, id] { OnRange(id); });
    }
    auto* remove = PlaceControl(new QPushButton(Text(L"\u5220\u9664"), this), du, {309, 10, 32, 13},
                                IDC_DELETE);  // 删除
    connect(remove, &QPushButton::clicked, this, [this] { SendRowMessage(this, kRowRemoveEvent); });
    // QCheckBox emits clicked for user action but not for setChecked, so Init and Unselect can set
    // the box without running OnSelected.
    connect(m_pSelected, &QCheckBox::clicked, this, [this] { OnSelected(); });
    resize(du.X(350), du.Y(34));
}

void CZZSYuRow::Init(const ZZSYuCoreRow& row) {
    m_Row = row;
    m_pSelected->setChecked(row.VD);
    UpdateControls();
    // setChecked above does not reach OnSelected, so a row loaded as selected has to send the
    // event here.
    if (row.VD)
        SendRowMessage(this, kRowCopyEvent);
}

void CZZSYuRow::Generate(ZZSYuCoreRow& row) const {
    row = m_Row;
    row.VD = m_pSelected->isChecked();
}

bool CZZSYuRow::IsSelected() const {
    return m_pSelected->isChecked();
}

// Sends no row message, so clearing a row is never announced as a selection.
void CZZSYuRow::Unselect() {
    m_pSelected->setChecked(false);
    m_Row.VD = false;
    UpdateControls();
}

void CZZSYuRow::OnSelected() {
    m_Row.VD = m_pSelected->isChecked();
    UpdateControls();
    if (m_Row.VD)
        SendRowMessage(this, kRowCopyEvent);
}

void CZZSYuRow::OnRange(int id) {
    ZSRange* range = RangeOf(m_Row, id);
    if (!range)
        return;
    // Declared before the editor, so it is destroyed after it and covers the editor's whole
    // lifetime.
    const ExchangeResourceHandle resources(L"Tessik.dll");
    CZSUnitDlg editor(nullptr);
    editor.Init(*range, id == IDC_DIVISOR ? CZSUnitDlg::kDivisor : CZSUnitDlg::kPlain);
    if (plat::RunModal(editor) != plat::IDCANCEL) {
        // Writes straight into m_Row through the pointer, so the button texts must be refreshed
        // next; a cancelled edit leaves the range alone.
        editor.Generate(*range);
        UpdateControls();
    }
}

void CZZSYuRow::UpdateControls() {
    for (int i = 0; i < 4; ++i) {
        // RangeOf cannot give null here because it has a case for each id in kRangeIds; a new id
        // needs one too.
        m_pButtons[i]->setText(Text(RangeOf(m_Row, kRangeIds[i])->GetText()));
        m_pButtons[i]->setEnabled(m_Row.VD);
    }
}
