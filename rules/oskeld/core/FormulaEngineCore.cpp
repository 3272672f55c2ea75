/*
 * Connects the formula record to the engine's life cycle: Init loads and prepares the run data,
 * the loop then repeats GenerateStep, and the saved results become a problem set. Init has to
 * succeed first, since the later steps read only m_RunData.
 */
#include "rules/oskeld/core/FormulaEngineCore.h"

#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/StoreProblemSet.h"
#include "rulecommon/plugin/PluginBus.h"

bool FormulaEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    auto refuse = [this](const std::string& why) {
        m_init.Refuse(why, __LINE__);
        m_RunData.Prepare(FormulaCore());  // a refused text leaves nothing to run
        return false;
    };
    // Loading goes into a local record, so m_RunData changes only through Prepare.
    FormulaCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return refuse(why);
    if (!RHData::IsWantedAllowed(loaded.m_RHData.wanted.load()))
        return refuse("the problem count is out of range");
    const std::wstring notice = m_RunData.Prepare(loaded);
    if (!notice.empty()) {
        SendUserNotice(notice);
        return refuse("the formula cannot run");
    }
    return true;
}

// The argument is not used; the weight comes from the formula. A＋B＝C has 2 signs: 6 normally, 18
// for TX 1, 9 for TX 2.
int FormulaEngineCore::GetWeight(std::wstring) {
    const TiType& type = m_RunData.m_RHData.TT;
    const int signs = FormulaCore::SignCount(m_RunData.m_strFormula) + (type.TX == 2 ? 1 : 0);
    return signs * (type.TX == 1 ? 3 : 1) * 3;
}

void FormulaEngineCore::_StartRunning() {
    m_RunData.m_Loop.Run([this] { return m_RunData.GenerateStep(); });
}

ProblemSet FormulaEngineCore::MakeProblemSet() {
    return MakeStoreProblemSet(
        m_RunData.m_SaveData, m_RunData.m_RHData, m_RunData.m_Loop.End(), L"FormulaTemplete", true,
        [this](const std::wstring& question) { return GetWeight(question); });
}
