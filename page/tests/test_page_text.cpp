// The page model: the sheet head from the settings, adding, deleting and packing blocks, the
// page text form and its round trip, and texts whose blocks the plane refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "PageFixture.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"
#include "testsupport/KeptInputs.h"

namespace {

// Gives the tests two ways to prepare a page and one way to compare pages. HeadSettings only fills
// the settings map, so it has an effect once LoadSettingsData reads the map. Filled goes through
// the whole sequence, and Blocks turns a sheet into plain values that stay comparable after the
// sheet has changed or been loaded elsewhere.
class PageTextTest : public PageFixture {
protected:
    // A head with a title, an answer title and the head lines 0 and 3.
    void HeadSettings() {
        shell.values["PageSettingsData\\Head\\Enable"] = L"1";
        shell.values["PageSettingsData\\Head\\Title"] = L"口算练习";
        shell.values["PageSettingsData\\Head\\TitleDaan"] = L"口算答案";
        shell.values["PageSettingsData\\Head\\0\\Enable"] = L"1";
        shell.values["PageSettingsData\\Head\\0\\str"] = L"姓名：";
        shell.values["PageSettingsData\\Head\\3\\Enable"] = L"1";
        shell.values["PageSettingsData\\Head\\3\\str"] = L"得分：";
    }

    // A page with its head and three blocks, one of them moved to the side.
    PageData& Filled() {
        // The order counts: the settings must be in the map before they are loaded, and the head
        // is laid out before the blocks are added, so that the blocks find their places below it.
        HeadSettings();
        PageData& p = MakePage();
        p.LoadSettingsData();
        p.GetAllSet().RelayoutTitle();
        p.GetAllSet().AddNewBlock(Block(6));
        CellDataOneSet* side = p.GetAllSet().AddNewBlock(Block(2, L"s"));
        p.GetAllSet().AddNewBlock(Block(9, L"t"));
        // Shifts the block 200 to the right and cuts it at the printable width of 680, because the
        // plane refuses a place beyond its width. A block from 0 to 680 would become 200 to 880
        // and is cut to 200 to 680. The snapshots thus hold a block that doesn't start at the left
        // edge.
        CRect rect = RectOf(side);
        rect.OffsetRect(200, 0);
        rect.right = std::min(rect.right, 680);
        EXPECT_TRUE(p.GetAllSet().GetPlane().Move(side, rect));
        return p;
    }

    // Every block's rectangle and cell texts, in list order (title first).
    struct Shown {
        CRect rect;
        std::vector<std::wstring> texts;
        // Lets EXPECT_EQ compare whole vectors of snapshots, rectangles and texts together.
        bool operator==(const Shown&) const = default;
    };
    static std::vector<Shown> Blocks(PageData& p) {
        std::vector<Shown> out;
        CellDataAllSet& sheet = p.GetAllSet();
        // The title block isn't in the data block list, so it is put in front by hand. Without it
        // a round trip that lost the head would go unnoticed.
        std::vector<CellDataOneSet*> blocks{sheet.GetTitleBlock()};
        blocks.insert(blocks.end(), sheet.GetDataBlocks().begin(), sheet.GetDataBlocks().end());
        for (CellDataOneSet* block : blocks) {
            Shown shown;
            sheet.GetBlockRect(block, shown.rect);
            shown.texts.push_back(block->GetTitleData_OS()->GetTimu(0));
            // Question and answer are joined into one string, such as "q1|a1", so that a change on
            // either side makes the snapshots differ. The block's own title stands before them as
            // the first text.
            for (int i = 0; i < block->GetDataSize_OS(); ++i)
                shown.texts.push_back(block->GetCell_OS(i)->GetTimu(0) + L"|" +
                                      block->GetCell_OS(i)->GetDaan(0));
            out.push_back(shown);
        }
        return out;
    }
};

TEST_F(PageTextTest, TheHeadComesFromTheSettings) {
    HeadSettings();
    PageData& p = MakePage();
    p.LoadSettingsData();
    CellDataAllSet& sheet = p.GetAllSet();
    sheet.RelayoutTitle();
    CellDataOneSet* head = sheet.GetTitleBlock();
    EXPECT_EQ(sheet.GetTitleShown(), 1);
    EXPECT_EQ(RectOf(head).top, 0) << "the head stands at the top";
    ASSERT_EQ(head->GetDataSize_OS(), 2);
    EXPECT_EQ(head->GetCell_OS(0)->GetTimu(0), L"姓名：");
    EXPECT_EQ(head->GetCell_OS(1)->GetTimu(0), L"得分：");
    EXPECT_EQ(head->GetCell_OS(1)->GetDaan(0), L"  ") << "head lines stay blank on answers";
    EXPECT_EQ(head->GetDataRes_OS()->GetColsPerLine(), 2) << "all head lines in one row";
    EXPECT_EQ(head->GetTitleData_OS()->GetDaan(0), L"口算答案");

    // The settings are read a second time into the same page. The head pointer taken earlier is
    // used on, so loading has to update the existing title block and not replace it.
    shell.values["PageSettingsData\\Head\\TitleDaan"] = L"";
    p.LoadSettingsData();
    EXPECT_EQ(head->GetTitleData_OS()->GetDaan(0), L"口算练习") << "no answer title: the title";

    std::wstring answers;
    sheet.AddNewBlock(Block(2));
    // The 0 asks for the answers. The head line is missing from them because its answer is only
    // spaces, the title appears through the fallback just checked, and "a2" is the answer of the
    // new block's second cell.
    sheet.PageToString(answers, 0);
    EXPECT_EQ(answers.find(L"姓名"), std::wstring::npos);
    EXPECT_NE(answers.find(L"口算练习"), std::wstring::npos);
    EXPECT_NE(answers.find(L"a2"), std::wstring::npos);
}

TEST_F(PageTextTest, BlocksAreAddedBelowAndPackedUp) {
    PageData& p = MakePage();
    CellDataAllSet& sheet = p.GetAllSet();
    // No head is shown on this page, so the first block may start at 0.
    CellDataOneSet* first = sheet.AddNewBlock(Block(4));
    CellDataOneSet* second = sheet.AddNewBlock(Block(8));
    EXPECT_EQ(RectOf(first).top, 0);
    EXPECT_EQ(RectOf(second).top, RectOf(first).bottom + CellDataAllSet::kBlockGap);
    EXPECT_EQ(RectOf(second).right, 680) << "as wide as the printable width";
    // The lookup goes from a cell to the block that holds it. A block's title cell counts as well,
    // which the title block shows here.
    EXPECT_EQ(sheet.FindBlockOfCell(second->GetCell_OS(3)), second);
    EXPECT_EQ(sheet.FindBlockOfCell(sheet.GetTitleBlock()->GetTitleData_OS()),
              sheet.GetTitleBlock());

    // Stands in for the user: while it lives, each message box is recorded and answered with the
    // value set last, so DeleteBlock and ClearPage can be taken down both paths.
    plat::MessageBoxRecorder boxes(plat::IDNO);
    sheet.DeleteBlock(first);
    EXPECT_EQ(sheet.GetDataBlocks().size(), 2u) << "No keeps the block";
    boxes.SetAnswer(plat::IDYES);
    sheet.DeleteBlock(first);
    // After Yes the list holds only the second block, and the space above it closes: its top goes
    // from below the gap to 0. The first block's pointer isn't used after this point.
    ASSERT_EQ(sheet.GetDataBlocks(), std::vector<CellDataOneSet*>{second});
    EXPECT_EQ(RectOf(second).top, 0) << "packed up";
    EXPECT_EQ(boxes.Entries().back().text, L"是/否 删除该版块？");
    EXPECT_EQ(boxes.Entries().back().caption, L"删除版块确认");

    // The title block is hidden, not deleted, and comes back at the top.
    sheet.SetTitleShown(1);
    sheet.RelayoutTitle();
    const CRect head = RectOf(sheet.GetTitleBlock());
    EXPECT_GT(RectOf(second).top, head.bottom) << "pushed down below the head";
    // The recorder still answers Yes here. For the title block this clears the shown flag and
    // takes away its place, while the block itself stays reachable through GetTitleBlock.
    sheet.DeleteBlock(sheet.GetTitleBlock());
    EXPECT_EQ(sheet.GetTitleShown(), 0);
    EXPECT_FALSE(sheet.GetPlane().IsPlaced(sheet.GetTitleBlock()));
    EXPECT_EQ(RectOf(second).top, 0);

    // Clearing asks only when there is something to clear.
    const size_t asked = boxes.Entries().size();
    // From here two boxes are expected, one answered No and one answered Yes. The third ClearPage
    // finds no data blocks and must add none, hence asked + 2 at the end.
    boxes.SetAnswer(plat::IDNO);
    sheet.ClearPage();
    EXPECT_EQ(sheet.GetDataBlocks().size(), 1u);
    EXPECT_EQ(boxes.Entries().back().text, L"是否 清空 已生成的题目？");
    boxes.SetAnswer(plat::IDYES);
    sheet.ClearPage();
    EXPECT_TRUE(sheet.GetDataBlocks().empty());
    // The plane must be empty too, not just the list. The head was hidden above, so it holds no
    // place either.
    EXPECT_EQ(sheet.GetPlane().Size(), 0u);
    const int updates = control.updates;
    sheet.ClearPage();
    EXPECT_EQ(boxes.Entries().size(), asked + 2) << "an empty page asks nothing";
    EXPECT_EQ(control.updates, updates + 1) << "and only refreshes";
}

TEST_F(PageTextTest, ShowingAnswersAndRelayingBlocks) {
    PageData& p = MakePage();
    CellDataAllSet& sheet = p.GetAllSet();
    CellDataOneSet* first = sheet.AddNewBlock(Block(4));
    CellDataOneSet* second = sheet.AddNewBlock(Block(4));
    // The first argument picks what the cells show, 0 for the answers and 1 for the questions. A
    // second argument of 0 redraws, while 1 leaves the redraw out, which is why the count stays at
    // 1 after the next call. The switch also ends a running edit and takes the focus.
    sheet.ShowTimuAll(0, 0);
    EXPECT_EQ(first->GetCell_OS(0)->GetText(), L"a1");
    EXPECT_EQ(control.editsEnded, 1);
    EXPECT_TRUE(control.focus);
    EXPECT_EQ(control.redraws, 1);
    sheet.ShowTimuAll(1, 1);
    EXPECT_EQ(second->GetCell_OS(0)->GetText(), L"q1");
    EXPECT_EQ(control.redraws, 1) << "no redraw asked";

    // Mode 1 keeps the top-left and pushes the next block down when the block grows.
    for (int i = 0; i < 8; ++i) {
        // Eight more cells bring the block from 4 to 12, so that it needs more height than its old
        // place gives.
        CellBaseData cell;
        cell.SetCellTmpltName(L"Fixed");
        first->PushData_OS(cell);
    }
    sheet.RelayoutBlock(1, first);
    // The block's top is 0, so its bottom equals the height computed for it. This shows that it
    // took its full new size and wasn't held to the old one.
    EXPECT_EQ(RectOf(first).bottom, first->GetOneSetCSize_OS().cy);
    EXPECT_GT(RectOf(second).top, RectOf(first).bottom);
    sheet.RelayoutBlock(3, first);
    EXPECT_GT(RectOf(first).top, RectOf(second).bottom) << "mode 3 goes to the bottom";
    // The first block comes back from the bottom, so the second, which stands at the top by now,
    // has to give way again.
    sheet.RelayoutBlock(2, first);
    EXPECT_EQ(RectOf(first).top, 0) << "mode 2 goes to the top";
    EXPECT_GT(RectOf(second).top, RectOf(first).bottom);
    EXPECT_TRUE(sheet.GetPlane().IndexesAgree());
}

TEST_F(PageTextTest, TheTextRoundTrips) {
    PageData& p = Filled();
    // The blanks go in as left, top, right, bottom. All four differ, so a pair swapped in writing
    // or reading would show in the checks below.
    p.SetBlanks(60, 80, 50, 40);
    p.SetPaperWidth(794);
    const std::string text = p.GetAllSet().GenerateText();
    // Taken together with the text and before anything else changes, so both describe the same
    // state of the page.
    const std::vector<Shown> before = Blocks(p);

    serialize_utf8 tree;
    ASSERT_TRUE(tree.load(text));
    EXPECT_EQ(tree.get_name(), "SUBJECT");
    serialize_utf8* parameter = tree.find_child("PARAMETER");
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->get_attr("M_PAGELEFTBLANK"), "60");
    EXPECT_EQ(parameter->get_attr("M_PAGETOPBLANK"), "80");
    EXPECT_EQ(parameter->get_attr("M_BTITLESHOW"), "1");
    // The block nodes are numbered from 0, so DATAOS_2 is the last of the three blocks.
    EXPECT_NE(tree.find_child("DATAOS_2"), nullptr);

    // Into a fresh page of the same paper, and out again.
    PageData other;
    other.InitGeometry(96, 96);
    std::vector<CellDataOneSet*> loaded;
    // LoadText fills the list with the data blocks it made, in the order of the sheet's own list.
    // The head isn't among them, so three are expected although four blocks are shown.
    ASSERT_TRUE(other.GetAllSet().LoadText(text, loaded));
    EXPECT_EQ(loaded, other.GetAllSet().GetDataBlocks());
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_EQ(other.GetLeftBlank(), 60);
    EXPECT_EQ(other.GetTopBlank(), 80);
    EXPECT_EQ(other.GetRightBlank(), 50);
    EXPECT_EQ(other.GetBottomBlank(), 40);
    EXPECT_EQ(other.GetAllSet().GetTitleShown(), 1);
    EXPECT_EQ(Blocks(other), before);
    // Writing the loaded page again must give the same text, character for character. Together
    // with the empty diagnostics this shows that no block was refused and placed elsewhere.
    EXPECT_EQ(other.GetAllSet().GenerateText(), text);
    EXPECT_TRUE(diagnostics.texts.empty());

    // A hidden head stays hidden and without a place.
    plat::MessageBoxRecorder boxes(plat::IDYES);
    p.GetAllSet().DeleteBlock(p.GetAllSet().GetTitleBlock());
    // The page loaded before is used again, so this also shows that loading replaces the earlier
    // blocks and the shown flag and doesn't add to them.
    ASSERT_TRUE(other.GetAllSet().LoadText(p.GetAllSet().GenerateText(), loaded));
    EXPECT_EQ(other.GetAllSet().GetTitleShown(), 0);
    EXPECT_FALSE(other.GetAllSet().GetPlane().IsPlaced(other.GetAllSet().GetTitleBlock()));
    EXPECT_EQ(Blocks(other), Blocks(p));
}

// The data blocks' part of the page text, by which the program tells whether a sheet changed
// since it was kept: empty without a data block; the same when only the head or the
// questions/answers switch changes; different after a change of a block's cells or place.
TEST_F(PageTextTest, TheDataTextFollowsTheDataBlocksOnly) {
    PageData& p = Filled();
    CellDataAllSet& sheet = p.GetAllSet();
    serialize_utf8 tree;
    ASSERT_TRUE(tree.load(sheet.GenerateDataText()));
    std::vector<std::string> names;
    for (serialize_utf8* child : tree.children())
        names.push_back(child->get_name());
    // Exactly the data block nodes are present, without HEADOS or PARAMETER, which is what makes
    // the text independent of the head.
    EXPECT_EQ(names, (std::vector<std::string>{"DATAOS_0", "DATAOS_1", "DATAOS_2"}));

    const std::string kept = sheet.GenerateDataText();
    sheet.ShowTimuAll(0, 0);
    sheet.GetTitleBlock()->GetTitleData_OS()->SetTimu(L"另一个标题");
    sheet.RelayoutTitle();
    EXPECT_EQ(sheet.GenerateDataText(), kept);

    CellDataOneSet* first = sheet.GetDataBlocks()[0];
    // The changes run in this order on one page, each on top of the one before, and each is
    // compared with the text taken just before it. The lambdas hold references to the local block
    // and sheet, so they must run inside this test.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"a cell's text", [&] { first->GetCell_OS(0)->SetText(L"q9", L"a9"); }},
        {"a cell deleted", [&] { first->DeleteCell_OS(first->GetCell_OS(1), 0); }},
        {"a block moved",
         [&] {
             CRect rect = RectOf(first);
             rect.OffsetRect(0, 700);
             EXPECT_TRUE(sheet.GetPlane().Move(first, rect));
         }},
        {"a block added", [&] { sheet.AddNewBlock(Block(1)); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        const std::string before = sheet.GenerateDataText();
        change();
        EXPECT_NE(sheet.GenerateDataText(), before);
    }
    plat::MessageBoxRecorder boxes(plat::IDYES);
    sheet.ClearPage();
    // Without a data block the result is an empty string, not a tree with an empty root, so a
    // caller can test it with a plain comparison.
    EXPECT_EQ(sheet.GenerateDataText(), "");
}

// The page texts kept under fuzz/regressions/page_text/ each write, once read, a text that
// reads back the same. The one made here has a hidden head (laid out as stored, not again)
// whose first cell's place is refused and whose second cell starts at the origin: the first
// is written without a place (0, 0, 0, 0), which once read back as a point at the origin and
// pushed the second off the plane, so that each save differed from the one before.
TEST_F(PageTextTest, KeptTextsWriteWhatTheyReadBack) {
    HeadSettings();
    PageData& p = MakePage();
    p.LoadSettingsData();
    p.GetAllSet().RelayoutTitle();
    p.GetAllSet().AddNewBlock(Block(2));
    plat::MessageBoxRecorder boxes(plat::IDYES);
    // With the recorder answering Yes this hides the head, but its HEADOS node with both cells is
    // still written, and the places in it are what the test edits next.
    p.GetAllSet().DeleteBlock(p.GetAllSet().GetTitleBlock());
    serialize_utf8 tree;
    ASSERT_TRUE(tree.load(p.GetAllSet().GenerateText()));
    serialize_utf8* head = tree.find_child("HEADOS");
    ASSERT_NE(head, nullptr);
    // CELL_0 runs backwards, from 468 to 320, so its place is refused. CELL_1 has no width but is
    // 38 high and starts at the origin, and the checks at the end show that it keeps its place.
    for (const auto& [child, r] :
         {std::pair{"CELL_0", CRect{468, 46, 320, 76}}, std::pair{"CELL_1", CRect{0, 0, 0, 38}}}) {
        serialize_utf8* cell = head->find_child(child);
        ASSERT_NE(cell, nullptr);
        cell->set_attr_int("L", r.left);
        cell->set_attr_int("T", r.top);
        cell->set_attr_int("R", r.right);
        cell->set_attr_int("B", r.bottom);
    }
    const char* kept = "hidden-head-unplaced-cell.txt";
    ExpectKeptInput("page_text", kept, tree.generate(false));

    const auto inputs = KeptInputs("page_text");
    // Keeps the loop below from passing over an empty folder without a check. Whoever adds a kept
    // text has to raise this number.
    EXPECT_EQ(inputs.size(), 1u);
    for (const auto& [file, text] : inputs) {
        SCOPED_TRACE(file);
        // Each reading gets a fresh page with its geometry set first, so nothing left over from
        // the first load can hide a difference in the second.
        PageData first;
        first.InitGeometry(96, 96);
        std::vector<CellDataOneSet*> loaded;
        ASSERT_TRUE(first.GetAllSet().LoadText(text, loaded));
        const std::string written = first.GetAllSet().GenerateText();
        PageData second;
        second.InitGeometry(96, 96);
        ASSERT_TRUE(second.GetAllSet().LoadText(written, loaded));
        EXPECT_EQ(second.GetAllSet().GenerateText(), written);
        // The other checks hold for any kept text; those below know the two cells of this one.
        if (file != kept)
            continue;
        CellDataOneSet* hidden = second.GetAllSet().GetTitleBlock();
        EXPECT_EQ(second.GetAllSet().GetTitleShown(), 0);
        ASSERT_EQ(hidden->GetDataSize_OS(), 2);
        CRect r;
        // Looks at the second page, after one writing and reading: the refused cell must still
        // have no place, and not a point at the origin that would push its neighbour away.
        EXPECT_FALSE(hidden->GetPlane_OS().RectOf(hidden->GetCell_OS(0), r));
        ASSERT_TRUE(hidden->GetPlane_OS().RectOf(hidden->GetCell_OS(1), r));
        EXPECT_EQ(r, (CRect{0, 0, 0, 38}));
    }
}

// Texts with gaps, missing parts, and rectangles that the plane refuses. A refused block is
// placed again (data blocks at the bottom, the head at the top) with a diagnostic, so that
// it can be seen and deleted.
TEST_F(PageTextTest, LoadingTextsWithGapsAndRefusedPlaces) {
    PageData& p = MakePage();
    // Builds page texts by hand, so they can hold places and gaps in the numbering that a page
    // wouldn't write itself. An empty parameter or head string leaves that node out.
    const auto text = [](const std::string& parameter, const std::string& head,
                         const std::vector<std::pair<int, std::string>>& blocks) {
        serialize_utf8 root("SUBJECT");
        if (!parameter.empty()) {
            serialize_utf8* node = root.add_child("PARAMETER");
            for (size_t at = 0; at < parameter.size();) {
                // Each pair must end with a semicolon, the last one too, since the next pair is
                // looked for just behind it. In "M_BTITLESHOW=1;" eq is 12 and end is 14, which
                // gives the value "1", and at becomes 15, the length, so the loop ends.
                const size_t eq = parameter.find('=', at), end = parameter.find(';', at);
                node->set_attr(parameter.substr(at, eq - at),
                               parameter.substr(eq + 1, end - eq - 1));
                at = end + 1;
            }
        }
        const auto block = [](serialize_utf8* node, const std::string& ltrb) {
            int l, t, r, b;
            // Each place must give all four numbers, since the count read isn't checked. Negative
            // numbers are read as they stand.
            std::sscanf(ltrb.c_str(), "%d,%d,%d,%d", &l, &t, &r, &b);
            node->set_attr_int("L", l);
            node->set_attr_int("T", t);
            node->set_attr_int("R", r);
            node->set_attr_int("B", b);
            serialize_utf8* cell = node->add_child("CELL_0");
            cell->set_attr("TM", "1+1=");
            cell->set_attr("DA", "1+1=2");
            cell->set_attr("TPN", "Fixed");
        };
        if (!head.empty())
            block(root.add_child("HEADOS"), head);
        for (const auto& [index, ltrb] : blocks)
            block(root.add_child("DATAOS_" + std::to_string(index)), ltrb);
        return root.generate(false);
    };
    const std::string blanks =
        "M_PAGELEFTBLANK=57;M_PAGERIGHTBLANK=57;M_PAGETOPBLANK=76;M_PAGEBOTTOMBLANK=57;";

    // kAgain marks a block placed again: below every other block, at the printable width.
    const CRect kAgain{-1, -1, -1, -1};
    struct Case {
        const char* what;
        std::string text;
        bool parses;
        std::vector<CRect> rects;  // of the data blocks, in list order
    };
    // In the third case block 1 ends at 5000, beyond the width of 680, block 2 has its bottom at
    // 350 above its top at 400, and block 3 has no size. Block 4 fits beside block 0, from 310 to
    // 600, and keeps its place although three refused blocks come before it.
    for (const Case& c : std::vector<Case>{
             {"a gap at index 1 ends the list",
              text(blanks, "", {{0, "0,0,300,100"}, {2, "0,200,300,300"}}),
              true,
              {{0, 0, 300, 100}}},
             {"two blocks on one place",
              text(blanks, "", {{0, "0,0,300,100"}, {1, "0,0,300,100"}}),
              true,
              {{0, 0, 300, 100}, kAgain}},
             {"a place beyond the paper's width, one upside down, one empty",
              text(blanks, "",
                   {{0, "0,0,300,100"},
                    {1, "100,200,5000,300"},
                    {2, "0,400,300,350"},
                    {3, "0,500,0,500"},
                    {4, "310,0,600,90"}}),
              true,
              {{0, 0, 300, 100}, kAgain, kAgain, kAgain, {310, 0, 600, 90}}},
             {"a negative place", text(blanks, "", {{0, "-10,-10,300,100"}}), true, {kAgain}},
             {"no parameters", text("", "", {{0, "0,0,300,100"}}), true, {{0, 0, 300, 100}}},
             {"not a node tree", "SUBJECT", false, {}},
         }) {
        SCOPED_TRACE(c.what);
        diagnostics.texts.clear();
        // The list starts with a null entry to show that LoadText empties it. That holds even for
        // the text that doesn't parse, after which both the list and the page have no data blocks.
        std::vector<CellDataOneSet*> loaded{nullptr};
        EXPECT_EQ(p.GetAllSet().LoadText(c.text, loaded), c.parses);
        EXPECT_EQ(loaded, p.GetAllSet().GetDataBlocks());
        ASSERT_EQ(loaded.size(), c.rects.size());
        // Both limits start at -1, so that a refused block with nothing above it may stand at 0,
        // as in the case with the negative place.
        int again = 0, lowestKept = -1, lastAgain = -1;
        for (size_t i = 0; i < loaded.size(); ++i) {
            const CRect rect = RectOf(loaded[i]);
            if (!(c.rects[i] == kAgain)) {
                EXPECT_EQ(rect, c.rects[i]) << i;
                lowestKept = std::max(lowestKept, rect.bottom);
                continue;
            }
            ++again;
            EXPECT_EQ(rect.left, 0) << i;
            EXPECT_EQ(rect.right, std::min(680, loaded[i]->GetOneSetCSize_OS().cx)) << i;
            EXPECT_EQ(rect.Height(), loaded[i]->GetOneSetCSize_OS().cy) << i;
            EXPECT_GT(rect.top, std::max(lowestKept, lastAgain)) << i;
            EXPECT_EQ(loaded[i]->GetCell_OS(0)->GetIdx(), 1) << i;
            lastAgain = rect.bottom;
        }
        // One diagnostic for each refused block and none besides; the text that doesn't parse
        // gives none at all.
        EXPECT_EQ(static_cast<int>(diagnostics.texts.size()), again);
        EXPECT_TRUE(p.GetAllSet().GetPlane().IndexesAgree());
    }
    EXPECT_EQ(p.GetLeftBlank(), 0) << "missing parameters read as 0";
    EXPECT_EQ(p.GetAllSet().GetTitleShown(), 0);
    EXPECT_FALSE(p.GetAllSet().GetPlane().IsPlaced(p.GetAllSet().GetTitleBlock()));

    // A head whose place is refused goes to the top; a re-placed block can be deleted.
    std::vector<CellDataOneSet*> loaded;
    ASSERT_TRUE(p.GetAllSet().LoadText(
        text(blanks + "M_BTITLESHOW=1;", "0,0,5000,5", {{0, "0,0,300,100"}, {1, "0,0,300,100"}}),
        loaded));
    CellDataAllSet& sheet = p.GetAllSet();
    EXPECT_EQ(sheet.GetTitleShown(), 1);
    EXPECT_EQ(RectOf(sheet.GetTitleBlock()).top, 0) << "the head's place is refused: at the top";
    // The block's stored place at the top was valid, but the head now stands there, so the block
    // is pushed down.
    EXPECT_GT(RectOf(loaded[0]).top, RectOf(sheet.GetTitleBlock()).bottom);
    plat::MessageBoxRecorder boxes(plat::IDYES);
    sheet.DeleteBlock(loaded[1]);
    EXPECT_EQ(sheet.GetDataBlocks(), std::vector<CellDataOneSet*>{loaded[0]});

    // Hostile blanks are clamped to the paper.
    ASSERT_TRUE(sheet.LoadText(
        text("M_PAGELEFTBLANK=900;M_PAGERIGHTBLANK=900;M_PAGETOPBLANK=-7;", "", {{0, "0,0,0,0"}}),
        loaded));
    // Two side blanks of 900 would leave less than nothing of the paper, so the width stops at 1,
    // and the negative top blank becomes 0. The plane takes the same width, and the block without
    // a size still finds a place in it.
    EXPECT_EQ(p.GetPrintableWidth(), 1);
    EXPECT_EQ(p.GetTopBlank(), 0);
    EXPECT_EQ(sheet.GetPlane().GetWidth(), 1);
    EXPECT_EQ(sheet.GetDataBlocks().size(), 1u);
    EXPECT_TRUE(sheet.GetPlane().IsPlaced(sheet.GetDataBlocks()[0])) << "one pixel wide";
}

}  // namespace
