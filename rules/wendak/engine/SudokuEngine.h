#pragma once
// SudokuEngine: the engine the sudoku rule hands out, its core (SudokuEngineCore.h) with the
// cell output of every rule; and the rule's engine factory, which needs no widget. Destroyed
// only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/wendak/core/SudokuEngineCore.h"

using SudokuEngine = CellEngine<SudokuEngineCore>;

// The sudoku rule's factory (rule id 500), exported by the plug-in as "GetEngineFactory".
iEngineFactory& SudokuEngineFactory();
