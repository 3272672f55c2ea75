// The entry points of the integer rule plug-in libKaldur.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/kaldur/engine/ZZSEngine.h"
#include "rules/kaldur/panel/ZZSDlg.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<ZZSDlg>(moduleFileName, parent);
}

// The instance must be one that CreateDllInstance above returned: both calls name ZZSDlg as the
// panel type, and the caller passes only the iRule part back.
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<ZZSDlg>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &ZZSEngineFactory();
}
