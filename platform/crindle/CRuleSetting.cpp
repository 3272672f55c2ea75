/*
 * Asks one yes/no question in a dialog, with the check box as the only store of the answer between
 * Init and AllowDup.
 */
#include "platform/crindle/CRuleSetting.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "platform/runtime/MessageBox.h"

CRuleSetting::CRuleSetting(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("规则设置"));
    auto* layout = new QVBoxLayout(this);
    dup_ = new QCheckBox(QStringLiteral("题目不足时允许重复"), this);
    layout->addWidget(dup_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    // The dialog ends with the plat codes instead of accept() and reject(), since its result is
    // defined as IDOK or IDCANCEL.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });
}

void CRuleSetting::Init(bool allowDup) {
    dup_->setChecked(allowDup);
}

bool CRuleSetting::AllowDup() const {
    return dup_->isChecked();
}
