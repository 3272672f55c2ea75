// The entry points of the remainder rule plug-in libPravik.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/pravik/engine/ZZSYuEngine.h"
#include "rules/pravik/panel/ZZSYuDlg.h"

// Loaders look this entry up by its plain name. A null parent gives a null rule.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<ZZSYuDlg>(moduleFileName, parent);
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<ZZSYuDlg>(rule);
}

// The caller gets the address of the factory, not ownership of it.
RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &ZZSYuEngineFactory();
}
