/*
 * Creates the engine factory on the first call and returns that same object afterwards.
 */
#include "rules/wendak/engine/SudokuEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& SudokuEngineFactory() {
    static EngineFactory<SudokuEngine> factory(RULE_SUDOKU);
    return factory;
}
