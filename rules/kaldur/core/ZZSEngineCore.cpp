/*
 * Turns the node of a rule text into a prepared run, gives the pool workers their loop body and
 * makes the problem set from the store. Init has to succeed first; the problem type, steps and
 * brackets it prepares also decide the weights given later.
 */
#include "rules/kaldur/core/ZZSEngineCore.h"

#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulerows/intcore/IntProblemSet.h"

bool ZZSEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    ZZSCore loaded;
    std::string why = LoadRunnableNode(rule, loaded, &ZZSRunData::CheckRunnable);
    // Prepare is reached only when loading gave no reason to refuse, so a bad text never gets into
    // the run data.
    if (why.empty() && !m_RunData.Prepare(loaded))
        why = "the step pool refuses the steps";
    if (!why.empty()) {
        m_init.Refuse(why, __LINE__);
        m_RunData.Prepare(ZZSCore());  // a refused text leaves nothing to run
        return false;
    }
    return true;
}

void ZZSEngineCore::_StartRunning() {
    m_RunData.m_Loop.Run([this] { return m_RunData.GenerateStep(); });
}

ProblemSet ZZSEngineCore::MakeProblemSet() {
    const RHData& head = m_RunData.m_RHData;
    return MakeIntegerProblemSet(
        m_RunData.m_SaveData, head, m_RunData.m_Loop.End(),
        [this](const std::wstring& question) { return GetWeight(question); });
}

int ZZSEngineCore::GetWeight(std::wstring text) {
    const TiType& type = m_RunData.m_RHData.TT;
    const Bracket& b = m_RunData.m_Bracket;
    const long long settings = static_cast<long long>(m_RunData.m_nStep) + b.m_small + b.m_middle +
                               b.m_large + (type.TX == 2 ? 1 : 0);
    // A column question of 2 steps adds 2 * 3 = 6 to its box weight; a TX 2 question with 2 steps
    // and 1 bracket adds 2 + 1 + 1 = 4.
    return SaveData::TianShuBoxWeight(type, text) +
           static_cast<int>(settings * (type.TX == 1 ? 3 : 1));
}
