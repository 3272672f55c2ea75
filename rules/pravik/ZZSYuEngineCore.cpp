#include "rules/pravik/ZZSYuEngineCore.h"

#include <algorithm>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/RHData.h"
#include "foundation/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"

ZZSYuEngineCore::ZZSYuEngineCore(iTivolkProxy* pools) : iEngine(pools) {
    m_pRunData = &m_RunData.m_RHData;
}

bool ZZSYuEngineCore::Init(serialize_utf8* rule) {
    m_initError.clear();
    if (!m_Task.IsDone()) {
        m_initError = "the engine is running";
        return false;
    }
    auto refuse = [this](const std::string& why) {
        m_initError = why;
        SendDiagnostic("ZZSYuEngineCore", "ZZSYuEngineCore::Init", __LINE__, why.c_str());
        m_RunData.Prepare(ZZSYuCore());
        return false;
    };
    ZZSYuCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return refuse(why);
    const std::string why = ZZSYuRunData::CheckRunnable(loaded);
    if (!why.empty())
        return refuse(why);
    m_RunData.Prepare(loaded);
    return true;
}

void ZZSYuEngineCore::SetWanted(int n) {
    iEngine::SetWanted(std::clamp(n, 0, RHData::kMaxWanted));
}

void ZZSYuEngineCore::_StartRunning() {
    RHData& head = m_RunData.m_RHData;
    for (;;) {
        bool more;
        try {
            more = m_RunData.GenerateStep();
        } catch (int) {
            more = false;  // a range operation refused: the step fails
        }
        if (!more || head.produced.load() >= head.limit.load() || head.stopped.load() != 0 ||
            head.finished.load() != 0)
            break;
    }
    head.finished.store(1);
}

std::wstring ZZSYuEngineCore::TemplateName(const TiType& type) {
    if (type.TX == 1)
        return type.TXE == 1 ? L"ZZSShuShiTianShuTemplete" : L"ZZSShuShiTemplete";
    if (type.TX == 0 && type.TXE == 1)
        return L"ZZSTianShuTemplete";
    return L"ZZSTemplete";
}

ProblemSet ZZSYuEngineCore::MakeProblemSet() {
    SaveData& store = m_RunData.m_SaveData;
    RHData& head = m_RunData.m_RHData;
    store.Prune();
    if (head.TT.TX == 2)
        store.MakeFillIn();
    ProblemSet set;
    set.templateName = TemplateName(head.TT);
    set.problems.reserve(store.GetSize());
    for (size_t i = 0; i < store.GetSize(); ++i) {
        const auto& [question, answer] = store.GetProblem(i);
        set.problems.push_back({question, answer, GetWeight(question)});
    }
    if (head.stopped.load() == 0 && head.produced.load() < head.wanted.load())
        set.notice = ShortfallNotice(head.produced.load());
    return set;
}
