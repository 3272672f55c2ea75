/*
 * Fits the shared bounds dialog to one of three kinds of integer range. The mode decides the least
 * bound, the title and whether the digit filter can be edited, and UpdateControls passes these on
 * to ShowRange. Init must set m_mode and m_range before that call, since the controls are filled
 * from both.
 */
#include "rulerows/tessik/CZSUnitDlg.h"

#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulerows/tessik/ZZSFilter.h"

namespace {

// The range's name in the title, by mode: 整数, 除数, 差值.
const wchar_t* NameOf(int mode) {
    switch (mode) {
        case CZSUnitDlg::kDivisor:
            return L"\u9664\u6570";
        case CZSUnitDlg::kDifference:
            return L"\u5DEE\u503C";
        default:
            return L"\u6574\u6570";
    }
}

int Normalised(int mode) {
    return mode == CZSUnitDlg::kDivisor || mode == CZSUnitDlg::kDifference ? mode
                                                                           : CZSUnitDlg::kPlain;
}

}  // namespace

CZSUnitDlg::CZSUnitDlg(QWidget* parent) : RangeBoundsDlg(parent) {
    UpdateControls();
}

CZSUnitDlg::~CZSUnitDlg() = default;

int CZSUnitDlg::LowestBound(int mode) {
    return Normalised(mode) == kPlain ? 0 : 1;
}

void CZSUnitDlg::Init(const ZSRange& range, int mode) {
    m_mode = Normalised(mode);
    m_range = range;
    // The range itself is changed, not only what the box shows: 0 to 9 in mode 6 is held as 1 to 9
    // from here on.
    if (m_range.m_from < LowestBound(m_mode))
        m_range.m_from = LowestBound(m_mode);
    UpdateControls();
}

void CZSUnitDlg::UpdateControls() {
    ShowRange(LowestBound(m_mode), NameOf(m_mode), m_mode != kDifference);
}

bool CZSUnitDlg::EditFilterText(std::string& text) {
    // The caller's text is assigned only after the filter editor was accepted, so a false result
    // leaves it untouched.
    ZZSFilter filter(this);
    filter.load_str(text);
    if (plat::RunModal(filter) == plat::IDCANCEL)
        return false;
    text = filter.generate_str();
    return true;
}
