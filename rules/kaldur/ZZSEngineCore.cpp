/*
 * Loads the settings of one integer rule into the run data, lets the pool workers search it for
 * problems and hands the finished store out as weighted problems. Init must succeed before a run,
 * because it resets the counters and fills the step pool. The workers follow the head's counters
 * and flags between steps, and MakeProblemSet reads the same head afterwards to decide whether the
 * user needs a shortfall notice.
 */
#include "rules/kaldur/ZZSEngineCore.h"

#include <algorithm>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/RHData.h"
#include "foundation/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"

ZZSEngineCore::ZZSEngineCore(iTivolkProxy* pools) : iEngine(pools) {
    m_pRunData = &m_RunData.m_RHData;
}

bool ZZSEngineCore::Init(serialize_utf8* rule) {
    m_initError.clear();
    if (!m_Task.IsDone()) {
        m_initError = "the engine is running";
        return false;
    }
    // A refused text leaves nothing to run, whatever an earlier text left.
    auto refuse = [this](const std::string& why) {
        m_initError = why;
        SendDiagnostic("ZZSEngineCore", "ZZSEngineCore::Init", __LINE__, why.c_str());
        m_RunData.Prepare(ZZSCore());
        return false;
    };

    // Reading into a local record keeps a half-loaded or unrunnable text out of the run data.
    ZZSCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return refuse(why);
    const std::string why = ZZSRunData::CheckRunnable(loaded);
    if (!why.empty())
        return refuse(why);
    if (!m_RunData.Prepare(loaded))
        return refuse("the step pool refuses the steps");
    m_started.store(false);
    return true;
}

void ZZSEngineCore::SetWanted(int n) {
    iEngine::SetWanted(std::clamp(n, 0, RHData::kMaxWanted));
    // A new count means a new run, so the next worker to arrive has to start the idle clock again.
    m_started.store(false);
}

void ZZSEngineCore::_StartRunning() {
    // Of several workers arriving together, exchange gives the old false to just one, so the clock
    // starts once per run.
    if (!m_started.exchange(true))
        m_RunData.StartIdleClock();
    RHData& head = m_RunData.m_RHData;
    for (;;) {
        bool more;
        try {
            more = m_RunData.GenerateStep();
        } catch (int) {
            // A throw costs one attempt; the loop then still reaches the limit and stop tests
            // below.
            m_RunData.CountFailedAttempt();
            more = true;
        }
        if (!more || head.produced.load() >= head.limit.load() || head.stopped.load() != 0 ||
            head.finished.load() != 0)
            break;
    }
    // The first worker to leave sets this, and the others leave after their current step.
    head.finished.store(1);
}

std::wstring ZZSEngineCore::TemplateName(const TiType& type) {
    if (type.TX == 1)
        return type.TXE == 1 ? L"ZZSShuShiTianShuTemplete" : L"ZZSShuShiTemplete";
    if (type.TX == 0 && type.TXE == 1)
        return L"ZZSTianShuTemplete";
    return L"ZZSTemplete";
}

ProblemSet ZZSEngineCore::MakeProblemSet() {
    SaveData& store = m_RunData.m_SaveData;
    RHData& head = m_RunData.m_RHData;
    // Pruning comes first, so the fill text goes only into problems that stay in the set.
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
    // With 50 wanted and 30 produced the notice is made for 30; a stopped run gets none, as its
    // count does not show what the rule allows.
    if (head.stopped.load() == 0 && head.produced.load() < head.wanted.load())
        set.notice = ShortfallNotice(head.produced.load());
    return set;
}

int ZZSEngineCore::GetWeight(std::wstring text) {
    const TiType& type = m_RunData.m_RHData.TT;
    const Bracket& b = m_RunData.m_Bracket;
    // Summed as long long so that adding the counts cannot overflow an int.
    const long long settings = static_cast<long long>(m_RunData.m_nStep) + b.m_small + b.m_middle +
                               b.m_large + (type.TX == 2 ? 1 : 0);
    return SaveData::TianShuBoxWeight(type, text) +
           static_cast<int>(settings * (type.TX == 1 ? 3 : 1));
}
