#pragma once
// Asks for the id of the user who is to receive a rule: a line edit with OK and Cancel. Run it
// through plat::RunModal with Crindle's resources in force; after OK, GetUsrID is the text as
// typed.
#include <QDialog>
#include <string>

class QLineEdit;

class CUsrIDDlg final : public QDialog {
public:
    explicit CUsrIDDlg(QWidget* parent = nullptr);

    std::wstring GetUsrID() const;
    QLineEdit* IdEdit() const { return edit_; }

private:
    QLineEdit* edit_;
};
