/*
 * Gives the small modal dialogs their font, fixed size, buttons and modal run. DoModal fills the
 * controls through the virtual OnInitDialog and then hands over to RunDialog, which reads the
 * outcome from the dialog's result.
 */
#include "rulecommon/ostrel/RuleDialog.h"

#include <QPushButton>

#include "platform/runtime/ModalDialog.h"

CRuleDialog::CRuleDialog(QWidget* parent, const wchar_t* caption, int width, int height)
    : QDialog(parent), du_(DialogFont()) {
    setFont(DialogFont());
    setWindowTitle(QString::fromWCharArray(caption));
    setFixedSize(du_.X(width), du_.Y(height));
}

int RunDialog(QDialog& dialog) {
    // Clears the result of an earlier run, so a run that never reaches accept() counts as
    // cancelled.
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    plat::RunModal(dialog);
    return dialog.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
}

CRuleDialog::~CRuleDialog() = default;

int CRuleDialog::DoModal() {
    OnInitDialog();
    return RunDialog(*this);
}

void CRuleDialog::OnInitDialog() {}

void CRuleDialog::OnOK() {
    accept();
}

void CRuleDialog::AddButtons(const wchar_t* okText, const DialogPlace& okAt,
                             const DialogPlace& cancelAt) {
    auto* ok = PlaceControl(new QPushButton(QString::fromWCharArray(okText), this), du_, okAt, 1);
    auto* cancel =
        PlaceControl(new QPushButton(QString::fromWCharArray(L"\u53D6\u6D88"), this),  // 取消
                     du_, cancelAt, 2);
    ok->setDefault(true);
    // The call goes through the virtual OnOK, so a derived dialog can check its controls before
    // accepting.
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}
