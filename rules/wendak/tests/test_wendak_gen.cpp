// rule_gen runs a sudoku rule text through libWendak.so on the real service library: each
// line a puzzle (81 characters, '0' a blank), a tab and its solution.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/wendak/core/SudokuCore.h"
#include "rules/wendak/tests/SudokuOracle.h"
#include "testsupport/TempDir.h"

namespace {

// The rule text is built from a head and a core saved under one RULE node, the program runs on it
// in a child process, and the sudoku_oracle helpers judge each printed line, so no puzzle has to
// be fixed in the test.
TEST(WendakGen, PrintsUniquePuzzlesWithTheirSolutions) {
    TempDir temp("wendak_gen_");
    SudokuCore core;
    core.m_RHData.RULE_ID = RULE_SUDOKU;
    core.m_RHData.wanted = 3;
    core.m_RHData.TT.DL.m_level.m_FengZi = 2;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    const std::string path = temp.path().string() + "/sudoku.rule";
    std::ofstream(path, std::ios::binary) << rule.generate();

    // Diagnostics go to a file of their own so that they cannot mix with the puzzle lines read
    // from standard output.
    const std::string command = std::string(VARNEL_BIN_DIR) + "/rule_gen " + path + " 2>" +
                                temp.path().string() + "/err.txt";
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, out))
        text.append(buffer, n);
    const int status = pclose(out);
    // pclose gives a wait status, and its exit code has a meaning only after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) {
        // Asserted rather than expected because the fixed offsets below need all 163 characters.
        ASSERT_EQ(line.size(), 81u + 1 + 81) << line;
        ASSERT_EQ(line[81], '\t');
        const std::wstring puzzle(line.begin(), line.begin() + 81);
        const std::wstring answer(line.begin() + 82, line.end());
        sudoku_oracle::Grid solution, given;
        ASSERT_EQ(sudoku_oracle::Solutions(puzzle, &solution), 1);
        ASSERT_TRUE(sudoku_oracle::Parse(answer, given));
        EXPECT_EQ(given, solution);
    }
    // Without this count, empty output would pass, since the loop body would not run.
    EXPECT_EQ(count, 3);
}

}  // namespace
