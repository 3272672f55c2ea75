#pragma once
// ZZSFilter: the modal editor of an integer range's digit filter ("整数 数字过滤规则"). For
// each of the ten places of a number up to 1,000,000,000 (units to thousand-millions, the
// highest on the left) the user allows any digit ("不限") or a chosen set of the digits 0 to
// 9. Places are counted from the units digit (place 0). Enter presses OK; Escape and closing
// the window answer IDCANCEL. The rest is DigitFilterDlg's.
//
// User-interface thread only.
#include "rulerows/tessik/DigitFilterDlg.h"

class TESSIK_API ZZSFilter : public DigitFilterDlg {
public:
    static constexpr int kPlaces = 10;  // place 0 is the units digit

    explicit ZZSFilter(QWidget* parent = nullptr);
};
