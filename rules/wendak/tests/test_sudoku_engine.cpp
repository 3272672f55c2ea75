// The sudoku engine on pools: every generated puzzle has exactly one solution (checked by the
// test's own solver), agrees with its answer and keeps the board's givens; the levels give
// digits back as the fill rule says; mode 2 and the refusals of Init.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/wendak/engine/SudokuEngine.h"
#include "rules/wendak/tests/SudokuOracle.h"
#include "rules/wendak/tests/SudokuTestBus.h"

namespace {

struct EngineDeleter {
    void operator()(SudokuEngine* engine) const { iEngine::Destroy(engine); }
};
using EnginePtr = std::unique_ptr<SudokuEngine, EngineDeleter>;

const std::wstring kNoAnswer = L"\u6B64\u9898\u65E0\u89E3\uFF01";
const std::wstring kConflict =
    L"\u7EA2\u8272\u6709\u51B2\u7A81\uFF0C\u8BF7\u5148\u89E3\u51B3\uFF01";

std::string RuleText(const std::wstring& board, int mode, int level, int wanted) {
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.wanted = wanted;
    core.m_RHData.TT.DL.m_level.m_FengZi = level;
    core.m_Ori.FromText(board);
    core.m_nGenerateType = mode;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override {
        bus_.JoinAll();
        SetTivolkPtr(nullptr);
    }
    EnginePtr Make() {
        EnginePtr engine(new SudokuEngine(&bus_));
        engine->SetMasterPause(
            [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        engine->GetRunData().m_pollPeriod = std::chrono::milliseconds(1);
        return engine;
    }
    // Init, run, output into the engine's own block; false when Init refuses.
    bool Run(const std::string& text) {
        EnginePtr engine = Make();
        serialize_utf8 rule;
        if (!rule.load(text.c_str()) || !engine->Init(&rule))
            return false;
        engine->Start();
        engine->m_Task.Wait();
        engine->Output(L"T", "", nullptr);
        return true;
    }
    // Every cell: a unique puzzle that agrees with its answer and keeps the board's digits.
    void CheckPuzzles(const std::wstring& board) {
        std::set<std::wstring> puzzles;
        for (const auto& cell : bus_.cells) {
            EXPECT_EQ(cell.templ, L"SuDokuTemplete");
            sudoku_oracle::Grid solution;
            ASSERT_EQ(sudoku_oracle::Solutions(cell.question, &solution), 1) << cell.question;
            sudoku_oracle::Grid answer;
            ASSERT_TRUE(sudoku_oracle::Parse(cell.answer, answer));
            EXPECT_EQ(answer, solution);
            EXPECT_TRUE(sudoku_oracle::Agrees(board, cell.question));
            EXPECT_TRUE(puzzles.insert(cell.question).second);
        }
    }
    SudokuTestBus bus_;
};

TEST_F(Engine, EveryLevelMakesUniquePuzzles) {
    const std::wstring empty(81, L'0');
    // A level gives back (5 - level) / 11 of the hardest puzzle's blanks; the hardest puzzles
    // of a 9x9 grid have at least 40 blanks, so the blanks of a level lie in a known band.
    for (int level : {0, 2, 5}) {
        bus_.cells.clear();
        bus_.notices.clear();
        ASSERT_TRUE(Run(RuleText(empty, 1, level, 3))) << level;
        ASSERT_EQ(bus_.cells.size(), 3u) << level;
        EXPECT_TRUE(bus_.notices.empty());
        CheckPuzzles(empty);
        for (const auto& cell : bus_.cells) {
            const int blanks = sudoku_oracle::Blanks(cell.question);
            // blanks = B - B * (5 - level) / 11 for the hardest puzzle's B (at most 64).
            bool fits = false;
            for (int b = blanks; b <= 64 && !fits; ++b)
                fits = b - b * (5 - level) / 11 == blanks;
            EXPECT_TRUE(fits) << level << " " << blanks;
            // The hardest level gives nothing back: no given of its puzzle can go without a
            // second solution.
            for (int i = 0; level == 5 && i < 81; ++i) {
                if (cell.question[i] == L'0')
                    continue;
                std::wstring fewer = cell.question;
                fewer[i] = L'0';
                EXPECT_EQ(sudoku_oracle::Solutions(fewer), 2) << cell.question << " " << i;
            }
        }
    }
}

TEST_F(Engine, GivensAreKeptAndTheBlockShowsQuestions) {
    std::wstring board(81, L'0');
    board[0] = L'5';
    board[40] = L'3';
    board[80] = L'9';
    ASSERT_TRUE(Run(RuleText(board, 1, 1, 4)));
    EXPECT_EQ(bus_.cells.size(), 4u);
    EXPECT_EQ(bus_.showsQuestions, 1);
    EXPECT_EQ(bus_.titleAnswer, L"T [\u7B54\u6848]");
    CheckPuzzles(board);
}

TEST_F(Engine, ModeTwoGivesTheAnswersOfTheBoard) {
    // Row 0 open: every column names its digit, so the board has one answer.
    std::wstring full;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            full += static_cast<wchar_t>(L'1' + (r * 3 + r / 3 + c) % 9);
    std::wstring board = full;
    for (int i = 0; i < 9; ++i)
        board[i] = L'0';
    ASSERT_TRUE(Run(RuleText(board, 2, 0, 10)));
    ASSERT_EQ(bus_.cells.size(), 1u);
    EXPECT_EQ(bus_.cells[0].question, board);
    EXPECT_EQ(bus_.cells[0].answer, full);
    EXPECT_EQ(bus_.showsQuestions, 0);
    EXPECT_TRUE(bus_.notices.empty());

    // More answers than wanted: "只生成1道随机不同的答案!".
    bus_.cells.clear();
    ASSERT_TRUE(Run(RuleText(std::wstring(81, L'0'), 2, 0, 1)));
    ASSERT_EQ(bus_.cells.size(), 1u);
    sudoku_oracle::Grid g;
    ASSERT_TRUE(sudoku_oracle::Parse(bus_.cells[0].answer, g));
    EXPECT_TRUE(sudoku_oracle::IsSolution(g));
    ASSERT_EQ(bus_.notices.size(), 1u);
    EXPECT_EQ(bus_.notices[0],
              L"\u53EA\u751F\u6210"
              L"1\u9053\u968F\u673A\u4E0D\u540C\u7684\u7B54\u6848!");
}

TEST_F(Engine, ModeTwoOnAContradictoryBoardFindsNoAnswer) {
    std::wstring board(81, L'0');
    for (int c = 1; c < 9; ++c)
        board[c] = static_cast<wchar_t>(L'0' + c);
    board[27] = L'9';  // cell 0 has no digit left, yet nothing conflicts
    ASSERT_TRUE(Run(RuleText(board, 2, 0, 10)));
    EXPECT_TRUE(bus_.cells.empty());
    EXPECT_EQ(bus_.blocks, 1);
    ASSERT_EQ(bus_.notices.size(), 1u);
    EXPECT_EQ(bus_.notices[0], kNoAnswer);
}

TEST_F(Engine, InitRefusesWhatCannotRun) {
    std::wstring conflict(81, L'0');
    conflict[0] = conflict[1] = L'4';
    std::wstring full;
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            full += static_cast<wchar_t>(L'1' + (r * 3 + r / 3 + c) % 9);
    const std::wstring empty(81, L'0');
    const std::string texts[] = {
        RuleText(conflict, 1, 0, 5), RuleText(full, 1, 0, 5),  RuleText(empty, 3, 0, 5),
        RuleText(empty, 1, 6, 5),    RuleText(empty, 1, 0, 0), RuleText(empty, 1, 0, 201),
    };
    for (const std::string& text : texts) {
        serialize_utf8 rule;
        ASSERT_TRUE(rule.load(text.c_str()));
        std::string why;
        EXPECT_EQ(SudokuEngineFactory().CreateEngine(&rule, &why), nullptr);
        EXPECT_FALSE(why.empty());
    }
    ASSERT_GE(bus_.notices.size(), 2u);
    EXPECT_EQ(bus_.notices[0], kConflict);
    EXPECT_EQ(SudokuEngineFactory().GetRuleId(), RULE_SUDOKU);
}

TEST_F(Engine, StopEndsTheRunWithoutNotice) {
    EnginePtr engine = Make();
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(RuleText(std::wstring(81, L'0'), 1, 5, 200).c_str()));
    ASSERT_TRUE(engine->Init(&rule));
    engine->Start();
    engine->Stop();
    engine->m_Task.Wait();
    engine->Output(L"T", "", nullptr);
    EXPECT_TRUE(bus_.notices.empty());
    EXPECT_LT(bus_.cells.size(), 200u);
}

}  // namespace
