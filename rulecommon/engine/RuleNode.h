#pragma once
// What every engine's Init begins with: the "RULE" node's head and settings loaded into a
// fresh settings record and checked for a run. (The notice of a short run is RunEnd.h's.)
#include <string>
#include <utility>

#include "foundation/tree/serialize_utf8.h"

// Loads "RH" into core.m_RHData and "CORE" into the record (Core::Load(serialize_utf8*)).
// "" when both load, else why; integers that the number kinds throw count as a refusal.
template <class Core>
std::string LoadRuleNode(serialize_utf8* rule, Core& core) {
    if (!rule)
        return "no rule node";
    serialize_utf8* head = rule->find_child("RH");
    serialize_utf8* settings = rule->find_child("CORE");
    if (!head || !settings)
        return "the rule node has no \"RH\" or no \"CORE\"";
    try {
        if (!core.m_RHData.Load(head, 0))
            return "the rule head does not load";
        if (!core.Load(settings))
            return "the settings do not load";
    } catch (int code) {
        return "the rule text holds an invalid number (" + std::to_string(code) + ")";
    }
    return {};
}

// Loads the rule node into the record (LoadRuleNode) and, when it loads, asks `check` whether
// the record can run (`check(const Core&)` gives "" or why not). "" when both pass, else why.
template <class Core, class Check>
std::string LoadRunnableNode(serialize_utf8* rule, Core& loaded, Check&& check) {
    if (std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return why;
    return std::forward<Check>(check)(loaded);
}
