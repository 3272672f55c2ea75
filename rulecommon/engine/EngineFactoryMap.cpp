/*
 * Looks a rule id up through one atomic load of the map pointer, so the search and its end test
 * use the same map.
 */
#include "rulecommon/engine/EngineFactoryMap.h"

#include <climits>

std::atomic<const EngineFactoryMap*> g_pEngineFactories{nullptr};

iEngineFactory* FindEngineFactory(long ruleId) {
    if (ruleId < INT_MIN || ruleId > INT_MAX)
        return nullptr;
    const EngineFactoryMap* factories = g_pEngineFactories.load();
    if (!factories)
        return nullptr;
    auto it = factories->find(static_cast<RuleGUIId>(ruleId));
    return it != factories->end() ? it->second : nullptr;
}
