/*
 * Searches one row for an equation that has not been filed yet, by nested backtracking. UnitLevel
 * chooses units term by term, ValuePhase rescales their rates and checks the ranges, and the
 * Values methods choose amounts; the last used term is not chosen but has to hold what the others
 * leave. Each level extends its parent's text key and files it in the store's tried set when the
 * levels below came back false. True ends the whole attempt, through success or a timeout; false
 * means a branch without result or a finished run.
 */
#include "rules/brennic/UnitRowSearch.h"

#include <vector>

#include "foundation/MsgCenter/Msg.h"
#include "foundation/RHData.h"
#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/SaveData.h"

namespace {

constexpr int kLL = 0, kLR = 1, kRL = 2, kRR = 3;

std::wstring Symbol(int op) {
    return op == UnitConvCoreRow::kPlus    ? L"\uFF0B"
           : op == UnitConvCoreRow::kMinus ? L"\uFF0D"
                                           : L"";
}

const wchar_t kEquals[] = L"\uFF1D";

// The chosen units with their values, for the text of a filed problem (a copy or an
// assignment of a series leaves its choice behind).
void Snapshot(GroupUnit& to, const GroupUnit& from) {
    to.NAME = from.NAME;
    to.m_RandOU = from.m_RandOU;
}

void ClearValues(GroupUnit& g) {
    for (OneUnit& u : g.m_RandOU)
        u.m_bHasValue = false;
}

bool Positive(const YLS& v) {
    return !v.IsZero() && !v.IsNegative();
}

// The range of a side: a, a + b, or a − b raised to 0.
ZSRange SideRange(const GroupUnit& a, int op, const GroupUnit& b) {
    ZSRange r = a.GetValueRange();
    if (op == UnitConvCoreRow::kPlus)
        r = ZSRange::Add(r, b.GetValueRange());
    else if (op == UnitConvCoreRow::kMinus) {
        r = ZSRange::Sub(r, b.GetValueRange());
        // Amounts below 0 are of no use: −3..5 becomes 0..5. A wholly negative −5..−2 becomes
        // 0..−2, which is left to the caller's IsValid check.
        if (r.m_from < 0)
            r.m_from = 0;
    }
    return r;
}

// Narrows a side's terms to what lets the side reach common.
bool NarrowSide(GroupUnit& a, int op, GroupUnit& b, const ZSRange& common) {
    if (op == UnitConvCoreRow::kNone)
        return a.SetTargetRg(common);
    // Both ranges are read before either term is narrowed, so b is narrowed against a's full
    // range. With common 10..20 and b 3..5 in a sum, a gets the target 5..17.
    const ZSRange ra = a.GetValueRange();
    const ZSRange rb = b.GetValueRange();
    if (op == UnitConvCoreRow::kPlus)
        return a.SetTargetRg(ZSRange::Sub(common, rb)) && b.SetTargetRg(ZSRange::Sub(common, ra));
    // From a − b = common follow a = common + b and b = a − common.
    return a.SetTargetRg(ZSRange::Add(common, rb)) && b.SetTargetRg(ZSRange::Sub(ra, common));
}

}  // namespace

UnitRowSearch::UnitRowSearch(const UnitConvCoreRow& row, SaveData* store, RHData* head,
                             const YouHuaSt& youHua)
    : m_row(row), m_pStore(store), m_pHead(head), m_YouHua(youHua) {}

GroupUnit& UnitRowSearch::Term(int term) {
    switch (term) {
        case kLL:
            return m_row.m_GU_LL;
        case kLR:
            return m_row.m_GU_LR;
        case kRL:
            return m_row.m_GU_RL;
        default:
            return m_row.m_GU_RR;
    }
}

// LL and RL take part in every equation; LR and RR do so only when their side has an operator.
bool UnitRowSearch::Used(int term) const {
    return (term != kLR || m_row.LP != UnitConvCoreRow::kNone) &&
           (term != kRR || m_row.RP != UnitConvCoreRow::kNone);
}

// Restarts the clock and the timeout flag for each attempt. The tried keys stay in the store, so a
// later attempt on the same row passes over the choices already used up.
bool UnitRowSearch::TryRow(const std::wstring& rowKey) {
    m_row.m_RowKey = rowKey;
    m_row.m_nDepth = 0;
    m_row.m_nTimedOut = 0;
    m_start = std::time(nullptr);
    return UnitLevel(kLL, rowKey);
}

UnitRowSearch::Check UnitRowSearch::StandingChecks() {
    if (m_row.m_nTimedOut)
        return Check::kEndTrue;
    // The clock counts whole seconds, so the difference must reach 3. The unsigned cast turns a
    // negative difference, from a clock set back, into a huge one, which also ends the attempt.
    if (static_cast<unsigned long long>(std::time(nullptr) - m_start) > 2) {
        m_row.m_nTimedOut = 1;
        return Check::kEndTrue;
    }
    if (m_pHead->produced.load() >= m_pHead->limit.load() || m_pHead->stopped.load() != 0 ||
        m_pHead->finished.load() != 0) {
        // Passes the end on to the other searches, which check the same flag.
        m_pHead->finished.store(1);
        return Check::kEndFalse;
    }
    return Check::kGo;
}

bool UnitRowSearch::UnitLevel(int term, const std::wstring& parentKey) {
    GroupUnit& g = Term(term);
    if (!g.RandUnits())
        return false;
    const std::wstring sep = term == kLL   ? L"@"
                             : term == kLR ? Symbol(m_row.LP)
                             : term == kRL ? std::wstring(kEquals)
                                           : Symbol(m_row.RP);
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        // The key holds the whole path of choices, so equal units under different parents stay
        // distinct. A first-level key for ROW_0 starts with "ROW_0@".
        const std::wstring key = parentKey + sep + g.GetUnitsText();
        if (!m_pStore->IsTried(key)) {
            bool found = false;
            if (term == kLL)
                found = UnitLevel(Used(kLR) ? kLR : kRL, key);
            else if (term == kLR)
                found = UnitLevel(kRL, key);
            else if (term == kRL) {
                // With one term on each side and the same units on both, the equation would only
                // state that an amount equals itself. Such a choice is skipped and filed as tried.
                const bool trivial = m_row.LP == UnitConvCoreRow::kNone &&
                                     m_row.RP == UnitConvCoreRow::kNone &&
                                     m_row.m_GU_RL.SameChoice(m_row.m_GU_LL);
                if (!trivial)
                    found = Used(kRR) ? UnitLevel(kRR, key) : ValuePhase(key);
            } else {
                found = ValuePhase(key);
            }
            if (found)
                return true;
            // A timeout below returns true and leaves before this point, so a branch cut short by
            // the clock is not marked as used up.
            m_pStore->TryAddKey(key);
        }
        if (!g.NextChoice())
            return false;
    }
}

bool UnitRowSearch::ValuePhase(const std::wstring& unitKey) {
    // The rates as chosen, put back afterwards whatever happens below.
    std::vector<YLS> rates;
    // Starting at 1 means only rates below 1 change the scale. Rates of 1 and 0.01 give the scale
    // 0.01 and become 100 and 1.
    YLS scale(1);
    for (int t = kLL; t <= kRR; ++t) {
        if (!Used(t))
            continue;
        ClearValues(Term(t));
        // Saved in term and unit order, before any rate is divided.
        for (const OneUnit& u : Term(t).m_RandOU)
            rates.push_back(u.RT);
        const YLS least = Term(t).GetMinRate();
        if (least < scale)
            scale = least;
    }
    m_row.m_CommonScale = scale;
    bool found = false;
    try {
        for (int t = kLL; t <= kRR; ++t)
            if (Used(t))
                Term(t).DivideRates(scale);
        if (CheckRanges())
            found = ValuesLL(unitKey);
    } catch (int) {
        // A choice whose amounts leave the number kinds' limits leads nowhere.
        found = false;
    }
    // This walk must visit terms and units in the same order as the saving loop, with the same
    // skip of unused terms, or the index would give units each other's rates.
    size_t i = 0;
    for (int t = kLL; t <= kRR; ++t) {
        if (!Used(t))
            continue;
        for (OneUnit& u : Term(t).m_RandOU) {
            u.RT = rates[i++];
            // Must follow the rate's return, so that the scaled range is worked out from the
            // restored rate.
            u.UpdateScaledRange();
        }
    }
    return found;
}

bool UnitRowSearch::ValuesLL(const std::wstring& unitKey) {
    GroupUnit& ll = m_row.m_GU_LL;
    if (!ll.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const std::wstring key = unitKey + L"@" + ll.ToString(false);
        if (!m_pStore->IsTried(key)) {
            m_row.m_ValueLL = ll.GetSum();
            // Without an LR term the left side is LL alone; otherwise ValuesLR overwrites this.
            m_row.m_ValueLeft = m_row.m_ValueLL;
            if (Used(kLR) ? ValuesLR(key) : ValuesRL(key))
                return true;
            // The failed branch may have left values in the later terms; their flags are cleared
            // before LL moves on.
            for (int t = kLR; t <= kRR; ++t)
                ClearValues(Term(t));
            m_pStore->TryAddKey(key);
        }
        if (!ll.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::ValuesLR(const std::wstring& valueKey) {
    GroupUnit& lr = m_row.m_GU_LR;
    if (!lr.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const std::wstring key = valueKey + Symbol(m_row.LP) + lr.ToString(false);
        if (!m_pStore->IsTried(key)) {
            const YLS value = lr.GetSum();
            m_row.m_ValueLeft = m_row.LP == UnitConvCoreRow::kPlus
                                    ? YLS::Add(m_row.m_ValueLL, value)
                                    : YLS::Sub(m_row.m_ValueLL, value);
            // A left side of 0 or less, as in 3 − 5, is not searched further, and its key is filed
            // as tried like that of any failed branch.
            if (Positive(m_row.m_ValueLeft) && ValuesRL(key))
                return true;
            ClearValues(m_row.m_GU_RL);
            ClearValues(m_row.m_GU_RR);
            m_pStore->TryAddKey(key);
        }
        if (!lr.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::ValuesRL(const std::wstring& valueKey) {
    GroupUnit& rl = m_row.m_GU_RL;
    // Without an RR term, RL is the last one, so it is not walked freely but has to hold exactly
    // the left side's value.
    if (!Used(kRR)) {
        m_row.m_ValueRL = m_row.m_ValueLeft;
        return rl.Contain(*this, m_row.m_ValueRL);
    }
    if (!rl.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const std::wstring key = valueKey + kEquals + rl.ToString(false);
        if (!m_pStore->IsTried(key)) {
            m_row.m_ValueRL = rl.GetSum();
            if (CalcDataRR())
                return true;
            ClearValues(m_row.m_GU_RR);
            m_pStore->TryAddKey(key);
        }
        if (!rl.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::CheckRanges() {
    const Check check = StandingChecks();
    // A timeout answers true, so that running out of time is not taken for ranges that fail to
    // meet.
    if (check != Check::kGo)
        return check == Check::kEndTrue;
    const ZSRange left = SideRange(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR);
    const ZSRange right = SideRange(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR);
    if (!left.IsValid() || !right.IsValid())
        return false;
    // Both sides must come to the same amount: a left side of 0..5 and a right side of 4..9 leave
    // 4..5.
    const ZSRange common = ZSRange::Intersect(left, right);
    if (!common.IsValid())
        return false;
    m_row.m_CommonRg = ZSRange(common.m_from, common.m_to);
    return NarrowSide(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR, common) &&
           NarrowSide(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR, common);
}

// Solves the equation for the last term: left = RL + RR gives left − RL, and left = RL − RR gives
// RL − left. With left 7 and RL 10 in a difference, RR must be 3.
bool UnitRowSearch::CalcDataRR() {
    if (m_row.RP == UnitConvCoreRow::kPlus)
        m_row.m_ValueRR = YLS::Sub(m_row.m_ValueLeft, m_row.m_ValueRL);
    else if (m_row.RP == UnitConvCoreRow::kMinus)
        m_row.m_ValueRR = YLS::Sub(m_row.m_ValueRL, m_row.m_ValueLeft);
    else {
        SendDiagnostic("UnitConvCoreRow", "UnitConvCoreRow::CalcDataRR", 0, "0");
        return false;
    }
    if (!Positive(m_row.m_ValueRR))
        return false;
    return m_row.m_GU_RR.Contain(*this, m_row.m_ValueRR);
}

bool UnitRowSearch::EmitProblem() {
    // The search state's own text is filed first, so a state met before is refused before any
    // copying.
    if (!m_pStore->InsertKey(m_row.ToString(false)))
        return false;
    UnitConvCoreRow out;
    out.LP = m_row.LP;
    out.RP = m_row.RP;
    Snapshot(out.m_GU_LL, m_row.m_GU_LL);
    Snapshot(out.m_GU_LR, m_row.m_GU_LR);
    Snapshot(out.m_GU_RL, m_row.m_GU_RL);
    Snapshot(out.m_GU_RR, m_row.m_GU_RR);
    // Changes the copy only; m_row keeps its values, because the search may go on from them when
    // this method returns false.
    auto simplify = [&](GroupUnit& g) {
        for (OneUnit& u : g.m_RandOU)
            u.m_RandData.ApplyYouHua(m_YouHua);
    };
    simplify(out.m_GU_LL);
    if (Used(kLR))
        simplify(out.m_GU_LR);
    // Only a sum may exchange its terms, since a difference would change its value. The random bit
    // is drawn only when the switch is on and the side is a sum.
    if (m_YouHua.IsOn(YouHuaSt::kPX) && out.LP == UnitConvCoreRow::kPlus && (crt_rand() & 1))
        out.m_GU_LL.Swap(out.m_GU_LR);
    simplify(out.m_GU_RL);
    if (Used(kRR))
        simplify(out.m_GU_RR);
    // The arrow set before this text keeps it apart from the state's key. Without it, a problem
    // that simplification left unchanged would be refused as its own duplicate.
    const std::wstring answer = out.ToString(false);
    // The final text is the problem: simplification and the exchange may make two search
    // states read alike.
    if (!m_pStore->InsertKey(L"\u2192" + answer))
        return false;
    m_pStore->AddProblem(m_row.ValueText(), out.ToString(true), answer);
    return true;
}
