/*
 * Builds one row's controls and keeps a head record in step with them. Init copies a record in and
 * shows it. The check box and the type button write to the record at once, while a typed name
 * reaches it through ReadControls, so that must run before the record is read. Delete, edit and
 * clone change nothing here: they are sent on as messages naming this row.
 */
#include "rules/jelmin/panel/CGRPRow.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/ostrel/CTiTypeDlg.h"
#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/DialogUnits.h"
#include "rulecommon/ostrel/RuleHead.h"

namespace {

QString Text(const std::wstring& text) {
    return QString::fromStdWString(text);
}

}  // namespace

CGRPRow::CGRPRow(QWidget* parent) : QWidget(parent) {
    QFont font = DialogFont();
    font.setPointSize(9);
    setFont(font);
    // Needs the font set just above, since the control positions are converted with it;
    // this->font() is the widget's font, while the bare name is the local variable.
    const DialogUnits du(this->font());
    auto button = [&](const wchar_t* text, const DialogPlace& at, int id) {
        return PlaceControl(new QPushButton(Text(text), this), du, at, id);
    };
    auto* remove = button(L"\u5220\u9664", {372, 5, 18, 14}, IDC_DELETE);  // 删除
    m_pCheck = PlaceControl(new QCheckBox(this), du, {7, 8, 11, 9}, IDC_CHECK);
    auto* clone = button(L"\u514B\u9686", {352, 5, 18, 14}, IDC_CLONE);  // 克隆
    m_pEdit = button(L"\u7F16\u8F91", {332, 5, 18, 14}, IDC_EDIT);       // 编辑
    m_pIcon = PlaceControl(new QLabel(this), du, {20, 6, 13, 12}, IDC_ICON);
    m_pName = PlaceControl(new QLineEdit(this), du, {36, 5, 191, 14}, IDC_NAME);
    m_pKind = button(L"\u9898\u578B", {230, 5, 98, 14}, IDC_KIND);  // 题型
    connect(remove, &QPushButton::clicked, this,
            [this] { SendRowMessage(this, kGrpRowDeleteEvent); });
    connect(m_pEdit, &QPushButton::clicked, this,
            [this] { SendRowMessage(this, kGrpRowEditEvent); });
    connect(clone, &QPushButton::clicked, this,
            [this] { SendRowMessage(this, kGrpRowCloneEvent); });
    connect(m_pCheck, &QCheckBox::clicked, this, [this] { OnCheck(); });
    connect(m_pKind, &QPushButton::clicked, this, [this] { OnKind(); });
    resize(du.X(393), du.Y(25));
}

void CGRPRow::Init(const RHData& record, int icon) {
    m_record = record;
    m_pCheck->setChecked(m_record.V);
    m_pName->setText(Text(m_record.RULE_NAME));
    m_pKind->setText(Text(m_record.TT.GetText()));
    SetRuleIconImage(m_pIcon, icon);
    // setChecked does not emit clicked, so OnCheck has not run and the enabling must be done here.
    EnableControls();
}

void CGRPRow::ReadControls() {
    m_record.V = m_pCheck->isChecked();
    m_record.RULE_NAME = m_pName->text().toStdWString();
}

void CGRPRow::EnableControls() {
    const bool on = m_pCheck->isChecked();
    for (QWidget* control : {static_cast<QWidget*>(m_pIcon), static_cast<QWidget*>(m_pName),
                             static_cast<QWidget*>(m_pKind), static_cast<QWidget*>(m_pEdit)})
        control->setEnabled(on);
}

void CGRPRow::OnCheck() {
    m_record.V = m_pCheck->isChecked();
    EnableControls();
}

void CGRPRow::OnKind() {
    const ExchangeResourceHandle resources(L"Ostrel.dll");
    CTiTypeDlg dialog(nullptr);
    dialog.load(m_record.TT);
    // The type is written back only on OK; otherwise the button text is simply set again from the
    // type already held.
    if (dialog.DoModal() == plat::IDOK)
        dialog.generate(m_record.TT);
    m_pKind->setText(Text(m_record.TT.GetText()));
}
