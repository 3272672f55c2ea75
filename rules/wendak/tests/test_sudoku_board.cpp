// The board behind the sudoku dialog: conflicts, step solving with its five messages, undo
// and clear.
#include <gtest/gtest.h>

#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "rules/wendak/core/SudokuBoard.h"
#include "rules/wendak/tests/SudokuOracle.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// Keeps a copy of each notice text, so a test can read it after the send has returned. Other
// messages sent this way are answered with 0 and dropped.
class NoticeBus : public RecordingTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
        return 0;
    }
    std::vector<std::wstring> notices;
};

const std::wstring kConflict =
    L"\u7EA2\u8272\u6709\u51B2\u7A81\uFF0C\u8BF7\u5148\u89E3\u51B3\uFF01";
const std::wstring kFull = L"\u5DF2\u7ECF\u5B8C\u6210\uFF0C\u65E0\u9700\u518D\u89E3!";
const std::wstring kChoose =
    L"\u8BF7\u5728\u63D0\u793A\u683C\u4E2D\u6307\u5B9A\u4E00\u4E2A\u5019\u9009\u6570\uFF01";

// Builds a valid solution by shifting 1..9 along the rows. Row 1 is shifted by 3 and starts with
// 4, row 3 by 10 % 9 = 1 and starts with 2. The nine shifts all differ, so no column repeats a
// digit, and the steps of 3 within a band keep the boxes valid.
std::wstring FullGrid() {
    std::wstring text;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            text += static_cast<wchar_t>(L'1' + (r * 3 + r / 3 + c) % 9);
    return text;
}

// The bus is registered before a test body runs and taken back in TearDown, while bus_ still
// exists, so the global pointer does not outlive it.
class Board : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override { SetTivolkPtr(nullptr); }
    void Load(const std::wstring& text) {
        // A failed ASSERT leaves just this helper; the calling test would go on with the board as
        // it was.
        ASSERT_TRUE(board_.m_Ori.FromText(text));
        board_.ShowAll();
    }
    NoticeBus bus_;
    SudokuBoardData board_;
};

TEST_F(Board, SameDigitTwiceTurnsBothRedAndStopsTheStep) {
    board_.SetCell(0, 5);
    // Cells 0 and 8 are the two ends of the first row, so the second 5 clashes with the first.
    board_.SetCell(8, 5);
    EXPECT_EQ(board_.Look(0).background, SudokuBoardData::kConflict);
    EXPECT_EQ(board_.Look(8).background, SudokuBoardData::kConflict);
    EXPECT_EQ(board_.Look(8).digit, SudokuBoardData::kWritten);
    EXPECT_EQ(board_.Look(8).text, L"5");
    EXPECT_FALSE(board_.Step());
    EXPECT_EQ(bus_.notices.back(), kConflict);

    board_.Undo();  // the second 5 goes, and the red with it
    EXPECT_EQ(board_.Look(0).background, SudokuBoardData::BoxBackground(0));
    EXPECT_EQ(board_.Look(8).background, SudokuBoardData::BoxBackground(8));
    EXPECT_EQ(board_.Look(8).text, L"");
    EXPECT_EQ(board_.m_Ori.GetData(0), 5);
    EXPECT_EQ(board_.UndoStack().size(), 1u);
}

TEST_F(Board, StepWritesTheForcedDigitAndUndoTakesItBack) {
    std::wstring puzzle = FullGrid();
    // Cell 40 is row 4, column 4, where FullGrid has 9. Its peers hold the other eight digits, so
    // one candidate is left.
    puzzle[40] = L'0';
    Load(puzzle);
    ASSERT_TRUE(board_.Step());
    EXPECT_EQ(board_.m_Ori.ToString(), FullGrid());
    EXPECT_EQ(board_.Look(40).digit, SudokuBoardData::kWritten);
    EXPECT_EQ(board_.UndoStack().size(), 1u);

    EXPECT_FALSE(board_.Step());  // now full
    EXPECT_EQ(bus_.notices.back(), kFull);

    board_.Undo();
    EXPECT_EQ(board_.m_Ori.ToString(), puzzle);
    board_.Undo();  // an empty stack does nothing
    EXPECT_EQ(board_.m_Ori.ToString(), puzzle);
}

TEST_F(Board, EmptyBoardShowsEveryCandidateAndAsksForOne) {
    // The step succeeds although it writes no digit: with nine candidates in each cell nothing is
    // forced, so the lists are shown and the user is asked to choose.
    ASSERT_TRUE(board_.Step());
    EXPECT_EQ(bus_.notices.back(), kChoose);
    for (int i = 0; i < 81; ++i) {
        EXPECT_EQ(board_.Look(i).text, L"1 2 3 4 5 6 7 8 9 ");
        EXPECT_EQ(board_.m_Ori.GetData(i), 0);
    }
    // The next step shows the candidates afresh; a typed digit replaces a list.
    board_.SetCell(0, 4);
    EXPECT_EQ(board_.Look(0).text, L"4");
    ASSERT_TRUE(board_.Step());
    // Cell 1 shares a row with the typed 4. A digit takes two characters in the list, so the
    // missing 4 leaves two extra spaces and the later digits keep their places.
    EXPECT_EQ(board_.Look(1).text, L"1 2 3   5 6 7 8 9 ");
}

TEST_F(Board, ContradictionIsReportedWithItsRowAndColumn) {
    // Row 0 holds 1..8 in columns 2..9; cell 0 is kept from 9 by a 9 in its column: row 1,
    // column 1 (counted from 1) has no candidate.
    std::wstring grid(81, L'0');
    for (int c = 1; c < 9; ++c)
        grid[c] = static_cast<wchar_t>(L'0' + c);
    // Index 27 is row 3, column 0. The 9 clashes with no other digit, so the step gets past the
    // conflict check and reports the missing candidate instead.
    grid[27] = L'9';
    Load(grid);
    const std::wstring before = board_.m_Ori.ToString();
    EXPECT_FALSE(board_.Step());
    EXPECT_EQ(bus_.notices.back(), L"\u65E0\u89E3! \u63D0\u793A\uFF1A\u7B2C1\u884C,\u7B2C1\u5217.");
    EXPECT_EQ(board_.m_Ori.ToString(), before);
    // A failed step leaves nothing to undo.
    EXPECT_TRUE(board_.UndoStack().empty());
}

TEST_F(Board, StepsSolveAnEasyPuzzleToTheOraclesAnswer) {
    std::wstring puzzle = FullGrid();
    // Blanks cells 0, 4, 8 and so on up to 80, 21 in total. The guard of 81 in the loop below ends
    // the test if the steps stop filling the grid.
    for (int i = 0; i < 81; i += 4)
        puzzle[i] = L'0';
    Load(puzzle);
    for (int guard = 0; guard < 81 && board_.m_Ori.ToString().find(L'0') != std::wstring::npos;
         ++guard)
        ASSERT_TRUE(board_.Step());
    sudoku_oracle::Grid answer;
    // The comparison needs a puzzle with exactly one solution; with two, a correct board could
    // still differ from the oracle's first.
    ASSERT_EQ(sudoku_oracle::Solutions(puzzle, &answer), 1);
    sudoku_oracle::Grid solved;
    ASSERT_TRUE(sudoku_oracle::Parse(board_.m_Ori.ToString(), solved));
    EXPECT_EQ(solved, answer);
}

TEST_F(Board, ClearEmptiesEveryCellAndKeepsTheUndoStack) {
    board_.SetCell(0, 5);
    board_.SetCell(1, 5);
    board_.ClearAll();
    EXPECT_EQ(board_.m_Ori.ToString(), std::wstring(81, L'0'));
    EXPECT_FALSE(board_.m_Ori.HasConflict());
    EXPECT_EQ(board_.Look(1).background, SudokuBoardData::BoxBackground(1));
    // The two entries come from the two SetCell calls; clearing neither adds one nor drops them.
    EXPECT_EQ(board_.UndoStack().size(), 2u);
    board_.SetCell(81, 3);  // outside the board: nothing
    EXPECT_EQ(board_.UndoStack().size(), 2u);
}

}  // namespace
