#pragma once
// CZZSBiOption: the comparison options dialog (8044, "不等式参数设定") over its own copy of a
// ZZSBiAd: the relations allowed (8115 "<", 8116 "=", 8117 ">"), the difference ranges (8123
// for smaller, enabled while 8115 is checked; 8042 for larger, enabled while 8117 is checked;
// each edited in CZSUnitDlg mode 8), whether answers show the values (8118) and the fill
// marker (editable combo 8010: "○", "（  ）", "__", or a typed text). "保存" takes the combo's
// text and the check boxes and closes with IDOK; "取消" leaves the caller's options as they
// were (the caller copies them back only after IDOK). User-interface thread only.
#include <QDialog>

#include "rules/yestra/core/ZZSBiCore.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class CZZSBiOption : public QDialog {
public:
    enum {
        IDD = 8044,
        IDC_FILL = 8010,
        IDC_BIG_RANGE = 8042,
        IDC_SMALL = 8115,
        IDC_EQUAL = 8116,
        IDC_BIG = 8117,
        IDC_SHOW_VALUES = 8118,
        IDC_SMALL_RANGE = 8123,
    };

    explicit CZZSBiOption(QWidget* parent = nullptr);

    // The options shown; call before the dialog runs.
    void SetData(const ZZSBiAd& options);
    const ZZSBiAd& GetData() const { return m_Ad; }

    void OnOK();
    void OnSmallRange();
    void OnBigRange();

private:
    void ReadChecks();
    void UpdateControls();

    ZZSBiAd m_Ad;
    QCheckBox* m_pSmall = nullptr;
    QCheckBox* m_pEqual = nullptr;
    QCheckBox* m_pBig = nullptr;
    QCheckBox* m_pShow = nullptr;
    QPushButton* m_pSmallRange = nullptr;
    QPushButton* m_pBigRange = nullptr;
    QComboBox* m_pFill = nullptr;
};
