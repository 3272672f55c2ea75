#include "rules/brennic/core/UnitRowSearch.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <tuple>
#include <utility>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/records/FengShu.h"
#include "foundation/records/RHData.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"

namespace {

constexpr int kLL = 0, kLR = 1, kRL = 2, kRR = 3;

std::wstring Symbol(int op) {
    return op == UnitConvCoreRow::kPlus    ? L"\uFF0B"
           : op == UnitConvCoreRow::kMinus ? L"\uFF0D"
                                           : L"";
}

const wchar_t kEquals[] = L"\uFF1D";

// The key of a term's values under its parent's key: parent, separator, the term's text.
std::wstring ValueKey(const std::wstring& parent, const std::wstring& sep, const GroupUnit& g) {
    std::wstring key;
    key.reserve(parent.size() + sep.size() + 48);
    key += parent;
    key += sep;
    g.AppendText(key, false);
    return key;
}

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

// Sets a rate; an integer rate of the same value stays as it is (the search reads only the
// part in force), which spares the copy of the value's every part for most choices.
void SetRate(YLS& rate, const YLS& to) {
    if (rate.WO != YLS::kInteger || to.WO != YLS::kInteger || rate.ZS != to.ZS)
        rate = to;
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
        if (r.m_from < 0)
            r.m_from = 0;
    }
    return r;
}

// Narrows a side's terms to what lets the side reach common.
bool NarrowSide(GroupUnit& a, int op, GroupUnit& b, const ZSRange& common) {
    if (op == UnitConvCoreRow::kNone)
        return a.SetTargetRg(common);
    const ZSRange ra = a.GetValueRange();
    const ZSRange rb = b.GetValueRange();
    if (op == UnitConvCoreRow::kPlus)
        return a.SetTargetRg(ZSRange::Sub(common, rb)) && b.SetTargetRg(ZSRange::Sub(common, ra));
    return a.SetTargetRg(ZSRange::Add(common, rb)) && b.SetTargetRg(ZSRange::Sub(ra, common));
}

using Wide = __int128;

// Whether a value fits 64 bits with its magnitude: the search's sums almost always do, and
// 64-bit division is many times faster than 128-bit division.
bool Narrow(Wide v) {
    return v >= -INT64_MAX && v <= INT64_MAX;
}

// The gcd of the magnitudes (WideGcd), in 64 bits where both fit.
Wide Gcd(Wide a, Wide b) {
    if (Narrow(a) && Narrow(b))
        return std::gcd(static_cast<int64_t>(a), static_cast<int64_t>(b));
    return WideGcd(a, b);
}

// a modulo m (m > 0) in [0, m).
Wide Mod(Wide a, Wide m) {
    if (Narrow(a) && Narrow(m)) {
        const int64_t r = static_cast<int64_t>(a) % static_cast<int64_t>(m);
        return r < 0 ? r + static_cast<int64_t>(m) : r;
    }
    const Wide r = a % m;
    return r < 0 ? r + m : r;
}

// a / b truncated (b != 0), in 64 bits where both fit.
Wide Quot(Wide a, Wide b) {
    if (Narrow(a) && Narrow(b))
        return static_cast<int64_t>(a) / static_cast<int64_t>(b);
    return a / b;
}

// The inverse of a modulo m (a and m coprime, m >= 1).
Wide Inverse(Wide a, Wide m) {
    Wide r0 = m, r1 = Mod(a, m), s0 = 0, s1 = 1;
    while (r1 != 0) {
        const Wide q = Quot(r0, r1);
        std::tie(r0, r1) = std::make_pair(r1, r0 - q * r1);
        std::tie(s0, s1) = std::make_pair(s1, s0 - q * s1);
    }
    return Mod(s0, m);
}

// The whole v with rate × v ≡ rest modulo step: v ≡ x modulo m (step 0: rate × v = rest, v = x
// and m = 0). False when there is none.
bool Congruence(Wide rate, Wide rest, Wide step, Wide& x, Wide& m) {
    if (step == 0) {
        if (Mod(rest, rate) != 0)  // rate >= 1
            return false;
        x = Quot(rest, rate);
        m = 0;
        return true;
    }
    const Wide d = Gcd(rate, step);
    if (Mod(rest, d) != 0)
        return false;
    m = Quot(step, d);
    x = Mod(Mod(Quot(rest, d), m) * Inverse(Quot(rate, d), m), m);
    return true;
}

// Whether some whole v in [from, to] has rate × v ≡ rest modulo step (step 0: rate × v = rest).
bool WholeSolutionIn(Wide rate, Wide rest, Wide step, int64_t from, int64_t to) {
    Wide x = 0, m = 0;
    if (!Congruence(rate, rest, step, x, m))
        return false;
    if (m == 0)
        return x >= from && x <= to;
    return from + Mod(x - from, m) <= to;
}

Wide FloorMultiple(Wide a, Wide m) {
    return a - Mod(a, m);
}

Wide CeilMultiple(Wide a, Wide m) {
    return FloorMultiple(a + m - 1, m);
}

// Narrows range to the sums a side (a, or a with b added or taken away) can reach with whole
// values: for every free rate t, the free units of rate t and above add a multiple of the gcd
// M of their rates within the span of their ranges, the valued units and the smaller free
// units a sum within the span of theirs; only the multiples that bring the side into range
// can occur; with positive, only sums above 0. False when none does; true and range unchanged
// when a used unit's value, range or rate is not whole.
bool WholeSideRange(const GroupUnit& a, int op, const GroupUnit& b, bool positive, ZSRange& range) {
    struct Free {
        int64_t rate;
        Wide low, high;  // the span of sign × rate × value
    };
    Free free[6];
    size_t count = 0;
    Wide fixed = 0;
    const struct {
        const GroupUnit* g;
        int sign;
    } terms[] = {{&a, 1}, {&b, op == UnitConvCoreRow::kMinus ? -1 : 1}};
    for (size_t t = 0; t < (op == UnitConvCoreRow::kNone ? 1u : 2u); ++t) {
        for (const OneUnit& u : terms[t].g->m_RandOU) {
            int64_t rate = 0;
            if (!OneUnit::IntegerRate(u.RT, rate))
                return true;
            if (u.m_bHasValue) {
                if (u.m_RandData.WO != YLS::kInteger)
                    return true;
                fixed += static_cast<Wide>(terms[t].sign) * rate * u.m_RandData.ZS;
                continue;
            }
            if (u.RG.Kind() != YLS::kInteger || count == std::size(free))
                return true;
            const Wide x = static_cast<Wide>(terms[t].sign) * rate * u.RG.m_ZS.m_from;
            const Wide y = static_cast<Wide>(terms[t].sign) * rate * u.RG.m_ZS.m_to;
            free[count++] = {rate, std::min(x, y), std::max(x, y)};
        }
    }
    Wide lo = positive ? std::max<int64_t>(range.m_from, 1) : range.m_from, hi = range.m_to;
    for (size_t t = 0; t <= count && lo <= hi; ++t) {
        // t == count: no unit counts as large (the plain span of the side).
        Wide large = 0, largeLow = 0, largeHigh = 0, low = fixed, high = fixed;
        for (size_t j = 0; j < count; ++j) {
            if (t < count && free[j].rate >= free[t].rate) {
                large = Gcd(large, free[j].rate);
                largeLow += free[j].low;
                largeHigh += free[j].high;
            } else {
                low += free[j].low;
                high += free[j].high;
            }
        }
        Wide from = std::max(largeLow, lo - high), to = std::min(largeHigh, hi - low);
        if (large != 0) {
            from = CeilMultiple(from, large);
            to = FloorMultiple(to, large);
        }
        if (from > to)
            return false;
        lo = std::max(lo, from + low);
        hi = std::min(hi, to + high);
    }
    if (lo > hi)
        return false;
    range = ZSRange(static_cast<int64_t>(lo), static_cast<int64_t>(hi));
    return true;
}

}  // namespace

UnitRowSearch::UnitRowSearch(const UnitConvCoreRow& row, SaveData* store, RHData* head,
                             const YouHuaSt& youHua, WorkerLoop* loop,
                             std::shared_ptr<UsedUp> usedUp)
    : m_row(row),
      m_pStore(store),
      m_pHead(head),
      m_pLoop(loop),
      m_usedUp(usedUp ? std::move(usedUp) : std::make_shared<UsedUp>()),
      m_YouHua(youHua) {}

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

bool UnitRowSearch::Used(int term) const {
    return (term != kLR || m_row.LP != UnitConvCoreRow::kNone) &&
           (term != kRR || m_row.RP != UnitConvCoreRow::kNone);
}

bool UnitRowSearch::TryRow(const std::wstring& rowKey) {
    m_row.m_RowKey = rowKey;
    m_row.m_nDepth = 0;
    m_row.m_nTimedOut = 0;
    m_ended = false;
    m_start = std::time(nullptr);
    return UnitLevel(kLL, rowKey);
}

UnitRowSearch::Check UnitRowSearch::StandingChecks() {
    if (m_row.m_nTimedOut)
        return Check::kEndTrue;
    if (static_cast<unsigned long long>(std::time(nullptr) - m_start) > 2) {
        m_row.m_nTimedOut = 1;
        return Check::kEndTrue;
    }
    // The loop's IsOver ends the run itself when it found nothing new for its idle limit.
    if (m_pHead->produced.load() >= m_pHead->limit.load() || m_pHead->stopped.load() != 0 ||
        m_pHead->finished.load() != 0 || (m_pLoop && m_pLoop->IsOver())) {
        // Written once: every worker's searches read this flag all the time.
        if (m_pHead->finished.load() == 0)
            m_pHead->finished.store(1);
        m_ended = true;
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
        const std::wstring key = parentKey + sep + g.GetUnitsText();
        if (!m_usedUp->Has(key)) {
            bool found = false;
            if (term == kLL)
                found = UnitLevel(Used(kLR) ? kLR : kRL, key);
            else if (term == kLR)
                found = UnitLevel(kRL, key);
            else if (term == kRL) {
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
            m_usedUp->Add(key);
        }
        if (!g.NextChoice())
            return false;
    }
}

void UnitRowSearch::RankRates() {
    struct Place {
        int term;
        size_t pos;
    };
    std::vector<Place> all;
    for (int t = kLL; t <= kRR; ++t) {
        const std::vector<OneUnit>& units = Term(t).m_Units;
        m_rank[t].assign(units.size(), 0);
        m_belowOne[t].assign(units.size(), false);
        for (size_t i = 0; i < units.size(); ++i) {
            all.push_back({t, i});
            m_belowOne[t][i] = units[i].RT < YLS(1);
        }
    }
    auto rate = [this](const Place& p) -> const YLS& { return Term(p.term).m_Units[p.pos].RT; };
    std::stable_sort(all.begin(), all.end(),
                     [&](const Place& a, const Place& b) { return rate(a) < rate(b); });
    int rank = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && rate(all[i - 1]) < rate(all[i]))
            ++rank;
        m_rank[all[i].term][all[i].pos] = rank;
    }
    m_ranked = true;
}

const UnitRowSearch::ScaledRate& UnitRowSearch::Scaled(int term, size_t pos, int scaleTerm,
                                                       size_t scalePos) {
    const uint64_t key = (static_cast<uint64_t>(term) << 48) | (static_cast<uint64_t>(pos) << 32) |
                         (static_cast<uint64_t>(scaleTerm + 1) << 16) | scalePos;
    auto [it, fresh] = m_scaled.try_emplace(key);
    if (fresh) {
        const OneUnit& unit = Term(term).m_Units[pos];
        try {
            it->second.rate = OneUnit::DividedRate(
                unit.RT, scaleTerm < 0 ? YLS(1) : Term(scaleTerm).m_Units[scalePos].RT);
            const ZSRange scaled = OneUnit::ScaledRange(unit.RG, it->second.rate);
            it->second.from = scaled.m_from;
            it->second.to = scaled.m_to;
            it->second.usable = true;
        } catch (int) {
            it->second.usable = false;  // such a choice's amounts leave the number kinds' limits
        }
    }
    return it->second;
}

bool UnitRowSearch::ValuePhase(const std::wstring& unitKey) {
    if (!m_ranked)
        RankRates();
    // The smallest chosen rate below 1 (the first of equal ones), else 1.
    int scaleTerm = -1;
    size_t scalePos = 0, scaleAt = 0;
    for (int t = kLL; t <= kRR; ++t) {
        if (!Used(t))
            continue;
        GroupUnit& g = Term(t);
        ClearValues(g);
        for (size_t i = 0; i < g.m_RandPos.size(); ++i) {
            const size_t pos = g.m_RandPos[i];
            if (m_belowOne[t][pos] &&
                (scaleTerm < 0 || m_rank[t][pos] < m_rank[scaleTerm][scalePos])) {
                scaleTerm = t;
                scalePos = pos;
                scaleAt = i;
            }
        }
    }
    m_row.m_CommonScale = scaleTerm < 0 ? YLS(1) : Term(scaleTerm).m_RandOU[scaleAt].RT;
    bool usable = true;
    for (int t = kLL; t <= kRR && usable; ++t) {
        if (!Used(t))
            continue;
        GroupUnit& g = Term(t);
        for (size_t i = 0; i < g.m_RandPos.size() && usable; ++i) {
            const ScaledRate& scaled = Scaled(t, g.m_RandPos[i], scaleTerm, scalePos);
            usable = scaled.usable;
            if (usable) {
                OneUnit& u = g.m_RandOU[i];
                SetRate(u.RT, scaled.rate);
                u.m_ScaledRg.m_from = scaled.from;
                u.m_ScaledRg.m_to = scaled.to;
            }
        }
    }
    bool found = false;
    if (usable) {
        try {
            found = CheckRanges() && ValuesLL(unitKey);
        } catch (int) {
            // A choice whose amounts leave the number kinds' limits leads nowhere.
            found = false;
        }
    }
    // The rates and scaled ranges as chosen, put back whatever happened above.
    for (int t = kLL; t <= kRR; ++t) {
        if (!Used(t))
            continue;
        GroupUnit& g = Term(t);
        for (size_t i = 0; i < g.m_RandPos.size(); ++i) {
            const OneUnit& chosen = g.m_Units[g.m_RandPos[i]];
            OneUnit& u = g.m_RandOU[i];
            SetRate(u.RT, chosen.RT);
            u.m_ScaledRg.m_from = chosen.m_ScaledRg.m_from;
            u.m_ScaledRg.m_to = chosen.m_ScaledRg.m_to;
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
        const std::wstring key = ValueKey(unitKey, L"@", ll);
        if (!m_usedUp->Has(key)) {
            m_row.m_ValueLL = ll.GetSum();
            m_row.m_ValueLeft = m_row.m_ValueLL;
            if (Used(kLR) ? ValuesLR(key) : ValuesRL(key))
                return true;
            for (int t = kLR; t <= kRR; ++t)
                ClearValues(Term(t));
            m_usedUp->Add(key);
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
        const std::wstring key = ValueKey(valueKey, Symbol(m_row.LP), lr);
        if (!m_usedUp->Has(key)) {
            const YLS value = lr.GetSum();
            m_row.m_ValueLeft = m_row.LP == UnitConvCoreRow::kPlus
                                    ? YLS::Add(m_row.m_ValueLL, value)
                                    : YLS::Sub(m_row.m_ValueLL, value);
            if (Positive(m_row.m_ValueLeft) && ValuesRL(key))
                return true;
            ClearValues(m_row.m_GU_RL);
            ClearValues(m_row.m_GU_RR);
            m_usedUp->Add(key);
        }
        if (!lr.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::ValuesRL(const std::wstring& valueKey) {
    GroupUnit& rl = m_row.m_GU_RL;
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
        const std::wstring key = ValueKey(valueKey, kEquals, rl);
        if (!m_usedUp->Has(key)) {
            m_row.m_ValueRL = rl.GetSum();
            if (CalcDataRR())
                return true;
            ClearValues(m_row.m_GU_RR);
            m_usedUp->Add(key);
        }
        if (!rl.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::CheckRanges() {
    const Check check = StandingChecks();
    if (check != Check::kGo)
        return check == Check::kEndTrue;
    if (!WholeAmountsMeet())
        return false;
    const ZSRange left = SideRange(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR);
    const ZSRange right = SideRange(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR);
    if (!left.IsValid() || !right.IsValid())
        return false;
    ZSRange common = ZSRange::Intersect(left, right);
    if (!common.IsValid())
        return false;
    // Both sides must reach the same whole sum: narrow in turn until neither narrows more. A
    // left side of two terms must come to more than 0 (ValuesLR refuses the rest).
    const bool leftPositive = m_row.LP != UnitConvCoreRow::kNone;
    for (int round = 0; round < 4; ++round) {
        const ZSRange before(common.m_from, common.m_to);
        if (!WholeSideRange(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR, leftPositive, common) ||
            !WholeSideRange(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR, false, common))
            return false;
        if (common.m_from == before.m_from && common.m_to == before.m_to)
            break;
    }
    m_row.m_CommonRg = ZSRange(common.m_from, common.m_to);
    return NarrowSide(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR, common) &&
           NarrowSide(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR, common);
}

std::array<UnitRowSearch::SignedTerm, 4> UnitRowSearch::SignedTerms() const {
    const UnitConvCoreRow& r = m_row;
    return {
        {{&r.m_GU_LL, 1, true},
         {&r.m_GU_LR, r.LP == UnitConvCoreRow::kPlus ? 1 : -1, r.LP != UnitConvCoreRow::kNone},
         {&r.m_GU_RL, -1, true},
         {&r.m_GU_RR, r.RP == UnitConvCoreRow::kPlus ? -1 : 1, r.RP != UnitConvCoreRow::kNone}}};
}

bool UnitRowSearch::WholeAmountsMeet() const {
    const auto terms = SignedTerms();
    struct Free {
        int64_t rate;
        Wide low, high;  // the span of sign × rate × value
        int sign;
        int64_t from, to;
    };
    Free free[12];
    size_t count = 0;
    Wide fixed = 0;  // the sum of the valued units' terms
    for (const auto& t : terms) {
        if (!t.used)
            continue;
        for (const OneUnit& u : t.g->m_RandOU) {
            int64_t rate = 0;
            if (!OneUnit::IntegerRate(u.RT, rate))
                return true;  // not a whole-number search
            if (u.m_bHasValue) {
                if (u.m_RandData.WO != YLS::kInteger)
                    return true;
                fixed += static_cast<Wide>(t.sign) * rate * u.m_RandData.ZS;
            } else {
                if (u.RG.Kind() != YLS::kInteger || count == std::size(free))
                    return true;
                const Wide a = static_cast<Wide>(t.sign) * rate * u.RG.m_ZS.m_from;
                const Wide b = static_cast<Wide>(t.sign) * rate * u.RG.m_ZS.m_to;
                free[count++] = {rate,   std::min(a, b),   std::max(a, b),
                                 t.sign, u.RG.m_ZS.m_from, u.RG.m_ZS.m_to};
            }
        }
    }
    if (count == 0)
        return fixed == 0;
    // The free units of rates below each free rate t: the units of rate t and above add
    // multiples of the gcd M of their rates (0 when there are none), so the smaller ones and
    // the valued units together must come to a multiple of M within the span of their ranges.
    for (size_t t = 0; t < count; ++t) {
        int64_t large = 0;
        Wide low = fixed, high = fixed;
        for (size_t j = 0; j < count; ++j) {
            if (free[j].rate >= free[t].rate) {
                large = std::gcd(large, free[j].rate);
                continue;
            }
            low += free[j].low;
            high += free[j].high;
        }
        if (large == 0 ? (low > 0 || high < 0) : high - Mod(high, large) < low)
            return false;
    }
    // Each free unit in turn: the others add multiples of the gcd of their rates (the gcds of
    // the units before it and after it).
    int64_t after[std::size(free) + 1];
    after[count] = 0;
    for (size_t j = count; j-- > 0;)
        after[j] = std::gcd(after[j + 1], free[j].rate);
    int64_t before = 0;
    for (size_t i = 0; i < count; ++i) {
        const int64_t step = std::gcd(before, after[i + 1]);
        if (!WholeSolutionIn(free[i].rate, -free[i].sign * fixed, step, free[i].from, free[i].to))
            return false;
        before = std::gcd(before, free[i].rate);
    }
    return true;
}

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
    if (!m_pStore->InsertKey(m_row.ToString(false)))
        return false;
    UnitConvCoreRow& out = m_out;  // every field the texts read is set below
    out.LP = m_row.LP;
    out.RP = m_row.RP;
    Snapshot(out.m_GU_LL, m_row.m_GU_LL);
    Snapshot(out.m_GU_LR, m_row.m_GU_LR);
    Snapshot(out.m_GU_RL, m_row.m_GU_RL);
    Snapshot(out.m_GU_RR, m_row.m_GU_RR);
    auto simplify = [&](GroupUnit& g) {
        for (OneUnit& u : g.m_RandOU)
            u.m_RandData.ApplyYouHua(m_YouHua);
    };
    simplify(out.m_GU_LL);
    if (Used(kLR))
        simplify(out.m_GU_LR);
    if (m_YouHua.IsOn(YouHuaSt::kPX) && out.LP == UnitConvCoreRow::kPlus && (crt_rand() & 1))
        out.m_GU_LL.Swap(out.m_GU_LR);
    simplify(out.m_GU_RL);
    if (Used(kRR))
        simplify(out.m_GU_RR);
    const std::wstring answer = out.ToString(false);
    // The final text is the problem: simplification and the exchange may make two search
    // states read alike.
    if (!m_pStore->InsertKey(L"\u2192" + answer))
        return false;
    m_pStore->AddProblem(m_row.ValueText(), out.ToString(true), answer);
    return true;
}

UnitSearch::Step UnitRowSearch::ValueStep(const OneUnit& unit, int64_t& residue, int64_t& modulus) {
    const auto terms = SignedTerms();
    Wide fixed = 0, step = 0;
    int sign = 0;
    int64_t own = 0;
    for (const auto& t : terms) {
        if (!t.used)
            continue;
        for (const OneUnit& u : t.g->m_RandOU) {
            int64_t rate = 0;
            if (!OneUnit::IntegerRate(u.RT, rate))
                return Step::kAny;
            if (&u == &unit) {
                sign = t.sign;
                own = rate;
            } else if (u.m_bHasValue) {
                if (u.m_RandData.WO != YLS::kInteger)
                    return Step::kAny;
                fixed += static_cast<Wide>(t.sign) * rate * u.m_RandData.ZS;
            } else {
                if (u.RG.Kind() != YLS::kInteger)
                    return Step::kAny;
                step = Gcd(step, rate);
            }
        }
    }
    if (sign == 0)
        return Step::kAny;  // not a unit of this row's used terms
    Wide x = 0, m = 0;
    if (!Congruence(own, -sign * fixed, step, x, m))
        return Step::kNone;
    if (x > INT32_MAX || x < INT32_MIN || m > INT32_MAX)
        return Step::kAny;
    residue = static_cast<int64_t>(x);
    modulus = static_cast<int64_t>(m);
    return Step::kEvery;
}
