#pragma once
// iEngineFactory: the widget-free maker of a rule's engines. Each rule plug-in has one, which
// it exports as "GetEngineFactory" beside "CreateDllInstance"; the rule's panel delegates
// CreateEngine and DestroyEngine to it, and tools that run a rule headless (rule_gen) use it
// with no panel and no QApplication.
//
// The factory lives as long as its plug-in (plug-ins are never unloaded). CreateEngine and
// DestroyEngine may run on any thread; engines are independent of each other.
#include <map>
#include <string>

#include "platform/runtime/PlatformRt.h"
#include "rulecommon/engine/RuleIds.h"

class iEngine;
class iMapStore;
class iRule;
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
    // For a tool that runs rules with no panel (rule_gen): the map store and the rules map
    // that the rule head would otherwise hand the plug-in's panel (iRule::InitMapHelper,
    // InitRulesMapHelper); a combiner's engines need them. Null leaves the earlier one; by
    // default nothing is kept.
    virtual void InitShellHelpers(iMapStore*, std::map<RuleGUIId, iRule*>*) {}

protected:
    ~iEngineFactory() = default;
};

// The entry point a plug-in exports beside "CreateDllInstance".
using GetEngineFactoryFn = iEngineFactory* (*)();
inline constexpr const char kGetEngineFactoryName[] = "GetEngineFactory";
