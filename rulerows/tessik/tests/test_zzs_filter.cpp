#include <gtest/gtest.h>

#include <QCheckBox>
#include <string>

#include "numkinds/ZSRange.h"
#include "platform/runtime/MessageBox.h"
#include "rulerows/tessik/ZZSFilter.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

int FreeBox(int place) {
    return ZZSFilter::kFreeBoxId + 11 * place;
}
int DigitBox(int place, int digit) {
    return FreeBox(place) + 1 + digit;
}

// The text the dialog writes on OK after loading the given text.
std::string Accepted(ZZSFilter& filter) {
    Click(filter, 1);
    EXPECT_EQ(filter.result(), plat::IDOK);
    return filter.generate_str();
}

TEST(ZZSFilter, WritesBackWhatTheRangeReadsFromTheLoadedText) {
    const struct {
        const char* loaded;
        const char* written;
    } cases[] = {
        {"", ""},
        {"0_6;2_682;", "0_6;2_682;"},
        {"2_682;0_6;", "0_6;2_682;"},  // places in ascending order
        {"1_1023;", ""},               // every digit: no restriction
        {"3_5;3_7;", "3_5;"},          // the range keeps the first mask of a place
        {"4_2;5_1", "4_2;"},           // text after the last ';' is not read
        {"9_2;", "9_2;"},              // the thousand-millions
        {"12_5;", ""},                 // beyond the ten places: never a digit but 0
        {"1_2049;", "1_1;"},           // mask bits above 9 name no digit
    };
    for (const auto& c : cases) {
        ZZSFilter filter;
        filter.load_str(c.loaded);
        EXPECT_EQ(filter.generate_str(), c.loaded) << "before OK";
        const std::string written = Accepted(filter);
        EXPECT_EQ(written, c.written) << c.loaded;
        ZSRange before(0, 0), after(0, 0);
        before.SetFilterText(c.loaded);
        after.SetFilterText(written);
        for (int64_t n = 0; n < 2000000; n += 37) {
            ASSERT_EQ(before.PassFilter(n), after.PassFilter(n)) << c.loaded << " at " << n;
        }
        ASSERT_EQ(before.PassFilter(1234567891), after.PassFilter(1234567891)) << c.loaded;
    }
}

TEST(ZZSFilter, BoxesEditTheFilterPlaceByPlace) {
    ZZSFilter filter;
    filter.load_str("");
    auto* tensFree = ControlOf<QCheckBox>(filter, FreeBox(1));
    ASSERT_NE(tensFree, nullptr);
    EXPECT_TRUE(tensFree->isChecked());
    EXPECT_FALSE(ControlOf<QCheckBox>(filter, DigitBox(1, 1))->isEnabled());

    tensFree->click();  // the tens are restricted now
    EXPECT_TRUE(ControlOf<QCheckBox>(filter, DigitBox(1, 1))->isEnabled());
    Click(filter, DigitBox(1, 1));
    Click(filter, DigitBox(1, 2));
    Click(filter, FreeBox(0));
    for (int d : {1, 3, 5, 7, 9})
        Click(filter, DigitBox(0, d));
    const std::string text = Accepted(filter);
    EXPECT_EQ(text, "0_682;1_6;");

    ZSRange range(0, 99);
    range.SetFilterText(text);
    EXPECT_TRUE(range.Contains(13));
    EXPECT_TRUE(range.Contains(21));
    EXPECT_FALSE(range.Contains(14));  // even units
    EXPECT_FALSE(range.Contains(33));  // tens 3
    EXPECT_FALSE(range.Contains(3));   // tens 0
}

TEST(ZZSFilter, RefusesAPlaceWithoutDigitsAndCancelKeepsTheText) {
    plat::MessageBoxRecorder boxes;
    ZZSFilter filter;
    filter.load_str("2_0;");
    EXPECT_FALSE(ControlOf<QCheckBox>(filter, FreeBox(2))->isChecked());
    Click(filter, 1);
    EXPECT_EQ(filter.result(), 0) << "the dialog stays open";
    ASSERT_EQ(boxes.Entries().size(), 1u);
    // "请选择 百 位需要过滤的数字！"
    EXPECT_EQ(boxes.Entries()[0].text,
              L"\u8BF7\u9009\u62E9 \u767E \u4F4D\u9700\u8981\u8FC7\u6EE4\u7684\u6570\u5B57\uFF01");

    Click(filter, DigitBox(2, 4));
    Click(filter, 2);
    EXPECT_EQ(filter.result(), plat::IDCANCEL);
    EXPECT_EQ(filter.generate_str(), "2_0;");

    filter.reject();  // Escape or closing the window
    EXPECT_EQ(filter.result(), plat::IDCANCEL);
}

}  // namespace
