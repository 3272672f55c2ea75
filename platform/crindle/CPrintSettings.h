#pragma once
// The print settings dialog: how a page picture reaches the paper (the print mode the page's
// printing reads). Init shows a mode, Generate gives the chosen one: 0 stretches the page
// picture onto the paper, 1 resamples it to the paper's size and stretches that, 2 resamples it
// and copies it pixel for pixel (any stored mode other than 0 and 1 prints as 2 does and shows
// as that choice). Run it through plat::RunModal; OK ends it with IDOK, Cancel with IDCANCEL.
#include <QDialog>

class QRadioButton;

class CPrintSettings final : public QDialog {
public:
    static constexpr int kModes = 3;

    explicit CPrintSettings(QWidget* parent = nullptr);

    void Init(int mode);
    int Generate() const;

    // The choice of mode 0, 1 or 2.
    QRadioButton* ModeButton(int mode) const { return modes_[mode]; }

private:
    QRadioButton* modes_[kModes];
};
