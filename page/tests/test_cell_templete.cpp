/*
 * Exercises the base cell template and the scrolling of a block without a real page window: text
 * sides, borders, text placement, hover marks, fills, input and menus. The fixture puts one cell
 * in a block and lets a fake page answer what the template asks; a CellPageScope makes that page
 * the current one for as long as the scope lives. Drawing tests paint through a CDC onto an image
 * and compare single pixels, so rectangles, probe points and colours depend on one another. Input
 * tests call the template's handlers directly and then read what the fake page recorded.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <list>
#include <string>
#include <vector>

#include "FixedTemplete.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/CellPage.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CommonRes.h"
#include "platform/runtime/InputState.h"

namespace {

// A page as the templates see it, with every answer settable and every request recorded.
class FakePage final : public iCellPage {
public:
    int OutputMode() override { return outputMode; }
    bool ExerciseMode() override { return exercise; }
    bool ButtonHeld() override { return buttonHeld; }
    // The cell is ignored: whichever cell is asked about, the answer is the block the test has
    // set.
    CellDataOneSet* FindBlockOfCell(const CellBaseData*) override { return block; }
    CellDataOneSet* ActiveBlock() override { return active; }
    // Compares addresses, so an equal copy of the cell does not count as selected, and the default
    // null matches no real cell.
    bool IsCellSelected(CellDataOneSet*, const CellBaseData* cell) override {
        return cell == selected;
    }
    bool ViewHasFocus() override { return focus; }
    CPoint CursorInView() override { return cursor; }
    CSize BlockViewSize(const CellDataOneSet*) override { return viewSize; }
    // The null test matters because block starts out null, and comparing null with null would turn
    // a missing block into a data block.
    bool IsDataBlock(const CellDataOneSet* b) override { return b && b == block; }
    void AddNewSubjects(CellDataOneSet* set, CellDataOneSet* target) override {
        added.push_back({set, target});
    }
    void DeleteCellOfActiveBlock(CellBaseData* cell) override { deleted.push_back(cell); }
    // The mouse point is dropped; just the cell and the first character are kept for the tests to
    // read.
    int StartEdit(CellBaseData* cell, int firstChar, const CPoint*) override {
        edits.push_back({cell, firstChar});
        return 1;
    }
    int OnCellTempleteNotify(CellBaseData*, long, long) override { return 1; }
    void UpdateView() override {}
    void SetMenuOwner(int group, void* owner) override { owners.push_back({group, owner}); }
    bool AppendMenuItem(int id, const std::wstring& text) override {
        menu.push_back({id, text});
        return true;
    }
    CDC* GetDC() override { return nullptr; }
    int ReleaseDC(CDC*) override { return 0; }
    QWidget* PageView() override { return nullptr; }
    bool IsActiveCell(CellDataOneSet*, const CellBaseData* cell) override {
        return cell == current;
    }

    int outputMode = 0;
    bool exercise = false;
    bool buttonHeld = false;
    bool focus = true;
    CPoint cursor;
    CSize viewSize;
    CellDataOneSet* block = nullptr;
    CellDataOneSet* active = nullptr;
    const CellBaseData* selected = nullptr;
    const CellBaseData* current = nullptr;
    std::vector<std::pair<CellDataOneSet*, CellDataOneSet*>> added;
    std::vector<CellBaseData*> deleted;
    std::vector<std::pair<CellBaseData*, int>> edits;
    std::vector<std::pair<int, void*>> owners;
    std::vector<std::pair<int, std::wstring>> menu;
};

// COLORREF keeps red in its low byte where QRgb keeps blue, so system colours are converted before
// they are compared with image pixels.
QRgb Rgb(COLORREF c) {
    return ToQColor(c).rgb();
}

// One cell of a block, drawn by the base template onto a grey image.
class TempleteTest : public ::testing::Test {
protected:
    TempleteTest() : image(80, 60, QImage::Format_RGB32) {
        image.fill(kGrey);
        CellBaseData prototype;
        // The two sides differ so that a result tells which one was read: "12" is shown at first
        // and "34" is the answer.
        prototype.SetText(L"12", L"34");
        prototype.SetCellTmpltName(L"CellBaseTemplete");
        // The tests keep the pointer that the block hands back, because the prototype is gone when
        // the constructor ends.
        cell = block.PushData_OS(prototype);
        page.block = &block;
        // The cell names its template rather than pointing at it, so base must be in the map for
        // cell->DrawOneCell to reach it.
        Add2TempleteMap(&base);
    }

    // The top byte is FF because an RGB32 image returns opaque pixels and the probes compare whole
    // values.
    static constexpr QRgb kGrey = 0xFF646464;
    CellBaseTemplete base;
    CellDataOneSet block;
    CellBaseData* cell = nullptr;
    FakePage page;
    QImage image;
};

TEST(TempleteMap, TheFirstRegistrationStaysAndNamesAreExact) {
    // The first two share one name to provoke a collision; the third differs in the case of a
    // single letter and must get an entry of its own.
    FixedTemplete first(L"UnitconvTemplete"), second(L"UnitconvTemplete");
    FixedTemplete other(L"UnitConvTemplete");
    Add2TempleteMap(&first);
    Add2TempleteMap(&second);
    Add2TempleteMap(&other);
    // A null template has to be tolerated, leaving the entries above as they are.
    Add2TempleteMap(nullptr);
    EXPECT_EQ(FindTemplete(L"UnitconvTemplete"), &first);
    EXPECT_EQ(FindTemplete(L"UnitConvTemplete"), &other);
    EXPECT_EQ(FindTemplete(L"unitconvtemplete"), nullptr);
}

// Area 0 stands for whichever side is shown; other area numbers read as empty and store nothing.
TEST_F(TempleteTest, EditStringsAndAreasFollowTheShownSide) {
    EXPECT_EQ(base.GetEditString(cell, 0), L"12");
    EXPECT_EQ(base.GetEditString(cell, 1), L"");
    EXPECT_EQ(base.GetEditString(nullptr, 0), L"");
    base.SetEditString(cell, L"99", 1);
    EXPECT_EQ(cell->GetTimu(0), L"12") << "area 1 stores nothing";
    base.SetEditString(cell, L"15", 0);
    EXPECT_EQ(cell->GetTimu(0), L"15");
    // From here area 0 means the answer, so the same calls read "34" and write "40" while the
    // question keeps its "15".
    block.ShowTimu_OS(0);
    EXPECT_EQ(base.GetEditString(cell, 0), L"34");
    base.SetEditString(cell, L"40", 0);
    EXPECT_EQ(cell->GetDaan(0), L"40");
    EXPECT_EQ(cell->GetTimu(0), L"15");

    CRect area{0, 0, 50, 30};
    for (int n : {-1, 1})
        EXPECT_EQ(base.GetAreaFromPos(cell, &area, n), -1) << n;
    EXPECT_EQ(base.GetAreaFromPos(cell, &area, 0), 0);
    // With one edit area per cell, there is no next one after area 0.
    EXPECT_EQ(base.GetNextEditArea(cell, &area, 0), -1);
}

// The common start is cut off first, then the common end, and the middle comes from the first
// text. While characters of the first text remain after the common start, at least one stays in
// the middle: "ab" against "xab" gives "a" and "b" although the whole "ab" matches, and "123"
// against "1293" keeps "3" in the middle.
TEST(CellBaseTemplete, GetDiffStrSplitsIntoPrefixMiddleAndSuffix) {
    CellBaseTemplete base;
    struct Case {
        std::wstring first, second;
        std::vector<std::wstring> parts;
    } cases[] = {
        {L"abcde", L"abxde", {L"ab", L"c", L"de"}},
        {L"123", L"1293", {L"12", L"3", L""}},
        {L"same", L"same", {L"same", L"", L""}},
        {L"1234", L"", {L"", L"1234", L""}},  // nothing before the second text is read
        {L"", L"abc", {L"", L"", L""}},
        {L"ab", L"xab", {L"", L"a", L"b"}},
    };
    for (Case& c : cases) {
        // The stale entry proves that earlier contents of the output vector are replaced and not
        // appended to.
        std::vector<std::wstring> parts{L"stale"};
        base.GetDiffStr(c.first, c.second, parts);
        EXPECT_EQ(parts, c.parts) << std::string(c.first.begin(), c.first.end());
    }
}

// Each border bit draws its lines in the border green and moves the inner rectangle in.
TEST_F(TempleteTest, BorderBitsDrawTheirLinesAndSetTheInnerRectangle) {
    const QRgb green = qRgb(0, 128, 0);
    const QRgb shadow = Rgb(GetSysColor(COLOR_BTNSHADOW));
    const QRgb light = Rgb(GetSysColor(COLOR_BTNHIGHLIGHT));
    // A pixel of the image and the colour expected there after drawing.
    struct Probe {
        int x, y;
        QRgb colour;
    };
    // In these cases the low hex digit gives rules 1 pixel thick, the next one 2 and the third 3,
    // with bits 1, 2, 4 and 8 standing for left, top, right and bottom. Thus 0x800 is a bottom
    // rule 3 thick, which moves the inner bottom from 40 to 37. 0x1000 and 0x2000 frame all four
    // sides with swapped shadow and light.
    struct Case {
        uint16_t style;
        CRect inner;
        std::vector<Probe> probes;
    } cases[] = {
        {0, {10, 10, 50, 40}, {{10, 20, kGrey}}},
        {0x01,
         {11, 10, 50, 40},
         {{10, 10, green}, {10, 39, green}, {10, 40, kGrey}, {11, 20, kGrey}}},
        {0x02, {10, 11, 50, 40}, {{10, 10, green}, {49, 10, green}, {50, 10, kGrey}}},
        {0x04, {10, 10, 49, 40}, {{49, 20, green}, {48, 20, kGrey}}},
        {0x08, {10, 10, 50, 39}, {{20, 39, green}, {20, 38, kGrey}}},
        {0x10, {12, 10, 50, 40}, {{10, 20, green}, {11, 20, green}, {12, 20, kGrey}}},
        {0x40, {10, 10, 48, 40}, {{49, 20, green}, {48, 20, green}, {47, 20, kGrey}}},
        {0x100, {13, 10, 50, 40}, {{12, 20, green}, {13, 20, kGrey}}},
        {0x800, {10, 10, 50, 37}, {{20, 37, green}, {20, 36, kGrey}}},
        {0x11, {12, 10, 50, 40}, {{11, 20, green}}},  // the thickest rule sets the inset
        {0x1000,
         {11, 11, 49, 39},
         {{10, 20, shadow}, {20, 10, shadow}, {49, 20, light}, {20, 39, light}}},
        {0x2000, {11, 11, 49, 39}, {{10, 20, light}, {49, 20, shadow}, {20, 39, shadow}}},
    };
    for (const Case& c : cases) {
        // The image is refilled for each style, as lines left from the previous case would satisfy
        // or spoil the probes.
        image.fill(kGrey);
        block.GetDataRes_OS()->SetBorder(c.style);
        // Right and bottom are exclusive: the last column inside is 49 and the last row is 39, so
        // a probe at 50 or 40 must stay grey.
        CRect rect{10, 10, 50, 40}, inner;
        {
            // The CDC goes out of scope before the pixels are read, so painting on the image has
            // ended by then.
            CDC dc(&image);
            base.DrawBorder(&dc, &rect, &inner, cell);
        }
        EXPECT_EQ(inner, c.inner) << "style " << c.style;
        for (const Probe& p : c.probes)
            EXPECT_EQ(image.pixel(p.x, p.y), p.colour)
                << "style " << c.style << " at " << p.x << "," << p.y;
    }
}

TEST_F(TempleteTest, TextPositionFollowsTheAlignment) {
    CDC measuring(96);
    // The text size is measured here; GetTimuSize is read afterwards, and the expected positions
    // are built from it.
    cell->CalculateCellRect(&measuring);
    const CSize size = cell->GetTimuSize();
    CRect rect{10, 10, 70, 50};
    // Edge alignments keep 1 pixel of margin: left is 10 + 1 = 11 and right ends at 70 - 1 = 69.
    // Centring uses the full 60 x 40 rectangle without that margin. The last case sets both right
    // and centre, and centre wins.
    struct Case {
        uint16_t align;
        int x, y;
    } cases[] = {
        {ALIGN_LEFT | ALIGN_TOP, 11, 11},
        {ALIGN_RIGHT | ALIGN_BOTTOM, 69 - size.cx, 49 - size.cy},
        {ALIGN_CENTER | ALIGN_VCENTER, 10 + (60 - size.cx) / 2, 10 + (40 - size.cy) / 2},
        {ALIGN_RIGHT | ALIGN_CENTER | ALIGN_VCENTER, 10 + (60 - size.cx) / 2,
         10 + (40 - size.cy) / 2},
    };
    for (const Case& c : cases) {
        block.GetDataRes_OS()->SetTextAlignment(c.align);
        EXPECT_EQ(base.CalcTextPos(cell, &rect), (CRect{c.x, c.y, c.x + size.cx, c.y + size.cy}))
            << c.align;
    }

    // The text is drawn inside that rectangle.
    block.GetDataRes_OS()->SetTextAlignment(ALIGN_RIGHT | ALIGN_BOTTOM);
    const CRect pos = base.CalcTextPos(cell, &rect);
    image.fill(Qt::white);
    {
        CDC dc(&image);
        base.DrawTextW(&dc, &rect, 0, cell, 0, 0);
    }
    int inked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Whatever differs from pure white counts as ink, so softened glyph edges are held to
            // the rectangle too.
            if (image.pixel(x, y) == qRgb(255, 255, 255))
                continue;
            ++inked;
            EXPECT_TRUE(x >= pos.left && x < pos.right && y >= pos.top && y < pos.bottom)
                << x << "," << y;
        }
    }
    // Without this the loop above would also pass if no text had been drawn.
    EXPECT_GT(inked, 0);
}

TEST(CommonRes, DeleteButtonGeometry) {
    // A 10 x 8 cell: side 8, centre (6, 4), radius 3.
    const CRect small{0, 0, 10, 8};
    // The rim belongs to the circle: (9, 4) is 3 away from (6, 4), and 9 <= 9. One row lower, (9,
    // 5) gives 9 + 1 = 10 and falls outside.
    struct Case {
        CPoint p;
        int over;
    } cases[] = {{{6, 4}, 1}, {{9, 4}, 1}, {{6, 7}, 1}, {{6, 1}, 1},
                 {{9, 5}, 0}, {{2, 4}, 0}, {{10, 4}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(CommonRes::OverCircle(small, c.p), c.over) << c.p.x << "," << c.p.y;
    // A large cell: side 20 in the top-right corner, radius 8.
    EXPECT_EQ(CommonRes::OverCircle({100, 100, 200, 160}, {190, 110}), 1);
    // The centre is (190, 110), so this point is 9 below it, one more than the radius.
    EXPECT_EQ(CommonRes::OverCircle({100, 100, 200, 160}, {190, 119}), 0);
    EXPECT_EQ(CommonRes::OverRect({0, 0, 10, 8}, {10, 8}), 1) << "edges are inside";
    EXPECT_EQ(CommonRes::OverRect({0, 0, 10, 8}, {11, 8}), 0);
}

// Hover frame and delete button: drawn for the active block's cell under the pointer, in the
// darker colour while the left button is down, never while printing or in exercise mode.
TEST_F(TempleteTest, HoverFrameAndDeleteButton) {
    CellPageScope scope(&page);
    plat::InputStateStub input;
    const CRect rect{10, 10, 70, 50};
    // The button: side 20, centre (60, 20), radius 8; a point inside it off the cross.
    const CPoint onButton{60, 20};
    // This point is 5 above the centre, inside the disc but clear of the cross, so it shows the
    // disc's colour alone.
    const int bx = 60, by = 15;
    // Starts from a white image each time and passes a copy of the rectangle, since DrawCell takes
    // a pointer it could write through.
    auto draw = [&]() {
        image.fill(Qt::white);
        CDC dc(&image);
        CRect r = rect;
        base.DrawCell(&dc, &r, cell);
    };
    page.active = &block;
    page.cursor = onButton;
    draw();
    EXPECT_EQ(image.pixel(bx, by), qRgb(235, 148, 136));
    EXPECT_EQ(image.pixel(7, 30), qRgb(153, 217, 234)) << "the light frame 3 outside";
    EXPECT_EQ(image.pixel(8, 30), qRgb(102, 38, 21)) << "the dark frame 2 outside";
    // The darker colour follows the key state from the input stub, which is separate from the
    // page's ButtonHeld answer used further down.
    input.Press(plat::VK_LBUTTON);
    draw();
    EXPECT_EQ(image.pixel(bx, by), qRgb(189, 36, 36));
    input.Release(plat::VK_LBUTTON);

    page.cursor = {20, 40};  // in the cell, off the button: only the cross
    draw();
    EXPECT_EQ(image.pixel(bx, by), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(60, 20), qRgb(0, 0, 0));

    // Mode 0 is output, mode 1 is exercise and mode 2 is a held button. The frame must vanish in
    // all three; for the held button nothing is asserted about the delete button.
    for (int mode = 0; mode < 3; ++mode) {
        page.cursor = onButton;
        page.outputMode = mode == 0;
        page.exercise = mode == 1;
        page.buttonHeld = mode == 2;
        draw();
        EXPECT_EQ(image.pixel(7, 30), qRgb(255, 255, 255)) << "no frame, mode " << mode;
        if (mode < 2) {
            EXPECT_EQ(image.pixel(bx, by), qRgb(255, 255, 255)) << "no button, mode " << mode;
        }
    }
}

TEST_F(TempleteTest, SelectionIsFilledOnScreenOnly) {
    CellPageScope scope(&page);
    page.selected = cell;
    // A cursor far outside keeps the hover marks out of the picture, so the probed pixel depends
    // on the fill.
    page.cursor = {-100, -100};
    block.GetDataRes_OS()->SetBackColor(RGB(10, 200, 30));
    const CRect rect{10, 10, 70, 50};
    for (int output : {0, 1}) {
        page.outputMode = output;
        image.fill(Qt::white);
        {
            CDC dc(&image);
            CRect r = rect;
            base.DrawCell(&dc, &r, cell);
        }
        // (68, 48) lies just inside the right and bottom edges at 70 and 50, so it shows the
        // background of the cell.
        EXPECT_EQ(image.pixel(68, 48), output ? qRgb(255, 255, 255) : qRgb(10, 200, 30));
    }
}

// The page says which cell is the block's current one; the cell reaches its template
// through the template map's link.
TEST_F(TempleteTest, TheCurrentCellIsFilledInTheHighlightColours) {
    CellPageScope scope(&page);
    page.cursor = {-100, -100};
    block.GetDataRes_OS()->SetBackColor(RGB(10, 200, 30));
    block.GetDataRes_OS()->SetHBackColor(RGB(200, 20, 40));
    const CRect rect{10, 10, 70, 50};
    // The four combinations settle the priority: when a cell is both selected and current, the
    // highlight colour wins over the selection colour.
    struct Case {
        const CellBaseData* selected;
        const CellBaseData* current;
        QRgb fill;
    } cases[] = {
        {nullptr, nullptr, qRgb(255, 255, 255)},
        {cell, nullptr, qRgb(10, 200, 30)},
        {nullptr, cell, qRgb(200, 20, 40)},
        {cell, cell, qRgb(200, 20, 40)},
    };
    for (const Case& c : cases) {
        page.selected = c.selected;
        page.current = c.current;
        image.fill(Qt::white);
        {
            CDC dc(&image);
            cell->DrawOneCell(&dc, rect);
        }
        EXPECT_EQ(image.pixel(68, 48), c.fill)
            << "selected " << (c.selected != nullptr) << ", current " << (c.current != nullptr);
    }
}

TEST_F(TempleteTest, MouseKeysAndMenuReachThePage) {
    CRect rect{0, 0, 100, 40};
    // In a 100 x 40 cell the button has side 20, so its centre is (90, 10).
    CPoint onButton{90, 10}, elsewhere{20, 30};
    base.OnLButtonUp(cell, &rect, &onButton);  // no page: nothing to ask
    // The scope starts after the first call on purpose, because that call covers a template used
    // with no current page.
    CellPageScope scope(&page);
    base.OnLButtonUp(cell, &rect, &elsewhere);
    EXPECT_TRUE(page.deleted.empty());
    base.OnLButtonUp(cell, &rect, &onButton);
    EXPECT_EQ(page.deleted, std::vector<CellBaseData*>{cell});
    page.exercise = true;
    base.OnLButtonUp(cell, &rect, &onButton);
    EXPECT_EQ(page.deleted.size(), 1u) << "not in exercise mode";

    unsigned enter = 13, other = 65;
    // The letter must leave no trace: the two edits expected below come from Enter, with 13, and
    // from the double click, with 0.
    base.OnChar(cell, &other);
    base.OnChar(cell, &enter);
    base.OnLButtonDblClk(cell, &rect, &elsewhere);
    ASSERT_EQ(page.edits.size(), 2u);
    EXPECT_EQ(page.edits[0].second, 13);
    EXPECT_EQ(page.edits[1].second, 0);

    base.OnRButtonDown(cell, &rect, &elsewhere);
    ASSERT_EQ(page.owners.size(), 1u);
    EXPECT_EQ(page.owners[0], (std::pair<int, void*>{1, cell}));
    EXPECT_EQ(page.menu, (std::vector<std::pair<int, std::wstring>>{
                             {1025, L"编辑 单元格"}, {1026, L"删除 单元格 (Delete)"}}));
    // An id of -1 makes a separator, and the text passed along is dropped.
    EXPECT_EQ(base.AddMenuItem(-1, L"x"), 1);
    EXPECT_EQ(page.menu.back(), (std::pair<int, std::wstring>{-1, L""})) << "a separator";

    // Command 2 belongs to the menu id 1026 = 1024 + 2, the delete item. Exercise mode is still on
    // here, so unlike the button this path does not check it.
    base.OnMenuCommand(cell, 2);
    EXPECT_EQ(page.deleted.size(), 2u);
    std::wstring tip;
    base.ToolTipNeedText(cell, rect, elsewhere, tip);
    EXPECT_EQ(tip, L"34") << "the side not shown";
}

// Scrolling a block: the view origin stays within its limits, brings a cell into view with
// the margin around it, and maps drawing coordinates onto the plane.
TEST(BlockView, ScrollingIntoViewAndHitTests) {
    // Cells of one fixed size make the layout predictable, so the coordinates below can be worked
    // out by hand.
    FixedTemplete fixed(L"Fixed");
    Add2TempleteMap(&fixed);
    CellDataOneSet block;
    // Without a title the first row starts right at the margin of 8.
    block.SetTitleShown_OS(0);
    for (int i = 0; i < 12; ++i) {
        CellBaseData cell;
        cell.SetCellTmpltName(L"Fixed");
        block.PushData_OS(cell);
    }
    CDC dc(96);
    // The largest cell size must be known before the layout, which derives its columns from it: 4
    // x 140 + 5 x 8 = 600 wide and 3 x 30 + 4 x 8 = 122 high.
    block.CalculateCellMaxSize_OS(&dc);
    block.LayoutCellsToPlane_OS(600, false);  // 3 rows of 4 cells, 140 x 30, 8 apart
    ASSERT_EQ(block.GetOneSetCSize_OS(), (CSize{600, 122}));
    // The limit is the plane less the view: 600 - 200 = 400 and 122 - 50 = 72.
    block.CalcMaxTopLeft_OS({200, 50});
    EXPECT_EQ(block.GetViewLimit_OS(), (CPoint{400, 72}));

    FakePage page;
    // ViewCellPlaneRect takes the view size from the page, so it has to equal the size the limits
    // were computed with.
    page.viewSize = {200, 50};
    CellPageScope scope(&page);
    CellBaseData* last = block.GetCell_OS(11);  // (452, 84, 592, 114)
    CRect r;
    ASSERT_TRUE(block.GetPlane_OS().RectOf(last, r));
    block.ViewCellPlaneRect(r);
    EXPECT_EQ(block.GetViewOrigin_OS(), (CPoint{400, 72})) << "held at the limits";
    block.ViewCellPlaneRect({156, 46, 296, 76});  // cell 5
    // Cell 5 starts at (156, 46), and taking off the margin of 8 gives the origin (148, 38).
    EXPECT_EQ(block.GetViewOrigin_OS(), (CPoint{148, 38}));

    // The origin is added to the drawing point: (10, 10) becomes (158, 48), inside cell 5, while
    // (5, 5) becomes (153, 43), short of its corner.
    EXPECT_EQ(block.GetCellFromDrawPoint_OS({10, 10}), block.GetCell_OS(5));
    EXPECT_EQ(block.GetCellFromDrawPoint_OS({5, 5}), nullptr) << "in the margin";
    ASSERT_EQ(block.GetCellDrawRectFromPtr_OS(block.GetCell_OS(5), r), 1);
    EXPECT_EQ(r, (CRect{8, 8, 148, 38}));
    // Plane (148, 38)-(348, 88): edges count, so three cells of each row meet it.
    std::list<RectPtr>* found = block.GetCellsFromDrawRect_OS({0, 0, 200, 50});
    ASSERT_EQ(found->size(), 9u);
    // Results come row by row, and the fourth column starts at 452, beyond 348, so the last hit is
    // cell 10 and not 11.
    EXPECT_EQ(found->front().ptr, block.GetCell_OS(0));
    EXPECT_EQ(found->back().ptr, block.GetCell_OS(10));
    // One pixel in from the corner the plane rectangle is (149, 39)-(298, 78), which no longer
    // touches the neighbours and leaves cell 5.
    EXPECT_EQ(block.GetCellsFromDrawRect_OS({1, 1, 150, 40})->size(), 1u);
}

}  // namespace
