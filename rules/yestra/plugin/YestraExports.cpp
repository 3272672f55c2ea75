// The entry points of the comparison rule plug-in libYestra.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/yestra/engine/ZZSBiEngine.h"
#include "rules/yestra/panel/ZZSBiDlg.h"

// The class named here must be the one DestroyDllInstance names, since the host gets a plain iRule
// pointer and only these two template arguments fix the concrete panel type.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<ZZSBiDlg>(moduleFileName, parent);
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<ZZSBiDlg>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &ZZSBiEngineFactory();
}
