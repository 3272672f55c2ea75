// The grids, propagation, the two-answer test, result lists, the settings record and the
// level fill of the sudoku rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/crt_rand.h"
#include "rules/wendak/core/Candidate9x9.h"
#include "rules/wendak/core/ResultData.h"
#include "rules/wendak/core/SudokuRunData.h"
#include "rules/wendak/tests/SudokuOracle.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// A full valid grid.
std::wstring FullGrid() {
    std::wstring text;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            text += static_cast<wchar_t>(L'1' + (r * 3 + r / 3 + c) % 9);
    return text;
}

std::wstring With(std::wstring text, int idx, wchar_t ch) {
    text[idx] = ch;
    return text;
}

class Grid : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override { SetTivolkPtr(nullptr); }
    RecordingTivolk bus_;
};

TEST_F(Grid, CellEncodingAndTexts) {
    EXPECT_EQ(Candidate9x9::Solved(1), 0x11);
    EXPECT_EQ(Candidate9x9::Solved(9), 0x1001);
    Candidate9x9 grid;
    grid.FromOri9x9();  // no givens: every cell open
    for (int v : grid.m_cells)
        EXPECT_EQ(v, Candidate9x9::kAllOpen);
    EXPECT_EQ(grid.ToString(), std::wstring(81, L'1'));  // the lowest candidate

    std::wstring puzzle = FullGrid();
    for (int i = 0; i < 30; ++i)
        puzzle[i * 2] = L'0';
    ASSERT_TRUE(grid.FromString(puzzle));
    EXPECT_EQ(grid.GetLevel(), 30);
    EXPECT_EQ(grid.ToString(), puzzle);
    EXPECT_EQ(grid.m_cells[1], Candidate9x9::Solved(puzzle[1] - L'0'));
    for (const std::wstring& bad : {puzzle.substr(1), With(puzzle, 5, L'x')})
        EXPECT_FALSE(grid.FromString(bad));
    EXPECT_EQ(grid.ToString(), puzzle);  // a refused text changes nothing
}

TEST_F(Grid, ConflictCountsFollowEveryDigit) {
    Ori9x9 ori;
    auto put = [&](int idx, int d) {
        ori.SetDigit(idx, d);
        ori.SetData(idx, d);
    };
    put(0, 5);
    put(4, 5);  // same row
    EXPECT_EQ(ori.GetColor(0), 1);
    EXPECT_EQ(ori.GetColor(4), 1);
    put(40, 5);  // same column as 4
    EXPECT_EQ(ori.GetColor(4), 2);
    EXPECT_EQ(ori.GetColor(40), 1);
    put(4, 0);  // clearing it brings both back
    EXPECT_EQ(ori.GetColor(0), 0);
    EXPECT_EQ(ori.GetColor(40), 0);
    EXPECT_EQ(ori.GetColor(4), 0);
    EXPECT_FALSE(ori.HasConflict());
    EXPECT_EQ(ori.UsedDigits(8), 1 << 4);  // row 0 holds 5
    EXPECT_EQ(ori.UsedDigits(81), 0);
}

TEST_F(Grid, GridTextsLoadOnlyAsEightyOneDigits) {
    serialize_utf8 node("99");
    Ori9x9 ori;
    node.set_attr_w("M_NUM9X9", With(FullGrid(), 3, L'0'));
    ASSERT_TRUE(ori.Load_serialize_utf8(&node));
    EXPECT_EQ(ori.ToString(), With(FullGrid(), 3, L'0'));
    for (const std::wstring& bad :
         {FullGrid().substr(2), With(FullGrid(), 7, L':'), With(FullGrid(), 7, L'-')}) {
        node.set_attr_w("M_NUM9X9", bad);
        EXPECT_FALSE(ori.Load_serialize_utf8(&node));
        EXPECT_EQ(ori.ToString(), With(FullGrid(), 3, L'0'));
    }
}

TEST_F(Grid, SettingsRecordCurrentAndOlderForm) {
    SudokuCore core;
    core.m_Ori.FromText(With(std::wstring(81, L'0'), 10, L'7'));
    core.m_nGenerateType = 2;
    serialize_utf8 node("CORE");
    core.Generate(&node);
    EXPECT_EQ(node.get_value(), "2035");

    SudokuCore loaded;
    ASSERT_TRUE(loaded.Load(&node));
    EXPECT_EQ(loaded.m_Ori.ToString(), core.m_Ori.ToString());
    EXPECT_EQ(loaded.m_nGenerateType, 2);

    serialize_utf8 older("CORE");
    older.set_attr("CORE", "2035");
    older.set_attr_w("M_NUM9X9", core.m_Ori.ToString());
    SudokuCore fromOlder;
    ASSERT_TRUE(fromOlder.Load(&older));
    EXPECT_EQ(fromOlder.m_Ori.ToString(), core.m_Ori.ToString());
    EXPECT_EQ(fromOlder.m_nGenerateType, 0);

    serialize_utf8 other("CORE");
    other.set_attr("CORE", "1042");
    EXPECT_FALSE(fromOlder.Load(&other));
    EXPECT_EQ(fromOlder.m_Ori.ToString(), core.m_Ori.ToString());
}

TEST_F(Grid, PropagationSinglesContradictionsAndVerify) {
    Candidate9x9 grid;
    ASSERT_TRUE(grid.FromString(FullGrid()));
    EXPECT_EQ(grid._Verify(), 2);
    EXPECT_EQ(grid._SimplificationInfinity(), 2);

    // Two digits swapped in a row: every cell solved, but the columns repeat.
    std::wstring swapped = FullGrid();
    std::swap(swapped[0], swapped[1]);
    ASSERT_TRUE(grid.FromString(swapped));
    EXPECT_EQ(grid._Verify(), -1);

    // One open cell: a naked single reports its digit and index.
    ASSERT_TRUE(grid.FromString(FullGrid()));
    grid.m_cells[40] = Candidate9x9::kAllOpen;
    EXPECT_EQ(grid._ReduceAll(), 1);
    EXPECT_EQ(grid.m_nReport1, FullGrid()[40] - L'0');
    EXPECT_EQ(grid.m_nReport2, 40);

    // A cell whose peers hold every digit: contradiction at its row and column.
    Candidate9x9 stuck;
    stuck.FromOri9x9();
    // Row 0 holds 1..8 in cells 1..8 and cell 0 is kept from 9 by a 9 in its column.
    for (int c = 1; c < 9; ++c)
        stuck.m_cells[c] = Candidate9x9::Solved(c);
    stuck.m_cells[27] = Candidate9x9::Solved(9);
    EXPECT_EQ(stuck._ReduceCell(0), -1);
    EXPECT_EQ(stuck.m_nReport1, 0);
    EXPECT_EQ(stuck.m_nReport2, 0);

    // Digits 1 and 2 can only go into cell 0 of row 0: two forced digits, one cell.
    Candidate9x9 twice;
    twice.FromOri9x9();
    for (int c = 1; c < 9; ++c)
        twice.m_cells[c] -= Candidate9x9::Solved(1) - 1 + Candidate9x9::Solved(2) - 1 + 2;
    EXPECT_EQ(twice._OnlyPlaceCell(0), -1);
    EXPECT_EQ(twice.m_nReport1, 0);
    EXPECT_EQ(twice.m_nReport2, 0);
    // Only digit 1 forced: the cell becomes 1.
    Candidate9x9 once;
    once.FromOri9x9();
    for (int c = 1; c < 9; ++c)
        once.m_cells[c] -= Candidate9x9::Solved(1);
    EXPECT_EQ(once._OnlyPlaceCell(0), 1);
    EXPECT_EQ(once.m_cells[0], Candidate9x9::Solved(1));
    EXPECT_EQ(once.m_nReport1, 1);
    EXPECT_EQ(once.m_nReport2, 0);
}

TEST_F(Grid, ResultListCodes) {
    ResultData two(2);
    EXPECT_EQ(two.InsertOneResult(L"a"), 2);
    EXPECT_EQ(two.InsertOneResult(L"a"), 3);
    EXPECT_EQ(two.InsertOneResult(L"b"), 2);
    EXPECT_EQ(two.InsertOneResult(L"c"), -3);
    EXPECT_EQ(two.InsertOneResult(L"a"), -3);
    EXPECT_EQ(two.GetResultCount(), 2);
    EXPECT_EQ(two.GetData(1), L"b");
    EXPECT_EQ(two.GetData(2), L"");
    EXPECT_FALSE(bus_.Diagnostics().empty());  // the bad index is reported
}

TEST_F(Grid, TwoAnswerTestStopsAtTheSecondAnswer) {
    Candidate9x9 grid;
    // One blank: exactly one answer.
    ASSERT_TRUE(grid.FromString(FullGrid()));
    grid.m_cells[12] = Candidate9x9::kAllOpen;
    EXPECT_TRUE(grid._HasUniqueAnswer());

    // An empty grid: collecting with limit 2 ends at the second answer (a search that went on
    // for a third would never end).
    Candidate9x9 empty;
    empty.FromOri9x9();
    ResultData two(2);
    empty.m_pResultData = &two;
    empty.m_bAllResults = true;
    EXPECT_EQ(empty._RandOneResultApp(), -3);
    ASSERT_EQ(two.GetResultCount(), 2);
    for (int i = 0; i < 2; ++i) {
        sudoku_oracle::Grid g;
        ASSERT_TRUE(sudoku_oracle::Parse(two.GetData(i), g));
        EXPECT_TRUE(sudoku_oracle::IsSolution(g));
    }
    Candidate9x9 again;
    again.FromOri9x9();
    EXPECT_FALSE(again._HasUniqueAnswer());
}

TEST_F(Grid, AllAnswersStopAtTheListLimitAndAgreeWithTheBoard) {
    SudokuRunData run;
    run.m_RHData.limit = 200;
    run.m_Ori.FromText(With(With(std::wstring(81, L'0'), 0, L'3'), 80, L'4'));
    ResultData answers(200);
    Candidate9x9 grid;
    grid.m_pOri = &run.m_Ori;
    grid.m_pRunData = &run;
    grid.m_pResultData = &answers;
    grid.FromOri9x9();
    grid.GenerateAnswers();
    ASSERT_EQ(answers.GetResultCount(), 200);
    const auto pairs = run.Pairs();
    ASSERT_EQ(pairs.size(), 200u);
    EXPECT_EQ(run.m_RHData.finished.load(), 1);
    for (const auto& [board, answer] : pairs) {
        EXPECT_EQ(board, run.m_Ori.ToString());
        sudoku_oracle::Grid g;
        ASSERT_TRUE(sudoku_oracle::Parse(answer, g));
        EXPECT_TRUE(sudoku_oracle::IsSolution(g));
        EXPECT_TRUE(sudoku_oracle::Agrees(board, answer));
    }
}

TEST_F(Grid, LevelFillGivesBackItsShareOfTheBlanks) {
    crt_srand(7);
    // {level, blanks given back of 45}: 45 * (5 - level) / 11.
    const std::vector<std::pair<int, int>> cases = {{0, 20}, {1, 16}, {3, 8}, {5, 0}};
    for (const auto& [level, back] : cases) {
        SudokuRunData run;
        run.m_RHData.TT.DL.m_level.m_FengZi = level;
        Candidate9x9 grid;
        grid.m_pRunData = &run;
        std::wstring puzzle = FullGrid();
        for (int i = 0; i < 45; ++i)
            puzzle[i] = L'0';
        ASSERT_TRUE(grid.FromString(puzzle));
        grid._FillLevel(FullGrid());
        const std::wstring filled = grid.ToString();
        EXPECT_EQ(sudoku_oracle::Blanks(filled), 45 - back) << level;
        EXPECT_TRUE(sudoku_oracle::Agrees(filled, FullGrid()));
    }
}

TEST_F(Grid, ARepeatedPuzzleIsNotASecondPair) {
    // Every cell a given: nothing can be deleted, so each run makes the same puzzle.
    SudokuRunData run;
    run.m_RHData.limit = 5;
    run.m_RHData.TT.DL.m_level.m_FengZi = 5;
    run.m_Ori.FromText(FullGrid());
    ResultData hardest(5);
    for (int pass = 0; pass < 2; ++pass) {
        Candidate9x9 grid;
        grid.m_pOri = &run.m_Ori;
        grid.m_pRunData = &run;
        grid.m_pResultData = &hardest;
        ASSERT_TRUE(grid.FromString(FullGrid()));
        grid._RandDelete();
    }
    EXPECT_EQ(run.m_RHData.produced.load(), 1);
    EXPECT_EQ(run.Pairs().size(), 1u);
}

}  // namespace
