/*
 * Drives the value dialog through its widgets and checks the YLS value it hands back. A case fills
 * the dialog with Init or by typing and clicking, presses button 1 (OK) or 2 (cancel), and reads
 * the outcome from result(), Generate and the notices gathered by the fixture. Covered are the
 * round trip of unedited values, leading zeros, a recurring count that is too large, and the
 * limits of the boxes.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <string>

#include "platform/runtime/ModalDialog.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar/CZYLSValueDlg.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

using D = CZYLSValueDlg;

// Types the characters into the box as the keyboard does.
void Type(QWidget* box, const char* text) {
    for (const char* c = text; *c; ++c) {
        // The key code can stay 0 because a line edit inserts the text of the event. Sending one
        // event per character lets the box refuse single characters, which setText would not show.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(*c)));
        QCoreApplication::sendEvent(box, &press);
    }
}

const std::wstring kTooManyRecurring = L"\u5C0F\u6570\u5FAA\u73AF\u4F4D\u8FC7\u591A";

YLS Parsed(const std::wstring& text) {
    YLS v;
    EXPECT_TRUE(v.Parse(text)) << std::string(text.begin(), text.end());
    return v;
}

class ValueDlgTest : public WithNotices {};

TEST_F(ValueDlgTest, OpensOnTheValueAndGivesBackTheChosenKind) {
    const struct {
        YLS given;
        int radio;
        const char* digits;  // the fraction-digit box
        std::wstring after;  // the value after OK without edits
    } cases[] = {
        {YLS(42), D::IDC_INTEGER_KIND, "0", L"42"},
        {Parsed(L"3.005"), D::IDC_DECIMAL_KIND, "005", L"3.005"},
        {Parsed(L"0.16:1"), D::IDC_DECIMAL_KIND, "16", L"0.16:1"},
        {Parsed(L"2&3/4"), D::IDC_FRACTION_KIND, "0", L"2&3/4"},
        {Parsed(L"abc"), D::IDC_FRACTION_KIND, "0", L"0&0/1"},  // a free text becomes a fraction
    };
    for (const auto& c : cases) {
        D dlg;
        dlg.Init(c.given);
        EXPECT_TRUE(ControlOf<QRadioButton>(dlg, c.radio)->isChecked());
        EXPECT_EQ(ControlOf<QLineEdit>(dlg, D::IDC_DECIMAL_DIGITS)->text().toStdString(), c.digits);
        for (int id : {D::IDC_INTEGER, D::IDC_DECIMAL_INT, D::IDC_DECIMAL_DIGITS, D::IDC_RECURRING,
                       D::IDC_WHOLE, D::IDC_NUMERATOR, D::IDC_DENOMINATOR}) {
            // This leans on the order of the control ids: the decimal boxes must not lie above
            // IDC_RECURRING and the three fraction boxes must, so renumbering them breaks the
            // check.
            const int owner = id == D::IDC_INTEGER     ? D::IDC_INTEGER_KIND
                              : id <= D::IDC_RECURRING ? D::IDC_DECIMAL_KIND
                                                       : D::IDC_FRACTION_KIND;
            EXPECT_EQ(ControlOf<QWidget>(dlg, id)->isEnabled(), owner == c.radio) << id;
        }
        Click(dlg, 1);
        EXPECT_EQ(dlg.result(), plat::IDOK);
        YLS out;
        dlg.Generate(out);
        EXPECT_EQ(out.GetText(), c.after);
    }
    // Even the free text, turned into 0&0/1, passes OK without a notice.
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(ValueDlgTest, TypedDigitsKeepTheirLeadingZerosAndRecurringCannotExceedThem) {
    D dlg;
    Click(dlg, D::IDC_DECIMAL_KIND);
    auto* digits = ControlOf<QLineEdit>(dlg, D::IDC_DECIMAL_DIGITS);
    // Typing adds to what the box already holds, so it is emptied first.
    digits->clear();
    Type(digits, "050");
    ControlOf<QSpinBox>(dlg, D::IDC_DECIMAL_INT)->setValue(7);
    Click(dlg, 1);
    YLS out;
    dlg.Generate(out);
    EXPECT_EQ(out.WO, YLS::kDecimal);
    // The fraction digits are held as a number and a width: "050" gives X 50 and B 3, and the
    // width brings back the leading zero in 7.050.
    EXPECT_EQ(out.XS.X, 50);
    EXPECT_EQ(out.XS.B, 3);
    EXPECT_EQ(out.GetText(), L"7.050");

    D second;
    second.Init(Parsed(L"0.5"));
    // 0.5 has one fraction digit, so two recurring digits are refused on OK.
    ControlOf<QSpinBox>(second, D::IDC_RECURRING)->setValue(2);
    Click(second, 1);
    EXPECT_EQ(second.result(), 0) << "stays open";
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kTooManyRecurring});
    YLS kept;
    // After the refused OK Generate still gives the loaded value, without the recurring count 2.
    second.Generate(kept);
    EXPECT_EQ(kept.GetText(), L"0.5");
}

TEST_F(ValueDlgTest, BoxesTakeOnlyWhatTheKindsCanStore) {
    D dlg;
    auto* digits = ControlOf<QLineEdit>(dlg, D::IDC_DECIMAL_DIGITS);
    Click(dlg, D::IDC_DECIMAL_KIND);
    digits->clear();
    // The letter, the minus and the point are dropped; the digits 0123 after the ninth find no
    // room.
    Type(digits, "12a3-4.567890123");
    EXPECT_EQ(digits->text().toStdString(), "123456789");  // digits only, nine at most
    EXPECT_EQ(ControlOf<QSpinBox>(dlg, D::IDC_DENOMINATOR)->minimum(), 1);
    EXPECT_EQ(ControlOf<QSpinBox>(dlg, D::IDC_RECURRING)->maximum(), 9);
    // Nine recurring digits out of nine is the largest count that still passes.
    ControlOf<QSpinBox>(dlg, D::IDC_RECURRING)->setValue(9);
    Click(dlg, 1);
    YLS out;
    dlg.Generate(out);
    EXPECT_EQ(out.GetText(), L"0.123456789:9");

    D fraction;
    Click(fraction, D::IDC_FRACTION_KIND);
    ControlOf<QSpinBox>(fraction, D::IDC_DENOMINATOR)->setValue(0);  // held at 1
    ControlOf<QSpinBox>(fraction, D::IDC_NUMERATOR)->setValue(3);
    Click(fraction, 1);
    // out still holds the decimal from above, so Generate must replace the kind as well as the
    // numbers.
    fraction.Generate(out);
    EXPECT_EQ(out.GetText(), L"0&3/1");

    D cancelled;
    cancelled.Init(YLS(5));
    ControlOf<QSpinBox>(cancelled, D::IDC_INTEGER)->setValue(9);
    Click(cancelled, 2);
    EXPECT_EQ(cancelled.result(), plat::IDCANCEL);
    // The edit to 9 is lost: after a cancel Generate gives the value from Init.
    cancelled.Generate(out);
    EXPECT_EQ(out.GetText(), L"5");
}

}  // namespace
