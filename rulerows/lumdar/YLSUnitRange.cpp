/*
 * Adapts the shared bounds dialog to one part of a rational range: the mode picks the lowest
 * bound, whether there is a filter and which filter editor opens. Init stores mode, name and
 * range, then UpdateControls passes them to the base's controls.
 */
#include "rulerows/lumdar/YLSUnitRange.h"

#include "platform/runtime/ModalDialog.h"
#include "rulerows/lumdar/XSFilter.h"
#include "rulerows/tessik/ZZSFilter.h"

namespace {

int Normalised(int mode) {
    return mode == YLSUnitRange::kDecimalDigits || mode == YLSUnitRange::kDenominator ||
                   mode == YLSUnitRange::kIntermediate
               ? mode
               : YLSUnitRange::kPlain;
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

YLSUnitRange::YLSUnitRange(QWidget* parent) : RangeBoundsDlg(parent) {
    // Shows the default plain part until Init is called.
    UpdateControls();
}

YLSUnitRange::~YLSUnitRange() = default;

void YLSUnitRange::Init(int mode, const std::wstring& name, const ZSRange& range) {
    // Set first, because LowestBound reads it.
    m_mode = Normalised(mode);
    m_name = name;
    m_range = range;
    // Raised before display, so a denominator range [0, 5] opens as [1, 5]; the upper bound is
    // left as given.
    if (m_range.m_from < LowestBound())
        m_range.m_from = LowestBound();
    UpdateControls();
}

void YLSUnitRange::UpdateControls() {
    ShowRange(LowestBound(), m_name, m_mode != kIntermediate);
}

std::wstring YLSUnitRange::RefuseBounds(int from, int) const {
    if (m_mode == kDenominator && from == 0)
        return L"\u6700\u5C0F\u8303\u56F4 \u8981\u5927\u4E8E0";  // 最小范围 要大于0
    return std::wstring();
}

bool YLSUnitRange::EditFilterText(std::string& text) {
    return m_mode == kDecimalDigits ? EditFilter<XSFilter>(this, text)
                                    : EditFilter<ZZSFilter>(this, text);
}
