#pragma once
// SudokuCore: the settings record of the sudoku rule: the board grid and the generation mode,
// with the rule head of iCore (its difficulty level runs from 0 to 5).
//
// Node form ("CORE", value "2035"): the child "99" with "M_NUM9X9" (the grid's 81 digits) and
// "M_GENERATEDTYPE" (1 random puzzles that keep the board's digits as givens, an empty board
// generating freely; 2 the different answers of the board's grid). An older form carries
// "M_NUM9X9" on "CORE" itself; it loads the same grid.
#include "rulecommon/plugin/iCore.h"
#include "rules/wendak/core/Ori9x9.h"

class serialize_utf8;

class SudokuCore : public iCore {
public:
    static constexpr int kCoreType = 2035;
    static constexpr int kMaxLevel = 5;
    enum GenerationMode { kRandomPuzzles = 1, kAllAnswers = 2 };

    // An empty grid, mode 1; the head named with the rule's default name.
    SudokuCore();

    void Generate(serialize_utf8* node) const override;
    // False (nothing changed) unless the node is a "CORE" of type 2035 whose grid is 81
    // decimal digits. Otherwise the grid loads with its conflict counts, the mode is read
    // (0 when missing), produced and both flags are cleared and the limit becomes the wanted
    // count. The node itself is not changed.
    bool Load(serialize_utf8* node) override;

    Ori9x9 m_Ori;
    int m_nGenerateType = kRandomPuzzles;  // "M_GENERATEDTYPE"
};
