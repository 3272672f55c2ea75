/*
 * Runs the part that the range editors share: two bound boxes, a filter button, OK and Cancel, all
 * working on m_range. The constructor only builds the controls, so a derived editor has to set
 * m_range and call ShowRange before the dialog shows anything useful. OK writes the boxes back
 * after its checks, and the filter button hands the filter text to the derived editor's
 * EditFilterText.
 */
#include "rulerows/tessik/RangeBoundsDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>
#include <cstdint>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/tessik/TessikControls.h"

using Place = DialogPlace;
using tessik::Text;

namespace {

constexpr int kDialogWidth = 220;
constexpr int kDialogHeight = 62;

// The clamp is done in 64 bits before narrowing, so 5,000,000,000 becomes the upper limit and does
// not wrap to some other int. low must not exceed kMaxBound.
int Clamped(int64_t value, int low) {
    return static_cast<int>(std::clamp<int64_t>(value, low, RangeBoundsDlg::kMaxBound));
}

}  // namespace

RangeBoundsDlg::RangeBoundsDlg(QWidget* parent) : QDialog(parent) {
    BuildControls();
}

RangeBoundsDlg::~RangeBoundsDlg() = default;

void RangeBoundsDlg::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_from = PlaceControl(new QSpinBox(this), du, Place{10, 12, 72, 14}, IDC_FROM);
    auto* to = PlaceControl(new QLabel(Text(L"\u5230"), this), du, Place{86, 15, 10, 8});  // 到
    to->setAlignment(Qt::AlignCenter);
    m_to = PlaceControl(new QSpinBox(this), du, Place{98, 12, 72, 14}, IDC_TO);
    m_filter = PlaceControl(new QPushButton(this), du, Place{174, 12, 38, 14}, IDC_FILTER);
    auto* ok = PlaceControl(new QPushButton(Text(L"\u4FDD\u5B58"), this), du,  // 保存
                            Place{46, 40, 50, 14}, 1);
    auto* cancel = PlaceControl(new QPushButton(Text(L"\u53D6\u6D88"), this), du,  // 取消
                                Place{124, 40, 50, 14}, 2);
    ok->setDefault(true);
    m_filter->setAutoDefault(false);
    connect(m_filter, &QPushButton::clicked, this, [this] { OnBnClickedFilter(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void RangeBoundsDlg::ShowRange(int low, const std::wstring& name, bool filter) {
    // The limits must come before the values: a new QSpinBox allows only 0 to 99, so a bound of
    // 500 set first would be cut to 99. m_range itself is not changed by the clamping below.
    for (QSpinBox* box : {m_from, m_to})
        box->setRange(low, kMaxBound);
    m_from->setValue(Clamped(m_range.m_from, low));
    m_to->setValue(Clamped(m_range.m_to, low));
    // name + " [闭区间]范围设定"
    setWindowTitle(Text(name + L" [\u95ED\u533A\u95F4]\u8303\u56F4\u8BBE\u5B9A"));
    m_hasFilter = filter;
    m_filter->setEnabled(filter);
    UpdateFilterButton();
}

void RangeBoundsDlg::UpdateFilterButton() {
    // 无过滤 / 有过滤
    m_filter->setText(
        Text(m_range.GetFilterText().empty() ? L"\u65E0\u8FC7\u6EE4" : L"\u6709\u8FC7\u6EE4"));
}

// An empty text means no objection. A text returned by an override is shown as the notice and
// keeps the dialog open; it is asked only once from <= to holds.
std::wstring RangeBoundsDlg::RefuseBounds(int, int) const {
    return std::wstring();
}

void RangeBoundsDlg::OnBnClickedOk() {
    // Commits typed text in both boxes, because pressing Enter for the default button need not
    // have done so before value() is read.
    m_from->interpretText();
    m_to->interpretText();
    const int from = m_from->value();
    const int to = m_to->value();
    if (from > to) {
        SendUserNotice(L"\u503C \u8303\u56F4\u8BBE\u5B9A\u5F02\u5E38");  // 值 范围设定异常
        return;
    }
    if (const std::wstring why = RefuseBounds(from, to); !why.empty()) {
        SendUserNotice(why);
        return;
    }
    // The bounds reach m_range only here, after both checks, so a refused OK leaves the earlier
    // ones in place. Equal bounds pass: 5 to 5 is a range of one number.
    m_range.SetBounds(ZSRange(from, to));
    done(plat::IDOK);
}

void RangeBoundsDlg::OnBnClickedFilter() {
    // The disabled button already stops clicks; this also covers a direct call in a mode without a
    // filter.
    if (!m_hasFilter)
        return;
    // The editor gets a copy, so a false result leaves the filter in m_range and the button's text
    // unchanged.
    std::string text = m_range.GetFilterText();
    if (EditFilterText(text)) {
        m_range.SetFilterText(text);
        UpdateFilterButton();
    }
}

void RangeBoundsDlg::reject() {
    done(plat::IDCANCEL);
}
