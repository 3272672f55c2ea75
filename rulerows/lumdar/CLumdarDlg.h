#pragma once
// CLumdarDlg: the modal editor of a positive rational range ("正有理数 设定"): which number
// kind the exercise shows (positive integer, decimal or fraction) with the part ranges of that
// kind, and the range of intermediate values of a calculation ("默认限定": they follow from the
// final value).
//
// Modes: 1 the left operand of a positive rational row, 2 its right operand, 3 its value
// (only the intermediate-value section is usable), 4 a plain YLSRange (the intermediate-value
// section is disabled). The allowed kinds (bit 1 integer, 2 decimal, 4 fraction) enable the
// kinds' controls. Each part range is edited with YLSUnitRange; the places (1 to 9) and the
// recurring count (0 to 9) in bounded boxes.
//
// OK checks, whatever the mode and kind, and refuses with the first failing notice (the
// dialog stays open): the integer range ("请检查 整数 范围"); the decimal's part ranges, CB <= B
// and fraction digits below 10^B ("请检查 小数 范围"); at least one of the relations of
// numerator and denominator ("分数-分子分母 大小关系至少指定一个"); a fraction range that can
// give a fraction, with no denominator below 1 ("请检查 分数 范围"); the intermediate range
// ("请检查 中间值 范围").
//
// Use: Init (by row and mode 1 to 3, or by range, mode 4 and kinds), run it modally, and
// unless it answers IDCANCEL take the result with Generate: Generate(ZYLSCoreRow&) writes
// only in modes 1 to 3, Generate(YLSRange&) only in mode 4. A range that cannot be copied
// (an invalid part) is not taken: the notice "设置有误，请检查数值范围！" and the dialog keeps
// what it had.
//
// User-interface thread only.
#include <QDialog>

#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"
#include "rulerows/lumdar/LumdarApi.h"
#include "rulerows/lumdar_rows/ZYLSCoreRow.h"

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

class LUMDAR_API CLumdarDlg : public QDialog {
public:
    enum { IDD = 8045 };
    enum Mode : int { kLeft = 1, kRight = 2, kValue = 3, kRange = 4 };
    enum Kinds : int { kIntegerKind = 1, kDecimalKind = 2, kFractionKind = 4, kAllKinds = 7 };
    enum Control : int {
        IDC_INTEGER_KIND = 8062,
        IDC_DECIMAL_KIND = 8063,
        IDC_FRACTION_KIND = 8066,
        IDC_ZS = 8067,
        IDC_XS_Z = 8068,
        IDC_XS_X = 8069,
        IDC_PLACES = 8008,
        IDC_RECURRING = 8010,
        IDC_FS_Z = 8070,
        IDC_FS_FZ = 8071,
        IDC_FS_FM = 8072,
        IDC_MID = 8073,
        IDC_LOWEST = 8074,
        IDC_LESS = 8075,
        IDC_EQUAL = 8076,
        IDC_GREATER = 8077,
        IDC_EXPLICIT = 8064,
        IDC_DEFAULT_LIMIT = 8065,
    };
    // The seven part-range buttons, in the order of their handlers.
    enum Part : int { kZS, kXS_Z, kXS_X, kFS_Z, kFS_FZ, kFS_FM, kMid, kParts };

    explicit CLumdarDlg(QWidget* parent = nullptr);
    ~CLumdarDlg() override;

    void Init(const ZYLSCoreRow& row, int mode);
    void Generate(ZYLSCoreRow& row) const;
    void Init(const YLSRange& range, int mode, int kinds);
    void Generate(YLSRange& range) const;
    int GetMode() const { return m_mode; }

    // Edits the part range with YLSUnitRange.
    void OnPartButton(Part part);
    void OnBnClickedRadio();
    void OnBnClickedOk();
    void reject() override;

    void EnableZSRow(bool enable);
    void EnableXSRow(bool enable);
    void EnableFSRow(bool enable);

private:
    void BuildControls();
    void OnInitDialog();
    void InitFSCondition();
    void UpdateButtonText();
    ZSRange& PartOf(Part part);
    void SetKindRadio(int kind);

    YLSRange m_range{ZSRange(0, 100)};
    ZSRange m_mid;
    int m_limit = 1;  // 1 "默认限定", 0 the explicit range
    int m_mode = kRange;
    int m_kinds = kAllKinds;

    QRadioButton* m_kind[3] = {};
    QPushButton* m_part[kParts] = {};
    QSpinBox* m_places = nullptr;
    QSpinBox* m_recurring = nullptr;
    QCheckBox* m_cond[4] = {};  // < = > and lowest terms: flags 1, 2, 4, 8
    QRadioButton* m_explicit = nullptr;
    QRadioButton* m_defaultLimit = nullptr;
};
