/*
 * Lets the user set how many brackets of three kinds are allowed, one spin box for each. The order
 * small, middle, large ties the ids, labels, boxes and counts together, so a change of order must
 * be made in all of them. Opening fills the boxes from m_Bracket, and OK writes back only a set
 * that passes the check.
 */
#include "rulecommon/ostrel/CBracket.h"

#include <QLabel>
#include <QSpinBox>
#include <string>

#include "platform/runtime/MessageBox.h"

namespace {

// The bracket check of the dialog: brackets for an expression of any length.
constexpr int kAnySteps = 100;

}  // namespace

CBracket::CBracket(QWidget* parent)
    : CRuleDialog(parent, L"\u62EC\u53F7\u8BBE\u5B9A", 150, 92) {  // 括号设定
    const int ids[3] = {IDC_SMALL, IDC_MIDDLE, IDC_LARGE};
    const wchar_t* const labels[3] = {
        L"\u4E2A( )", L"\u4E2A[ ]", L"\u4E2A{ }",  // 个( )  个[ ]  个{ }
    };
    // "， 最多4个"
    const std::wstring most =
        L"\uFF0C \u6700\u591A" + std::to_wstring(Bracket::kMaxCount) + L"\u4E2A";
    for (int i = 0; i < 3; ++i) {
        // Rows at 10, 30 and 50 units, which leaves 70 for the buttons.
        const int y = 10 + 20 * i;
        m_pCount[i] = PlaceControl(new QSpinBox(this), Units(), {18, y, 34, 14}, ids[i]);
        m_pCount[i]->setRange(0, static_cast<int>(Bracket::kMaxCount));
        PlaceControl(new QLabel(QString::fromStdWString(labels[i] + most), this), Units(),
                     {56, y + 2, 80, 10});
    }
    AddButtons(L"\u4FDD\u5B58", {18, 70, 50, 14}, {82, 70, 50, 14});  // 保存
}

CBracket::~CBracket() = default;

void CBracket::OnInitDialog() {
    // A count that is not allowed is shown as the maximum; m_Bracket keeps the stored value until
    // OK.
    const unsigned counts[3] = {m_Bracket.m_small, m_Bracket.m_middle, m_Bracket.m_large};
    for (int i = 0; i < 3; ++i)
        m_pCount[i]->setValue(
            static_cast<int>(Bracket::IsCountAllowed(counts[i]) ? counts[i] : Bracket::kMaxCount));
}

void CBracket::OnOK() {
    // Works on a copy, so a refused set leaves m_Bracket as it was.
    Bracket read = m_Bracket;
    read.m_small = static_cast<unsigned>(m_pCount[0]->value());
    read.m_middle = static_cast<unsigned>(m_pCount[1]->value());
    read.m_large = static_cast<unsigned>(m_pCount[2]->value());
    const std::wstring message = read.CheckMessage(kAnySteps);
    if (!message.empty()) {
        plat::MessageBox(message, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    m_Bracket = read;
    accept();
}
