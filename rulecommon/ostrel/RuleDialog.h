#pragma once
// The base of the rule library's small modal dialogs (CBracket, CTiTypeDlg, CYouHua): a dialog
// in the dialog font whose controls sit at places given in dialog units, with an OK button
// (id 1) and a Cancel button (id 2). Each dialog holds a copy of the record it edits; the caller
// copies the record in before DoModal and out after IDOK.
//
// DoModal writes the record into the controls (OnInitDialog) and runs the dialog through
// RunDialog. The logic runs without a modal run as well: OnInitDialog, then the
// controls (click() on a button or box), then the OK button, which ends the dialog accepted
// only when OnOK accepts. Escape, the window's close button and Cancel end it cancelled.
// User-interface thread only.
#include <QDialog>

#include "rulecommon/ostrel/DialogPlace.h"
#include "rulecommon/ostrel/OstrelApi.h"

class QPushButton;

// Runs a rule dialog modally through the process's modal runner (platform/runtime/
// ModalDialog.h: the program's runs the dialog's event loop, a test's drives its controls):
// IDOK when the dialog ended accepted, else IDCANCEL (also when no runner is installed).
OSTREL_API int RunDialog(QDialog& dialog);

class OSTREL_API CRuleDialog : public QDialog {
public:
    ~CRuleDialog() override;

    // OnInitDialog, then the modal run: IDOK or IDCANCEL.
    int DoModal();
    // Sets the controls up from the record.
    virtual void OnInitDialog();

protected:
    // A dialog of width x height dialog units with the caption.
    CRuleDialog(QWidget* parent, const wchar_t* caption, int width, int height);

    // The OK button (id 1, with its text; it calls OnOK) and the Cancel button (id 2, "取消").
    void AddButtons(const wchar_t* okText, const DialogPlace& okAt, const DialogPlace& cancelAt);
    // Reads the controls into the record and accepts; a dialog that finds them invalid says
    // why and stays open.
    virtual void OnOK();

    const DialogUnits& Units() const { return du_; }

private:
    DialogUnits du_;
};
