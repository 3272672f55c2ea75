/*
 * Binds the unit editors' callbacks to two modal dialogs: each loads the caller's value into a
 * fresh dialog, runs it, and writes the result back only after an accepted run.
 */
#include "platform/runtime/ModalDialog.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rulerows/uniteditors/UnitValueEditors.h"

namespace {

bool EditRate(QWidget* parent, YLS& rate) {
    CZYLSValueDlg dlg(parent);
    dlg.Init(rate);
    if (plat::RunModal(dlg) == plat::IDCANCEL)
        return false;
    dlg.Generate(rate);
    return true;
}

bool EditRange(QWidget* parent, YLSRange& range) {
    CLumdarDlg dlg(parent);
    dlg.Init(range, CLumdarDlg::kRange, CLumdarDlg::kAllKinds);
    // A dialog left in another mode counts as cancelled, so range stays unwritten.
    if (plat::RunModal(dlg) == plat::IDCANCEL || dlg.GetMode() != CLumdarDlg::kRange)
        return false;
    dlg.Generate(range);
    return true;
}

}  // namespace

UnitValueEditors LumdarValueEditors() {
    return UnitValueEditors{&EditRate, &EditRange};
}
