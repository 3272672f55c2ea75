#pragma once
// CZYLSValueDlg: the modal editor of one positive rational value (YLS, "正有理数值设定"): a
// positive integer, a positive decimal (integer part, fraction digits as typed, recurring
// count) or a positive fraction (whole part, numerator, denominator).
//
// The boxes hold what the kind can store: integer, integer part, whole part and numerator 0
// to 1,000,000,000, the denominator from 1, the recurring count 0 to 9, and the fraction
// digits at most nine digits 0 to 9. Typed digits count as places with their leading zeros
// ("050" is 50 in three places); a value that comes in with B places shows its digits padded
// to B ("005"). A value of any other kind (a free text) opens as a fraction.
//
// Use: Init with the value, run it modally, and unless it answers IDCANCEL take the value back
// with Generate. OK refuses with the notice "小数循环位过多" (the dialog stays open) while the
// recurring count exceeds the places typed. Only the part of the chosen kind changes.
//
// User-interface thread only.
#include <QDialog>

#include "numkinds/YLS.h"
#include "rulerows/lumdar/LumdarApi.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

class LUMDAR_API CZYLSValueDlg : public QDialog {
public:
    enum { IDD = 8050 };
    enum Control : int {
        IDC_INTEGER_KIND = 8088,
        IDC_DECIMAL_KIND = 8089,
        IDC_FRACTION_KIND = 8090,
        IDC_INTEGER = 8091,
        IDC_DECIMAL_INT = 8092,
        IDC_DECIMAL_DIGITS = 8093,
        IDC_RECURRING = 8094,
        IDC_WHOLE = 8096,
        IDC_NUMERATOR = 8097,
        IDC_DENOMINATOR = 8098,
    };
    static constexpr int kMaxPart = 1000000000;
    static constexpr int kMaxPlaces = 9;

    explicit CZYLSValueDlg(QWidget* parent = nullptr);
    ~CZYLSValueDlg() override;

    void Init(const YLS& value);
    void Generate(YLS& value) const;

    void OnBnClickedRadio();
    void OnBnClickedOk();
    void reject() override;

private:
    void BuildControls();
    void OnInitDialog();

    YLS m_value;
    QRadioButton* m_kind[3] = {};
    QSpinBox* m_integer = nullptr;
    QSpinBox* m_decimalInt = nullptr;
    QLineEdit* m_digits = nullptr;
    QSpinBox* m_recurring = nullptr;
    QSpinBox* m_whole = nullptr;
    QSpinBox* m_numerator = nullptr;
    QSpinBox* m_denominator = nullptr;
};
