/*
 * Turns a digit filter text into columns of check boxes and back. load_str keeps the text in
 * m_generated and init_str sets the boxes from it; from then on the boxes hold the edit, and only
 * an accepted OK writes m_generated again. Each place has one box for "no limit" and ten for its
 * digits, all reached by place number whatever column they stand in. The Look supplies the number
 * of places, their names and the layout, and is used by every pass over the places.
 */
#include "rulerows/tessik/DigitFilterDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "numkinds/ZSRange.h"
#include "platform/runtime/MessageBox.h"
#include "rulerows/tessik/TessikControls.h"

using Place = DialogPlace;
using tessik::Text;

namespace {

constexpr wchar_t kPlaceSuffix[] = L"\u4F4D";  // 位
constexpr int kAllDigits = 1023;
constexpr int kDialogWidth = 340;
constexpr int kDialogHeight = 202;

}  // namespace

// Both vectors get their full size from the Look here, because BuildControls stores the boxes by
// index and does not append.
DigitFilterDlg::DigitFilterDlg(const Look& look, QWidget* parent)
    : QDialog(parent), m_look(look), m_free(look.places), m_digit(look.places) {
    BuildControls();
    init_str();
}

DigitFilterDlg::~DigitFilterDlg() = default;

void DigitFilterDlg::BuildControls() {
    setFont(DialogFont());
    setWindowTitle(Text(m_look.title));
    const DialogUnits du(font());
    PlaceControl(
        new QGroupBox(Text(L"\u9009\u62E9 \u5BF9\u5E94\u7684\u4F4D\u4E0A "
                           L"\u9700\u8981\u7684\u6570\u5B57"),  // 选择 对应的位上 需要的数字
                      this),
        du, Place{7, 7, 326, 165});
    if (m_look.leadingLabel)
        PlaceControl(new QLabel(QString::fromLatin1(m_look.leadingLabel), this), du,
                     Place{12, 20, 10, 8});
    const int places = m_look.places;
    for (int p = 0; p < places; ++p) {
        // Only the position is mirrored, not the index: with 10 places and highestLeft, place 0
        // stands in column 9 but is still m_free[0].
        const int column = m_look.highestLeft ? places - 1 - p : p;
        const int x = m_look.columnLeft + m_look.columnStep * column;
        // A step of 11 leaves room for the free box and ten digits: place 2 has its free box at
        // 8080 and its digits at 8081 to 8090.
        const int id = kFreeBoxId + 11 * p;
        PlaceControl(new QLabel(Text(std::wstring(m_look.placeNames[p]) + kPlaceSuffix), this), du,
                     Place{x, 20, m_look.labelWidth, 8});
        m_free[p] = PlaceControl(new QCheckBox(Text(L"\u4E0D\u9650"), this), du,  // 不限
                                 Place{x, 32, 30, 10}, id);
        // clicked does not fire for setChecked, so code that changes these boxes must call
        // OnClickedCheckAll itself, as init_str does.
        connect(m_free[p], &QCheckBox::clicked, this, [this] { OnClickedCheckAll(); });
        for (int d = 0; d < 10; ++d)
            m_digit[p][d] = PlaceControl(new QCheckBox(QString::number(d), this), du,
                                         Place{x, 46 + 12 * d, 24, 10}, id + 1 + d);
    }
    auto* ok = PlaceControl(new QPushButton(Text(L"\u4FDD\u5B58"), this), du,  // 保存
                            Place{100, 180, 50, 14}, 1);
    auto* cancel = PlaceControl(new QPushButton(Text(L"\u53D6\u6D88"), this), du,  // 取消
                                Place{190, 180, 50, 14}, 2);
    if (m_look.okIsDefault) {
        ok->setDefault(true);
    } else {
        // Push buttons in a QDialog are auto-default unless told otherwise, so Enter would still
        // press one of them if this were left out.
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
    }
    connect(ok, &QPushButton::clicked, this, [this] { OnBnClickedOk(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(du.X(kDialogWidth), du.Y(kDialogHeight));
}

void DigitFilterDlg::load_str(const std::string& text) {
    m_generated = text;
    init_str();
}

void DigitFilterDlg::init_str() {
    const int places = m_look.places;
    // Every place goes back to "no limit" first, since the text names only restricted places and
    // boxes from an earlier text would otherwise stay checked.
    for (int p = 0; p < places; ++p) {
        m_free[p]->setChecked(true);
        for (QCheckBox* box : m_digit[p])
            box->setChecked(false);
    }
    // For "0_6;" the mask 6 has bits 1 and 2 set, so place 0 is shown as restricted to the digits
    // 1 and 2.
    for (const auto& [p, m] : ZSRange::ReadDigitFilter(m_generated)) {
        if (p < 0 || p >= places)
            continue;
        m_free[p]->setChecked(false);
        for (int d = 0; d < 10; ++d)
            m_digit[p][d]->setChecked((m >> d) & 1);
    }
    OnClickedCheckAll();
}

void DigitFilterDlg::OnClickedCheckAll() {
    for (int p = 0; p < m_look.places; ++p) {
        for (QCheckBox* box : m_digit[p])
            box->setEnabled(!m_free[p]->isChecked());
    }
}

void DigitFilterDlg::OnBnClickedOk() {
    std::string text;
    for (int p = 0; p < m_look.places; ++p) {
        if (m_free[p]->isChecked())
            continue;
        // Digits 0 and 5 give 1 + 32 = 33, which for place 1 is written as "1_33;".
        int mask = 0;
        for (int d = 0; d < 10; ++d) {
            if (m_digit[p][d]->isChecked())
                mask |= 1 << d;
        }
        // The text is built in a local variable, so refusing here leaves m_generated as it was,
        // even when earlier places were already added.
        if (mask == 0) {
            // "请选择 " + place + " 位需要过滤的数字！"
            plat::MessageBox(L"\u8BF7\u9009\u62E9 " + std::wstring(m_look.placeNames[p]) +
                                 L" \u4F4D\u9700\u8981\u8FC7\u6EE4\u7684\u6570\u5B57\uFF01",
                             windowTitle().toStdWString(), plat::MB_OK);
            return;
        }
        // All ten digits together restrict nothing, so the place is left out of the text and shows
        // as "no limit" when loaded again.
        if (mask != kAllDigits)
            text += std::to_string(p) + "_" + std::to_string(mask) + ";";
    }
    m_generated = text;
    done(plat::IDOK);
}

// Escape, closing the window and Cancel all come through here. QDialog's own version would end
// with Rejected, which is 0, while callers compare the answer with plat::IDCANCEL.
void DigitFilterDlg::reject() {
    done(plat::IDCANCEL);
}
