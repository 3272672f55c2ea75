// A block on its sheet: the key table with its return codes, deleting cells (with the yes/no
// question, and in the order that leaves nothing naming a freed cell), the multi-selection by
// click, Ctrl, Shift and rubber band, the tool tip and the block's context menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PageFixture.h"
#include "page/model/CellMultiSelect.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/VirtualKeys.h"

namespace {

// Answers one key itself, as a template with keys of its own does.
class KeyTemplete final : public CellBaseTemplete {
public:
    // Cells find a template by this name, so it must match the one given to SetCellTmpltName
    // further down.
    KeyTemplete() { m_TempleteName = L"Keys"; }
    void CalculateCellRect(CDC*, CellBaseData*, CSize& q, CSize& a) override { q = a = {94, 14}; }
    // 7 is a code that the block's key table is not seen to return, so a 7 can only have come from
    // here. 0 means the key was not taken and leaves it to the block.
    unsigned OnKeyDown(CellBaseData*, unsigned* key) override { return *key == 'K' ? 7 : 0; }
};

// Helpers shared by the tests below. Cells are spoken of by index, and IndexOf turns a cell
// pointer back into an index so that a failed check prints a readable number.
class BlockInputTest : public PageFixture {
protected:
    // A page with one block of n cells (4 columns), active.
    CellDataOneSet* MakeBlock(int n) {
        // The page has to exist first, since the block is added through it.
        MakePage();
        CellDataOneSet* block = page->GetAllSet().AddNewBlock(Block(n));
        // The row and column numbers in the tests rest on four columns, for example Down going
        // from cell 1 to cell 5. This is EXPECT and not ASSERT because ASSERT cannot be used in a
        // function that returns a value.
        EXPECT_EQ(block->GetColsInEffect_OS(), 4);
        return block;
    }
    // Any negative index means the title cell, matching the -1 of IndexOf. The point is in the
    // block's own coordinates; handing it to the page needs the block's place on the sheet added
    // first.
    CPoint Middle(CellDataOneSet* block, int index) {
        return MiddleOf(block, index < 0 ? block->GetTitleData_OS() : block->GetCell_OS(index));
    }
    // The index of a cell in the block, -1 for the title cell, -2 for none.
    static int IndexOf(CellDataOneSet* block, const CellBaseData* cell) {
        if (!cell)
            return -2;
        // The title is held apart from the numbered cells, so the loop below would not find it.
        if (block->IsTitleCell_OS(cell))
            return -1;
        for (int i = 0; i < block->GetDataSize_OS(); ++i) {
            if (block->GetCell_OS(i) == cell)
                return i;
        }
        // A pointer that is neither null nor a cell of this block gets its own code, so a wrong
        // cell cannot pass for "none" (-2).
        return -3;
    }
};

TEST_F(BlockInputTest, KeyTableWithAnActiveCell) {
    // Two rows of four cells under the title: stepping order is title, row 0, row 1.
    CellDataOneSet* block = MakeBlock(8);
    // One row of the key table: start on cell from, press key, then expect the active cell to and
    // the return code result. 2 means the block took the key, 0 that it did not.
    struct Case {
        int from;
        unsigned key;
        bool shift;
        int to;  // -1 the title cell
        unsigned result;
    };
    // With four columns, cells 0 to 3 are the first row and 4 to 7 the second. Down from 1 gives 1
    // + 4 = 5, Down from 5 finds no further row, and Up from 1 reaches the title. A movement key
    // that cannot move still returns 2.
    for (const Case& c : std::vector<Case>{
             {1, plat::VK_TAB, false, 2, 2},
             {1, plat::VK_TAB, true, 0, 2},
             {7, plat::VK_TAB, false, 7, 2},  // the last cell stays
             {1, plat::VK_PRIOR, false, 0, 2},
             {1, plat::VK_NEXT, false, 2, 2},
             {5, plat::VK_HOME, false, -1, 2},  // the first in stepping order is the title
             {1, plat::VK_END, false, 7, 2},
             {1, plat::VK_LEFT, false, 0, 2},
             {1, plat::VK_RIGHT, false, 2, 2},
             {3, plat::VK_RIGHT, false, 3, 2},  // the rightmost cell of its row stays
             {1, plat::VK_UP, false, -1, 2},
             {1, plat::VK_DOWN, false, 5, 2},
             {5, plat::VK_DOWN, false, 5, 2},
             {1, 'A', false, 1, 0},  // not a key of the block: nothing moves
             {1, plat::VK_RETURN, false, 1, 0},
         }) {
        // Made anew for each row, so that Shift pressed for one row is not still down in the next.
        plat::InputStateStub keys;
        if (c.shift)
            keys.Press(plat::VK_SHIFT);
        // Each row sets its own start cell and so does not depend on where the row before it
        // ended.
        block->GotoCell_OS(block->GetCell_OS(c.from), 1);
        SCOPED_TRACE(testing::Message() << "from " << c.from << " key " << c.key);
        EXPECT_EQ(block->OnKeyDown(c.key), c.result);
        EXPECT_EQ(IndexOf(block, block->GetActiveCell_OS()), c.to);
    }

    block->GotoCell_OS(block->GetCell_OS(2), 1);
    EXPECT_EQ(block->OnKeyDown(plat::VK_ESCAPE), 2u);
    EXPECT_EQ(block->GetActiveCell_OS(), nullptr) << "Escape leaves no active cell";

    // Escape has just cleared the active cell, so one is set again for the F5 check.
    block->GotoCell_OS(block->GetCell_OS(2), 1);
    // Read after GotoCell_OS, so that an update caused by that move is not counted as the one F5
    // makes.
    const int updates = control.updates;
    EXPECT_EQ(block->OnKeyDown(plat::VK_F5), 2u);
    EXPECT_GT(control.updates, updates) << "F5 lays the block out again";
}

TEST_F(BlockInputTest, KeyTableWithoutAnActiveCell) {
    CellDataOneSet* block = MakeBlock(8);
    // Adding a block does not make any of its cells active; the zero results below depend on that.
    ASSERT_EQ(block->GetActiveCell_OS(), nullptr);
    EXPECT_EQ(block->OnKeyDown(plat::VK_ESCAPE), 0u) << "nothing to cancel";
    EXPECT_EQ(block->OnKeyDown(plat::VK_DELETE), 0u) << "nothing selected";
    EXPECT_EQ(block->OnKeyDown(plat::VK_TAB), 0u);
    // F5 acts on the whole block, so unlike Tab it is handled without an active cell.
    EXPECT_EQ(block->OnKeyDown(plat::VK_F5), 2u);
    const CPoint p = Middle(block, 3);
    // The click goes straight to the multi-selection and not through the page, which leaves a
    // selected cell but no active one. Escape now has something to cancel and returns 2 where it
    // gave 0 above.
    block->GetMultiSelect_OS().OnLButtonDown(p.x, p.y);
    EXPECT_EQ(block->OnKeyDown(plat::VK_ESCAPE), 2u) << "the selection was cancelled";
    EXPECT_EQ(block->GetSelectedSize_OS(), 0);
}

TEST_F(BlockInputTest, TheTempletesAnswerComesFirst) {
    KeyTemplete keys;
    // Registered before any cell is given the name, so that the lookup by name succeeds.
    Add2TempleteMap(&keys);
    CellDataOneSet* block = MakeBlock(4);
    // Only cell 1 gets this template; the moves to other cells are not affected by it.
    block->GetCell_OS(1)->SetCellTmpltName(L"Keys");
    block->GotoCell_OS(block->GetCell_OS(1), 1);
    EXPECT_EQ(block->OnKeyDown('K'), 7u);
    EXPECT_EQ(page->OnKeyDown('K'), 7) << "and the page passes it on unchanged";
    // The template answers 0 for this key, so the block's table handles it and moves from cell 1
    // to cell 2.
    EXPECT_EQ(block->OnKeyDown(plat::VK_RIGHT), 2u) << "other keys take the block's table";
    EXPECT_EQ(IndexOf(block, block->GetActiveCell_OS()), 2);
}

TEST_F(BlockInputTest, DeleteKeyAsksAboutTheActiveCell) {
    CellDataOneSet* block = MakeBlock(6);
    // This pointer must not be used once the question has been answered with yes, because the cell
    // is gone by then.
    CellBaseData* doomed = block->GetCell_OS(2);
    block->GotoCell_OS(doomed, 1);
    {
        // Answers no to each question and records it. The scope ends before the recorder that
        // answers yes is made, so the two do not overlap.
        plat::MessageBoxRecorder boxes(plat::IDNO);
        EXPECT_EQ(block->OnKeyDown(plat::VK_DELETE), 2u) << "handled even when the answer is no";
        // ASSERT, because the next lines read entry 0 and would run past the end of an empty list.
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text, L"是否删除所选的 1 个单元？");
        EXPECT_EQ(boxes.Entries()[0].caption, L"删除确认!!");
        EXPECT_EQ(boxes.Entries()[0].type, plat::MB_YESNO | plat::MB_ICONQUESTION);
        EXPECT_EQ(block->GetDataSize_OS(), 6);
    }
    // Lives to the end of the test: its count must still be 1 after the title is hidden, which
    // shows that hiding asked nothing.
    plat::MessageBoxRecorder boxes(plat::IDYES);
    EXPECT_EQ(block->OnKeyDown(plat::VK_DELETE), 2u);
    EXPECT_EQ(block->GetDataSize_OS(), 5);
    EXPECT_EQ(block->GetActiveCell_OS(), nullptr);
    EXPECT_EQ(IndexOf(block, block->GetCell_OS(2)), 2);
    // Numbers start at 1, so the cell at index 2 carries 3. It stood at index 3 before the
    // deletion and had to be renumbered.
    EXPECT_EQ(block->GetCell_OS(2)->GetIdx(), 3) << "laid out and numbered again";
    EXPECT_TRUE(block->GetPlane_OS().IndexesAgree());
    // The plane holds the title as well, so its size is one more than GetDataSize_OS.
    EXPECT_EQ(block->GetPlane_OS().Size(), 6u) << "the title and five cells";
    ASSERT_FALSE(control.forgotten.empty());
    EXPECT_EQ(control.forgotten.back().first, block) << "the editor let go of the cell";

    // The title cell is hidden, never deleted; it asks nothing.
    block->GotoCell_OS(block->GetTitleData_OS(), 1);
    EXPECT_EQ(block->OnKeyDown(plat::VK_DELETE), 2u);
    EXPECT_EQ(block->GetTitleShown_OS(), 0);
    EXPECT_EQ(block->GetDataSize_OS(), 5);
    EXPECT_EQ(boxes.Entries().size(), 1u);
}

TEST_F(BlockInputTest, DeletingTheSelectionFreesCellsOnlyOnceNothingNamesThem) {
    CellDataOneSet* block = MakeBlock(8);
    CellMultiSelect& selection = block->GetMultiSelect_OS();
    plat::InputStateStub keys;
    keys.Press(plat::VK_CONTROL);
    // Ctrl is held, so each click adds to the selection; plain clicks would leave only the last
    // cell selected.
    for (int i : {1, 2, 5}) {
        const CPoint p = Middle(block, i);
        selection.OnLButtonDown(p.x, p.y);
    }
    ASSERT_EQ(block->GetSelectedSize_OS(), 3);
    keys.Release(plat::VK_CONTROL);
    // The page's context menu was opened for one of them.
    page->SetMenuOwner(PageData::kMenuCell, block->GetCell_OS(5));
    {
        plat::MessageBoxRecorder boxes(plat::IDNO);
        // No cell was made active here, so Delete asks about the selection, and the number in the
        // question is its size.
        EXPECT_EQ(block->OnKeyDown(plat::VK_DELETE), 2u);
        EXPECT_EQ(boxes.Entries().at(0).text, L"是否删除所选的 3 个单元？");
        EXPECT_EQ(block->GetDataSize_OS(), 8) << "no deletes nothing";
        EXPECT_EQ(block->GetSelectedSize_OS(), 3);
    }
    // The texts are copied as strings before anything is deleted, so the comparison below does not
    // read freed cells. Removing 1, 2 and 5 leaves the old cells 0, 3, 4, 6 and 7 at the indexes 0
    // to 4, so old cell 3 is now cell 1.
    const std::vector<std::wstring> kept = {block->GetCell_OS(0)->GetTimu(0),
                                            block->GetCell_OS(3)->GetTimu(0)};
    plat::MessageBoxRecorder boxes(plat::IDYES);
    // Called directly here and not through the key: 1 means that cells were deleted, 0 (at the end
    // of the test) that nothing was selected.
    EXPECT_EQ(block->DeleteSelectCells_OS(), 1);
    EXPECT_EQ(block->GetDataSize_OS(), 5);
    EXPECT_EQ(block->GetSelectedSize_OS(), 0);
    EXPECT_EQ(block->GetCell_OS(0)->GetTimu(0), kept[0]);
    EXPECT_EQ(block->GetCell_OS(1)->GetTimu(0), kept[1]);
    EXPECT_EQ(block->GetPlane_OS().Size(), 6u);
    EXPECT_TRUE(block->GetPlane_OS().IndexesAgree());
    // The owner was cell 5, one of the deleted cells; keeping it would leave the page with a
    // dangling pointer.
    EXPECT_EQ(page->GetMenuOwner(PageData::kMenuCell), nullptr) << "the menu forgot its cell";
    // Every place that names cells still works on the survivors only.
    std::wstring tip;
    block->ToolTipNeedText_OS(Middle(block, 4), tip);
    // Index 4 is now the old cell 7, whose answer is a8.
    EXPECT_EQ(tip, L"a8");
    EXPECT_EQ(block->DeleteSelectCells_OS(), 0) << "nothing selected any more";
}

TEST_F(BlockInputTest, MultiSelectionByClickCtrlShiftAndBand) {
    CellDataOneSet* block = MakeBlock(8);
    CellMultiSelect& s = block->GetMultiSelect_OS();
    // A press and release at the same point. The modifier keys are not arguments: the selection
    // reads them from the key state, so they must be set in the stub before the call.
    const auto click = [&](int index) {
        const CPoint p = Middle(block, index);
        s.OnLButtonDown(p.x, p.y);
        s.OnLButtonUp(p.x, p.y);
    };
    // Walks the cells by index, so the result is in ascending order whatever order they were
    // clicked in.
    const auto selected = [&] {
        std::vector<int> out;
        for (int i = 0; i < block->GetDataSize_OS(); ++i) {
            if (s.IsSelected(block->GetCell_OS(i)))
                out.push_back(i);
        }
        return out;
    };
    plat::InputStateStub keys;

    keys.Press(plat::VK_SHIFT);
    click(6);
    EXPECT_EQ(selected(), std::vector<int>{}) << "Shift without an earlier click selects nothing";
    keys.Release(plat::VK_SHIFT);

    click(1);
    // A plain click selects its cell and also sets the anchor that a later Shift click measures
    // from.
    EXPECT_EQ(selected(), std::vector<int>{1});
    EXPECT_TRUE(s.HasAnchor());
    keys.Press(plat::VK_CONTROL);
    click(3);
    EXPECT_EQ(selected(), (std::vector<int>{1, 3}));
    click(1);
    EXPECT_EQ(selected(), std::vector<int>{3}) << "Ctrl-clicking a selected cell deselects it";
    keys.Release(plat::VK_CONTROL);

    // Shift selects the cells between the anchor (the last click, on cell 1) and the point.
    keys.Press(plat::VK_SHIFT);
    click(6);
    // The range is a rectangle and not a run of indexes. Cell 1 is in column 1 of the first row
    // and cell 6 in column 2 of the second, which gives 1, 2, 5 and 6. Cells 3 and 4 lie outside
    // it, and the earlier selection of 3 is dropped.
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 5, 6}));
    keys.Release(plat::VK_SHIFT);

    click(4);
    EXPECT_EQ(selected(), std::vector<int>{4}) << "a plain click starts again";

    // The band: only while the left button is held and no modifier.
    const CPoint from = Middle(block, 0), to = Middle(block, 5);
    s.OnLButtonDown(from.x, from.y);
    // The press above is not enough: the move looks at the key state, where the left button is
    // still up.
    s.OnMouseMove(to.x, to.y);
    EXPECT_EQ(selected(), std::vector<int>{0}) << "the button is not held";
    keys.Press(plat::VK_LBUTTON);
    s.OnMouseMove(to.x, to.y);
    // The band runs from the middle of cell 0 to the middle of cell 5, so it covers only part of
    // each of the four cells. Touching a cell is enough to select it.
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 4, 5}));
    EXPECT_GE(s.GetBandRect().right, 0);
    keys.Release(plat::VK_LBUTTON);
    s.OnLButtonUp(to.x, to.y);
    // Four times -1 stands for no band.
    EXPECT_EQ(s.GetBandRect(), (CRect{-1, -1, -1, -1}));

    // The title cell is never selected, by click or band.
    const CPoint title = Middle(block, -1);
    s.OnLButtonDown(title.x, title.y);
    // Four cells were selected by the band, so the press on the title also cleared them.
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_FALSE(s.IsSelected(block->GetTitleData_OS()));

    click(2);
    s.ReverseSelect();
    // Reversing covers the block's numbered cells only; the title does not join the selection.
    EXPECT_EQ(selected(), (std::vector<int>{0, 1, 3, 4, 5, 6, 7}));
}

TEST_F(BlockInputTest, PlainClickActivatesTheCellElseTheBlockHasNone) {
    CellDataOneSet* block = MakeBlock(8);
    CRect doc = RectOf(block);
    doc.OffsetRect(page->GetLeftBlank(), page->GetTopBlank());  // the sheet is not scrolled
    // Turns a point of the block into the coordinates that the page's mouse methods take, by
    // adding the block's corner on the sheet.
    const auto view = [&](CPoint p) { return CPoint{doc.left + p.x, doc.top + p.y}; };
    page->OnLButtonDown(view(Middle(block, 2)));
    page->OnLButtonUp(view(Middle(block, 2)));
    EXPECT_EQ(IndexOf(block, block->GetActiveCell_OS()), 2);
    EXPECT_EQ(block->GetSelectedSize_OS(), 1);

    // A click on empty space of the block leaves no active cell.
    CRect cell;
    block->GetCellDrawRectFromPtr_OS(block->GetCell_OS(5), cell);
    const CPoint gap = view({cell.right + 3, cell.top + 2});
    // Makes sure the point still lies on the block; otherwise the missing active cell below could
    // have another cause.
    ASSERT_EQ(page->GetBlockAt(gap), block);
    page->OnLButtonDown(gap);
    page->OnLButtonUp(gap);
    EXPECT_EQ(block->GetActiveCell_OS(), nullptr);

    // A band over two cells is no plain click either.
    block->GotoCell_OS(block->GetCell_OS(2), 1);
    plat::InputStateStub keys;
    // Pressed in the key state before the move, since the band grows only while the button is
    // held.
    keys.Press(plat::VK_LBUTTON);
    page->OnLButtonDown(view(Middle(block, 4)));
    page->OnMouseMove(view(Middle(block, 5)));
    EXPECT_EQ(page->GetDragMode(), PageData::kDragNone) << "the active block is not moved";
    keys.Release(plat::VK_LBUTTON);
    page->OnLButtonUp(view(Middle(block, 5)));
    EXPECT_EQ(block->GetSelectedSize_OS(), 2);
    EXPECT_EQ(block->GetActiveCell_OS(), nullptr);
    // Losing the active cell does not make the block itself inactive.
    EXPECT_EQ(page->GetActiveBlock(), block);
}

TEST_F(BlockInputTest, TheCloseSignOfAnotherBlockOffersToDeleteIt) {
    CellDataOneSet* block = MakeBlock(4);
    CellDataOneSet* other = page->GetAllSet().AddNewBlock(Block(4, L"b"));
    // The newest block becomes the active one, so the first block is now inactive, and only an
    // inactive block offers its deletion.
    ASSERT_EQ(page->GetActiveBlock(), other);
    const CSize size = page->BlockViewSize(block);
    const CPoint circle{size.cx - 10, 10};  // the delete button in the top-right corner
    {
        plat::MessageBoxRecorder boxes(plat::IDNO);
        block->OnLButtonUp(circle);
        ASSERT_EQ(boxes.Entries().size(), 1u);
        EXPECT_EQ(boxes.Entries()[0].text, L"是/否 删除该版块？");
        EXPECT_EQ(page->GetActiveBlock(), other) << "and nothing else happens";
    }
    {
        plat::MessageBoxRecorder boxes(plat::IDYES);
        block->OnLButtonUp(circle);
        // The first block no longer exists from here on, and its pointer must not be used again.
        EXPECT_EQ(page->GetAllSet().GetDataBlocks(), std::vector<CellDataOneSet*>{other});
    }
    // The active block's own corner is just a click.
    plat::MessageBoxRecorder boxes(plat::IDYES);
    other->OnLButtonUp({page->BlockViewSize(other).cx - 10, 10});
    EXPECT_TRUE(boxes.Entries().empty());
    control.screenMode = iPageControl::kExercise;
    // The third block takes over as the active one. Without it the other block would still be
    // active, and the missing question would prove nothing about exercise mode.
    CellDataOneSet* third = page->GetAllSet().AddNewBlock(Block(2));
    other->OnLButtonUp({page->BlockViewSize(other).cx - 10, 10});
    EXPECT_TRUE(boxes.Entries().empty()) << "no deleting in exercise mode";
    EXPECT_NE(third, nullptr);
}

TEST_F(BlockInputTest, ToolTipOfCellsAndOfTheBlock) {
    CellDataOneSet* block = MakeBlock(8);
    block->GetTitleData_OS()->SetText(L"一、口算", L"一、口算");
    std::wstring tip;
    block->ToolTipNeedText_OS(Middle(block, 3), tip);
    EXPECT_EQ(tip, L"a4") << "a cell shows the side that is not shown";
    const CRect cell = [&] {
        CRect r;
        block->GetCellDrawRectFromPtr_OS(block->GetCell_OS(3), r);
        return r;
    }();
    // Three units left of the cell is the gap between two columns: on the block, but on no cell.
    block->ToolTipNeedText_OS({cell.left - 3, cell.top}, tip);
    EXPECT_EQ(tip, L"一、口算\n总共 8 题");
    // A block drawn smaller than its content says so.
    CRect r = RectOf(block);
    // Only the bottom edge changes, to 60 below the top. Places inside the block stay as they
    // were, so the same gap point can be used again.
    ASSERT_TRUE(page->GetAllSet().GetPlane().Move(block, {r.left, r.top, r.right, r.top + 60}));
    block->ToolTipNeedText_OS({cell.left - 3, cell.top}, tip);
    EXPECT_EQ(tip, L"一、口算\n总共 8 题\n内有未显示的内容");
}

TEST_F(BlockInputTest, BlockMenuItemsAndCommands) {
    CellDataOneSet* block = MakeBlock(4);
    // Lists the item ids in order and writes a separator as 0, so that one comparison checks both
    // items and grouping.
    const auto items = [&] {
        std::vector<int> ids;
        for (const plat::MenuItem& item : page->GetPopupMenu())
            ids.push_back(item.separator ? 0 : item.id);
        return ids;
    };
    block->PopupMenu();
    // The title is shown at this point, so the item for showing it (2049) is absent.
    EXPECT_EQ(items(), (std::vector<int>{2050, 2051}));
    EXPECT_EQ(page->GetMenuOwner(PageData::kMenuBlock), block);
    ASSERT_EQ(page->GetPopupMenu()[0].text, L"增加 单元格");
    EXPECT_EQ(page->GetPopupMenu()[1].text, L"刷新 版块 (F5)");

    // Over a cell with the title hidden: the cell's items, a separator, then the block's.
    plat::MenuRecorder menus(0);
    block->SetTitleShown_OS(0);
    // Hiding the title changes where the cells lie, so the block is laid out again before any
    // rectangle or middle point is read.
    page->GetAllSet().RelayoutBlock(1, block);
    CRect doc = RectOf(block);
    doc.OffsetRect(page->GetLeftBlank(), page->GetTopBlank());
    const CPoint p = Middle(block, 1);
    page->OnRButtonDown({doc.left + p.x, doc.top + p.y});
    EXPECT_EQ(items(), (std::vector<int>{1025, 1026, 0, 2049, 2050, 2051}));
    EXPECT_EQ(page->GetPopupMenu()[3].text, L"显示 标题栏");
    ASSERT_EQ(menus.menus.size(), 1u);

    // The command is the item id less 2048: 2049 shows the title as command 1, and 2050 adds a
    // cell as command 2.
    block->OnMenuCommand(1);
    EXPECT_EQ(block->GetTitleShown_OS(), 1);
    block->OnMenuCommand(2);
    EXPECT_EQ(block->GetDataSize_OS(), 5);
    EXPECT_EQ(block->GetCell_OS(4)->GetTimu(0), L"新题目");
    // The doc rectangle was taken with the title hidden and four cells. The title and a fifth
    // cell, which starts a second row, both add height.
    EXPECT_TRUE(RectOf(block).Height() > doc.Height()) << "laid out again";
    // A command without an item is ignored.
    block->OnMenuCommand(9);
    EXPECT_EQ(block->GetDataSize_OS(), 5);
}

}  // namespace
