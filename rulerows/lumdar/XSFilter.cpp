#include "rulerows/lumdar/XSFilter.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "numkinds/ZSRange.h"
#include "platform/runtime/MessageBox.h"
#include "rulerows/lumdar/LumdarControls.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

// The places after the point: 十分, 百分, 千分, 万分, 十万分, 百万分, 千万分, 亿分, 十亿分.
const wchar_t* const kPlaceNames[XSFilter::kPlaces] = {
    L"\u5341\u5206",       L"\u767E\u5206",       L"\u5343\u5206",
    L"\u4E07\u5206",       L"\u5341\u4E07\u5206", L"\u767E\u4E07\u5206",
    L"\u5343\u4E07\u5206", L"\u4EBF\u5206",       L"\u5341\u4EBF\u5206",
};
constexpr wchar_t kPlaceSuffix[] = L"\u4F4D";  // 位
constexpr int kAllDigits = 1023;

constexpr int kColumnLeft = 24;
constexpr int kColumnStep = 34;
constexpr int kDialogWidth = 340;
constexpr int kDialogHeight = 202;

}  // namespace

XSFilter::XSFilter(QWidget* parent) : QDialog(parent) {
    BuildControls();
    init_str();
}

XSFilter::~XSFilter() = default;

void XSFilter::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(
        Text(L"\u5C0F\u6570 \u6570\u5B57\u8FC7\u6EE4\u89C4\u5219"));  // 小数 数字过滤规则
    const DialogUnits du(font());
    PlaceControl(
        new QGroupBox(Text(L"\u9009\u62E9 \u5BF9\u5E94\u7684\u4F4D\u4E0A "
                           L"\u9700\u8981\u7684\u6570\u5B57"),  // 选择 对应的位上 需要的数字
                      this),
        du, Place{7, 7, 326, 165});
    PlaceControl(new QLabel(QStringLiteral("0."), this), du, Place{12, 20, 10, 8});
    for (int p = 0; p < kPlaces; ++p) {
        const int x = kColumnLeft + kColumnStep * p;
        const int id = kFreeBoxId + 11 * p;
        PlaceControl(new QLabel(Text(std::wstring(kPlaceNames[p]) + kPlaceSuffix), this), du,
                     Place{x, 20, 33, 8});
        m_free[p] = PlaceControl(new QCheckBox(Text(L"\u4E0D\u9650"), this), du,  // 不限
                                 Place{x, 32, 30, 10}, id);
        connect(m_free[p], &QCheckBox::clicked, this, [this] { OnClickedCheckAll(); });
        for (int d = 0; d < 10; ++d)
            m_digit[p][d] = PlaceControl(new QCheckBox(QString::number(d), this), du,
                                         Place{x, 46 + 12 * d, 24, 10}, id + 1 + d);
    }
    auto* ok =
        PlaceControl(new QPushButton(Text(lumdar::kSave), this), du, Place{100, 180, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{190, 180, 50, 14}, 2);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void XSFilter::load_str(const std::string& text) {
    m_generated = text;
    init_str();
}

void XSFilter::init_str() {
    for (int p = 0; p < kPlaces; ++p) {
        m_free[p]->setChecked(true);
        for (QCheckBox* box : m_digit[p])
            box->setChecked(false);
    }
    for (const auto& [p, m] : ZSRange::ReadDigitFilter(m_generated)) {
        if (p < 0 || p >= kPlaces)
            continue;
        m_free[p]->setChecked(false);
        for (int d = 0; d < 10; ++d)
            m_digit[p][d]->setChecked((m >> d) & 1);
    }
    OnClickedCheckAll();
}

void XSFilter::OnClickedCheckAll() {
    for (int p = 0; p < kPlaces; ++p) {
        for (QCheckBox* box : m_digit[p])
            box->setEnabled(!m_free[p]->isChecked());
    }
}

void XSFilter::OnBnClickedOk() {
    std::string text;
    for (int p = 0; p < kPlaces; ++p) {
        if (m_free[p]->isChecked())
            continue;
        int mask = 0;
        for (int d = 0; d < 10; ++d) {
            if (m_digit[p][d]->isChecked())
                mask |= 1 << d;
        }
        if (mask == 0) {
            // "请选择 " + place + " 位需要过滤的数字！"
            plat::MessageBox(L"\u8BF7\u9009\u62E9 " + std::wstring(kPlaceNames[p]) +
                                 L" \u4F4D\u9700\u8981\u8FC7\u6EE4\u7684\u6570\u5B57\uFF01",
                             windowTitle().toStdWString(), plat::MB_OK);
            return;
        }
        if (mask != kAllDigits)
            text += std::to_string(p) + "_" + std::to_string(mask) + ";";
    }
    m_generated = text;
    done(plat::IDOK);
}

void XSFilter::reject() {
    done(plat::IDCANCEL);
}

void XSFilter::keyPressEvent(QKeyEvent* event) {
    if (lumdar::IsEnterOrEscape(*event))
        return;
    QDialog::keyPressEvent(event);
}
