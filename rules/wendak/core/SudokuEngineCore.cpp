/*
 * Init checks a rule in a separate record before copying it into m_RunData, which the other steps
 * share. _StartRunning then calls Generate once in the worker loop; it hands the board, the run
 * data and a bounded result list to a Candidate9x9 that does the search. MakeProblemSet reads the
 * pairs and counters back from the run data and adds a notice on how the run went.
 */
#include "rules/wendak/core/SudokuEngineCore.h"

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/RunEnd.h"
#include "rules/wendak/core/Candidate9x9.h"
#include "rules/wendak/core/ResultData.h"
#include "rules/wendak/core/SudokuBoard.h"

namespace {

// "此题无解！"
const wchar_t kNoAnswer[] = L"\u6B64\u9898\u65E0\u89E3\uFF01";
// "只生成%d道随机不同的答案!"
std::wstring SomeAnswersNotice(int produced) {
    return L"\u53EA\u751F\u6210" + std::to_wstring(produced) +
           L"\u9053\u968F\u673A\u4E0D\u540C\u7684\u7B54\u6848!";
}

}  // namespace

SudokuEngineCore::SudokuEngineCore(iTivolkProxy* pools) : EngineCore("SudokuEngineCore", pools) {
    m_RunData.m_Loop.Configure({WorkerLoop::OnThrow::kStepFails});
    m_RunData.m_pPools = pools;
}

bool SudokuEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    // Done before any check, so a refused rule does not leave the results of an earlier run
    // behind.
    m_RunData.Reset();
    RHData& head = m_RunData.m_RHData;
    auto refuse = [&](const std::string& why) {
        m_init.Refuse(why, __LINE__);
        // Both flags mark the run as over before it starts; a non-zero stopped also keeps
        // MakeProblemSet from adding a notice.
        head.stopped = 1;
        head.finished = 1;
        return false;
    };
    SudokuCore loaded;
    if (const std::string why = LoadRuleNode(rule, loaded); !why.empty())
        return refuse(why);
    if (loaded.m_nGenerateType != SudokuCore::kRandomPuzzles &&
        loaded.m_nGenerateType != SudokuCore::kAllAnswers)
        return refuse("the generation mode is neither 1 nor 2");
    const int level = loaded.m_RHData.TT.DL.m_level.m_FengZi;
    if (level < 0 || level > SudokuCore::kMaxLevel)
        return refuse("the difficulty level is outside 0 to 5");
    if (!RHData::IsWantedAllowed(loaded.m_RHData.wanted.load()))
        return refuse("the problem count is outside 1 to 200");

    // Only the SudokuCore part is assigned, so the pools pointer, the locks and the worker loop of
    // the run data stay in place. The assignment also brings the loaded record's counters and
    // flags, hence the second Reset.
    static_cast<SudokuCore&>(m_RunData) = loaded;
    m_RunData.Reset();
    head.limit = head.wanted.load();
    m_nMaxWorkers = 1;
    // CheckSolvable tells the user the reason itself; the refusal text here is for GetInitError.
    if (!CheckSolvable(m_RunData.m_Ori))
        return refuse("the board has a conflict or no empty cell");
    return true;
}

void SudokuEngineCore::SetWanted(int n) {
    RHData& head = m_RunData.m_RHData;
    // AddResultPair compares produced with limit under this same lock, so it cannot set finished
    // from the old limit once the new one is in force.
    std::lock_guard<std::recursive_mutex> lock(head.m_cs);
    n = ClampWanted(n);
    head.finished = 0;
    head.wanted = n;
    head.limit = n;
    m_RunData.m_Loop.Reset();
}

void SudokuEngineCore::_StartRunning() {
    m_RunData.m_Loop.Run([this] {
        Generate();
        return false;  // the mode's generation is the whole run
    });
}

void SudokuEngineCore::Generate() {
    const int mode = m_RunData.m_nGenerateType;
    if (mode == SudokuCore::kRandomPuzzles || mode == SudokuCore::kAllAnswers) {
        // The capacity is fixed when the list is made: a later SetWanted changes the head's limit
        // but not this list. Mode 2 collects up to 200 whatever the limit is.
        ResultData answers(mode == SudokuCore::kRandomPuzzles ? m_RunData.m_RHData.limit.load()
                                                              : kMaxAnswers);
        // Declared after the answer list, whose address it keeps; both last until the generation
        // call returns.
        Candidate9x9 grid;
        grid.m_pOri = &m_RunData.m_Ori;
        grid.m_pRunData = &m_RunData;
        grid.m_pResultData = &answers;
        grid.FromOri9x9();
        if (mode == SudokuCore::kRandomPuzzles)
            grid.GenerateRandom();
        else
            grid.GenerateAnswers();
    }
}

ProblemSet SudokuEngineCore::MakeProblemSet() {
    const RHData& head = m_RunData.m_RHData;
    const int mode = m_RunData.m_nGenerateType;
    ProblemSet set;
    set.templateName = L"SuDokuTemplete";
    const auto pairs = m_RunData.Pairs();
    if (mode == SudokuCore::kRandomPuzzles) {
        for (const auto& [timu, daan] : pairs)
            set.problems.push_back({timu, daan, 0});
    } else if (mode == SudokuCore::kAllAnswers) {
        // The question comes from the kept board, not from the first half of each pair. If no
        // board was kept, the set has no problems.
        const std::wstring board = m_RunData.FirstTimu();
        if (!board.empty())
            for (const auto& pair : pairs)
                set.problems.push_back({board, pair.second, 0});
        set.showAnswers = true;
    }
    // A stopped run gets no notice. In mode 2 with 10 wanted, 0 produced says there is no answer,
    // 4 says nothing because those are all that turned up, and 10 says that only 10 answers were
    // made.
    if (head.stopped.load() == 0) {
        const int produced = head.produced.load();
        if (mode == SudokuCore::kRandomPuzzles)
            set.notice = RunNotice(false, produced, head.wanted.load(), m_RunData.m_Loop.End());
        else if (mode == SudokuCore::kAllAnswers && produced == 0)
            set.notice = kNoAnswer;
        else if (mode == SudokuCore::kAllAnswers && produced >= head.wanted.load())
            set.notice = SomeAnswersNotice(produced);
    }
    return set;
}
