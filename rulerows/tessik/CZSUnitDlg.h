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
#include <QDialog>
#include <cstdint>

#include "numkinds/ZSRange.h"
#include "rulerows/tessik/TessikApi.h"

class QPushButton;
class QSpinBox;

class TESSIK_API CZSUnitDlg : public QDialog {
public:
    enum Mode : int { kPlain = 4, kDivisor = 6, kDifference = 8 };
    // Control ids: lower bound, upper bound, filter button; OK is 1, Cancel 2.
    enum Control : int { IDC_FROM = 8008, IDC_TO = 8028, IDC_FILTER = 8020 };
    static constexpr int kMaxBound = 1000000000;

    explicit CZSUnitDlg(QWidget* parent = nullptr);
    ~CZSUnitDlg() override;

    void Init(const ZSRange& range, int mode);
    void Generate(ZSRange& range) const;

    int GetMode() const { return m_mode; }
    // The least lower bound of the mode: 0 or 1.
    static int LowestBound(int mode);

    void OnBnClickedOk();
    // Edits the filter text with ZZSFilter (not in mode 8).
    void OnBnClickedFilter();
    void reject() override;

private:
    void BuildControls();
    void UpdateControls();
    void UpdateFilterButton();

    int m_mode = kPlain;
    ZSRange m_range;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QPushButton* m_filter = nullptr;
};
