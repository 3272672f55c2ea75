#include "rulerows/lumdar/XSFilter.h"

#include <QKeyEvent>

#include "rulerows/lumdar/LumdarControls.h"

namespace {

// The places after the point: 十分, 百分, 千分, 万分, 十万分, 百万分, 千万分, 亿分, 十亿分.
const wchar_t* const kPlaceNames[XSFilter::kPlaces] = {
    L"\u5341\u5206",       L"\u767E\u5206",       L"\u5343\u5206",
    L"\u4E07\u5206",       L"\u5341\u4E07\u5206", L"\u767E\u4E07\u5206",
    L"\u5343\u4E07\u5206", L"\u4EBF\u5206",       L"\u5341\u4EBF\u5206",
};

const DigitFilterDlg::Look kLook{
    L"\u5C0F\u6570 \u6570\u5B57\u8FC7\u6EE4\u89C4\u5219",  // 小数 数字过滤规则
    kPlaceNames,
    XSFilter::kPlaces,
    24,     // column left
    34,     // column step
    33,     // label width
    false,  // the tenths on the left
    "0.",
    false,  // Enter does not end the dialog
};

}  // namespace

XSFilter::XSFilter(QWidget* parent) : DigitFilterDlg(kLook, parent) {}

void XSFilter::keyPressEvent(QKeyEvent* event) {
    if (lumdar::IsEnterOrEscape(*event))
        return;
    QDialog::keyPressEvent(event);
}
