/*
 * Ties the remainder run data to the shared engine machinery. Init must come first, since it fills
 * m_RunData from the rule node; the workers then repeat GenerateStep on it, and MakeProblemSet
 * builds the result from the store they filled.
 */
#include "rules/pravik/core/ZZSYuEngineCore.h"

#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulerows/intcore/IntProblemSet.h"

ZZSYuEngineCore::ZZSYuEngineCore(iTivolkProxy* pools) : EngineCore("ZZSYuEngineCore", pools) {
    m_RunData.m_Loop.Configure({WorkerLoop::OnThrow::kStepFails});
}

bool ZZSYuEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    // Parsed into a local record, so m_RunData only receives settings that passed the check, or
    // the empty record.
    ZZSYuCore loaded;
    if (const std::string why = LoadRunnableNode(rule, loaded, &ZZSYuRunData::CheckRunnable);
        !why.empty()) {
        m_init.Refuse(why, __LINE__);
        m_RunData.Prepare(ZZSYuCore());  // a refused text leaves nothing to run
        return false;
    }
    m_RunData.Prepare(loaded);
    return true;
}

void ZZSYuEngineCore::_StartRunning() {
    m_RunData.m_Loop.Run([this] { return m_RunData.GenerateStep(); });
}

ProblemSet ZZSYuEngineCore::MakeProblemSet() {
    const RHData& head = m_RunData.m_RHData;
    return MakeIntegerProblemSet(
        m_RunData.m_SaveData, head, m_RunData.m_Loop.End(),
        [this](const std::wstring& question) { return GetWeight(question); });
}
