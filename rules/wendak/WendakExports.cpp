// The entry points of the sudoku rule plug-in libWendak.so (rulecommon/RulePlugin.h).
#include <new>
#include <string>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rules/wendak/SudokuDlg.h"
#include "rules/wendak/SudokuEngine.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    if (!parent)
        return nullptr;
    try {
        const ExchangeResourceHandle resources(moduleFileName);
        return new SudokuDlg(moduleFileName, parent);
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    // Only a rule this plug-in made is deleted.
    delete dynamic_cast<SudokuDlg*>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &SudokuEngineFactory();
}
