#pragma once
// XSFilter: the modal editor of the digit filter of a decimal's fraction digits ("小数
// 数字过滤规则"). For each of the nine places from the tenths to the thousand-millionths
// (place 0 the tenths, shown on the left after "0.") the user allows any digit ("不限") or a
// chosen set of the digits 0 to 9. Neither Enter nor Escape ends the dialog; closing the
// window answers IDCANCEL. The rest is DigitFilterDlg's (rulerows/tessik).
//
// User-interface thread only.
#include "rulerows/lumdar/LumdarApi.h"
#include "rulerows/tessik/DigitFilterDlg.h"

class LUMDAR_API XSFilter : public DigitFilterDlg {
public:
    enum { IDD = 6041 };
    static constexpr int kPlaces = 9;  // place 0 is the tenths

    explicit XSFilter(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
