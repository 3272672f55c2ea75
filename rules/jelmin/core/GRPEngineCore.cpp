/*
 * Loads a group rule into a separate record and, only once its text and wanted count are accepted,
 * takes it over, makes the sub-engines and lets a worker in, in that order.
 */
#include "rules/jelmin/core/GRPEngineCore.h"

#include "rulecommon/engine/RuleNode.h"

bool GRPEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    GRPCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return m_init.Refuse(why, __LINE__);
    if (!RHData::IsWantedAllowed(loaded.m_RHData.wanted.load()))
        return m_init.Refuse("the group's problem count is out of range", __LINE__);
    m_RunData.Prepare(loaded);
    m_RunData.CreateSubEngines();
    m_RunData.ArmPoller();
    return true;
}
