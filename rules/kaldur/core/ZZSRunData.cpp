/*
 * Decides whether settings can be run, prepares them and searches for new problems. CheckRunnable
 * comes first, then Prepare copies the settings and fills the step pool from the rows. After that
 * the workers call GenerateStep, which draws operation sequences from the pool and has TrySequence
 * try the tree shapes of each. The workers read rows and brackets without a lock, so Prepare must
 * not overlap with them.
 */
#include "rules/kaldur/core/ZZSRunData.h"

#include <climits>

#include "foundation/records/RHData.h"
#include "rulecommon/plugin/gCmd.h"

namespace {

bool IsArithmetic(int op) {
    return op == gCmd::kAdd || op == gCmd::kSub || op == gCmd::kMul || op == gCmd::kDiv;
}

// With the ends in order, testing the low end against 0 and the high end against INT_MAX bounds
// both: 0 to 2147483647 passes, -1 to 5 does not.
bool FromZero(const ZSRange& range) {
    return range.IsValid() && range.m_from >= 0 && range.m_to <= INT_MAX;
}

}  // namespace

// The store is bound to the head inside this very object, so a member-wise copy would leave its
// store tied to the other run's head.
ZZSRunData::ZZSRunData() : m_SaveData(&m_RHData) {}

std::string ZZSRunData::CheckRunnable(const ZZSCore& core) {
    const RHData& head = core.m_RHData;
    if (head.wanted.load() < 0 || head.wanted.load() > RHData::kMaxWanted)
        return "the problem count " + std::to_string(head.wanted.load()) + " is not 0 to " +
               std::to_string(RHData::kMaxWanted);
    const TiType& type = head.TT;
    if (type.TX < 0 || type.TX > 2 || type.TXE < 0 || type.TXE > 1)
        return "unknown problem type TX " + std::to_string(type.TX) + ", TXE " +
               std::to_string(type.TXE);
    if (core.m_nStep < 0 || core.m_nStep > kMaxSteps)
        return "the steps " + std::to_string(core.m_nStep) + " are not 0 to 10";
    if (core.m_vecRows.size() > kMaxRows)
        return "more than 20 rows";

    long long held = 0;
    bool division = false, multiplication = false, additive = false;
    for (size_t i = 0; i < core.m_vecRows.size(); ++i) {
        const ZZSCoreRow& row = core.m_vecRows[i];
        // A disabled row is skipped whole, so a bad range or operation code in it does not refuse
        // the text.
        if (!row.m_bEnabled)
            continue;
        const std::string name = "row " + std::to_string(i + 1);
        if (!IsArithmetic(row.m_nOpe))
            return name + " has the unknown operation code " + std::to_string(row.m_nOpe);
        for (const ZSRange* range : {&row.DL, &row.ML, &row.DR, &row.MR, &row.MV}) {
            if (!FromZero(*range))
                return name + " has a range that does not lie within 0 to 2147483647";
        }
        if (row.m_nCount < 0 || row.m_nCount > ZZSCoreRow::kMaxCount)
            return name + " has the count " + std::to_string(row.m_nCount);
        held += row.m_nCount;
        division |= row.m_nOpe == gCmd::kDiv;
        multiplication |= row.m_nOpe == gCmd::kMul;
        additive |= row.m_nOpe == gCmd::kAdd || row.m_nOpe == gCmd::kSub;
    }
    if (!FromZero(core.m_DisResult))
        return "the final-result range does not lie within 0 to 2147483647";
    // Enabled rows with the counts 3 and 4 hold 7 steps, so 8 are refused here and 7 pass.
    if (core.m_nStep > held)
        return "the steps (" + std::to_string(core.m_nStep) +
               ") exceed what the enabled rows hold (" + std::to_string(held) + ")";
    if (!core.m_Bracket.CheckMessage(core.m_nStep).empty())
        return "the brackets do not suit " + std::to_string(core.m_nStep) + " steps";
    const Bracket& b = core.m_Bracket;
    if (type.TX == 1) {
        if (core.m_nStep > 2)
            return "a column problem has more than 2 steps";
        if (b.m_small + b.m_middle + b.m_large > 0)
            return "a column problem has brackets";
        // A single step uses one operation, so enabled × and ＋ rows may stand side by side at 1
        // step; the limits on division and mixing start at 2.
        if (core.m_nStep == 2 && division)
            return "a column problem with a division has more than 1 step";
        if (core.m_nStep == 2 && multiplication && additive)
            return "a column problem mixes multiplication with addition or subtraction";
    }
    if (type.TXE == 1 && core.m_nStep > 3)
        return "a fill-in problem has more than 3 steps";
    return std::string();
}

bool ZZSRunData::Prepare(const ZZSCore& loaded) {
    {
        std::lock_guard<std::recursive_mutex> lock(m_RHData.m_cs);
        static_cast<ZZSCore&>(*this) = loaded;
        // Zeroed after the assignment, so no count or flag brought over from the loaded record can
        // remain.
        m_RHData.produced.store(0);
        m_RHData.stopped.store(0);
        m_RHData.finished.store(0);
    }
    m_SaveData.Clear();
    // Set again because the assignment above has replaced the switches with those of the loaded
    // record.
    m_YouHua.m_mask = kYouHuaMask;
    m_failedAttempts.store(0);

    std::vector<int> counts;
    for (ZZSCoreRow& row : m_vecRows) {
        // Each row gets an entry, so positions match m_vecRows; a disabled row with the count 3
        // goes in as -3 instead of being left out.
        counts.push_back(row.m_bEnabled ? row.m_nCount : -row.m_nCount);
        if (row.m_bEnabled)
            row.FollowFinalRange(m_DisResult);
    }
    m_Loop.Reset();
    return m_StepPool.Init(counts, m_nStep);
}

bool ZZSRunData::IsDone() {
    return m_Loop.IsOver();
}

bool ZZSRunData::GenerateStep() {
    if (IsDone())
        return false;
    const std::vector<int> start = m_StepPool.DrawSequence();
    if (start.empty())
        return false;
    if (TrySequence(start))
        return true;
    // The start has been tried already, so the walk ends when it comes round to it or when the
    // pool gives an empty sequence. False then means that no sequence on the way gave a new
    // problem.
    for (std::vector<int> current = m_StepPool.NextSequence(start);
         !current.empty() && current != start; current = m_StepPool.NextSequence(current)) {
        if (TrySequence(current))
            return true;
    }
    return false;
}

bool ZZSRunData::TrySequence(const std::vector<int>& sequence) {
    // Packs the three bracket counts into one number: 2 small, 1 middle and 0 large give 2 + 16 =
    // 18. Different counts stay distinct as long as small and middle are below 16.
    const int signature =
        static_cast<int>(m_Bracket.m_small + 16 * m_Bracket.m_middle + 256 * m_Bracket.m_large);
    // Each call fills a tree of its own, which reaches the shared settings and store through
    // iZZSRun.
    ZZSOpeTree tree(*this, sequence);
    const bool accepted = tree.TryShapes(signature);
    // Written only when there is something to count: the workers share the counter.
    if (const int failed = tree.FailedAttempts(); failed != 0)
        m_failedAttempts.fetch_add(failed);
    return accepted;
}
