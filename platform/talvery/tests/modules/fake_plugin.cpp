// A rule plug-in for the Talvery tests. FAKE_RULE_ID is the id of its rules; FAKE_NO_DESTROY
// leaves out "DestroyDllInstance", FAKE_NO_FACTORY "GetEngineFactory" (whose factory is a
// stand-in: only its address matters). Like a real plug-in it makes no rule without a parent.
#include "fake_plugin.h"

#define FAKE_ENTRY extern "C" __attribute__((visibility("default")))

namespace {
int g_created = 0;
int g_destroyed = 0;
[[maybe_unused]] int g_factory = 0;
}  // namespace

FAKE_ENTRY void* CreateDllInstance(const std::wstring& moduleFileName, void* parent) {
    if (!parent)
        return nullptr;
    ++g_created;
    return new FakePluginRule{FAKE_RULE_ID, moduleFileName, parent};
}

#ifndef FAKE_NO_DESTROY
FAKE_ENTRY void DestroyDllInstance(void* rule) {
    ++g_destroyed;
    delete static_cast<FakePluginRule*>(rule);
}
#endif

#ifndef FAKE_NO_FACTORY
FAKE_ENTRY void* GetEngineFactory() {
    return &g_factory;
}
#endif

FAKE_ENTRY FakePluginCounts FakeCounts() {
    return {g_created, g_destroyed};
}
