#pragma once
// The factory map: the engine factory of each loaded rule, keyed by rule id. The program's rule
// head makes it from the plug-ins that the rule family loaded (rule_gen from the plug-ins it
// loads itself) and hands it to every factory (iEngineFactory::InitShellHelpers). A combiner's
// engines make and give back the engines of the rules they combine through it; no engine ever
// reaches a rule panel.
//
// The pointer below is this module's: a combiner's factory keeps there the map it was handed
// (CombinerEngineFactory, EngineFactory.h). The map is not changed while it is handed out; the
// head that made it hands null before the rule family goes and the new map when it loads the
// family anew.
#include <atomic>
#include <map>

#include "rulecommon/engine/RuleIds.h"

class iEngineFactory;

using EngineFactoryMap = std::map<RuleGUIId, iEngineFactory*>;

extern std::atomic<const EngineFactoryMap*> g_pEngineFactories;

// The factory of the rule id in this module's factory map; null when there is none (an id
// outside the id range names none: it must not wrap onto another rule's id).
iEngineFactory* FindEngineFactory(long ruleId);
