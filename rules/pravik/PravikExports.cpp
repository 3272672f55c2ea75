// The entry points of the remainder rule plug-in libPravik.so (rulecommon/RulePlugin.h).
#include <new>
#include <string>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rules/pravik/ZZSYuDlg.h"
#include "rules/pravik/ZZSYuEngine.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    if (!parent)
        return nullptr;
    try {
        const ExchangeResourceHandle resources(moduleFileName);
        auto* dialog = new ZZSYuDlg(moduleFileName, parent);
        return dialog;
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    // Only a rule this plug-in made is deleted.
    delete dynamic_cast<ZZSYuDlg*>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &ZZSYuEngineFactory();
}
