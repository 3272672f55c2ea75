/*
 * Lets the user edit one value as an integer, a decimal or a fraction and keeps the result in
 * m_value. Init copies a value in and fills the boxes from it, OnBnClickedOk reads the boxes of
 * the chosen kind back into it, and Generate hands it out. The boxes are a working copy, so a
 * cancelled or refused edit leaves m_value as it was.
 */
#include "rulerows/lumdar/CZYLSValueDlg.h"

#include <QButtonGroup>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <algorithm>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/lumdar/LumdarControls.h"

using Place = DialogPlace;
using lumdar::Text;

namespace {

constexpr int kDialogWidth = 280;
constexpr int kDialogHeight = 110;

// These inclusive limits are what keep each part in range: OnBnClickedOk makes no range checks of
// its own.
QSpinBox* Box(QWidget* parent, const DialogUnits& du, const Place& at, int id, int low, int high) {
    auto* box = PlaceControl(new QSpinBox(parent), du, at, id);
    box->setRange(low, high);
    return box;
}

// Compares as long long, so a wide value is limited before it is narrowed: 3000000000 with a high
// of kMaxPart gives 1000000000.
int Clamped(long long value, int low, int high) {
    return static_cast<int>(std::clamp<long long>(value, low, high));
}

}  // namespace

CZYLSValueDlg::CZYLSValueDlg(QWidget* parent) : QDialog(parent) {
    // The boxes must exist before OnInitDialog writes to them; m_value is still a default YLS
    // here.
    BuildControls();
    OnInitDialog();
}

CZYLSValueDlg::~CZYLSValueDlg() = default;

void CZYLSValueDlg::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(L"\u6B63\u6709\u7406\u6570\u503C\u8BBE\u5B9A"));  // 正有理数值设定
    // Measured from the dialog's font, so setFont has to come first.
    const DialogUnits du(font());
    auto* kinds = new QButtonGroup(this);
    const wchar_t* names[3] = {L"\u6B63\u6574\u6570", L"\u6B63\u5C0F\u6570",  // 正整数, 正小数
                               L"\u6B63\u5206\u6570"};                        // 正分数
    const int tops[3] = {12, 32, 58};
    for (int i = 0; i < 3; ++i) {
        m_kind[i] = PlaceControl(new QRadioButton(Text(names[i]), this), du,
                                 Place{10, tops[i], 50, 10}, IDC_INTEGER_KIND + i);
        kinds->addButton(m_kind[i]);
        connect(m_kind[i], &QRadioButton::clicked, this, [this] { OnBnClickedRadio(); });
    }
    m_integer = Box(this, du, Place{66, 10, 80, 13}, IDC_INTEGER, 0, kMaxPart);
    m_decimalInt = Box(this, du, Place{66, 30, 60, 13}, IDC_DECIMAL_INT, 0, kMaxPart);
    PlaceControl(new QLabel(QStringLiteral("."), this), du, Place{128, 33, 6, 8});
    m_digits = PlaceControl(new QLineEdit(this), du, Place{136, 30, 52, 13}, IDC_DECIMAL_DIGITS);
    // Nine digits at most keep the number within int when OK converts it: 999999999 is below
    // 2147483647.
    m_digits->setMaxLength(kMaxPlaces);
    m_digits->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    PlaceControl(new QLabel(Text(L"\u672B"), this), du, Place{192, 33, 10, 8});  // 末
    m_recurring = Box(this, du, Place{202, 30, 28, 13}, IDC_RECURRING, 0, 9);
    PlaceControl(new QLabel(Text(L"\u4F4D\u5FAA\u73AF\u3002"), this), du,  // 位循环。
                 Place{232, 33, 40, 8});
    m_whole = Box(this, du, Place{66, 58, 50, 13}, IDC_WHOLE, 0, kMaxPart);
    m_numerator = Box(this, du, Place{122, 50, 66, 12}, IDC_NUMERATOR, 0, kMaxPart);
    auto* bar = PlaceControl(new QFrame(this), du, Place{122, 63, 66, 1});
    bar->setFrameShape(QFrame::HLine);
    m_denominator = Box(this, du, Place{122, 65, 66, 12}, IDC_DENOMINATOR, 1, kMaxPart);
    auto* ok =
        PlaceControl(new QPushButton(Text(lumdar::kSave), this), du, Place{70, 88, 50, 14}, 1);
    auto* cancel =
        PlaceControl(new QPushButton(Text(lumdar::kCancel), this), du, Place{160, 88, 50, 14}, 2);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void CZYLSValueDlg::Init(const YLS& value) {
    m_value = value;
    OnInitDialog();
}

void CZYLSValueDlg::Generate(YLS& value) const {
    value = m_value;
}

void CZYLSValueDlg::OnInitDialog() {
    const int kind =
        m_value.WO == YLS::kInteger || m_value.WO == YLS::kDecimal ? m_value.WO : YLS::kFraction;
    // The button index is the kind less one, so the three kinds must be numbered from 1 in button
    // order.
    m_kind[kind - 1]->setChecked(true);
    m_integer->setValue(Clamped(m_value.ZS, 0, kMaxPart));
    const XiaoShu& d = m_value.XS;
    m_decimalInt->setValue(Clamped(d.Z, 0, kMaxPart));
    std::wstring digits = d.BF ? L"" : std::to_wstring(d.X < 0 ? 0 : d.X);
    // Restores the leading zeros that the number cannot carry: X 50 with B 3 becomes "050".
    if (!d.BF && static_cast<int>(digits.size()) < d.B)
        digits.insert(0, std::min(d.B, kMaxPlaces) - digits.size(), L'0');
    if (digits.size() > static_cast<size_t>(kMaxPlaces))
        digits.resize(kMaxPlaces);
    m_digits->setText(Text(digits));
    m_recurring->setValue(Clamped(d.BF ? 0 : d.CB, 0, 9));
    const FengShu& f = m_value.FS;
    const bool text = f.m_bText;
    m_whole->setValue(text ? 0 : Clamped(f.m_ZhengShu, 0, kMaxPart));
    m_numerator->setValue(text ? 0 : Clamped(f.m_FengZi, 0, kMaxPart));
    m_denominator->setValue(text ? 1 : Clamped(f.m_FengMu, 1, kMaxPart));
    // setChecked does not emit clicked, so the boxes are enabled by hand here.
    OnBnClickedRadio();
}

// Only the chosen kind's boxes are enabled; the others keep their contents, so switching kinds and
// back loses nothing typed.
void CZYLSValueDlg::OnBnClickedRadio() {
    const bool integer = m_kind[0]->isChecked();
    const bool decimal = m_kind[1]->isChecked();
    const bool fraction = m_kind[2]->isChecked();
    m_integer->setEnabled(integer);
    for (QWidget* w : {static_cast<QWidget*>(m_decimalInt), static_cast<QWidget*>(m_digits),
                       static_cast<QWidget*>(m_recurring)})
        w->setEnabled(decimal);
    for (QSpinBox* box : {m_whole, m_numerator, m_denominator})
        box->setEnabled(fraction);
}

void CZYLSValueDlg::OnBnClickedOk() {
    // Takes in text still being typed, so that value() below matches what the box shows.
    for (QSpinBox* box :
         {m_integer, m_decimalInt, m_recurring, m_whole, m_numerator, m_denominator})
        box->interpretText();
    const std::wstring digits = m_digits->text().toStdWString();
    const int places = static_cast<int>(digits.size());
    // Digits "45" allow a count of 0 to 2. The test reads the decimal boxes whichever kind is
    // chosen.
    if (places < m_recurring->value()) {
        SendUserNotice(L"\u5C0F\u6570\u5FAA\u73AF\u4F4D\u8FC7\u591A");  // 小数循环位过多
        return;
    }
    if (m_kind[0]->isChecked()) {
        m_value.ZS = m_integer->value();
        m_value.WO = YLS::kInteger;
    } else if (m_kind[1]->isChecked()) {
        XiaoShu d;
        d.Z = m_decimalInt->value();
        d.B = places;
        // stoi throws on an empty text, so no digits count as 0; "050" gives 50, and B keeps its
        // third place.
        d.X = digits.empty() ? 0 : std::stoi(digits);
        d.CB = m_recurring->value();
        m_value.SetXiaoShu(d);
    } else {
        FengShu f;
        f.m_ZhengShu = m_whole->value();
        f.m_FengZi = m_numerator->value();
        f.m_FengMu = m_denominator->value();
        m_value.FS = f;
        m_value.WO = YLS::kFraction;
    }
    done(plat::IDOK);
}

// Cancel, Escape and closing the window all come here; answering IDCANCEL instead of QDialog's own
// 0 lets callers compare with that one code.
void CZYLSValueDlg::reject() {
    done(plat::IDCANCEL);
}
