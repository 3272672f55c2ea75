/*
 * Runs dialogs through one replaceable runner, with QDialog::exec as the default, and reduces
 * their result to IDOK or IDCANCEL.
 */
#include "rulecommon/ModalDialog.h"

#include <QDialog>
#include <utility>

#include "platform/runtime/MessageBox.h"

namespace {

DialogRunner& Runner() {
    static DialogRunner runner;
    return runner;
}

}  // namespace

DialogRunner SetDialogRunner(DialogRunner runner) {
    return std::exchange(Runner(), std::move(runner));
}

int RunDialog(QDialog& dialog) {
    // Clears the result of an earlier run; otherwise a dialog once accepted would count as
    // accepted again when a runner leaves it open.
    dialog.setResult(QDialog::Rejected);
    dialog.setModal(true);
    // A copy: the runner may install another one while it runs.
    if (const DialogRunner runner = Runner())
        runner(dialog);
    else
        dialog.exec();
    return dialog.result() == QDialog::Accepted ? plat::IDOK : plat::IDCANCEL;
}

ScopedDialogRunner::ScopedDialogRunner(DialogRunner runner)
    : previous_(SetDialogRunner(std::move(runner))) {}

ScopedDialogRunner::~ScopedDialogRunner() {
    SetDialogRunner(std::move(previous_));
}
