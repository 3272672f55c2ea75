/*
 * Prepares a group engine for a run: it loads the rule text into a separate record and takes it
 * over only when every check has passed, then makes the sub-engines.
 */
#include "rules/jelmin/GRPEngineCore.h"

#include "foundation/MsgCenter/Msg.h"
#include "rulecommon/engine/RuleNode.h"

GRPEngineCore::GRPEngineCore(iSubEngineSource& source, iTivolkProxy* pools)
    : iEngine(pools), m_RunData(source) {
    // The base class sees the group's own head, the one the poll loop writes its sums to.
    m_pRunData = &m_RunData.m_RHData;
}

bool GRPEngineCore::Init(serialize_utf8* rule) {
    m_initError.clear();
    if (!m_Task.IsDone()) {
        m_initError = "the engine is running";
        return false;
    }
    GRPCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty()) {
        m_initError = why;
        SendDiagnostic("GRPEngineCore", "GRPEngineCore::Init", __LINE__, why.c_str());
        return false;
    }
    if (!RHData::IsWantedAllowed(loaded.m_RHData.wanted.load())) {
        m_initError = "the group's problem count is out of range";
        SendDiagnostic("GRPEngineCore", "GRPEngineCore::Init", __LINE__, m_initError.c_str());
        return false;
    }
    // The order matters: making sub-engines reads the rows and the wanted count taken over by
    // Prepare, and the poller is armed last so that no worker polls a half-built list.
    m_RunData.Prepare(loaded);
    m_RunData.CreateSubEngines();
    m_RunData.ArmPoller();
    return true;
}
