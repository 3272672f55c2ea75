#include "rules/pravik/ZZSYuEngineCore.h"

#include <algorithm>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/RHData.h"
#include "foundation/serialize_utf8.h"

namespace {

// "此规则最多只有%d道不同的题目可生成!"
std::wstring ShortfallNotice(int produced) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(produced) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

}  // namespace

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
    if (!rule)
        return refuse("no rule node");
    serialize_utf8* head = rule->find_child("RH");
    serialize_utf8* core = rule->find_child("CORE");
    if (!head || !core)
        return refuse("the rule node has no \"RH\" or no \"CORE\"");
    ZZSYuCore loaded;
    try {
        if (!loaded.m_RHData.Load(head, 0))
            return refuse("the rule head does not load");
        if (!loaded.Load(core))
            return refuse("the settings do not load");
    } catch (int code) {
        return refuse("the rule text holds an invalid number (" + std::to_string(code) + ")");
    }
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
