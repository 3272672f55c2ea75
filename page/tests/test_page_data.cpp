// Paper pages and pagination: the A4 geometry per DPI, page counts, the page at a view point,
// scrolling a rectangle into view, coordinate conversions, blanks that do not fit the paper,
// the printable width changing under placed blocks, and the active block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"

namespace {

using PageDataTest = PageFixture;

// The three rows are the 96 DPI geometry scaled and rounded to whole pixels. At 120 DPI the factor
// is 1.25: 794 becomes 992.5 and so 993, 1123 becomes 1403.75 and so 1404, 57 becomes 71 and 76
// becomes 95. At 192 DPI everything simply doubles.
TEST_F(PageDataTest, A4GeometryPerDpi) {
    struct Case {
        int dpi, paperWidth, paperHeight, side, top;
    };
    for (const Case& c : std::vector<Case>{
             {96, 794, 1123, 57, 76}, {120, 993, 1404, 71, 95}, {192, 1588, 2246, 114, 152}}) {
        PageData& p = MakePage(c.dpi);
        SCOPED_TRACE(c.dpi);
        EXPECT_EQ(p.GetPaperWidth(), c.paperWidth);
        EXPECT_EQ(p.GetPaperHeight(), c.paperHeight);
        EXPECT_EQ(p.GetLeftBlank(), c.side);
        EXPECT_EQ(p.GetRightBlank(), c.side);
        EXPECT_EQ(p.GetBottomBlank(), c.side);
        EXPECT_EQ(p.GetTopBlank(), c.top);
        EXPECT_EQ(p.GetPrintableWidth(), c.paperWidth - 2 * c.side);
        // The plane the blocks are laid out on has to be exactly as wide as the printable area,
        // 794 - 2 x 57 = 680 at 96 DPI; the other tests use 680 as the full width of a block.
        EXPECT_EQ(p.GetAllSet().GetPlane().GetWidth(), c.paperWidth - 2 * c.side);
        EXPECT_EQ(p.GetPrintableHeight(), c.paperHeight - c.top - c.side);
    }
}

TEST_F(PageDataTest, PageCountsAndSheetHeights) {
    PageData& p = MakePage();
    // 1123 - 76 - 57 = 990. The page boundaries written out below depend on this number, so the
    // test stops here if it is different.
    ASSERT_EQ(p.GetPrintableHeight(), 990);
    EXPECT_EQ(p.GetPageCount(), 1);
    EXPECT_EQ(p.GetSheetHeight(), 1123) << "an empty sheet is one paper";
    // The document is the sheet plus 120 pixels of surroundings, 60 above and 60 below. The scroll
    // position counts from the top of the document, so the first 60 pixels of scrolling only use
    // up that margin.
    EXPECT_EQ(p.GetDocHeight(), 990 + 76 + 57 + 120);
    struct Case {
        int lowestBottom, pages;
    };
    int top = 0;
    // The page count is the lowest bottom divided by 990, rounded down, plus 1. So 989 gives 0 + 1
    // = 1, 990 gives 1 + 1 = 2, and 9899 gives 9 + 1 = 10. A bottom edge exactly on a boundary
    // already belongs to the next page.
    for (const Case& c :
         std::vector<Case>{{10, 1}, {989, 1}, {990, 2}, {1979, 2}, {1980, 3}, {9899, 10}}) {
        PlaceTestBlock({0, top, 100, c.lowestBottom});
        // The blocks pile up over the loop, and the newest is the lowest. Starting one row below
        // the previous bottom keeps them apart, because the edges of a rectangle count as part of
        // it. For the bottoms 990 and 1980 this makes a block whose top equals its bottom.
        top = c.lowestBottom + 1;
        SCOPED_TRACE(c.lowestBottom);
        EXPECT_EQ(p.GetPageCount(), c.pages) << "a bottom at k x H starts page k + 1";
        EXPECT_EQ(p.GetSheetHeight(), 76 + c.pages * 990 + 57);
        EXPECT_EQ(p.GetDocHeight(), c.pages * 990 + 76 + 57 + 60 + 60);
    }
}

TEST_F(PageDataTest, PageAtAViewPoint) {
    PageData& p = MakePage();
    PlaceTestBlock({0, 0, 100, 2500});  // three pages
    // The range is refreshed once the block is in place, so that it covers three pages; the ASSERT
    // in the loop stops the test if a position in the table was not taken over as given.
    p.UpdateScrollRange(p.GetVisibleArea());
    struct Case {
        int scrollY, viewY, page;
    };
    // The sheet row is viewY plus whatever was scrolled beyond 60. Take 76 off, divide by 990, add
    // 1, and keep the result within 1 to 3. For {560, 566}: 566 + 500 = 1066, less 76 is 990, so
    // page 2; one row higher gives 989 and page 1. For {2000, 200}: 200 + 1940 - 76 = 2064, so
    // page 3.
    for (const Case& c :
         std::vector<Case>{{0, -1500, 1},  // above the first page
                           {0, 0, 1},
                           {0, 1065, 1},  // the last row of page 1: 76 + 990 - 1
                           {0, 1066, 2},
                           {0, 2056, 3},
                           {0, 99999, 3},  // below the last page
                           {40, 1066, 2},  // a scroll within the top margin moves nothing
                           {560, 566, 2},  // 500 scrolled past the margin
                           {560, 565, 1},
                           {2000, 200, 3}}) {
        p.SetScrollPos(0, c.scrollY);
        ASSERT_EQ(p.GetScrollY(), c.scrollY);
        EXPECT_EQ(p.GetPageAt(c.viewY), c.page) << "scroll " << c.scrollY << " y " << c.viewY;
    }
    p.SetScrollPos(0, 0);
    EXPECT_EQ(p.GetFirstVisiblePage(), 1);
    EXPECT_EQ(p.GetLastVisiblePage(), 1);
    // The view now starts at sheet row 1000, still on page 1, whose last row is 1065, and reaches
    // past row 1066, where page 2 starts. First and last visible page therefore differ.
    p.SetScrollPos(0, 1060);
    EXPECT_EQ(p.GetFirstVisiblePage(), 1);
    EXPECT_EQ(p.GetLastVisiblePage(), 2);
}

TEST_F(PageDataTest, ScrollIntoView) {
    PageData& p = MakePage();
    PlaceTestBlock({0, 0, 100, 2500});  // three pages: document height 3223
    // The visible area sets the scroll limits, the smaller drawing area decides what counts as in
    // view: 3223 - 660 and 794 + 60 - 600 below use the first, while the expected positions follow
    // from 540 x 600.
    p.SetVisibleArea({0, 0, 600, 660});
    p.SetDrawingArea({0, 0, 540, 600});
    p.UpdateScrollRange(p.GetVisibleArea());
    ASSERT_EQ(p.GetScrollYLimit(), 3223 - 660);
    ASSERT_EQ(p.GetScrollXLimit(), 794 + 60 - 600);
    struct Case {
        const char* what;
        int scrollX, scrollY;
        CRect sheet;
        int wantX, wantY;
    };
    // A rectangle brought into view gets 10 pixels of air. Above or below the view, its top
    // decides: 200 - 10 + 60 of margin = 250. Across the bottom, its bottom decides if it fits:
    // 700 + 10 - 600 + 60 = 170. If it is too tall its top decides again: 500 - 10 + 60 = 550.
    // Sideways the numbers agree with a margin of 30: 560 + 10 - 540 + 30 = 60, and 50 - 10 + 30 =
    // 70.
    for (const Case& c :
         std::vector<Case>{{"above the view", 0, 1000, {100, 200, 300, 260}, 0, 250},
                           {"below the view", 0, 0, {100, 900, 300, 960}, 0, 950},
                           {"inside the view", 0, 0, {100, 100, 300, 300}, 0, 0},
                           {"across the bottom, fits", 0, 0, {100, 500, 300, 700}, 0, 170},
                           {"across the bottom, too tall", 0, 0, {100, 500, 300, 1200}, 0, 550},
                           {"beyond the scroll limit", 0, 0, {100, 3100, 300, 3150}, 0, 3223 - 660},
                           {"across the right edge", 0, 0, {500, 100, 560, 200}, 60, 0},
                           {"left of the view", 200, 0, {50, 100, 120, 200}, 70, 0}}) {
        p.SetScrollPos(c.scrollX, c.scrollY);
        const int updates = control.updates;
        p.ScrollIntoView(c.sheet);
        EXPECT_EQ(p.GetScrollX(), c.wantX) << c.what;
        EXPECT_EQ(p.GetScrollY(), c.wantY) << c.what;
        // One repaint is asked for in every case, even for "inside the view", where the position
        // stays the same.
        EXPECT_EQ(control.updates, updates + 1) << c.what;
    }
}

TEST_F(PageDataTest, BlocksUnderViewPointsAndConversions) {
    PageData& p = MakePage();
    CellDataOneSet* upper = PlaceTestBlock({0, 0, 680, 200});
    CellDataOneSet* lower = PlaceTestBlock({0, 210, 300, 400});
    p.UpdateScrollRange(p.GetVisibleArea());
    p.SetScrollPos(0, 100);  // the view starts 40 below the sheet's top

    CRect doc;
    ASSERT_TRUE(p.GetBlockDocRect(upper, doc));
    // A place on the plane becomes a place on the sheet by adding the left and top blanks, 57 and
    // 76.
    EXPECT_EQ(doc, (CRect{57, 76, 737, 276}));
    // The view takes off the 100 - 60 = 40 rows scrolled past the margin: 76 becomes 36 and 276
    // becomes 236.
    EXPECT_EQ(p.DocToView(doc), (CRect{57, 36, 737, 236}));
    EXPECT_EQ(p.ViewToDoc(p.DocToView(doc)), doc);

    CRect plane;
    EXPECT_EQ(p.GetBlockAt({100, 100}, &plane), upper);
    EXPECT_EQ(plane, (CRect{0, 0, 680, 200}));
    // View row 250 is plane row 250 + 40 - 76 = 214, inside the lower block, which begins at 210.
    // Row 209 would have fallen into the gap between the two blocks.
    EXPECT_EQ(p.GetBlockAt({100, 250}), lower);
    EXPECT_EQ(p.GetBlockAt({500, 300}), nullptr) << "beside the lower block";
    EXPECT_EQ(p.GetBlockAt({-1, 100}), nullptr) << "outside the drawing area";
    EXPECT_EQ(p.GetBlockAt({100, 600}), nullptr) << "the drawing area ends at 600";

    CPoint point{100, 100};
    EXPECT_EQ(p.ViewToBlockPoint(point), upper);
    // The point is passed by reference and rewritten relative to the block: x is 100 - 57 = 43, y
    // is 100 + 40 - 76 = 64. That is why it is set again before the next call.
    EXPECT_EQ(point, (CPoint{43, 64}));
    point = {100, 100};
    EXPECT_EQ(p.ViewToBlockPoint(point, lower), lower);
    // With a block given, the point is converted for that block without having to lie in it, so y
    // may be negative: 64 - 210 = -146.
    EXPECT_EQ(point, (CPoint{43, 64 - 210}));

    // These rectangles are in sheet coordinates, not view coordinates: the lower block starts at
    // 76 + 210 = 286, so a bottom at 285 misses it by one row.
    EXPECT_EQ(p.GetBlocksInRect({0, 0, 2000, 300}).size(), 2u);
    EXPECT_EQ(p.GetBlocksInRect({0, 0, 2000, 285}).size(), 1u) << "the lower block starts at 286";

    CPoint corners[4];
    p.GetVisibleCorners(corners);
    // The corners are on the sheet too: the view starts at row 40 and its 600 rows end at 640.
    EXPECT_EQ(corners[0], (CPoint{0, 40}));
    EXPECT_EQ(corners[3], (CPoint{794, 640}));
    EXPECT_EQ(PageData::ClipRect({-5, 10, 900, 700}, {0, 0, 794, 600}), (CRect{0, 10, 794, 600}));

    control.cursor = {20, 30};
    EXPECT_FALSE(p.IsCursorIn({0, 0, 20, 30})) << "the view has no focus";
    control.focus = true;
    EXPECT_TRUE(p.IsCursorIn({0, 0, 20, 30})) << "edges included";
    EXPECT_FALSE(p.IsCursorIn({0, 0, 19, 30}));
}

TEST_F(PageDataTest, AutoScrollOutsideTheDrawingArea) {
    PageData& p = MakePage();
    PlaceTestBlock({0, 0, 100, 2500});
    p.SetVisibleArea({0, 0, 600, 660});
    p.SetDrawingArea({0, 0, 540, 600});
    p.UpdateScrollRange(p.GetVisibleArea());
    p.SetScrollPos(10, 300);
    const int updates = control.updates;
    p.AutoScroll(400, 300);
    EXPECT_EQ(control.updates, updates) << "inside: nothing happens";
    // The scroll grows by the distance the point lies outside the 540 x 600 drawing area: 10 + 546
    // - 540 = 16 and 300 + 650 - 600 = 350. A point left of or above the area subtracts its
    // distance instead.
    p.AutoScroll(546, 650);
    EXPECT_EQ(p.GetScrollX(), 16);
    EXPECT_EQ(p.GetScrollY(), 350);
    EXPECT_EQ(control.updates, updates + 1);
    p.AutoScroll(-30, -500);
    EXPECT_EQ(p.GetScrollX(), 0) << "never below 0";
    EXPECT_EQ(p.GetScrollY(), 0);
    p.AutoScroll(5000, 9000);
    EXPECT_EQ(p.GetScrollX(), 254) << "never beyond the limit";
    EXPECT_EQ(p.GetScrollY(), 3223 - 660);
}

// Blanks that leave less than one pixel of paper are reduced in proportion, so the printable
// width and height (divisors of the pagination) stay at least 1; negative blanks count as 0.
TEST_F(PageDataTest, BlanksNeverLeaveLessThanOnePixel) {
    PageData& p = MakePage();
    struct Case {
        int left, top, right, bottom;
        int wantLeft, wantTop, wantRight, wantBottom;
    };
    // When two opposite blanks use up the paper, they share what is left after one pixel. For 500
    // and 500 on 794: 500 x 793 / 1000 = 396, and the other side gets the rest, 397, so rounding
    // loses nothing. For 700 and 600 on 1123: 604 and 518, together 1122. The blanks of 2000000000
    // add up to more than a 32-bit int can hold, so the sum needs a wider type.
    for (const Case& c : std::vector<Case>{{57, 76, 57, 57, 57, 76, 57, 57},
                                           {500, 700, 500, 600, 396, 604, 397, 518},
                                           {793, 1122, 0, 0, 793, 1122, 0, 0},
                                           {794, 1123, 0, 0, 793, 1122, 0, 0},
                                           {-5, -1, 10, 2000000000, 0, 0, 10, 1122},
                                           {2000000000, 0, 2000000000, 0, 396, 0, 397, 0}}) {
        p.SetBlanks(c.left, c.top, c.right, c.bottom);
        SCOPED_TRACE(testing::Message()
                     << c.left << "," << c.top << "," << c.right << "," << c.bottom);
        EXPECT_EQ(p.GetLeftBlank(), c.wantLeft);
        EXPECT_EQ(p.GetTopBlank(), c.wantTop);
        EXPECT_EQ(p.GetRightBlank(), c.wantRight);
        EXPECT_EQ(p.GetBottomBlank(), c.wantBottom);
        EXPECT_GE(p.GetPrintableWidth(), 1);
        EXPECT_GE(p.GetPrintableHeight(), 1);
        EXPECT_GE(p.GetPageCount(), 1);
    }
    // A geometry that was never set has a one-pixel printable area.
    PageData fresh;
    EXPECT_EQ(fresh.GetPrintableWidth(), 1);
    EXPECT_EQ(fresh.GetPrintableHeight(), 1);
    EXPECT_EQ(fresh.GetPageCount(), 1);
    // With a page height of 1, row 500 lies far below the sheet; it still has to give the last
    // page, which is page 1.
    EXPECT_EQ(fresh.GetPageAt(500), 1);
}

TEST_F(PageDataTest, BlanksFromTheSettingsAndBack) {
    shell.values["PageSettingsData\\Blank\\Top"] = L"25";
    shell.values["PageSettingsData\\Blank\\Bottom"] = L"10";
    shell.values["PageSettingsData\\Blank\\Left"] = L"20";
    shell.values["PageSettingsData\\Blank\\Right"] = L"5";
    PageData& p = MakePage();
    EXPECT_EQ(p.GetLeftBlank(), 57) << "the settings apply when the control loads them";
    p.LoadSettingsData();
    EXPECT_EQ(p.GetTopBlank(), 95);  // trunc(25 x 3.78) + 1
    EXPECT_EQ(p.GetBottomBlank(), 38);
    // 3.78 is the number of pixels in a millimetre at 96 DPI. 20 x 3.78 = 75.6 is cut to 75 and
    // raised to 76; in the same way 10 gives 37 + 1 = 38 and 5 gives 18 + 1 = 19.
    EXPECT_EQ(p.GetLeftBlank(), 76);
    EXPECT_EQ(p.GetRightBlank(), 19);
    EXPECT_EQ(p.GetAllSet().GetPlane().GetWidth(), 794 - 76 - 19);
    // Emptying the store makes sure the values compared below were written by SaveSettingsData.
    // They must come back as 25 and not as the 95 pixels in use, or another load would enlarge the
    // blanks again.
    shell.values.clear();
    p.SaveSettingsData();
    EXPECT_EQ(shell.values["PageSettingsData\\Blank\\Top"], L"25");
    EXPECT_EQ(shell.values["PageSettingsData\\Blank\\Bottom"], L"10");
    EXPECT_EQ(shell.values["PageSettingsData\\Blank\\Left"], L"20");
    EXPECT_EQ(shell.values["PageSettingsData\\Blank\\Right"], L"5");
}

// A new left blank rescales every block horizontally and lays its cells out again; a block
// that the rescaled plane cannot hold is placed again at the bottom instead of vanishing.
TEST_F(PageDataTest, ThePrintableWidthChangesUnderTheBlocks) {
    PageData& p = MakePage();
    CellDataAllSet& sheet = p.GetAllSet();
    CellDataOneSet* wide = sheet.AddNewBlock(Block(12));
    ASSERT_NE(wide, nullptr);
    const int fourColumns = wide->GetOneSetCSize_OS().cy;
    EXPECT_EQ(RectOf(wide), (CRect{0, 0, 680, fourColumns}));
    EXPECT_EQ(wide->GetColsInEffect_OS(), 4);

    // 794 - 397 - 57 leaves 340, half the old width. SetPaperWidth follows each SetBlanks in this
    // test, although the paper stays at 794, and the plane is looked at only after both calls;
    // keep them as a pair.
    p.SetBlanks(57 + 340, 76, 57, 57);
    p.SetPaperWidth(794);
    EXPECT_EQ(sheet.GetPlane().GetWidth(), 340);
    EXPECT_EQ(wide->GetColsInEffect_OS(), 2);
    // The 12 cells need 3 rows in four columns but 6 rows in two, so the block grows downwards.
    EXPECT_GT(wide->GetOneSetCSize_OS().cy, fourColumns);
    EXPECT_EQ(RectOf(wide), (CRect{0, 0, 340, wide->GetOneSetCSize_OS().cy})) << "taller";

    p.SetBlanks(57, 76, 57, 57);
    p.SetPaperWidth(794);
    EXPECT_EQ(RectOf(wide).right, 680);
    const CRect before = RectOf(wide);
    p.SetBlanks(57, 176, 57, 157);
    p.SetPaperWidth(794);
    EXPECT_EQ(RectOf(wide), before) << "top and bottom blanks move nothing on the plane";

    // Two blocks one pixel apart: halving the width puts them on the same column.
    CellDataOneSet* left = sheet.AddNewBlock(Block(1));
    CellDataOneSet* right = sheet.AddNewBlock(Block(1));
    // The blocks cover columns 0 to 100 and 101 to 200. Halved, the first ends at column 50 and
    // the second starts at 101 / 2 = 50, so they share a column on the same rows and cannot both
    // stay.
    ASSERT_TRUE(sheet.GetPlane().Move(left, {0, 500, 100, 528}));
    ASSERT_TRUE(sheet.GetPlane().Move(right, {101, 500, 200, 528}));
    // Texts from earlier steps are dropped, so the count of 1 below stands for the one block that
    // had to be placed again.
    diagnostics.texts.clear();
    p.SetBlanks(57 + 340, 76, 57, 57);
    p.SetPaperWidth(794);
    EXPECT_TRUE(sheet.GetPlane().IsPlaced(left));
    ASSERT_TRUE(sheet.GetPlane().IsPlaced(right)) << "not lost";
    EXPECT_GT(RectOf(right).top, RectOf(left).bottom) << "placed again below";
    EXPECT_EQ(diagnostics.texts.size(), 1u);
    EXPECT_TRUE(sheet.GetPlane().IndexesAgree());
}

TEST_F(PageDataTest, TheActiveBlock) {
    PageData& p = MakePage();
    CellDataAllSet& sheet = p.GetAllSet();
    CellDataOneSet* first = sheet.AddNewBlock(Block(4));
    EXPECT_EQ(p.GetActiveBlock(), first) << "a new block becomes active";
    first->GotoCell_OS(first->GetCell_OS(1), 1);
    const CPoint middle = MiddleOf(first, first->GetCell_OS(2));
    first->GetMultiSelect_OS().OnLButtonDown(middle.x, middle.y);
    // The first block must really hold a current cell and a selection here, otherwise the checks
    // that it let go of both would pass without proving anything.
    ASSERT_NE(first->GetActiveCell_OS(), nullptr);
    ASSERT_EQ(first->GetSelectedSize_OS(), 1);
    CellDataOneSet* second = sheet.AddNewBlock(Block(4, L"b"));
    EXPECT_EQ(p.GetActiveBlock(), second);
    EXPECT_EQ(first->GetActiveCell_OS(), nullptr) << "the old block let go of its cell";
    EXPECT_EQ(first->GetSelectedSize_OS(), 0) << "and of its selection";

    {
        // The key stub lives only inside these braces, so the calls after them run without it.
        // Shift is released before Ctrl is pressed, so each key is tested alone.
        plat::InputStateStub keys;
        keys.Press(plat::VK_SHIFT);
        p.SetActiveBlock(first, false);
        EXPECT_EQ(p.GetActiveBlock(), second) << "ignored while Shift is held";
        keys.Release(plat::VK_SHIFT);
        keys.Press(plat::VK_CONTROL);
        p.SetActiveBlock(first, false);
        EXPECT_EQ(p.GetActiveBlock(), second) << "ignored while Ctrl is held";
    }
    CellDataOneSet outsider;
    // A block that is not on the plane leaves the active block as it was, whereas nullptr clears
    // it.
    p.SetActiveBlock(&outsider, false);
    EXPECT_EQ(p.GetActiveBlock(), second) << "a block without a place is ignored";
    p.SetActiveBlock(nullptr, false);
    EXPECT_EQ(p.GetActiveBlock(), nullptr);
    // There is no active block now, so a bare pointer comparison would answer true for nullptr;
    // the answer has to be false.
    EXPECT_FALSE(p.IsActiveBlock(nullptr));

    p.SetActiveBlock(second, false);
    // The block is both active and pressed when it is deleted, so both pointers have to be
    // cleared; either one left over would refer to a block that is no longer on the sheet.
    p.SetPressedBlock(second);
    plat::MessageBoxRecorder boxes(plat::IDYES);
    sheet.DeleteBlock(second);
    EXPECT_EQ(p.GetActiveBlock(), nullptr) << "a deleted block is forgotten";
    EXPECT_EQ(p.GetPressedBlock(), nullptr);
    EXPECT_EQ(p.GetActiveCell(), nullptr);
}

}  // namespace
