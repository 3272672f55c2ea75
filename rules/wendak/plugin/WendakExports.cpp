// The entry points of the sudoku rule plug-in libWendak.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/wendak/engine/SudokuEngine.h"
#include "rules/wendak/panel/SudokuDlg.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<SudokuDlg>(moduleFileName, parent);
}

// The rule must come from CreateDllInstance: both functions name SudokuDlg, so it is destroyed as
// the type it was created as.
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<SudokuDlg>(rule);
}

// Returns the address of the factory that SudokuEngineFactory() gives by reference.
RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &SudokuEngineFactory();
}
