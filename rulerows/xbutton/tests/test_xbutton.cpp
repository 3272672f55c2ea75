/*
 * Checks that cells give back what was set in them, that a cell outside the layout is ignored, and
 * that a new layout empties the button. Painting is checked by rendering the button and an empty
 * one of the same size and counting the pixels that differ.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "numdraw/KindDraw.h"
#include "numkinds/ZSRange.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

// Pixels of the button that differ from a button of its size without cells.
int InkedPixels(CXButton& button) {
    QImage plain(button.size(), QImage::Format_ARGB32);
    QImage drawn(button.size(), QImage::Format_ARGB32);
    button.render(&drawn);
    CXButton empty;
    empty.resize(button.size());
    empty.render(&plain);
    int count = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            count += plain.pixel(x, y) != drawn.pixel(x, y);
    return count;
}

TEST(CXButton, CellsHoldValuesAndTextsWithinTheLayout) {
    CXButton button;
    button.resize(200, 30);
    ZSRange range(1, 10);
    button.SetLayout(1, 2);
    button.SetDraw(std::make_unique<ZSRangeDraw>(range), 0, 0, L"A \u2208 ");
    button.SetDraw(L"[\u9ED8\u8BA4\u9650\u5B9A]", 0, 1);
    button.SetDraw(L"lost", 1, 0);  // outside the layout
    const auto* shown = dynamic_cast<const ZSRangeDraw*>(button.CellValue(0, 0));
    ASSERT_NE(shown, nullptr);
    // The adapter refers to the caller's range itself, not to a copy of it.
    EXPECT_EQ(&shown->Value(), &range);
    EXPECT_EQ(button.CellText(0, 0), L"A \u2208 ");
    EXPECT_EQ(button.CellValue(0, 1), nullptr);
    EXPECT_EQ(button.CellText(0, 1), L"[\u9ED8\u8BA4\u9650\u5B9A]");
    EXPECT_EQ(button.CellText(1, 0), L"");
    EXPECT_GT(InkedPixels(button), 20);
    // Cell (0, 0) exists in both layouts, yet its value must be gone.
    button.SetLayout(1, 1);
    EXPECT_EQ(button.CellValue(0, 0), nullptr);
}

}  // namespace
