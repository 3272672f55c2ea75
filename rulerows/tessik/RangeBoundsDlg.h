#pragma once
// RangeBoundsDlg: what the modal editors of one range's bounds share (the integer range editor
// CZSUnitDlg, and the part range editor of the rational kinds in libLumdar.so): the two bound
// boxes with "到" between them, the filter button ("无过滤" / "有过滤" as the range has a filter
// text or not), "保存" (OK, id 1) and "取消" (id 2), and the range being edited.
//
// A derived editor calls ShowRange whenever its range or mode changes. OK refuses with the
// notice "值 范围设定异常" (bus MSG_NOTICE_TEXT; the dialog stays open with what was entered)
// while the lower bound is above the upper one, then with the derived editor's own notice
// (RefuseBounds) if it has one; otherwise it keeps the bounds and ends with IDOK. The filter
// button, where the mode has a filter, edits the filter text with the derived editor's filter
// dialog (EditFilterText). Escape and closing the window answer IDCANCEL. Generate writes the
// range as accepted by the last OK, or as the editor took it.
//
// User-interface thread only.
#include <QDialog>
#include <string>

#include "numkinds/ZSRange.h"
#include "rulerows/tessik/TessikApi.h"

class QPushButton;
class QSpinBox;

class TESSIK_API RangeBoundsDlg : public QDialog {
public:
    // Control ids: lower bound, upper bound, filter button; OK is 1, Cancel 2.
    enum Control : int { IDC_FROM = 8008, IDC_TO = 8028, IDC_FILTER = 8020 };
    static constexpr int kMaxBound = 1000000000;

    void Generate(ZSRange& range) const { range = m_range; }

    void OnBnClickedOk();
    // Edits the filter text (EditFilterText) while the mode has a filter.
    void OnBnClickedFilter();
    void reject() override;

protected:
    explicit RangeBoundsDlg(QWidget* parent);
    ~RangeBoundsDlg() override;

    // Shows m_range: the boxes hold low..kMaxBound (a bound outside is shown at the nearest
    // limit), the title is name + " [闭区间]范围设定", the filter button works when `filter`.
    void ShowRange(int low, const std::wstring& name, bool filter);
    // A further refusal of the bounds on OK: the notice, or "" to accept them.
    virtual std::wstring RefuseBounds(int from, int to) const;
    // Runs the mode's filter dialog on the text: true and the new text unless it was cancelled.
    virtual bool EditFilterText(std::string& text) = 0;

    ZSRange m_range;

private:
    void BuildControls();
    void UpdateFilterButton();

    bool m_hasFilter = true;
    QSpinBox* m_from = nullptr;
    QSpinBox* m_to = nullptr;
    QPushButton* m_filter = nullptr;
};
