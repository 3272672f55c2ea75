#pragma once
// iEngineFactory: the widget-free maker of a rule's engines. Each rule plug-in has one, which
// it exports as "GetEngineFactory" beside "CreateDllInstance"; the rule's panel delegates
// CreateEngine and DestroyEngine to it, and tools that run a rule headless (rule_gen) use it
// with no panel and no QApplication.
//
// The factory lives as long as its plug-in (plug-ins are never unloaded). CreateEngine and
// DestroyEngine may run on any thread; engines are independent of each other.
#include <string>

#include "platform/runtime/PlatformRt.h"
#include "rulecommon/engine/EngineFactoryMap.h"

class iEngine;
class iMapStore;
class serialize_utf8;

class VARNEL_INTERFACE iEngineFactory {
public:
    // The rule id (the head's "RULE_ID") of the rules whose engines the factory makes.
    virtual int GetRuleId() const = 0;
    // A new engine initialised with the "RULE" node, or null when the text cannot be run; then
    // `why`, when given, says why.
    virtual iEngine* CreateEngine(serialize_utf8* rule, std::string* why = nullptr) = 0;
    // Ends an engine this factory made (iEngine::Destroy); null is ignored.
    virtual void DestroyEngine(iEngine* engine) = 0;
    // What a combiner's engines need to run the rules they combine: the map store of the saved
    // instances (null leaves the earlier one; in the program the rule head hands it to the
    // plug-in through its panel, iRule::InitMapHelper) and the factory map of the loaded rules
    // (EngineFactoryMap.h; null: none, as before the rule family goes). The program's rule head
    // and rule_gen hand them to every factory; a combiner's keeps them
    // (CombinerEngineFactory), by default nothing is kept.
    virtual void InitShellHelpers(iMapStore*, const EngineFactoryMap*) {}

protected:
    ~iEngineFactory() = default;
};

// The entry point a plug-in exports beside "CreateDllInstance".
using GetEngineFactoryFn = iEngineFactory* (*)();
inline constexpr const char kGetEngineFactoryName[] = "GetEngineFactory";
