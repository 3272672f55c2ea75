#include "rulerows/lumdar/YLSUnitRange.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/LumdarControls.h"
#include "rulerows/lumdar/XSFilter.h"
#include "rulerows/tessik/ZZSFilter.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kDialogWidth = 220;
constexpr int kDialogHeight = 62;

int Normalised(int mode) {
    return mode == YLSUnitRange::kDecimalDigits || mode == YLSUnitRange::kDenominator ||
                   mode == YLSUnitRange::kIntermediate
               ? mode
               : YLSUnitRange::kPlain;
}

int Clamped(int64_t value, int low) {
    return static_cast<int>(std::clamp<int64_t>(value, low, YLSUnitRange::kMaxBound));
}

// Runs a filter editor on the text; true and the new text unless it was cancelled.
template <class Filter>
bool EditFilter(QWidget* parent, std::string& text) {
    Filter filter(parent);
    filter.load_str(text);
    if (plat::RunModal(filter) == plat::IDCANCEL)
        return false;
    text = filter.generate_str();
    return true;
}

}  // namespace

YLSUnitRange::YLSUnitRange(QWidget* parent) : QDialog(parent) {
    BuildControls();
    UpdateControls();
}

YLSUnitRange::~YLSUnitRange() = default;

void YLSUnitRange::BuildControls() {
    setFont(DialogFont());
    const DialogUnits du(font());
    m_from = PlaceControl(new QSpinBox(this), du, Place{10, 12, 72, 14}, IDC_FROM);
    auto* to = PlaceControl(new QLabel(Text(L"\u5230"), this), du, Place{86, 15, 10, 8});  // 到
    to->setAlignment(Qt::AlignCenter);
    m_to = PlaceControl(new QSpinBox(this), du, Place{98, 12, 72, 14}, IDC_TO);
    m_filter = PlaceControl(new QPushButton(this), du, Place{174, 12, 38, 14}, IDC_FILTER);
    auto* ok =
        PlaceControl(new QPushButton(Text(lumdar::kSave), this), du, Place{46, 40, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{124, 40, 50, 14}, 2);
    ok->setDefault(true);
    m_filter->setAutoDefault(false);
    connect(m_filter, &QPushButton::clicked, this, [this] { OnBnClickedFilter(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void YLSUnitRange::Init(int mode, const std::wstring& name, const ZSRange& range) {
    m_mode = Normalised(mode);
    m_name = name;
    m_range = range;
    if (m_range.m_from < LowestBound())
        m_range.m_from = LowestBound();
    UpdateControls();
}

void YLSUnitRange::UpdateControls() {
    const int low = LowestBound();
    for (QSpinBox* box : {m_from, m_to})
        box->setRange(low, kMaxBound);
    m_from->setValue(Clamped(m_range.m_from, low));
    m_to->setValue(Clamped(m_range.m_to, low));
    // name + " [闭区间]范围设定"
    setWindowTitle(Text(m_name + L" [\u95ED\u533A\u95F4]\u8303\u56F4\u8BBE\u5B9A"));
    m_filter->setEnabled(m_mode != kIntermediate);
    UpdateFilterButton();
}

void YLSUnitRange::UpdateFilterButton() {
    // 无过滤 / 有过滤
    m_filter->setText(
        Text(m_range.GetFilterText().empty() ? L"\u65E0\u8FC7\u6EE4" : L"\u6709\u8FC7\u6EE4"));
}

void YLSUnitRange::OnBnClickedOk() {
    m_from->interpretText();
    m_to->interpretText();
    const int from = m_from->value();
    const int to = m_to->value();
    if (from > to) {
        SendUserNotice(L"\u503C \u8303\u56F4\u8BBE\u5B9A\u5F02\u5E38");  // 值 范围设定异常
        return;
    }
    if (m_mode == kDenominator && from == 0) {
        SendUserNotice(L"\u6700\u5C0F\u8303\u56F4 \u8981\u5927\u4E8E0");  // 最小范围 要大于0
        return;
    }
    m_range.SetBounds(ZSRange(from, to));
    done(plat::IDOK);
}

void YLSUnitRange::OnBnClickedFilter() {
    if (m_mode == kIntermediate)
        return;
    std::string text = m_range.GetFilterText();
    const bool edited = m_mode == kDecimalDigits ? EditFilter<XSFilter>(this, text)
                                                 : EditFilter<ZZSFilter>(this, text);
    if (edited) {
        m_range.SetFilterText(text);
        UpdateFilterButton();
    }
}

void YLSUnitRange::reject() {
    done(plat::IDCANCEL);
}
