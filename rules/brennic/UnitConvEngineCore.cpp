/*
 * Runs a unit conversion rule from its settings node to a finished problem set. Init reads the
 * node into a record of its own and hands it to the run data once every check has passed.
 * _StartRunning then repeats passes over the worker's own row copies until the rows, the limit or
 * a stop ends them, and MakeProblemSet reads the store afterwards. They share m_RunData, whose
 * rule head carries the counters.
 */
#include "rules/brennic/UnitConvEngineCore.h"

#include <algorithm>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/RHData.h"
#include "foundation/serialize_utf8.h"

namespace {

constexpr const char* kSource = "UnitConvEngineCore";

// "此规则最多只有%d道不同的题目可生成!"
std::wstring ShortfallNotice(int produced) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(produced) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

}  // namespace

UnitConvEngineCore::UnitConvEngineCore(iTivolkProxy* pools) : iEngine(pools) {
    m_pRunData = &m_RunData.m_RHData;
}

bool UnitConvEngineCore::Init(serialize_utf8* rule) {
    m_initError.clear();
    // This refusal leaves the run data alone, because workers may still be using it; the later
    // ones replace it.
    if (!m_Task.IsDone()) {
        m_initError = "the engine is running";
        return false;
    }
    auto refuse = [this](const std::string& why) {
        m_initError = why;
        SendDiagnostic(kSource, "UnitConvEngineCore::Init", __LINE__, why.c_str());
        // Puts a default record in place of an earlier run's settings, so they cannot be run again
        // after a refusal.
        m_RunData.Prepare(UnitConvCore());
        return false;
    };
    if (!rule)
        return refuse("no rule node");
    serialize_utf8* head = rule->find_child("RH");
    serialize_utf8* core = rule->find_child("CORE");
    if (!head || !core)
        return refuse("the rule node has no \"RH\" or no \"CORE\"");
    UnitConvCore loaded;
    // An integer thrown while loading becomes an ordinary refusal that shows its code; a thrown 7
    // ends the message with "(7)".
    try {
        if (!loaded.m_RHData.Load(head, 0))
            return refuse("the rule head does not load");
        if (!loaded.Load(core))
            return refuse("the settings do not load");
    } catch (int code) {
        return refuse("the rule text holds an invalid number (" + std::to_string(code) + ")");
    }
    const int wanted = loaded.m_RHData.wanted.load();
    if (wanted < 0 || wanted > RHData::kMaxWanted)
        return refuse("the problem count is out of range");
    m_RunData.Prepare(loaded);
    if (m_RunData.DroppedUnits() > 0) {
        const std::string note =
            std::to_string(m_RunData.DroppedUnits()) + " units without a usable rate are left out";
        SendDiagnostic(kSource, "UnitConvEngineCore::Init", __LINE__, note.c_str());
    }
    return true;
}

void UnitConvEngineCore::SetWanted(int n) {
    // Out-of-range counts are bent into range here, −5 becoming 0, whereas Init refuses them.
    iEngine::SetWanted(std::clamp(n, 0, RHData::kMaxWanted));
}

void UnitConvEngineCore::_StartRunning() {
    RHData& head = m_RunData.m_RHData;
    std::vector<UnitConvRunData::WorkerRow> rows = m_RunData.MakeSearches();
    for (;;) {
        bool more;
        try {
            more = m_RunData.NextProblem(rows);
        } catch (int) {
            more = false;
        }
        if (!more || head.produced.load() >= head.limit.load() || head.stopped.load() != 0 ||
            head.finished.load() != 0)
            break;
    }
    // Set however the loop ended, so that other workers, whose loops and searches read this flag,
    // stop too.
    head.finished.store(1);
}

ProblemSet UnitConvEngineCore::MakeProblemSet() {
    SaveData& store = m_RunData.m_SaveData;
    RHData& head = m_RunData.m_RHData;
    // Pruning comes before the fill-in step and the copying, so both work on the kept problems.
    store.Prune();
    if (head.TT.TX == 2)
        store.MakeFillIn();
    ProblemSet set;
    set.templateName = kTemplate;
    set.problems.reserve(store.GetSize());
    for (size_t i = 0; i < store.GetSize(); ++i) {
        const auto& [question, answer] = store.GetProblem(i);
        set.problems.push_back({question, answer, GetWeight(question)});
    }
    // A stopped run gives no notice, since its count does not show what the rule can yield. With
    // 20 wanted and 12 produced, the notice names 12.
    if (head.stopped.load() == 0 && head.produced.load() < head.wanted.load())
        set.notice = ShortfallNotice(head.produced.load());
    return set;
}
