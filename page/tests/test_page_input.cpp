// The page's input: the hover hit test and the drag modes, dragging blanks (5 to 80 mm),
// resizing and moving blocks within their limits, the page's keys, its context menu and the
// routing of menu ids, and the page tool tip. The sheet is at 96 DPI and not scrolled unless
// a test says so, so view and sheet coordinates agree: blanks 57, 76, 57, 57 on a paper of
// 794 x 1123, one printable page 680 x 990.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/runtime/VirtualKeys.h"

namespace {

// Records the menu commands it is given.
class MenuTemplete final : public CellBaseTemplete {
public:
    MenuTemplete() { m_TempleteName = L"Menus"; }
    void CalculateCellRect(CDC*, CellBaseData*, CSize& q, CSize& a) override { q = a = {94, 14}; }
    void OnMenuCommand(CellBaseData* cell, int command) override {
        commands.push_back({cell, command});
    }
    std::vector<std::pair<CellBaseData*, int>> commands;
};

class PageInputTest : public PageFixture {
protected:
    // The block's rectangle in view coordinates.
    CRect ViewRect(const CellDataOneSet* block) {
        CRect rect;
        EXPECT_TRUE(page->GetBlockDocRect(block, rect));
        return page->DocToView(rect);
    }
    // A drag with the left button from one view point to another (by way of a point one
    // pixel further), released there.
    void Drag(CPoint from, CPoint to) {
        page->OnMouseMove(from);  // hover
        plat::InputStateStub keys;
        keys.Press(plat::VK_LBUTTON);
        page->OnLButtonDown(from);
        if (!(to == from))
            page->OnMouseMove({from.x + 1, from.y});
        page->OnMouseMove(to);
        lastDragMode = page->GetDragMode();
        keys.Release(plat::VK_LBUTTON);
        page->OnLButtonUp(to);
    }
    int lastDragMode = 0;
};

TEST_F(PageInputTest, HoverHitTest) {
    PageData& p = MakePage();
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(4));
    const CRect r = ViewRect(block);
    ASSERT_EQ(r.left, 57);
    ASSERT_EQ(r.top, 76);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    struct Case {
        CPoint point;
        int mode;
    };
    for (const Case& c : std::vector<Case>{
             {{59, 60}, 1},          {{57, 52}, 1},
             {{62, 76}, 1},          {{63, 60}, 0},
             {{735, 60}, 2},         {{732, 52}, 2},
             {{731, 60}, 0},         {{40, 78}, 3},
             {{761, 81}, 3},         {{40, 82}, 0},
             {{59, 1080}, 1},        {{735, 1090}, 2},
             {{40, 1063}, 4},        {{750, 1066}, 4},
             {{40, 1060}, 0},        {{57, 76}, 1},  // the block's corner too: the first rule wins
             {{cx, r.top + 3}, 6},   {{r.right + 2, r.top - 2}, 7},
             {{r.right, cy}, 8},     {{r.right - 3, r.bottom + 4}, 9},
             {{cx, r.bottom}, 10},   {{r.left, r.bottom}, 11},
             {{r.left + 5, cy}, 12}, {{r.left + 4, cy + 4}, 0},
             {{300, 400}, 0},
         }) {
        EXPECT_EQ(p.HitTest(c.point), c.mode) << c.point.x << "," << c.point.y;
    }
    p.SetActiveBlock(nullptr, false);
    EXPECT_EQ(p.HitTest({cx, r.top}), 0) << "only the active block has handles";

    // Page 1 scrolled out of sight: its blank handles are not there.
    PlaceTestBlock({0, 1000, 100, 2500});  // three pages
    p.UpdateScrollRange(p.GetVisibleArea());
    p.SetScrollPos(0, 1200);
    ASSERT_GT(p.GetFirstVisiblePage(), 1);
    const CRect moved = p.DocToView({57, 76, 57, 76});
    EXPECT_EQ(p.HitTest({moved.left + 2, moved.top - 10}), 0);
    EXPECT_EQ(p.HitTest({moved.left - 10, moved.top + 2}), 0);
}

TEST_F(PageInputTest, BlankDragsSnapToMillimetresAndStayWithin5To80) {
    const double d = 96 * 10 / 254.0;
    const int low = 1 + static_cast<int>(std::floor(5 * d));    // 19
    const int high = 1 + static_cast<int>(std::floor(80 * d));  // 303
    ASSERT_EQ(low, 19);
    ASSERT_EQ(high, 303);
    struct Case {
        const char* what;
        CPoint handle;
        int to;  // x for the side blanks, y for top and bottom (sheet height - to)
        int expected;
    };
    for (const Case& c : std::vector<Case>{
             {"left to 100", {59, 60}, 100, 99},
             {"left past 80 mm", {59, 60}, 500, high},
             {"left below 5 mm", {59, 60}, 3, low},
             {"right to 100 from the edge", {735, 60}, 794 - 100, 99},
             {"right past 80 mm", {735, 60}, 100, high},
             {"top to 100", {40, 78}, 100, 99},
             {"top below 5 mm", {40, 78}, -40, low},
             {"bottom to 100 from the end", {40, 1063}, 100, 99},
             {"bottom past 80 mm", {40, 1063}, 600, high},
         }) {
        PageData& p = MakePage();
        SCOPED_TRACE(c.what);
        p.SetDrawingArea({0, 0, 794, 1200});  // the whole sheet is in view
        ASSERT_GE(p.HitTest(c.handle), 1);
        const int mode = p.HitTest(c.handle);
        CPoint to = c.handle;
        if (mode <= 2)
            to.x = c.to;
        else if (mode == 3)
            to.y = c.to;
        else
            to.y = p.GetSheetHeight() - c.to;
        Drag(c.handle, to);
        EXPECT_EQ(lastDragMode, mode);
        const int blanks[] = {0, p.GetLeftBlank(), p.GetRightBlank(), p.GetTopBlank(),
                              p.GetBottomBlank()};
        EXPECT_EQ(blanks[mode], c.expected);
        EXPECT_EQ(p.GetDragMode(), 0) << "the release ends the drag";
        EXPECT_EQ(p.GetAllSet().GetPlane().GetWidth(), p.GetPrintableWidth());
    }
}

TEST_F(PageInputTest, ResizingStaysOnThePrintableAreaAndAwayFromNeighbours) {
    PageData& p = MakePage();
    p.SetDrawingArea({0, 0, 794, 1200});
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(4));
    RectPlane<CellDataOneSet>& plane = p.GetAllSet().GetPlane();
    ASSERT_TRUE(plane.Move(block, {100, 0, 400, 150}));
    // The right edge to far beyond the paper: it stops at the printable edge.
    CRect r = ViewRect(block);
    Drag({r.right, (r.top + r.bottom) / 2}, {900, 200});
    EXPECT_EQ(lastDragMode, 8);
    EXPECT_EQ(RectOf(block), (CRect{100, 0, 680, 150}));
    // The left edge past the left blank, and the top above the top blank.
    r = ViewRect(block);
    Drag({r.left, r.top}, {5, 5});
    EXPECT_EQ(lastDragMode, 5);
    EXPECT_EQ(RectOf(block), (CRect{0, 0, 680, 150}));
    EXPECT_EQ(block->GetOneSetCSize_OS().cx, 680) << "the cells follow the new width";

    // A neighbour below keeps the block gap and is marked as the one that limited.
    ASSERT_TRUE(plane.Move(block, {0, 0, 300, 150}));
    CellDataOneSet* below = PlaceTestBlock({0, 300, 680, 400});
    r = ViewRect(block);
    page->OnMouseMove({(r.left + r.right) / 2, r.bottom});
    ASSERT_EQ(page->GetDragMode(), 10);
    {
        plat::InputStateStub keys;
        keys.Press(plat::VK_LBUTTON);
        page->OnLButtonDown({(r.left + r.right) / 2, r.bottom});
        page->OnMouseMove({(r.left + r.right) / 2, 700});
        EXPECT_TRUE(p.IsLimitingBlock(below));
        keys.Release(plat::VK_LBUTTON);
        page->OnLButtonUp({(r.left + r.right) / 2, 700});
    }
    EXPECT_EQ(RectOf(block), (CRect{0, 0, 300, 290}));
    EXPECT_FALSE(p.IsLimitingBlock(below)) << "the release forgets the limits";

    // Neighbours closer than two gaps on both sides: the limits cross and would leave an
    // inverted rectangle, so the resize is refused and the block keeps its place.
    ASSERT_TRUE(plane.Move(block, {402, 0, 412, 100}));
    PlaceTestBlock({300, 0, 400, 100});
    PlaceTestBlock({414, 0, 600, 100});
    const CSize content = block->GetOneSetCSize_OS();
    const int updates = control.updates;
    r = ViewRect(block);
    Drag({r.left, (r.top + r.bottom) / 2}, {r.left - 50, (r.top + r.bottom) / 2});
    EXPECT_EQ(lastDragMode, 12);
    EXPECT_EQ(RectOf(block), (CRect{402, 0, 412, 100}));
    EXPECT_EQ(block->GetOneSetCSize_OS(), content) << "nothing laid out";
    EXPECT_EQ(control.updates, updates);
    EXPECT_TRUE(plane.IndexesAgree());
}

TEST_F(PageInputTest, MovingABlockKeepsItsWidthOnThePrintableArea) {
    PageData& p = MakePage();
    p.SetDrawingArea({0, 0, 794, 1200});
    CellDataAllSet& sheet = p.GetAllSet();
    CellDataOneSet* moved = sheet.AddNewBlock(Block(4));
    CellDataOneSet* other = sheet.AddNewBlock(Block(4, L"b"));
    ASSERT_TRUE(sheet.GetPlane().Move(moved, {0, 0, 200, 80}));
    ASSERT_EQ(p.GetActiveBlock(), other);
    const CRect before = RectOf(other);

    // Partly off the right edge: it keeps its width and ends at the printable edge; the
    // block it would cover is marked while the drag lasts and pushed down at the drop.
    CRect r = ViewRect(moved);
    const CPoint from{r.left + 20, r.top + 20};
    page->OnMouseMove(from);
    {
        plat::InputStateStub keys;
        keys.Press(plat::VK_LBUTTON);
        page->OnLButtonDown(from);
        page->OnMouseMove({from.x + 1, from.y});
        EXPECT_EQ(page->GetDragMode(), PageData::kDragMove) << "the move begins on the block";
        page->OnMouseMove({from.x + 700, from.y + before.top + 5});
        EXPECT_EQ(page->GetDragRect().right, 794 - 57);
        EXPECT_EQ(page->GetDragRect().Width(), 200);
        EXPECT_TRUE(page->IsCoveredBlock(other));
        keys.Release(plat::VK_LBUTTON);
        page->OnLButtonUp({from.x + 700, from.y + before.top + 5});
    }
    EXPECT_EQ(RectOf(moved).right, 680);
    EXPECT_EQ(RectOf(moved).Width(), 200);
    EXPECT_GT(RectOf(other).top, RectOf(moved).bottom) << "pushed down";
    EXPECT_FALSE(page->IsCoveredBlock(other));

    // Above the top blank: it starts at the top blank.
    r = ViewRect(moved);
    Drag({r.left + 20, r.top + 20}, {r.left + 20, r.top - 300});
    EXPECT_EQ(lastDragMode, PageData::kDragMove);
    EXPECT_EQ(RectOf(moved).top, 0);
    EXPECT_TRUE(sheet.GetPlane().IndexesAgree());
    // A press and release without moving is a click: the block becomes active instead.
    r = ViewRect(moved);
    Drag({r.left + 20, r.top + 20}, {r.left + 20, r.top + 20});
    EXPECT_EQ(lastDragMode, PageData::kDragNone);
    EXPECT_EQ(p.GetActiveBlock(), moved);
}

TEST_F(PageInputTest, PageKeys) {
    PageData& p = MakePage();
    CellDataAllSet& sheet = p.GetAllSet();
    EXPECT_EQ(p.OnKeyDown(plat::VK_ESCAPE), 4);
    EXPECT_EQ(control.screenModesLeft, 1) << "Escape leaves full screen and exercise mode";
    const int updates = control.updates;
    EXPECT_EQ(p.OnKeyDown(plat::VK_F5), 4);
    EXPECT_GT(control.updates, updates) << "F5 packs the blocks";
    EXPECT_EQ(p.OnKeyDown(plat::VK_DOWN), 0);

    CellDataOneSet* a = sheet.AddNewBlock(Block(4));
    CellDataOneSet* b = sheet.AddNewBlock(Block(4));
    CellDataOneSet* c = sheet.AddNewBlock(Block(4));
    struct Case {
        CellDataOneSet* from;
        unsigned key;
        CellDataOneSet* to;
    };
    for (const Case& k : std::vector<Case>{{a, plat::VK_NEXT, b},
                                           {b, plat::VK_PRIOR, a},
                                           {a, plat::VK_PRIOR, a},
                                           {a, plat::VK_END, c},
                                           {c, plat::VK_HOME, a},
                                           {b, plat::VK_DOWN, c},
                                           {b, plat::VK_UP, a},
                                           {b, plat::VK_ESCAPE, nullptr}}) {
        p.SetActiveBlock(k.from, false);
        EXPECT_EQ(p.OnKeyDown(k.key), 4) << k.key;
        EXPECT_EQ(p.GetActiveBlock(), k.to) << k.key;
    }
    p.SetActiveBlock(b, false);
    EXPECT_EQ(p.OnKeyDown('X'), 0);
    {
        plat::MessageBoxRecorder boxes(plat::IDNO);
        EXPECT_EQ(p.OnKeyDown(plat::VK_DELETE), 4);
        EXPECT_EQ(sheet.GetDataBlocks().size(), 3u);
    }
    plat::MessageBoxRecorder boxes(plat::IDYES);
    EXPECT_EQ(p.OnKeyDown(plat::VK_DELETE), 4);
    EXPECT_EQ(sheet.GetDataBlocks(), (std::vector<CellDataOneSet*>{a, c}));
    EXPECT_EQ(p.GetActiveBlock(), nullptr);
    // The active block takes its keys first: with an active cell, F5 is the block's.
    p.SetActiveBlock(a, false);
    a->GotoCell_OS(a->GetCell_OS(0), 1);
    EXPECT_EQ(p.OnKeyDown(plat::VK_F5), 2);
    EXPECT_EQ(p.OnKeyDown(plat::VK_ESCAPE), 2) << "the block drops its cell first";
    EXPECT_EQ(p.GetActiveBlock(), a);
}

TEST_F(PageInputTest, PageMenuItemsByState) {
    PageData& p = MakePage();
    plat::MenuRecorder menus(0);
    const auto shown = [&] {
        std::vector<int> ids;
        for (const plat::MenuItem& item : menus.menus.back())
            ids.push_back(item.id);
        return ids;
    };
    p.OnRButtonDown({300, 500});
    EXPECT_EQ(shown(), (std::vector<int>{3073, 3077}));
    EXPECT_EQ(menus.menus.back()[0].text, L"刷新 页面 (F5)");
    EXPECT_EQ(menus.menus.back()[1].text, L"保存 页面参数");
    EXPECT_EQ(p.GetMenuOwner(PageData::kMenuPage), &p);

    p.GetAllSet().SetTitleShown(0);
    p.GetAllSet().AddNewBlock(Block(2));
    control.hasParent = false;
    p.SetActiveBlock(nullptr, false);
    p.OnRButtonDown({300, 500});
    EXPECT_EQ(shown(), (std::vector<int>{3074, 3075, 3073}));
    EXPECT_EQ(menus.menus.back()[0].text, L"显示 标题版");
    EXPECT_EQ(menus.menus.back()[1].text, L"清空 页面");
    for (const plat::MenuItem& item : menus.menus.back())
        EXPECT_FALSE(item.grayed || item.separator);
}

TEST_F(PageInputTest, MenuIdsAreRoutedToTheOwnerOfTheirGroup) {
    MenuTemplete menusTemplete;
    Add2TempleteMap(&menusTemplete);
    PageData& p = MakePage();
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(4));
    block->GetCell_OS(1)->SetCellTmpltName(L"Menus");

    plat::MenuRecorder menus(0);
    const CRect r = ViewRect(block);
    const CPoint cell = MiddleOf(block, block->GetCell_OS(1));
    p.OnRButtonDown({r.left + cell.x, r.top + cell.y});
    ASSERT_EQ(p.GetMenuOwner(PageData::kMenuCell), block->GetCell_OS(1));
    ASSERT_EQ(p.GetMenuOwner(PageData::kMenuBlock), block);
    EXPECT_EQ(p.GetMenuOwner(PageData::kMenuPage), nullptr) << "no page items over a block";

    p.RunMenuCommand(1024 + 5);
    ASSERT_EQ(menusTemplete.commands.size(), 1u);
    EXPECT_EQ(menusTemplete.commands[0], std::make_pair(block->GetCell_OS(1), 5));
    for (int ignored : {1023, 8192, 4096 + 1, 7 * 1024 + 3, 3 * 1024 + 1})
        p.RunMenuCommand(ignored);  // no owner of group 3 in this menu either
    EXPECT_EQ(menusTemplete.commands.size(), 1u);
    p.RunMenuCommand(2048 + 2);
    EXPECT_EQ(block->GetDataSize_OS(), 5) << "the block added a cell";

    // The page's own group, and the command that asks the shell to store the settings.
    p.OnRButtonDown({300, 1000});
    ASSERT_EQ(p.GetMenuOwner(PageData::kMenuPage), &p);
    p.RunMenuCommand(3072 + 5);
    EXPECT_EQ(bus.SentViaHost(), std::vector<unsigned>{MSG_SAVE_PAGE_SETTINGS});
    control.hasParent = false;
    p.RunMenuCommand(3072 + 5);
    EXPECT_EQ(bus.SentViaHost().size(), 1u) << "only inside a parent window";
    p.RunMenuCommand(3072 + 2);
    EXPECT_EQ(p.GetAllSet().GetTitleShown(), 1);

    // The chosen item of a shown menu runs at once.
    menus.SetAnswer(3075);
    plat::MessageBoxRecorder boxes(plat::IDYES);
    p.OnRButtonDown({300, 1000});
    EXPECT_TRUE(p.GetAllSet().GetDataBlocks().empty()) << "the page was cleared";
}

TEST_F(PageInputTest, PageToolTip) {
    PageData& p = MakePage();
    CellDataOneSet* block = p.GetAllSet().AddNewBlock(Block(4));
    std::wstring tip;
    p.GetToolTipText({300, 590}, tip);
    EXPECT_EQ(tip, L"共有 1 版块\n目前第 1/1 页") << "one page: no hint";
    const CRect r = ViewRect(block);
    const CPoint cell = MiddleOf(block, block->GetCell_OS(2));
    p.GetToolTipText({r.left + cell.x, r.top + cell.y}, tip);
    EXPECT_EQ(tip, L"a3");
    EXPECT_EQ(p.GetToolTipId({r.left + cell.x, r.top + cell.y}),
              reinterpret_cast<intptr_t>(block->GetCell_OS(2)));
    EXPECT_EQ(p.GetToolTipId({r.left + 2, r.top + 2}), reinterpret_cast<intptr_t>(block));
    EXPECT_EQ(p.GetToolTipId({300, 590}), 1);

    PlaceTestBlock({0, 1500, 100, 1600});
    p.GetToolTipText({300, 590}, tip);
    EXPECT_EQ(tip, L"共有 2 版块\n目前第 1/2 页\n拖动版块，避免内容 分页分割");
}

}  // namespace
