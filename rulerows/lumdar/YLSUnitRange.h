#pragma once
// YLSUnitRange: the modal editor of one part range of a rational range (an integer range,
// the integer part or the fraction digits of a decimal, a part of a fraction, or the range of
// intermediate values): its two bounds and, where the mode has one, its digit filter.
//
//   mode 4  a plain part: bounds 0 to 1,000,000,000, integer digit filter (ZZSFilter)
//   mode 5  the fraction digits of a decimal: bounds 0 to 1,000,000,000, decimal digit
//           filter (XSFilter, places from the tenths)
//   mode 6  a denominator: bounds 1 to 1,000,000,000, integer digit filter
//   mode 7  intermediate values: bounds 0 to 1,000,000,000, no filter
//   any other mode is taken as mode 4.
//
// The bound boxes, the filter button, OK and Cancel are libTessik's RangeBoundsDlg.
//
// Use: Init with the mode, the part's name (the title is name + " [闭区间]范围设定") and the
// range; run it modally; unless it answers IDCANCEL take the range back with Generate. Init
// copies the range (bounds, filter text, digit width); in mode 6 a lower bound below 1
// becomes 1. The bound boxes hold the mode's limits, so a bound outside them is shown, and
// taken on OK, at the nearest limit. OK refuses with the notice "值 范围设定异常" while the
// lower bound is above the upper one (the dialog stays open). Escape and closing the window
// answer IDCANCEL.
//
// User-interface thread only.
#include <string>

#include "numkinds/ZSRange.h"
#include "rulerows/tessik/RangeBoundsDlg.h"

class YLSUnitRange : public RangeBoundsDlg {
public:
    enum { IDD = 8046 };
    enum Mode : int { kPlain = 4, kDecimalDigits = 5, kDenominator = 6, kIntermediate = 7 };

    explicit YLSUnitRange(QWidget* parent = nullptr);
    ~YLSUnitRange() override;

    void Init(int mode, const std::wstring& name, const ZSRange& range);
    int GetMode() const { return m_mode; }

protected:
    // Mode 6: a lower bound of 0 is refused with "最小范围 要大于0".
    std::wstring RefuseBounds(int from, int to) const override;
    // XSFilter in mode 5, ZZSFilter otherwise (no filter in mode 7).
    bool EditFilterText(std::string& text) override;

private:
    void UpdateControls();
    int LowestBound() const { return m_mode == kDenominator ? 1 : 0; }

    int m_mode = kPlain;
    std::wstring m_name;
};
