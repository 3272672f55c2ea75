/*
 * Builds the family in one pass under g_mutex and keeps it in the globals below until
 * DestroyDllInstance. A create walks kRulePlugins and LoadPlugin fills two local maps, which
 * become the globals only after the last plug-in; g_modules and g_makers are filled along the way.
 * Destroying reads g_makers to send each rule back, so the makers must outlast the rules. The
 * plug-ins' entry points and the caller's id function run with the lock held and must not call
 * these exports.
 */
#include "platform/talvery/Talvery.h"

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/ModuleLoader.h"
#include "platform/base/Utf8Codec.h"

#define TALVERY_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_mutex;
std::unique_ptr<TalveryRuleMap> g_rules;         // the map handed out, while it exists
std::unique_ptr<TalveryFactoryMap> g_factories;  // the factories of its rules' plug-ins
std::vector<void*> g_modules;                    // the plug-ins loaded for it
std::map<void*, RulePluginDestroyFn> g_makers;   // each rule of the map and its way back

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The rule a plug-in makes; null when it makes none or fails.
void* CreateRule(RulePluginCreateFn create, const std::string& name, void* parent) {
    // An exception from the plug-in ends here as a missing rule, so the loop goes on to the next
    // plug-in.
    try {
        return create(Utf8ToWide(name), parent);
    } catch (...) {
        std::fprintf(stderr, "Talvery: %s failed to create its rule\n", name.c_str());
        return nullptr;
    }
}

// The plug-in's engine factory; null when it exports none or fails to give it.
void* EngineFactory(void* module, const char* name) {
    auto get = plat::ModuleEntryAs<RulePluginFactoryFn>(module, "GetEngineFactory");
    if (!get)
        return nullptr;
    try {
        return get();
    } catch (...) {
        std::fprintf(stderr, "Talvery: %s failed to give its engine factory\n", name);
        return nullptr;
    }
}

void LoadPlugin(const std::string& folder, const char* name, void* parent, TalveryRuleIdFn ruleId,
                TalveryRuleMap& rules, TalveryFactoryMap& factories) {
    const std::string path = folder + name;
    if (!IsRegularFile(path))
        return;
    void* module = plat::LoadModule(path);
    if (!module)
        return;
    auto create = plat::ModuleEntryAs<RulePluginCreateFn>(module, "CreateDllInstance");
    auto destroy = plat::ModuleEntryAs<RulePluginDestroyFn>(module, "DestroyDllInstance");
    if (!create || !destroy) {
        std::fprintf(stderr, "Talvery: %s lacks an entry point\n", path.c_str());
        plat::ReleaseModule(module);
        return;
    }
    // Recorded before a rule is made: a module whose rule is missing or refused is still released
    // by DestroyDllInstance.
    g_modules.push_back(module);
    void* rule = CreateRule(create, name, parent);
    if (!rule)
        return;
    const int id = ruleId(rule);
    // emplace leaves the map unchanged when the id is present, so the earlier rule stays and only
    // the new one is destroyed.
    if (id == 0 || !rules.emplace(id, rule).second) {
        std::fprintf(stderr, "Talvery: the rule of %s has id %d, which is %s\n", name, id,
                     id == 0 ? "no rule" : "taken");
        destroy(rule);
        return;
    }
    // Only kept rules get here, so the at() in DestroyDllInstance finds a maker for every value of
    // g_rules.
    g_makers.emplace(rule, destroy);
    if (void* factory = EngineFactory(module, name))
        factories.emplace(id, factory);
}

}  // namespace

TALVERY_API const TalveryRuleMap* CreateDllInstance(const std::wstring& fileName, void* parent,
                                                    TalveryRuleIdFn ruleId) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_rules)
        return g_rules.get();
    const std::string path = WideToUtf8(fileName);
    const size_t slash = path.rfind('/');
    if (!ruleId || slash == std::string::npos)
        return nullptr;
    // The slash stays on, since LoadPlugin appends the bare file name: "/opt/app/libTalvery.so"
    // gives "/opt/app/".
    const std::string folder = path.substr(0, slash + 1);
    auto rules = std::make_unique<TalveryRuleMap>();
    auto factories = std::make_unique<TalveryFactoryMap>();
    for (const char* name : kRulePlugins)
        LoadPlugin(folder, name, parent, ruleId, *rules, *factories);
    g_rules = std::move(rules);
    g_factories = std::move(factories);
    return g_rules.get();
}

TALVERY_API const TalveryFactoryMap* GetEngineFactories() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_factories.get();
}

TALVERY_API void DestroyDllInstance() {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Rules go back before their modules are released. Without a family the containers are empty,
    // so a repeated call does nothing.
    if (g_rules) {
        for (const auto& [id, rule] : *g_rules)
            g_makers.at(rule)(rule);
    }
    g_rules.reset();
    g_factories.reset();
    g_makers.clear();
    for (void* module : g_modules)
        plat::ReleaseModule(module);
    g_modules.clear();
}
