/*
 * Checks that dialog units become pixels by quarters of the character width and eighths of its
 * height, for given sizes and for a measured font.
 */
#include <gtest/gtest.h>

#include "rulecommon/ostrel/DialogUnits.h"

namespace {

TEST(DialogUnits, ConvertEachEdgeWithRounding) {
    const DialogUnits du(7, 16);
    EXPECT_EQ(du.X(4), 7);
    EXPECT_EQ(du.X(401), 702);  // 701.75
    EXPECT_EQ(du.X(2), 4);      // 3.5 rounds up
    EXPECT_EQ(du.Y(8), 16);
    EXPECT_EQ(du.Y(50), 100);
    EXPECT_EQ(du.Y(3), 6);
    // Edges 366 and 392, 8 and 21: 640.5 -> 641, 686, 16, 42.
    EXPECT_EQ(du.Rect(366, 8, 26, 13), QRect(641, 16, 45, 26));
}

TEST(DialogUnits, MeasuresTheDialogFont) {
    const DialogUnits du(DialogFont());
    EXPECT_GT(du.CharWidth(), 0);
    EXPECT_GT(du.CharHeight(), du.CharWidth());
    // Four and eight units cancel the divisors, so the measured sizes come back without rounding.
    EXPECT_EQ(du.X(4), du.CharWidth());
    EXPECT_EQ(du.Y(8), du.CharHeight());
}

}  // namespace
