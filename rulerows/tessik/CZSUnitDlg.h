#pragma once
// CZSUnitDlg: the modal editor of one integer range (ZSRange): its two bounds and, where the
// mode has one, its digit filter (ZZSFilter). The mode says what the range is for:
//
//   mode 4  a plain range: bounds 0 to 1,000,000,000, with the digit filter
//   mode 6  a divisor range: bounds 1 to 1,000,000,000, with the digit filter
//   mode 8  a difference range (the comparison rule's "smaller by" and "larger by", from which
//           it builds partners, so differences are positive): bounds 1 to 1,000,000,000, no
//           filter (the filter text the range has is kept as it is)
//   any other mode is taken as mode 4.
//
// The bound boxes, the filter button, OK and Cancel are RangeBoundsDlg's.
//
// Use (editor dialogs work on a copy): Init with the range and the mode, run it modally
// (platform/runtime/ModalDialog.h), and unless it answers IDCANCEL take the range back with
// Generate. Init copies the range (bounds, filter text, digit width); in modes 6 and 8 a lower
// bound below 1 becomes 1. The bound boxes hold the mode's limits, so a bound outside them is
// shown, and taken on OK, at the nearest limit. OK refuses with the notice "值 范围设定异常"
// (bus MSG_NOTICE_TEXT; the dialog stays open with what was entered) while the lower bound is
// above the upper one; otherwise it keeps the bounds and ends with IDOK. Escape and closing
// the window answer IDCANCEL. Generate writes the range as accepted by the last OK, or as Init
// took it.
//
// User-interface thread only.
#include <string>

#include "numkinds/ZSRange.h"
#include "rulerows/tessik/RangeBoundsDlg.h"
#include "rulerows/tessik/TessikApi.h"

class TESSIK_API CZSUnitDlg : public RangeBoundsDlg {
public:
    enum Mode : int { kPlain = 4, kDivisor = 6, kDifference = 8 };

    explicit CZSUnitDlg(QWidget* parent = nullptr);
    ~CZSUnitDlg() override;

    void Init(const ZSRange& range, int mode);

    int GetMode() const { return m_mode; }
    // The least lower bound of the mode: 0 or 1.
    static int LowestBound(int mode);

protected:
    // Edits the filter text with ZZSFilter (not in mode 8).
    bool EditFilterText(std::string& text) override;

private:
    void UpdateControls();

    int m_mode = kPlain;
};
