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

// The part of a path that names a term's chosen units: their places, ascending, and count.
int32_t UnitsPart(const GroupUnit& g) {
    static_assert(GroupUnit::kMaxUnits < 256, "a unit's place fits a byte");
    uint32_t part = static_cast<uint32_t>(g.m_RandPos.size()) << 24;
    for (size_t i = 0; i < g.m_RandPos.size() && i < 3; ++i)
        part |= static_cast<uint32_t>(g.m_RandPos[i]) << (8 * i);
    return static_cast<int32_t>(part);
}

// The chosen units' names and values, all that the texts of a filed problem read (a copy or
// an assignment of a series leaves its choice behind).
void Snapshot(GroupUnit& to, const GroupUnit& from) {
    to.NAME = from.NAME;
    to.m_RandOU.resize(from.m_RandOU.size());
    for (size_t i = 0; i < from.m_RandOU.size(); ++i) {
        OneUnit& u = to.m_RandOU[i];
        u.NAME = from.m_RandOU[i].NAME;
        u.m_RandData = from.m_RandOU[i].m_RandData;
        u.T = from.m_RandOU[i].T;
    }
}

bool WholeValues(const GroupUnit& g) {
    return std::all_of(g.m_RandOU.begin(), g.m_RandOU.end(),
                       [](const OneUnit& u) { return u.m_RandData.WO == YLS::kInteger; });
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

// A free unit of the equation: its rate and the span of sign × rate × its range.
struct FreeUnit {
    int64_t rate;
    Wide low, high;
};

constexpr size_t kMaxFree = 12;

FreeUnit Spanned(int sign, int64_t rate, const ZSRange& range) {
    const Wide a = static_cast<Wide>(sign) * rate * range.m_from;
    const Wide b = static_cast<Wide>(sign) * rate * range.m_to;
    return {rate, std::min(a, b), std::max(a, b)};
}

// The classes of the whole v with c × v ≡ rest − S modulo L, |c| the walking unit's rate, for
// a split of the other free units at a rate t: those of rate t and above add a multiple of L,
// the gcd of their rates; the smaller ones a sum S within the span [low, high] of theirs and
// a multiple of G, the gcd of their rates (no smaller ones: S = 0). With g = gcd(|c|, L),
// only the S ≡ rest modulo g can occur, S = first + i × step, and each gives one class of v
// modulo L / g: count classes (0: no v at all), some possibly alike.
struct ClassWindow {
    Wide count = 1, modulus = 1;  // the default: every value
    Wide rest = 0, g = 1, first = 0, step = 0;

    ClassWindow() = default;
    ClassWindow(const FreeUnit* free, size_t n, int64_t t, int64_t rate, Wide rest_) : rest(rest_) {
        Wide large = 0, small = 0, low = 0, high = 0;
        for (size_t j = 0; j < n; ++j) {
            if (free[j].rate >= t) {
                large = Gcd(large, free[j].rate);
            } else {
                small = Gcd(small, free[j].rate);
                low += free[j].low;
                high += free[j].high;
            }
        }
        g = Gcd(rate, large);
        modulus = Quot(large, g);
        if (small == 0) {
            count = Mod(rest, g) == 0 ? 1 : 0;
            return;
        }
        // S = small × y with small × y ≡ rest modulo g: y ≡ y0 modulo my.
        Wide y0 = 0, my = 0;
        if (!Congruence(small, rest, g, y0, my)) {
            count = 0;
            return;
        }
        step = small * my;
        first = small * y0;
        first += CeilMultiple(low - first, step);
        count = first > high ? 0 : Quot(high - first, step) + 1;
    }

    // Fewer classes than values modulo L / g, few enough to list, and a modulus a walk holds.
    bool Listable() const { return count <= 256 && count < modulus && modulus <= INT32_MAX; }

    // The residues, ascending and each once, for the unit's sign × rate c.
    void Residues(int64_t c, ValueClasses& out) const {
        const Wide inverse = Inverse(Mod(Quot(c, g), modulus), modulus);
        out.modulus = static_cast<int64_t>(modulus);
        out.residues.clear();
        for (Wide i = 0; i < count; ++i) {
            const Wide s = first + i * step;
            out.residues.push_back(
                static_cast<int64_t>(Mod(Mod(Quot(rest - s, g), modulus) * inverse, modulus)));
        }
        std::sort(out.residues.begin(), out.residues.end());
        out.residues.erase(std::unique(out.residues.begin(), out.residues.end()),
                           out.residues.end());
    }
};

}  // namespace

void SearchPath::PushText(const std::wstring& text) {
    m_text += std::to_wstring(m_size);
    m_text += L':';
    m_text += text;
    m_text += L';';
    Push(INT32_MIN);
}

size_t SearchPath::Hash() const {
    uint64_t h = m_size;
    for (size_t i = 0; i < m_size && i < kMaxParts; ++i) {
        h ^= static_cast<uint32_t>(m_parts[i]) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h *= 0xBF58476D1CE4E5B9ull;
    }
    if (!m_text.empty())
        h ^= std::hash<std::wstring>()(m_text);
    return static_cast<size_t>(h ^ (h >> 31));
}

int32_t UsedUp::RowId(const std::wstring& rowKey) {
    return m_rows.try_emplace(rowKey, static_cast<int32_t>(m_rows.size())).first->second;
}

SearchPath UnitRowSearch::ValuePath(const SearchPath& parent, const GroupUnit& g) {
    SearchPath path = parent;
    for (const OneUnit& u : g.m_RandOU) {
        if (u.m_RandData.WO == YLS::kInteger)
            path.Push(u.m_RandData.ZS);
        else
            path.PushText(u.m_RandData.GetText());
    }
    return path;
}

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
    return UnitLevel(kLL, SearchPath(m_usedUp->RowId(rowKey)));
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

bool UnitRowSearch::UnitLevel(int term, const SearchPath& parent) {
    GroupUnit& g = Term(term);
    if (!g.RandUnits())
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        SearchPath path = parent;
        path.Push(UnitsPart(g));
        if (!m_usedUp->Has(path)) {
            bool found = false;
            if (term == kLL)
                found = UnitLevel(Used(kLR) ? kLR : kRL, path);
            else if (term == kLR)
                found = UnitLevel(kRL, path);
            else if (term == kRL) {
                const bool trivial = m_row.LP == UnitConvCoreRow::kNone &&
                                     m_row.RP == UnitConvCoreRow::kNone &&
                                     m_row.m_GU_RL.SameChoice(m_row.m_GU_LL);
                if (!trivial)
                    found = Used(kRR) ? UnitLevel(kRR, path) : ValuePhase(path);
            } else {
                found = ValuePhase(path);
            }
            if (found)
                return true;
            m_usedUp->Add(path);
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

bool UnitRowSearch::ValuePhase(const SearchPath& unitPath) {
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
            found = CheckRanges() && ValuesLL(unitPath);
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

bool UnitRowSearch::ValuesLL(const SearchPath& unitPath) {
    GroupUnit& ll = m_row.m_GU_LL;
    if (!ll.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const SearchPath path = ValuePath(unitPath, ll);
        if (!m_usedUp->Has(path)) {
            m_row.m_ValueLL = ll.GetSum();
            m_row.m_ValueLeft = m_row.m_ValueLL;
            if (Used(kLR) ? ValuesLR(path) : ValuesRL(path))
                return true;
            for (int t = kLR; t <= kRR; ++t)
                ClearValues(Term(t));
            m_usedUp->Add(path);
        }
        if (!ll.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::ValuesLR(const SearchPath& valuePath) {
    GroupUnit& lr = m_row.m_GU_LR;
    if (!lr.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const SearchPath path = ValuePath(valuePath, lr);
        if (!m_usedUp->Has(path)) {
            const YLS value = lr.GetSum();
            m_row.m_ValueLeft = m_row.LP == UnitConvCoreRow::kPlus
                                    ? YLS::Add(m_row.m_ValueLL, value)
                                    : YLS::Sub(m_row.m_ValueLL, value);
            if (Positive(m_row.m_ValueLeft) && ValuesRL(path))
                return true;
            ClearValues(m_row.m_GU_RL);
            ClearValues(m_row.m_GU_RR);
            m_usedUp->Add(path);
        }
        if (!lr.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::ValuesRL(const SearchPath& valuePath) {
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
        const SearchPath path = ValuePath(valuePath, rl);
        if (!m_usedUp->Has(path)) {
            m_row.m_ValueRL = rl.GetSum();
            if (CalcDataRR())
                return true;
            ClearValues(m_row.m_GU_RR);
            m_usedUp->Add(path);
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
    const std::wstring text = m_row.ToString(false);
    if (!m_pStore->InsertKey(text))
        return false;
    // The simplification leaves whole values as they are: without the exchange the problem
    // reads as the search's state.
    const bool exchange = m_YouHua.IsOn(YouHuaSt::kPX) && m_row.LP == UnitConvCoreRow::kPlus;
    if (!exchange && WholeValues(m_row.m_GU_LL) && (!Used(kLR) || WholeValues(m_row.m_GU_LR)) &&
        WholeValues(m_row.m_GU_RL) && (!Used(kRR) || WholeValues(m_row.m_GU_RR))) {
        if (!m_pStore->InsertKey(L"\u2192" + text))
            return false;
        m_pStore->AddProblem(m_row.ValueText(), m_row.ToString(true), text);
        return true;
    }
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

UnitSearch::Step UnitRowSearch::ValueStep(const OneUnit& unit, ValueClasses& classes) {
    const auto terms = SignedTerms();
    FreeUnit free[kMaxFree];
    size_t count = 0;
    Wide fixed = 0;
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
                if (u.RG.Kind() != YLS::kInteger || count == kMaxFree)
                    return Step::kAny;
                free[count++] = Spanned(t.sign, rate, u.RG.m_ZS);
            }
        }
    }
    if (sign == 0)
        return Step::kAny;  // not a unit of this row's used terms
    // The unit's sign × rate × v closes the equation with what the free units add.
    const Wide rest = -fixed;
    if (count == 0) {
        if (Mod(rest, own) != 0)
            return Step::kNone;
        const Wide v = Quot(rest, own) * sign;
        if (v > INT32_MAX || v < INT32_MIN)
            return Step::kAny;
        classes.modulus = 0;
        classes.residues.assign(1, static_cast<int64_t>(v));
        return Step::kEvery;
    }
    // Every free rate t splits the free units as WholeAmountsMeet does (ClassWindow); the
    // smallest t (the plain congruence) first, then any t whose classes are a smaller part
    // of all values, few enough to list.
    size_t order[kMaxFree];
    std::iota(order, order + count, size_t{0});
    std::stable_sort(order, order + count,
                     [&](size_t a, size_t b) { return free[a].rate < free[b].rate; });
    ClassWindow best;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && free[order[i]].rate == free[order[i - 1]].rate)
            continue;
        const ClassWindow w(free, count, free[order[i]].rate, own, rest);
        if (w.count == 0)
            return Step::kNone;  // no value of the unit can close the equation
        if (w.Listable() && (!best.Listable() || w.count * best.modulus < best.count * w.modulus))
            best = w;
    }
    if (!best.Listable())
        return Step::kAny;
    best.Residues(sign * own, classes);
    return Step::kEvery;
}
