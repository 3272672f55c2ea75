// A rule plug-in for the rule library's tests: one FakeRule of id FAKE_RULE_ID with icon
// FAKE_RULE_ICON that needs 300 x 200 pixels. The module keeps a bus of its own, so that its
// rules subscribe without the service library; its engine factory (of id FAKE_RULE_ID) makes no
// engine and keeps what it is handed. Probes: the module's own map store pointer, how many rules
// it destroyed, and the factory map and map store its factory was last handed.
#include "FakeRule.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/interface/RulePlugin.h"
#include "testsupport/FakeTivolk.h"

namespace {

FakeTivolk g_bus;
struct UseOwnBus {
    UseOwnBus() { SetTivolkPtr(&g_bus); }
} g_useOwnBus;
int g_destroyed = 0;

class FakeFactory final : public iEngineFactory {
public:
    int GetRuleId() const override { return FAKE_RULE_ID; }
    iEngine* CreateEngine(serialize_utf8*, std::string*) override { return nullptr; }
    void DestroyEngine(iEngine*) override {}
    void InitShellHelpers(iMapStore* handedStore, const EngineFactoryMap* handed) override {
        if (handedStore)
            store = handedStore;
        factories = handed;
    }
    iMapStore* store = nullptr;
    const EngineFactoryMap* factories = nullptr;
} g_factory;

}  // namespace

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent) {
    if (!parent)
        return nullptr;
    auto* rule = new FakeRule(static_cast<RuleGUIId>(FAKE_RULE_ID),
                              static_cast<IconMap>(FAKE_RULE_ICON), parent, CRect{0, 0, 300, 200});
    rule->moduleFileName = moduleFileName;
    return rule;
}

RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule) {
    ++g_destroyed;
    delete static_cast<FakeRule*>(rule);
}

RULE_PLUGIN_ENTRY iEngineFactory* GetEngineFactory() {
    return &g_factory;
}

RULE_PLUGIN_ENTRY const EngineFactoryMap* FakeFactoryMap() {
    return g_factory.factories;
}

RULE_PLUGIN_ENTRY iMapStore* FakeFactoryStore() {
    return g_factory.store;
}

RULE_PLUGIN_ENTRY iMapStore* FakeModuleMapStore() {
    return g_pDbMap.load();
}

RULE_PLUGIN_ENTRY int FakeDestroyedCount() {
    return g_destroyed;
}
