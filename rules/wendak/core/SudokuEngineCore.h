#pragma once
// SudokuEngineCore: the generation engine of the sudoku rule without its cell output. Init
// loads the rule text into the run data; one worker runs the generation of the rule's mode
// (1: random puzzles that keep the board's givens, 2: the different answers of the board, at
// most 200), which in mode 1 fans out its own search tasks; MakeProblemSet gives puzzle and
// answer as 81 digits each ('0' a blank) for the template "SuDokuTemplete". In mode 2 every
// problem's question is the board and the block shows the answers.
//
// Init refuses (GetInitError says why, and the run makes nothing): a text without "RH" or
// "CORE", a head or settings record that does not load, a mode other than 1 or 2, a level
// outside 0..5, and a board that has a conflict or no empty cell (the user is told which).
//
// Destroyed only through iEngine::Destroy.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rulecommon/engine/ProblemSet.h"
#include "rules/wendak/core/SudokuRunData.h"

class SudokuEngineCore : public EngineCore<SudokuRunData> {
public:
    // The most answers mode 2 collects.
    static constexpr int kMaxAnswers = 200;

    explicit SudokuEngineCore(iTivolkProxy* pools = nullptr);

    bool Init(serialize_utf8* rule) override;
    ProblemSet MakeProblemSet();
    int GetWeight(std::wstring) override { return 0; }
    // The worker loop (WorkerLoop.h) over one step, the mode's generation, which is the whole
    // run; an integer thrown by the number kinds fails it and ends the run.
    void _StartRunning() override;
    // Wanted and limit both become n (held to 0 .. RHData::kMaxWanted); finished is cleared.
    void SetWanted(int n) override;

protected:
    ~SudokuEngineCore() override = default;

private:
    // The generation of the rule's mode (see above).
    void Generate();
};
