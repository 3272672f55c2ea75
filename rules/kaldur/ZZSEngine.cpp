/*
 * Turns the text of one rule into problems and hands them over as a block of cells. Init loads the
 * head and the settings into a scratch record, checks them and passes them to m_RunData, which
 * _StartRunning then steps until the count is reached, the run is stopped or no more can be made.
 * Output turns the stored problems into cells, so it belongs after the run. The atomic counters in
 * the head are shared by the workers, the stop and Output.
 */
#include "rules/kaldur/ZZSEngine.h"

#include <algorithm>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/CellBaseData.h"
#include "page/CellDataOneSet.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

// " [答案]"
const wchar_t kAnswerSuffix[] = L" [\u7B54\u6848]";

// "此规则最多只有%d道不同的题目可生成!"
std::wstring ShortfallNotice(int produced) {
    return L"\u6B64\u89C4\u5219\u6700\u591A\u53EA\u6709" + std::to_wstring(produced) +
           L"\u9053\u4E0D\u540C\u7684\u9898\u76EE\u53EF\u751F\u6210!";
}

}  // namespace

ZZSEngine::ZZSEngine(iTivolkProxy* pools) : iEngine(pools) {
    // The base class works on the head inside m_RunData, so both see the same counters and the
    // pointer lives as long as the engine.
    m_pRunData = &m_RunData.m_RHData;
}

bool ZZSEngine::Init(serialize_utf8* rule) {
    m_initError.clear();
    // A running engine is refused before the lambda below exists, because refuse empties
    // m_RunData, which the workers are still using.
    if (!m_Task.IsDone()) {
        m_initError = "the engine is running";
        return false;
    }
    // A refused text leaves nothing to run, whatever an earlier text left.
    auto refuse = [this](const std::string& why) {
        m_initError = why;
        SendDiagnostic("ZZSEngine", "ZZSEngine::Init", __LINE__, why.c_str());
        m_RunData.Prepare(ZZSCore());
        return false;
    };
    if (!rule)
        return refuse("no rule node");
    serialize_utf8* head = rule->find_child("RH");
    serialize_utf8* core = rule->find_child("CORE");
    if (!head || !core)
        return refuse("the rule node has no \"RH\" or no \"CORE\"");

    // Everything is loaded into a local first, so a text that fails halfway leaves no mixture of
    // old and new settings.
    ZZSCore loaded;
    try {
        if (!loaded.m_RHData.Load(head, 0))
            return refuse("the rule head does not load");
        if (!loaded.Load(core))
            return refuse("the settings do not load");
    } catch (int code) {
        return refuse("the rule text holds an invalid number (" + std::to_string(code) + ")");
    }
    const std::string why = ZZSRunData::CheckRunnable(loaded);
    if (!why.empty())
        return refuse(why);
    if (!m_RunData.Prepare(loaded))
        return refuse("the step pool refuses the steps");
    m_started.store(false);
    return true;
}

void ZZSEngine::SetWanted(int n) {
    // A count outside the range is moved to its nearest end, so -3 becomes 0. Clearing m_started
    // lets the next run start its idle clock anew.
    iEngine::SetWanted(std::clamp(n, 0, kMaxGenerateCount));
    m_started.store(false);
}

void ZZSEngine::_StartRunning() {
    // Of several workers entering together, the exchange lets one start the idle clock; a later
    // one must not set it back.
    if (!m_started.exchange(true))
        m_RunData.StartIdleClock();
    RHData& head = m_RunData.m_RHData;
    for (;;) {
        bool more;
        try {
            more = m_RunData.GenerateStep();
        } catch (int) {
            // A step that throws counts as a failed attempt and the loop goes on, so one bad draw
            // doesn't end the run.
            m_RunData.CountFailedAttempt();
            more = true;
        }
        if (!more || head.produced.load() >= head.limit.load() || head.stopped.load() != 0 ||
            head.finished.load() != 0)
            break;
    }
    // This also ends the other workers, which test the flag after their current step.
    head.finished.store(1);
}

std::wstring ZZSEngine::TemplateName(const TiType& type) {
    if (type.TX == 1)
        return type.TXE == 1 ? L"ZZSShuShiTianShuTemplete" : L"ZZSShuShiTemplete";
    if (type.TX == 0 && type.TXE == 1)
        return L"ZZSTianShuTemplete";
    return L"ZZSTemplete";
}

void ZZSEngine::Output(std::wstring title, std::string sampleKey, CellDataOneSet* block) {
    SaveData& store = m_RunData.m_SaveData;
    RHData& head = m_RunData.m_RHData;
    // Both calls may change the stored problems, so they come before the loop that reads them.
    store.Prune();
    if (head.TT.TX == 2)
        store.MakeFillIn();

    CellBaseData cell;
    cell.SetCellTmpltName(TemplateName(head.TT));
    CellDataOneSet local;
    CellDataOneSet* set = block ? block : &local;
    for (size_t i = 0; i < store.GetSize(); ++i) {
        const auto& [question, answer] = store.GetProblem(i);
        cell.SetText(question, std::wstring());
        cell.SetDaan(answer);
        set->PushData_OS(cell);
    }
    // A caller's block gets the cells alone: no title, sample or message. The local block lives on
    // this stack frame, so a receiver may use it just during the send.
    if (set == &local) {
        local.GetTitleData_OS()->SetText(title, title + kAnswerSuffix);
        // The set is the rule's sample: the rule tree shows it as the rule's picture.
        if (!sampleKey.empty())
            local.SampleSave_OS(sampleKey);
        SendTivolkMsg<MSG_SUBJECTS_READY>(&local);
    }
    // A stopped run is short on purpose and gets no notice.
    if (head.stopped.load() == 0 && head.produced.load() < head.wanted.load())
        SendUserNotice(ShortfallNotice(head.produced.load()));
}

int ZZSEngine::GetWeight(std::wstring text) {
    const TiType& type = m_RunData.m_RHData.TT;
    const Bracket& b = m_RunData.m_Bracket;
    // With 2 steps and one small bracket the sum is 3. TX 1 triples it to 9, TX 2 adds one and
    // gives 4; the box weight comes on top.
    const long long settings = static_cast<long long>(m_RunData.m_nStep) + b.m_small + b.m_middle +
                               b.m_large + (type.TX == 2 ? 1 : 0);
    return SaveData::TianShuBoxWeight(type, text) +
           static_cast<int>(settings * (type.TX == 1 ? 3 : 1));
}
