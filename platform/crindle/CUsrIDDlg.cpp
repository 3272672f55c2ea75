/*
 * Lays out a prompt, a line edit and OK/Cancel; the line edit holds the id until the caller
 * fetches it after the dialog has ended.
 */
#include "platform/crindle/CUsrIDDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/runtime/MessageBox.h"

CUsrIDDlg::CUsrIDDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("发送规则"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("接收规则的用户 ID："), this));
    edit_ = new QLineEdit(this);
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });
    layout->addWidget(buttons);
}

// Neither trimmed nor checked: OK also closes the dialog on an empty edit, so the result can be
// empty.
std::wstring CUsrIDDlg::GetUsrID() const {
    return edit_->text().toStdWString();
}
