// The entry points of the unit conversion rule plug-in libBrennic.so (rulecommon/RulePlugin.h).
#include <string>

#include "rulecommon/interface/RulePlugin.h"
#include "rules/brennic/engine/UnitConvEngine.h"
#include "rules/brennic/panel/UnitConvDlg.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    return CreateRulePanel<UnitConvDlg>(moduleFileName, parent);
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    DestroyRulePanel<UnitConvDlg>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &UnitConvEngineFactory();
}
