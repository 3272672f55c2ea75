/*
 * Checks the digit filter dialog, which turns a text of place_mask pairs such as "0_6;2_682;" into
 * check boxes and back. Place 0 is the tenths, and bit d of the mask stands for digit d, so 6
 * allows the digits 1 and 2. The loaded text comes back unchanged from generate_str until OK
 * rewrites it from the boxes; a cancel keeps it.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <string>

#include "numkinds/ZSRange.h"
#include "platform/runtime/MessageBox.h"
#include "rulerows/lumdar/XSFilter.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

// Each place takes 11 ids in a row, the free box and then the digits 0 to 9: digit 5 of place 1 is
// kFreeBoxId + 17.
int FreeBox(int place) {
    return XSFilter::kFreeBoxId + 11 * place;
}
int DigitBox(int place, int digit) {
    return FreeBox(place) + 1 + digit;
}

TEST(XSFilter, WritesBackWhatTheRangeReadsFromTheLoadedText) {
    // Pairs are written in order of place. 1023 has the bits 0 to 9 set; 2049 is 2048 + 1, so bit
    // 11 falls away and mask 1, digit 0, remains.
    const struct {
        const char* loaded;
        const char* written;
    } cases[] = {
        {"", ""},
        {"0_6;2_682;", "0_6;2_682;"},
        {"2_682;0_6;", "0_6;2_682;"},
        {"1_1023;", ""},       // every digit: no restriction
        {"3_5;3_7;", "3_5;"},  // the range keeps the first mask of a place
        {"4_2;5_1", "4_2;"},   // text after the last ';' is not read
        {"8_2;", "8_2;"},      // the thousand-millionths
        {"9_5;", ""},          // beyond the nine places
        {"1_2049;", "1_1;"},   // mask bits above 9 name no digit
    };
    for (const auto& c : cases) {
        XSFilter filter;
        filter.load_str(c.loaded);
        EXPECT_EQ(filter.generate_str(), c.loaded) << "before OK";
        Click(filter, 1);
        EXPECT_EQ(filter.result(), plat::IDOK) << c.loaded;
        EXPECT_EQ(filter.generate_str(), c.written) << c.loaded;
    }
}

TEST(XSFilter, ShowsAndEditsPlacesFromTheTenths) {
    XSFilter filter;
    filter.load_str("0_6;2_682;");
    EXPECT_FALSE(ControlOf<QCheckBox>(filter, FreeBox(0))->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(filter, DigitBox(0, 1))->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(filter, DigitBox(0, 2))->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(filter, DigitBox(0, 3))->isChecked());
    EXPECT_TRUE(ControlOf<QCheckBox>(filter, FreeBox(1))->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(filter, DigitBox(1, 0))->isEnabled());
    // The places run from 0 to 8, so there is no box for place 9.
    EXPECT_EQ(ControlOf<QCheckBox>(filter, FreeBox(9)), nullptr);

    Click(filter, FreeBox(0));  // the tenths are free again
    // The digit boxes of a free place are disabled, so its free box is cleared first; digit 5
    // alone then gives the mask 1 << 5 = 32.
    Click(filter, FreeBox(1));
    Click(filter, DigitBox(1, 5));
    Click(filter, 1);
    const std::string text = filter.generate_str();
    EXPECT_EQ(text, "1_32;2_682;");
    // Read as the fraction digits of a decimal with three places (digit width 3).
    ZSRange digits(0, 999);
    digits.SetFilterText(text);
    // With width 3, 151 reads as tenths 1, hundredths 5, thousandths 1; mask 682 holds the odd
    // digits.
    digits.SetDigitWidth(3);
    EXPECT_TRUE(digits.Contains(151));   // 0.151
    EXPECT_FALSE(digits.Contains(152));  // even thousandths
    EXPECT_FALSE(digits.Contains(161));  // hundredths 6
}

TEST(XSFilter, RefusesAPlaceWithoutDigitsAndNeitherEnterNorEscapeEndsIt) {
    plat::MessageBoxRecorder boxes;
    XSFilter filter;
    filter.load_str("0_6;");
    // Clears the free box of place 4 without choosing a digit, which leaves a place that would
    // allow nothing.
    Click(filter, FreeBox(4));
    Click(filter, 1);
    EXPECT_EQ(filter.result(), 0) << "the dialog stays open";
    ASSERT_EQ(boxes.Entries().size(), 1u);
    // "请选择 十万分 位需要过滤的数字！"
    EXPECT_EQ(boxes.Entries()[0].text,
              L"\u8BF7\u9009\u62E9 \u5341\u4E07\u5206 "
              L"\u4F4D\u9700\u8981\u8FC7\u6EE4\u7684\u6570\u5B57\uFF01");
    EXPECT_EQ(filter.generate_str(), "0_6;");

    // A plain QDialog closes on Escape and may press its default button on Return; a result still
    // at 0 shows that neither happens here.
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&filter, &press);
        EXPECT_EQ(filter.result(), 0);
    }
    Click(filter, 2);
    EXPECT_EQ(filter.result(), plat::IDCANCEL);
    EXPECT_EQ(filter.generate_str(), "0_6;");
}

}  // namespace
