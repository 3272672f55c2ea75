#pragma once
// The rule settings dialog: whether a generation that finds too few different problems may
// fill the wanted count with repeats. Init sets the check box, AllowDup reads it back; the
// caller keeps the setting. Run it through plat::RunModal: OK ends with IDOK, Cancel with
// IDCANCEL.
#include <QDialog>

class QCheckBox;

class CRuleSetting final : public QDialog {
public:
    explicit CRuleSetting(QWidget* parent = nullptr);

    void Init(bool allowDup);
    bool AllowDup() const;

    QCheckBox* DupBox() const { return dup_; }

private:
    QCheckBox* dup_;
};
