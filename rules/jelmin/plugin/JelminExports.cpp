// The entry points of the group combiner plug-in libJelmin.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/jelmin/engine/GRPEngine.h"
#include "rules/jelmin/panel/GRPDlg.h"

// The panel made here goes back through DestroyDllInstance, which names the same GRPDlg type.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<GRPDlg>(moduleFileName, parent);
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<GRPDlg>(rule);
}

// Hands out the address of a function-local static, so the caller must not delete it.
RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &GRPEngineFactory();
}
