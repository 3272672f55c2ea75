/*
 * Tests a block of cells without a page: filling, measuring, laying out, saving, copying and
 * shuffling. Most tests push cells, let CalculateCellMaxSize_OS find the largest cell, and then
 * call LayoutCellsToPlane_OS, which needs that size to place the cells. Cells find their templates
 * by name in a shared map, and the fixture registers two templates of fixed size so that the
 * expected rectangles can be worked out by hand. Errors go to a recording service, where the tests
 * count them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "FixedTemplete.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/TempleteMap.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "platform/runtime/crt_rand.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// A block whose cells and title measure 100 x 20 (94 x 14 plus the cell margins).
class BlockTest : public ::testing::Test {
protected:
    // The templates are entered in the map before a test body runs, because cells look them up by
    // name when they are measured or need extra memory.
    BlockTest() {
        SetTivolkPtr(&service);
        Add2TempleteMap(&cellTemplete);
        Add2TempleteMap(&titleTemplete);
    }
    // The body of a destructor runs before the members are destroyed, so the global pointer is
    // cleared while the service still exists.
    ~BlockTest() override { SetTivolkPtr(nullptr); }

    // Gives cell i the question q(i+1) and the answer a(i+1). The local cell ends with each turn,
    // as the block keeps a cell of its own, and the final call numbers the cells from 1.
    void Fill(CellDataOneSet& block, int count) {
        for (int i = 0; i < count; ++i) {
            CellBaseData cell;
            cell.SetText(L"q" + std::to_wstring(i + 1), L"a" + std::to_wstring(i + 1));
            cell.SetCellTmpltName(L"Fixed");
            block.PushData_OS(cell);
        }
        block.ReCalcIndex_OS();
    }
    CRect RectOf(const CellDataOneSet& block, const CellBaseData* cell) {
        CRect r;
        // If the cell has no place, the test is marked as failed but the helper still returns, so
        // later checks may fail as a result.
        EXPECT_TRUE(block.GetPlane_OS().RectOf(cell, r));
        return r;
    }

    RecordingTivolk service;
    FixedTemplete cellTemplete{L"Fixed"};
    FixedTemplete titleTemplete{L"TitleCellTemplete"};
    CDC dc{96};
};

TEST_F(BlockTest, CellTextsIndexAndCopies) {
    CellDataOneSet block;
    CellBaseData cell;
    cell.SetText(L"3+4", L"");
    EXPECT_EQ(cell.GetDaan(0), L"3+4") << "an empty answer is the question";
    cell.SetCellTmpltName(L"Fixed");
    CellBaseData* placed = block.PushData_OS(cell);
    placed->SetIdx(7);
    EXPECT_EQ(placed->GetTimu(1), L"3+4");
    block.ShowIdx_OS(1);
    // The number appears only when both the block's switch is on and the argument is 1; argument 0
    // gives the bare text, as the next check shows.
    EXPECT_EQ(placed->GetTimu(1), L"[7] 3+4");
    EXPECT_EQ(placed->GetTimu(0), L"3+4");
    block.ShowTimu_OS(0);
    // The answer was left empty, so the answer side shows the question, here with its number.
    EXPECT_EQ(placed->GetText(), L"[7] 3+4") << "the answer side";

    // Extra memory is never copied, and each cell's is freed once.
    ASSERT_NE(placed->GetExtraMemPtr(), nullptr);
    {
        CellBaseData copy(*placed);
        // PeekExtraMem only looks, whereas GetExtraMemPtr lets the template create the memory when
        // there is none. The order of these two checks therefore matters: after the second one the
        // copy has memory of its own and two pieces are live.
        EXPECT_EQ(copy.PeekExtraMem(), nullptr);
        EXPECT_EQ(copy.GetExtraMemPtr() != nullptr, true);
        EXPECT_EQ(cellTemplete.live, 2);
    }
    // The copy has gone out of scope and freed its own piece, not the original's.
    EXPECT_EQ(cellTemplete.live, 1);
    CellBaseData assigned;
    assigned.SetCellTmpltName(L"Fixed");
    assigned.GetExtraMemPtr();
    // The target had its own memory, so two pieces were live. Assignment frees that one and takes
    // over none, which leaves one.
    assigned = *placed;
    EXPECT_EQ(assigned.PeekExtraMem(), nullptr) << "the target's own memory is released";
    EXPECT_EQ(cellTemplete.live, 1);
    block.ClearAll_OS();
    EXPECT_EQ(cellTemplete.live, 0);
    EXPECT_TRUE(service.Diagnostics().empty());
}

// The weight an engine gives a problem stays beside the answer through every copy, but the
// text form stays as it was: a weighted cell writes what an unweighted one writes, and a
// loaded cell weighs 0.
TEST_F(BlockTest, TheWeightTravelsWithCopiesButNotInTheText) {
    CellDataOneSet block;
    CellBaseData cell;
    cell.SetCellTmpltName(L"Fixed");
    cell.SetText(L"3+4", L"");
    // Sets the answer and the weight together.
    cell.SetHideStr(L"3+4=7", 9);
    EXPECT_EQ(cell.GetDaan(0), L"3+4=7");
    CellBaseData* placed = block.PushData_OS(cell);
    CellBaseData assigned;
    assigned = *placed;
    const CellDataOneSet copied(block);
    // Covers each way a cell travels: the original, the one placed in the block, an assigned one,
    // and one in a copied block.
    for (const CellBaseData* c : {&cell, placed, &assigned, copied.GetCell_OS(0)})
        EXPECT_EQ(c->GetWeight(), 9u);

    CellBaseData plain;
    plain.SetCellTmpltName(L"Fixed");
    plain.SetText(L"3+4", L"3+4=7");
    serialize_utf8 weighted("CELL"), unweighted("CELL");
    placed->Generate_serialize_utf8(&weighted);
    plain.Generate_serialize_utf8(&unweighted);
    EXPECT_EQ(weighted.generate(), unweighted.generate());
    // This cell weighed 9 from the assignment above, so the 0 afterwards shows that loading resets
    // the weight and does not merely leave it alone.
    assigned.Load_serialize_utf8(&weighted);
    EXPECT_EQ(assigned.GetDaan(0), L"3+4=7");
    EXPECT_EQ(assigned.GetWeight(), 0u);
}

TEST_F(BlockTest, MeasuringAddsMarginsAndRaisesTheLargestSize) {
    CellDataOneSet block;
    Fill(block, 2);
    // A largest size that is too wide and too low on purpose. Measuring a cell of 100 x 20 raises
    // the height to 20 and leaves the width at 500.
    block.GetDataRes_OS()->SetCellCSize({500, 3});
    block.GetCell_OS(0)->CalculateCellRect(&dc);
    EXPECT_EQ(block.GetCell_OS(0)->GetTimuSize(), (CSize{100, 20}));
    EXPECT_EQ(block.GetCell_OS(0)->GetDaanSize(), (CSize{100, 20}));
    EXPECT_EQ(block.GetDataRes_OS()->GetCellCSize(), (CSize{500, 20})) << "never shrinks";
    // Measuring the whole block starts the largest size afresh, so the 500 disappears, unlike
    // after measuring a single cell.
    block.CalculateCellMaxSize_OS(&dc);
    EXPECT_EQ(block.GetDataRes_OS()->GetCellCSize(), (CSize{100, 20}));
    EXPECT_EQ(block.GetTitleRes_OS()->GetCellCSize(), (CSize{100, 20}));
    EXPECT_EQ(block.GetTitleData_OS()->GetIdx(), 1);
}

// A template name that nothing registered: every operation that needs the template does
// nothing and reports it once.
TEST_F(BlockTest, AnUnregisteredTemplateDoesNothingWithOneDiagnosticEach) {
    // Held by pointer so that the cell can be destroyed before the diagnostics are read; its
    // destructor reports too.
    auto cell = std::make_unique<CellBaseData>();
    cell->SetCellTmpltName(L"NoSuchTemplete");
    cell->CalculateCellRect(&dc);
    EXPECT_EQ(cell->GetTimuSize(), (CSize{0, 0}));
    cell->DrawOneCell(&dc, {0, 0, 10, 10});
    EXPECT_EQ(cell->GetExtraMemPtr(), nullptr);
    // A local variable stands in for the memory. Without a template nothing can free it, so the
    // destructor must report it and leave it alone.
    int foreign = 0;
    cell->SetExtraMemPtr(&foreign);  // memory whose template is gone
    cell.reset();
    const auto texts = service.Diagnostics();
    // The four reports come from measuring, drawing, asking for memory and destroying, in the
    // order of the calls.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_NE(texts[0].find("CellBaseData::CalculateCellRect"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("CellBaseData::DrawOneCell"), std::string::npos);
    EXPECT_NE(texts[2].find("CellBaseData::GetExtraMemPtr"), std::string::npos);
    EXPECT_NE(texts[3].find("CellBaseData::~CellBaseData"), std::string::npos);
}

TEST_F(BlockTest, ACellForgetsATemplateThatIsDestroyed) {
    CellBaseData cell;
    cell.SetCellTmpltName(L"Passing");
    {
        FixedTemplete passing(L"Passing");
        Add2TempleteMap(&passing);
        EXPECT_EQ(cell.GetTemplete(), &passing);
    }
    // Destroying a template takes its name out of the map. The cell had already found the
    // template, so it also has to drop the pointer it used before.
    EXPECT_EQ(FindTemplete(L"Passing"), nullptr);
    EXPECT_EQ(cell.GetTemplete(), nullptr);
}

TEST_F(BlockTest, AutomaticColumnsForTheWidth) {
    CellDataOneSet block;
    // Without a title the first row starts at the top margin of 8.
    block.SetTitleShown_OS(0);
    Fill(block, 5);
    block.CalculateCellMaxSize_OS(&dc);
    block.LayoutCellsToPlane_OS(600, false);
    EXPECT_EQ(block.GetColsInEffect_OS(), 4);  // (600 - 8) / (8 + 100 + 30)
    EXPECT_EQ(block.GetPlane_OS().GetWidth(), 600);
    // Four columns share 600 - 8 = 592 units, 148 each: 8, 156, 304, 452. A cell is 148 - 8 = 140
    // wide, and the fifth wraps back to the left edge.
    const int lefts[] = {8, 156, 304, 452, 8};
    for (int i = 0; i < 5; ++i) {
        const CRect r = RectOf(block, block.GetCell_OS(i));
        EXPECT_EQ(r.left, lefts[i]);
        EXPECT_EQ(r.right - r.left, 140);
        EXPECT_EQ(r.top, i < 4 ? 8 : 8 + 30 + 8);
        EXPECT_EQ(r.bottom - r.top, 30) << "row spacing 0: height + 10";
    }
    // The second row starts at 46 and ends at 76; the bottom margin adds 8.
    EXPECT_EQ(block.GetOneSetCSize_OS(), (CSize{600, 76 + 8}));

    // With true the columns keep their natural step of 100 + 30 + 8 = 138 and are not stretched
    // over the width, so the plane shrinks to fit and each cell is 130 wide.
    block.LayoutCellsToPlane_OS(600, true);
    EXPECT_EQ(block.GetPlane_OS().GetWidth(), 570);  // 8 + 4 x 138, plus 10
    for (int i = 0; i < 5; ++i) {
        const CRect r = RectOf(block, block.GetCell_OS(i));
        EXPECT_EQ(r.right - r.left, 130);
    }
}

TEST_F(BlockTest, FixedColumnsTitleAndRowSpacing) {
    CellDataOneSet block;
    Fill(block, 5);
    block.CalculateCellMaxSize_OS(&dc);
    block.GetDataRes_OS()->SetColsPerLine(2);
    block.LayoutCellsToPlane_OS(600, false);
    // The title: (600 - 8) / (8 + 100) = 5 columns, so it ends at 592 / 5.
    EXPECT_EQ(RectOf(block, block.GetTitleData_OS()), (CRect{8, 8, 118, 38}));
    const CRect first = RectOf(block, block.GetCell_OS(0));
    const CRect third = RectOf(block, block.GetCell_OS(2));
    const CRect fifth = RectOf(block, block.GetCell_OS(4));
    // The title ends at 38 and a gap of 8 follows.
    EXPECT_EQ(first.top, 46);
    EXPECT_EQ(third.top, first.bottom + 8);
    EXPECT_EQ(fifth.top, third.bottom + 8);
    EXPECT_EQ(fifth.left, 8);
    // Cell 3 is the second one in the second row: half of 592 is 296, which puts it at 304.
    EXPECT_EQ(RectOf(block, block.GetCell_OS(3)).left, 8 + (600 - 8) / 2);

    // The setting is a code and not a distance. For cells 20 high, 1 adds nothing, 2 adds 5, 0
    // adds 10 and 3 adds 15.
    struct Spacing {
        int setting;
        int height;
    } spacings[] = {{0, 30}, {1, 20}, {2, 25}, {3, 35}, {4, 50}, {12, 350}};
    // 0 goes back to choosing the columns from the width.
    block.GetDataRes_OS()->SetColsPerLine(0);
    for (const Spacing& s : spacings) {
        block.GetDataRes_OS()->SetRowSpacing(s.setting);
        block.LayoutCellsToPlane_OS(600, false);
        const CRect r = RectOf(block, block.GetCell_OS(0));
        EXPECT_EQ(r.bottom - r.top, s.height) << "spacing " << s.setting;
    }
}

TEST_F(BlockTest, LayoutNeverLeavesThePlaneLimits) {
    CellDataOneSet block;
    Fill(block, 3);
    // The size is set by hand and nothing is measured, so only the two extreme settings below put
    // a strain on the layout.
    block.GetDataRes_OS()->SetCellCSize({100, 20});
    block.GetDataRes_OS()->SetColsPerLine(0xFFFFFFFFu);  // as a stored file may hold it
    // Close to the largest 32-bit int, 2147483647, so adding a few such rows together would
    // overflow it.
    block.GetDataRes_OS()->SetRowSpacing(2000000000);
    block.LayoutCellsToPlane_OS(600, false);
    EXPECT_TRUE(block.GetPlane_OS().IndexesAgree());
    EXPECT_LE(block.GetPlane_OS().GetWidth(), 4096);
}

TEST_F(BlockTest, PlainTextPutsARowOfColumnsPerLine) {
    CellDataOneSet block;
    Fill(block, 5);
    block.GetTitleData_OS()->SetText(L"Title", L"Answers");
    block.CalculateCellMaxSize_OS(&dc);
    block.GetDataRes_OS()->SetColsPerLine(2);
    block.LayoutCellsToPlane_OS(600, false);
    // Each cell is followed by three spaces, the last one in a line too, and an empty line ends
    // the block. Two columns put q5 on a line by itself.
    EXPECT_EQ(block.ToString_OS(1), L"Title\nq1   q2   \nq3   q4   \nq5   \n\n");
    // A hidden title is left out of the text together with its line.
    block.SetTitleShown_OS(0);
    EXPECT_EQ(block.ToString_OS(0), L"a1   a2   \na3   a4   \na5   \n\n");
}

TEST_F(BlockTest, TextFormRoundTripsAndStopsAtTheFirstGap) {
    CellDataOneSet block;
    Fill(block, 3);
    block.GetTitleData_OS()->SetText(L"标题", L"");
    block.GetDataRes_OS()->SetBorder(0x44);
    block.GetDataRes_OS()->SetFontName(L"Arial");
    block.GetTitleRes_OS()->SetRowSpacing(3);
    block.CalculateCellMaxSize_OS(&dc);
    // The cells must be placed before saving, since their rectangles are part of the stored form
    // and are compared after loading.
    block.LayoutCellsToPlane_OS(600, false);
    // The block is saved while showing answers, so the check after loading proves that this state
    // does not come back.
    block.ShowTimu_OS(0);

    serialize_utf8 root("OS");
    block.Generate_serialize_utf8(&root);
    serialize_utf8 parsed;
    // Goes through the generated string and not the tree itself, so writing and parsing of the
    // text are covered as well.
    ASSERT_TRUE(parsed.load(root.generate()));
    CellDataOneSet loaded;
    ASSERT_TRUE(loaded.Load_serialize_utf8(&parsed));
    ASSERT_EQ(loaded.GetDataSize_OS(), 3);
    EXPECT_EQ(loaded.GetTitleShown_OS(), 1);
    EXPECT_EQ(loaded.GetTitleData_OS()->GetTimu(0), L"标题");
    EXPECT_EQ(RectOf(loaded, loaded.GetTitleData_OS()), RectOf(block, block.GetTitleData_OS()));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loaded.GetCell_OS(i)->GetTimu(0), block.GetCell_OS(i)->GetTimu(0));
        EXPECT_EQ(loaded.GetCell_OS(i)->GetDaan(0), block.GetCell_OS(i)->GetDaan(0));
        EXPECT_EQ(loaded.GetCell_OS(i)->GetCellTmpltName(), L"Fixed");
        EXPECT_EQ(RectOf(loaded, loaded.GetCell_OS(i)), RectOf(block, block.GetCell_OS(i)));
    }
    EXPECT_EQ(loaded.GetDataRes_OS()->GetBorder(), 0x44);
    EXPECT_EQ(loaded.GetDataRes_OS()->GetFontName(), L"Arial");
    EXPECT_EQ(loaded.GetTitleRes_OS()->GetRowSpacing(), 3);
    EXPECT_EQ(loaded.GetShowTimu_OS(), 1) << "a loaded block shows questions again";

    // Without "CELL_1" the cells end after the first.
    delete parsed.unlink_child(parsed.find_child("CELL_1"));
    // CELL_2 is still in the tree but is not reached. Loading into a filled block replaces its
    // three cells and does not add to them.
    ASSERT_TRUE(loaded.Load_serialize_utf8(&parsed));
    EXPECT_EQ(loaded.GetDataSize_OS(), 1);
    // A stored rectangle beyond the plane's limits is refused: the cell has no place.
    parsed.find_child("CELL_0")->set_attr("R", "5000");
    // A refused rectangle does not make the load fail; the cell is kept and only its place is
    // missing.
    ASSERT_TRUE(loaded.Load_serialize_utf8(&parsed));
    CRect r;
    EXPECT_FALSE(loaded.GetPlane_OS().RectOf(loaded.GetCell_OS(0), r));
}

// The text form writes a cell without a place as 0, 0, 0, 0 (as older saves did), and reads
// that back as no place, never as a point at the origin: such a point pushed a later cell
// that starts at the origin off the plane, so each reload wrote another text.
TEST_F(BlockTest, AStoredRectangleOfZerosIsNoPlace) {
    CellDataOneSet block;
    Fill(block, 3);
    block.CalculateCellMaxSize_OS(&dc);
    block.LayoutCellsToPlane_OS(600, false);
    serialize_utf8 root("OS");
    block.Generate_serialize_utf8(&root);
    // Overwrites the saved rectangle of one child, to build stored forms that the layout would not
    // produce itself.
    const auto store = [&root](const char* child, const CRect& r) {
        serialize_utf8* node = root.find_child(child);
        node->set_attr_int("L", r.left);
        node->set_attr_int("T", r.top);
        node->set_attr_int("R", r.right);
        node->set_attr_int("B", r.bottom);
    };
    store("M_TITLEDATA", {0, 0, 0, 0});   // a shown title saved without a place
    store("CELL_0", {468, 46, 320, 76});  // upside down: refused
    store("CELL_1", {0, 0, 0, 38});       // on the left edge, from the origin down

    std::string text = root.generate(false);
    // The first round reads the edited text and writes the refused rectangle of CELL_0 back as
    // zeros, so that text may differ from what was read. From the second round on, the text has to
    // stay the same.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        serialize_utf8 parsed;
        ASSERT_TRUE(parsed.load(text));
        CellDataOneSet loaded;
        ASSERT_TRUE(loaded.Load_serialize_utf8(&parsed));
        ASSERT_EQ(loaded.GetDataSize_OS(), 3);
        CRect r;
        EXPECT_FALSE(loaded.GetPlane_OS().RectOf(loaded.GetTitleData_OS(), r));
        EXPECT_FALSE(loaded.GetPlane_OS().RectOf(loaded.GetCell_OS(0), r));
        // This rectangle has no width, yet it counts as a place because its bottom is not 0; only
        // four zeros mean none.
        EXPECT_EQ(RectOf(loaded, loaded.GetCell_OS(1)), (CRect{0, 0, 0, 38}));
        EXPECT_EQ(RectOf(loaded, loaded.GetCell_OS(2)), RectOf(block, block.GetCell_OS(2)));
        serialize_utf8 written("OS");
        loaded.Generate_serialize_utf8(&written);
        if (round > 0) {
            EXPECT_EQ(written.generate(false), text) << "a reload writes the text it read";
        }
        // What this round wrote is what the next round reads.
        text = written.generate(false);
    }
}

TEST_F(BlockTest, CopiesBindCellsToTheirOwnResources) {
    CellDataOneSet block;
    Fill(block, 3);
    block.CalculateCellMaxSize_OS(&dc);
    block.LayoutCellsToPlane_OS(600, false);
    block.GetDataRes_OS()->SetAnswerTextColor(RGB(1, 2, 3));

    CellDataOneSet copy(block);
    ASSERT_EQ(copy.GetDataSize_OS(), 3);
    for (int i = 0; i < 3; ++i) {
        // Each cell points at the resources of the block that holds it. A cell still pointing at
        // the source's would follow changes made there and dangle once the source is gone.
        EXPECT_EQ(copy.GetCell_OS(i)->GetCellResPtr(), copy.GetDataRes_OS());
        EXPECT_EQ(RectOf(copy, copy.GetCell_OS(i)), RectOf(block, block.GetCell_OS(i)));
    }
    EXPECT_EQ(copy.GetDataRes_OS()->GetAnswerTextColor(), RGB(1, 2, 3));
    EXPECT_EQ(copy.GetTitleData_OS()->GetCellResPtr(), copy.GetTitleRes_OS());

    CellDataOneSet target;
    Fill(target, 1);
    CellBaseData* first = target.AddCells_OS(&copy);
    // The return value is the first cell added. The target held one cell, so that is index 1, and
    // an empty source gives null.
    EXPECT_EQ(first, target.GetCell_OS(1));
    CellDataOneSet empty;
    EXPECT_EQ(target.AddCells_OS(&empty), nullptr);
    EXPECT_EQ(target.GetDataSize_OS(), 4);
    // Assignment replaces the four cells of the target and does not append to them.
    target = block;
    EXPECT_EQ(target.GetDataSize_OS(), 3);
    EXPECT_EQ(target.GetCell_OS(0)->GetCellResPtr(), target.GetDataRes_OS());
}

TEST_F(BlockTest, ShuffleKeepsPlacesAndRenumbers) {
    CellDataOneSet block;
    Fill(block, 6);
    block.CalculateCellMaxSize_OS(&dc);
    block.LayoutCellsToPlane_OS(600, false);
    std::vector<CRect> places;
    for (int i = 0; i < 6; ++i)
        places.push_back(RectOf(block, block.GetCell_OS(i)));
    // A fixed seed makes the shuffle the same on each run.
    crt_srand(5);
    block.RandOrder_OS();
    std::set<std::wstring> texts;
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(block.GetCell_OS(i)->GetIdx(), i + 1);
        // The texts move while the places stay, so index i keeps its rectangle and its number i +
        // 1 whatever text it now holds.
        EXPECT_EQ(RectOf(block, block.GetCell_OS(i)), places[static_cast<size_t>(i)]);
        texts.insert(block.GetCell_OS(i)->GetTimu(0));
    }
    // Six different texts mean that the shuffle neither lost nor doubled a cell.
    EXPECT_EQ(texts.size(), 6u);
}

TEST_F(BlockTest, AnEmptyCellIsFilledByTheTitleTemplate) {
    CellDataOneSet block;
    CellBaseData* cell = block.AddEmptyCell_OS();
    EXPECT_EQ(cell->GetTimu(0), L"新题目");
    EXPECT_EQ(cell->GetDaan(0), L"新答案");
    // The new cell is tied to the resources of the data cells, not to those of the title.
    EXPECT_EQ(cell->GetCellResPtr(), block.GetDataRes_OS());
}

}  // namespace
