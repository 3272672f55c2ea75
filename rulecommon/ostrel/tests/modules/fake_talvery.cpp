// Stand-ins for the rule family libTalvery.so: FAKE_NO_CREATE and FAKE_NO_DESTROY leave out an
// entry point, FAKE_NULL_MAP makes "CreateDllInstance" fail; otherwise the family is two fake
// rules of its own (ids 1 and 60). Probe: how many rules "DestroyDllInstance" destroyed.
#include "FakeRule.h"
#include "platform/talvery/Talvery.h"
#include "testsupport/FakeTivolk.h"

#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

FakeTivolk g_bus;
struct UseOwnBus {
    UseOwnBus() { SetTivolkPtr(&g_bus); }
} g_useOwnBus;
TalveryRuleMap* g_rules = nullptr;
int g_destroyed = 0;

}  // namespace

#ifndef FAKE_NO_CREATE
FAKE_ENTRY const TalveryRuleMap* CreateDllInstance(const std::wstring&, void* parent,
                                                   TalveryRuleIdFn ruleId) {
#ifdef FAKE_NULL_MAP
    (void)parent;
    (void)ruleId;
    return nullptr;
#else
    if (!g_rules) {
        g_rules = new TalveryRuleMap;
        auto* widget = static_cast<QWidget*>(parent);
        for (iRule* rule : {static_cast<iRule*>(new FakeRule(RULE_INTEGER, ICON_INTEGER, widget)),
                            static_cast<iRule*>(new FakeRule(RULE_FORMULA, ICON_FORMULA, widget))})
            (*g_rules)[ruleId(rule)] = rule;
    }
    return g_rules;
#endif
}
#endif

#ifndef FAKE_NO_DESTROY
FAKE_ENTRY void DestroyDllInstance() {
    if (!g_rules)
        return;
    for (const auto& [id, rule] : *g_rules) {
        delete static_cast<FakeRule*>(static_cast<iRule*>(rule));
        ++g_destroyed;
    }
    delete g_rules;
    g_rules = nullptr;
}
#endif

FAKE_ENTRY int FakeDestroyedCount() {
    return g_destroyed;
}
