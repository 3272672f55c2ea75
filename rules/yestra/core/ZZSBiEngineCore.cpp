/*
 * Turns a settings text into a run of the comparison rule. Init refuses settings that cannot be
 * run, hands them to the two sides and narrows their final-result ranges to values a chosen
 * relation can reach. It has to succeed before _StartRunning, where each worker builds its own
 * right side and loops over the generation step of the shared left side. Finished problems collect
 * in the left side's store, from which MakeProblemSet takes them.
 */
#include "rules/yestra/core/ZZSBiEngineCore.h"

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/StoreProblemSet.h"
#include "rulecommon/plugin/gCmd.h"

namespace {

bool IsArithmetic(int op) {
    return op == gCmd::kAdd || op == gCmd::kSub || op == gCmd::kMul || op == gCmd::kDiv;
}

bool FromZero(const ZSRange& range) {
    return range.IsValid() && range.m_from >= 0 && range.m_to <= INT_MAX;
}

// Gives the first reason found, or an empty string. Disabled rows are neither checked nor counted.
std::string CheckSide(const ZZSBiSide& side) {
    const std::string name = side.m_bLeft ? "left side: " : "right side: ";
    if (side.m_nStep < 0 || side.m_nStep > ZZSBiSide::kMaxSteps)
        return name + "the steps " + std::to_string(side.m_nStep) + " are not 0 to 10";
    if (side.m_vecRows.size() > ZZSBiSide::kMaxRows)
        return name + "more than 5 rows";
    long long held = 0;
    for (size_t i = 0; i < side.m_vecRows.size(); ++i) {
        const ZZSCoreRow& row = side.m_vecRows[i];
        if (!row.m_bEnabled)
            continue;
        const std::string rowName = name + "row " + std::to_string(i + 1);
        if (!IsArithmetic(row.m_nOpe))
            return rowName + " has the unknown operation code " + std::to_string(row.m_nOpe);
        for (const ZSRange* range : {&row.DL, &row.ML, &row.DR, &row.MR, &row.MV}) {
            if (!FromZero(*range))
                return rowName + " has a range that does not lie within 0 to 2147483647";
        }
        if (row.m_nCount < 0 || row.m_nCount > ZZSCoreRow::kMaxCount)
            return rowName + " has the count " + std::to_string(row.m_nCount);
        held += row.m_nCount;
    }
    if (!FromZero(side.m_DisResult))
        return name + "the final-result range does not lie within 0 to 2147483647";
    // Enabled rows with counts 2 and 3 hold 5 steps: 5 pass and 6 are refused, whatever a disabled
    // row holds.
    if (side.m_nStep > held)
        return name + "the steps exceed what the enabled rows hold";
    if (!side.m_Bracket.CheckMessage(side.m_nStep).empty())
        return name + "the brackets do not suit the steps";
    return std::string();
}

// Bounds are long long because adding or subtracting a difference can leave the int range or go
// below 0.
struct Part {
    long long from, to;
    bool Empty() const { return from > to; }
};

// The overlap of a and [from, to]: [0, 100] with [-5, 20] gives [0, 20]. Without an overlap the
// result is an empty Part.
Part Meet(const ZSRange& a, long long from, long long to) {
    return {std::max<long long>(a.m_from, from), std::min<long long>(a.m_to, to)};
}

}  // namespace

ZZSBiEngineCore::ZZSBiEngineCore(iTivolkProxy* pools)
    : EngineCore("ZZSBiEngineCore", pools, true) {}

ZZSBiEngineCore::~ZZSBiEngineCore() = default;

std::string ZZSBiEngineCore::CheckRunnable(const ZZSBiCore& core) {
    const int wanted = core.m_RHData.wanted.load();
    if (wanted < 0 || wanted > RHData::kMaxWanted)
        return "the problem count " + std::to_string(wanted) + " is not 0 to " +
               std::to_string(RHData::kMaxWanted);
    std::string why = CheckSide(core.m_Left);
    return why.empty() ? CheckSide(core.m_Right) : why;
}

bool ZZSBiEngineCore::Init(serialize_utf8* rule) {
    if (!BeginInit())
        return false;
    // Both sides are overwritten with blank settings, so nothing of an earlier or half-finished
    // Init can run.
    auto refuse = [this](const std::string& why, int line) {
        m_init.Refuse(why, line);
        ZZSBiCore none;
        none.m_RHData.wanted.store(0);
        m_RunData.Take(none.m_Left, none.m_RHData, none.m_Ad);
        m_Right.Take(none.m_Right, none.m_RHData, none.m_Ad);
        m_RunData.m_DisResult = ZSRange(1, 0);  // nothing to run
        return false;
    };
    ZZSBiCore loaded;
    if (const std::string why = LoadRunnableNode(rule, loaded, &CheckRunnable); !why.empty())
        return refuse(why, __LINE__);

    // Take comes before the narrowing because it fits the rows to the final-result range, and they
    // must follow the range as loaded.
    m_RunData.Take(loaded.m_Left, loaded.m_RHData, loaded.m_Ad);
    m_Right.Take(loaded.m_Right, loaded.m_RHData, loaded.m_Ad);

    // The final-result ranges narrowed to what a chosen relation can reach.
    const ZZSBiAd& ad = loaded.m_Ad;
    const ZSRange l = m_RunData.m_DisResult, r = m_Right.m_DisResult;
    // A strict relation needs a difference of at least 1, so a range of 0 to 9 counts as 1 to 9.
    const long long sFrom = std::max<long long>(1, ad.m_SmallRange.m_from),
                    sTo = ad.m_SmallRange.m_to;
    const long long bFrom = std::max<long long>(1, ad.m_BigRange.m_from), bTo = ad.m_BigRange.m_to;
    bool any = false, chosen = false;
    Part left{1, 0}, right{1, 0};
    // Takes the parts of each side that one relation can reach and grows the hulls by them. With
    // left [0, 100], right [50, 60] and differences 1 to 9, "smaller" gives left [41, 59], "equal"
    // [50, 60] and "larger" [51, 69], so the left hull is [41, 69]. A hull may hold values that
    // suit no pair; AcceptLeft narrows again for each left value.
    auto widen = [&](Part lp, Part rp) {
        // Set before the empty test, so that chosen relations which cannot be met differ from no
        // relation chosen, where the ranges stay as loaded.
        chosen = true;
        if (lp.Empty() || rp.Empty())
            return;  // this relation cannot be met: it adds nothing
        left = any ? Part{std::min(left.from, lp.from), std::max(left.to, lp.to)} : lp;
        right = any ? Part{std::min(right.from, rp.from), std::max(right.to, rp.to)} : rp;
        any = true;
    };
    if (ad.m_bSmall)
        widen(Meet(l, r.m_from - sTo, r.m_to - sFrom), Meet(r, l.m_from + sFrom, l.m_to + sTo));
    if (ad.m_bEqual)
        widen(Meet(l, r.m_from, r.m_to), Meet(r, l.m_from, l.m_to));
    if (ad.m_bBig)
        widen(Meet(l, r.m_from + bFrom, r.m_to + bTo), Meet(r, l.m_from - bTo, l.m_to - bFrom));
    if (any) {
        m_RunData.m_DisResult.SetBounds(ZSRange(left.from, left.to));
        m_Right.m_DisResult.SetBounds(ZSRange(right.from, right.to));
    } else if (chosen) {
        // GenerateStep gives false at once for an invalid range.
        m_RunData.m_DisResult = ZSRange(1, 0);  // no relation can be met: nothing is made
    }
    // Only the shared left pool is set up here; each worker sets up the pool of its own right
    // side.
    if (!m_RunData.InitPool())
        return refuse("the step pool refuses the left side's steps", __LINE__);
    return true;
}

void ZZSBiEngineCore::_StartRunning() {
    auto partner = std::make_unique<ZZSBiRDSide>(false);
    // Take fits the rows to the range it is given, which is already narrowed, so the rows Init
    // prepared are copied in after it. Copied before, they would be overwritten.
    partner->Take(m_Right, m_Right.m_RHData, m_Right.m_Ad);
    partner->m_vecRows = m_Right.m_vecRows;      // prepared against the loaded range
    partner->m_DisResult = m_Right.m_DisResult;  // as narrowed
    partner->m_RHData.limit.store(RHData::kMaxWanted);
    if (!partner->InitPool()) {
        m_RunData.m_Loop.Finish(RunEnd::kExhausted);
        return;
    }
    // The link is kept per thread, so it has to be made inside the worker, and undone before
    // partner is destroyed.
    m_RunData.RegisterPartner(partner.get());
    m_RunData.m_Loop.Run([this] { return m_RunData.GenerateStep(); });
    m_RunData.UnregisterPartner();
}

ProblemSet ZZSBiEngineCore::MakeProblemSet() {
    // A comparison is never a fill-in problem: the store is only brought to the count.
    return MakeStoreProblemSet(
        m_RunData.m_SaveData, m_RunData.m_RHData, m_RunData.m_Loop.End(), L"ZZSTemplete", false,
        [this](const std::wstring& question) { return GetWeight(question); });
}

int ZZSBiEngineCore::GetWeight(std::wstring) {
    return 0;
}
