#include "rulerows/tessik/ZZSFilter.h"

namespace {

// The names of the places, units first: 个, 十, 百, 千, 万, 十万, 百万, 千万, 亿, 十亿.
const wchar_t* const kPlaceNames[ZZSFilter::kPlaces] = {
    L"\u4E2A",       L"\u5341",       L"\u767E",       L"\u5343", L"\u4E07",
    L"\u5341\u4E07", L"\u767E\u4E07", L"\u5343\u4E07", L"\u4EBF", L"\u5341\u4EBF",
};

const DigitFilterDlg::Look kLook{
    L"\u6574\u6570 \u6570\u5B57\u8FC7\u6EE4\u89C4\u5219",  // 整数 数字过滤规则
    kPlaceNames,
    ZZSFilter::kPlaces,
    14,    // column left
    31,    // column step
    30,    // label width
    true,  // highest place on the left
    nullptr,
    true,  // Enter presses OK
};

}  // namespace

ZZSFilter::ZZSFilter(QWidget* parent) : DigitFilterDlg(kLook, parent) {}
