// The entry points of the section combiner plug-in libHarvo.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/harvo/engine/PGEngine.h"
#include "rules/harvo/panel/PGDlg.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<PGDlg>(moduleFileName, parent);
}

// The rule must come from CreateDllInstance, because the helper is told that it is a PGDlg.
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<PGDlg>(rule);
}

// Needs no panel: it returns the address of what PGEngineFactory refers to.
RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &PGEngineFactory();
}
