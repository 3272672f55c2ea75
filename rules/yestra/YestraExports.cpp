// The entry points of the comparison rule plug-in libYestra.so (rulecommon/RulePlugin.h).
#include <new>
#include <string>

#include "platform/crindle/ExchangeResourceHandle.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rules/yestra/ZZSBiDlg.h"
#include "rules/yestra/ZZSBiEngine.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    if (!parent)
        return nullptr;
    try {
        const ExchangeResourceHandle resources(moduleFileName);
        auto* dialog = new ZZSBiDlg(moduleFileName, parent);
        return dialog;
    } catch (int) {
        return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    // Only a rule this plug-in made is deleted.
    delete dynamic_cast<ZZSBiDlg*>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &ZZSBiEngineFactory();
}
