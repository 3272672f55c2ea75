// The entry points of the formula rule plug-in libOskeld.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/oskeld/engine/FormulaEngine.h"
#include "rules/oskeld/panel/FormulaDlg.h"

// Makes and destroys the rule as the same type, FormulaDlg, so an instance from CreateDllInstance
// belongs back in DestroyDllInstance; the engine factory is handed out by address, not ownership.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<FormulaDlg>(moduleFileName, parent);
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<FormulaDlg>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &FormulaEngineFactory();
}
