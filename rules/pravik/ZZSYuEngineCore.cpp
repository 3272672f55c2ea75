/*
 * Runs the remainder rule on one run-data object. Init fills it from a rule node, _StartRunning
 * repeats its GenerateStep on its loop, and MakeProblemSet builds the result from the problems it
 * saved. m_pRunData and m_pLoop point into that same object, so the head and the loop are shared,
 * not copied.
 */
#include "rules/pravik/ZZSYuEngineCore.h"

#include <algorithm>

#include "foundation/RHData.h"
#include "foundation/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/StoreProblemSet.h"

ZZSYuEngineCore::ZZSYuEngineCore(iTivolkProxy* pools) : iEngine(pools) {
    m_pRunData = &m_RunData.m_RHData;
    m_pLoop = &m_RunData.m_Loop;
    m_RunData.m_Loop.Configure({WorkerLoop::OnThrow::kStepFails});
}

bool ZZSYuEngineCore::Init(serialize_utf8* rule) {
    // A declined start returns before the run data is touched.
    if (!m_init.Start(m_Task.IsDone()))
        return false;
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

void ZZSYuEngineCore::SetWanted(int n) {
    // Out-of-range counts are moved to the nearest bound, so -5 becomes 0.
    iEngine::SetWanted(std::clamp(n, 0, RHData::kMaxWanted));
}

void ZZSYuEngineCore::_StartRunning() {
    m_RunData.m_Loop.Run([this] { return m_RunData.GenerateStep(); });
}

std::wstring ZZSYuEngineCore::TemplateName(const TiType& type) {
    // TX is decided first: TX 1 with TXE 0 gives the ShuShi name, and TX 2 gets the plain one
    // whatever TXE is.
    if (type.TX == 1)
        return type.TXE == 1 ? L"ZZSShuShiTianShuTemplete" : L"ZZSShuShiTemplete";
    if (type.TX == 0 && type.TXE == 1)
        return L"ZZSTianShuTemplete";
    return L"ZZSTemplete";
}

ProblemSet ZZSYuEngineCore::MakeProblemSet() {
    const RHData& head = m_RunData.m_RHData;
    return MakeStoreProblemSet(
        m_RunData.m_SaveData, head, m_RunData.m_Loop.End(), TemplateName(head.TT), true,
        [this](const std::wstring& question) { return GetWeight(question); });
}
