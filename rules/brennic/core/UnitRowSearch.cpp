#include "rules/brennic/core/UnitRowSearch.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/records/FengShu.h"
#include "foundation/records/RHData.h"
#include "platform/runtime/crt_rand.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulerows/intcore/SaveData.h"
#include "rules/brennic/core/WholeAmounts.h"

namespace {

using wholeamounts::Span;

constexpr int kLL = 0, kLR = 1, kRL = 2, kRR = 3;
// The most free units one side of the equation may have for its whole-number narrowing.
constexpr size_t kMaxSideFree = 6;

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

// Sets a rate or a value; an integer over an integer takes only the integer (the search reads
// only the part in force), which spares the copy of the value's every part for most choices.
void SetNumber(YLS& number, const YLS& to) {
    if (number.WO == YLS::kInteger && to.WO == YLS::kInteger)
        number.ZS = to.ZS;
    else
        number = to;
}

// A term's sum, in whole numbers where the term's values and rates are (GroupUnit::WholeSum).
void TermSum(YLS& to, const GroupUnit& g) {
    int64_t sum = 0;
    if (g.WholeSum(sum))
        OneUnit::SetWhole(to, static_cast<int>(sum));
    else
        to = g.GetSum();
}

// a + b or a − b, in whole numbers where both are: the exact sum refuses a result beyond the
// int range, and so does this one.
void Combine(YLS& to, const YLS& a, bool add, const YLS& b) {
    if (a.WO != YLS::kInteger || b.WO != YLS::kInteger) {
        to = add ? YLS::Add(a, b) : YLS::Sub(a, b);
        return;
    }
    const int64_t r = add ? int64_t{a.ZS} + b.ZS : int64_t{a.ZS} - b.ZS;
    if (r < INT32_MIN || r > INT32_MAX)
        throw kNumberOutOfRange;
    OneUnit::SetWhole(to, static_cast<int>(r));
}

bool Positive(const YLS& v) {
    return !v.IsZero() && !v.IsNegative();
}

Span ValueSpan(const GroupUnit& g) {
    Span s{0, 0};
    g.ValueBounds(s.from, s.to);
    return s;
}

// The range of a side: a, a + b, or a − b raised to 0.
Span SideRange(const GroupUnit& a, int op, const GroupUnit& b) {
    Span r = ValueSpan(a);
    if (op == UnitConvCoreRow::kPlus) {
        const Span rb = ValueSpan(b);
        r = {r.from + rb.from, r.to + rb.to};
    } else if (op == UnitConvCoreRow::kMinus) {
        const Span rb = ValueSpan(b);
        r = {std::max<int64_t>(r.from - rb.to, 0), r.to - rb.from};
    }
    return r;
}

// Narrows a side's terms to what lets the side reach common.
bool NarrowSide(GroupUnit& a, int op, GroupUnit& b, const Span& common) {
    if (op == UnitConvCoreRow::kNone)
        return a.SetTargetBounds(common.from, common.to);
    const Span ra = ValueSpan(a);
    const Span rb = ValueSpan(b);
    if (op == UnitConvCoreRow::kPlus)
        return a.SetTargetBounds(common.from - rb.to, common.to - rb.from) &&
               b.SetTargetBounds(common.from - ra.to, common.to - ra.from);
    return a.SetTargetBounds(common.from + rb.from, common.to + rb.to) &&
           b.SetTargetBounds(ra.from - common.to, ra.to - common.from);
}

}  // namespace

void SearchPath::PushText(const std::wstring& text) {
    m_text += std::to_wstring(m_size);
    m_text += L':';
    m_text += text;
    m_text += L';';
    Push(INT32_MIN);
}

size_t SearchPath::Hash() const {
    uint64_t h = m_hash;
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
    m_start = std::chrono::steady_clock::now();
    return UnitLevel(kLL, SearchPath(m_usedUp->RowId(rowKey)), Scale());
}

UnitRowSearch::Check UnitRowSearch::StandingChecks() {
    if (m_row.m_nTimedOut)
        return Check::kEndTrue;
    if (std::chrono::steady_clock::now() - m_start > kRowTime) {
        m_row.m_nTimedOut = 1;
        return Check::kEndTrue;
    }
    return RunOver() ? Check::kEndFalse : Check::kGo;
}

bool UnitRowSearch::RunOver() {
    // The loop is over once the run was finished, by the engine's master too when nothing new
    // turned up for the idle limit.
    if (m_pHead->produced.load() >= m_pHead->limit.load() || m_pHead->stopped.load() != 0 ||
        m_pHead->finished.load() != 0 || (m_pLoop && m_pLoop->IsOver())) {
        // Written once: every worker's searches read this flag all the time.
        if (m_pHead->finished.load() == 0)
            m_pHead->finished.store(1);
        m_ended = true;
        return true;
    }
    return false;
}

ZSRange::WalkStop UnitRowSearch::WalkStop() {
    return {[](void* search) { return static_cast<UnitRowSearch*>(search)->RunOver(); }, this};
}

std::vector<OneUnit>* UnitRowSearch::Parked(int term, int32_t choice) {
    for (auto& [parked, units] : m_parked[term])
        if (parked == choice)
            return &units;
    return nullptr;
}

void UnitRowSearch::Park(int term) {
    GroupUnit& g = Term(term);
    if (g.m_RandOU.empty() || g.m_RandOU.size() != g.m_RandPos.size() ||
        !std::all_of(g.m_RandOU.begin(), g.m_RandOU.end(),
                     [](const OneUnit& u) { return u.RG.Kind() == YLS::kInteger; }))
        return;
    const int32_t choice = UnitsPart(g);
    std::vector<OneUnit>* place = Parked(term, choice);
    if (!place) {
        if (m_parked[term].size() >= kMaxParked)
            return;
        place = &m_parked[term].emplace_back(choice, std::vector<OneUnit>()).second;
    }
    place->swap(g.m_RandOU);  // a place holds its choice's units or nothing
    g.m_RandOU.clear();
}

void UnitRowSearch::Fill(int term) {
    GroupUnit& g = Term(term);
    std::vector<OneUnit>* parked = Parked(term, UnitsPart(g));
    if (parked && parked->size() == g.m_RandPos.size()) {
        // The copies as a fresh copy has them: outside a value phase the search leaves the
        // rates and scaled ranges as chosen (ValuePhase puts them back), and the rest of the
        // working state is set anew here.
        g.m_RandOU.swap(*parked);
        parked->clear();  // what the term held before, if it was not parked
        for (size_t i = 0; i < g.m_RandPos.size(); ++i) {
            const OneUnit& from = g.m_Units[g.m_RandPos[i]];
            OneUnit& u = g.m_RandOU[i];
            u.m_bHasValue = false;
            SetNumber(u.m_RandData, from.m_RandData);
            u.m_TargetRg.m_from = from.m_TargetRg.m_from;
            u.m_TargetRg.m_to = from.m_TargetRg.m_to;
        }
        return;
    }
    g.m_RandOU.resize(g.m_RandPos.size());
    for (size_t i = 0; i < g.m_RandPos.size(); ++i)
        g.m_RandOU[i] = g.m_Units[g.m_RandPos[i]];
}

bool UnitRowSearch::UnitLevel(int term, const SearchPath& parent, const Scale& before) {
    GroupUnit& g = Term(term);
    Park(term);
    if (!g.RandUnits(false))
        return false;
    Fill(term);
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        SearchPath path = parent;
        path.Push(UnitsPart(g));
        if (!m_usedUp->Has(path)) {
            bool found = false;
            const Scale scale = WithTerm(term, before);
            if (!ChoicesUsable(term, before, scale))
                ;  // no choice of the later terms makes it usable
            else if (term == kLL)
                found = UnitLevel(Used(kLR) ? kLR : kRL, path, scale);
            else if (term == kLR)
                found = UnitLevel(kRL, path, scale);
            else if (term == kRL) {
                const bool trivial = m_row.LP == UnitConvCoreRow::kNone &&
                                     m_row.RP == UnitConvCoreRow::kNone &&
                                     m_row.m_GU_RL.SameChoice(m_row.m_GU_LL);
                if (!trivial)
                    found = Used(kRR) ? UnitLevel(kRR, path, scale) : ValuePhase(path, scale);
            } else {
                found = ValuePhase(path, scale);
            }
            if (found)
                return true;
            m_usedUp->Add(path);
        }
        Park(term);
        if (!g.NextChoice(false))
            return false;
        Fill(term);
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
    m_scales = 1;  // no scale, then each rank below 1 (the lowest ranks)
    for (size_t i = 0; i < all.size(); ++i) {
        if (i > 0 && rate(all[i - 1]) < rate(all[i]))
            ++rank;
        m_rank[all[i].term][all[i].pos] = rank;
        if (m_belowOne[all[i].term][all[i].pos])
            m_scales = static_cast<size_t>(rank) + 2;
    }
    for (int t = kLL; t <= kRR; ++t)
        m_scaledAt[t].assign(Term(t).m_Units.size() * m_scales, -1);
    m_quotientAt.assign((static_cast<size_t>(rank) + 1) * m_scales, -1);
    m_ranked = true;
}

const UnitRowSearch::ScaledRate& UnitRowSearch::Scaled(int term, size_t pos, int scaleTerm,
                                                       size_t scalePos) {
    // Equal rates divide alike: the quotient is kept by the ranks of the two rates. A scale
    // is a rate below 1, one of the lowest ranks (or none).
    const size_t scale = scaleTerm < 0 ? 0 : static_cast<size_t>(m_rank[scaleTerm][scalePos]) + 1;
    int32_t& at = m_scaledAt[term][pos * m_scales + scale];
    if (at >= 0)
        return m_scaledList[static_cast<size_t>(at)];
    at = static_cast<int32_t>(m_scaledList.size());
    ScaledRate& scaled = m_scaledList.emplace_back();
    const OneUnit& unit = Term(term).m_Units[pos];
    int32_t& q = m_quotientAt[static_cast<size_t>(m_rank[term][pos]) * m_scales + scale];
    if (q < 0) {
        q = static_cast<int32_t>(m_quotientList.size());
        Quotient& quotient = m_quotientList.emplace_back();
        try {
            quotient.rate = OneUnit::DividedRate(
                unit.RT, scaleTerm < 0 ? YLS(1) : Term(scaleTerm).m_Units[scalePos].RT);
            quotient.usable = true;
        } catch (int) {
            quotient.usable = false;  // the quotient leaves the number kinds' limits
        }
    }
    const Quotient& quotient = m_quotientList[static_cast<size_t>(q)];
    scaled.usable = false;  // such a choice's amounts leave the number kinds' limits
    if (!quotient.usable)
        return scaled;
    scaled.rate = quotient.rate;
    try {
        if (scaled.rate.WO == YLS::kInteger) {
            scaled.usable =
                OneUnit::WholeScaledRange(unit.RG, scaled.rate.ZS, scaled.from, scaled.to);
        } else {
            const ZSRange range = OneUnit::ScaledRange(unit.RG, scaled.rate);
            scaled.from = range.m_from;
            scaled.to = range.m_to;
            scaled.usable = true;
        }
    } catch (int) {
    }
    return scaled;
}

UnitRowSearch::Scale UnitRowSearch::WithTerm(int term, const Scale& before) {
    if (!m_ranked)
        RankRates();
    Scale scale = before;
    const GroupUnit& g = Term(term);
    for (size_t i = 0; i < g.m_RandPos.size(); ++i) {
        const size_t pos = g.m_RandPos[i];
        if (m_belowOne[term][pos] &&
            (scale.term < 0 || m_rank[term][pos] < m_rank[scale.term][scale.pos]))
            scale = {term, pos, i};
    }
    return scale;
}

bool UnitRowSearch::ChoicesUsable(int last, const Scale& before, const Scale& scale) {
    // At the scale the terms before were checked at, only the last term's units are new.
    const bool same = scale.term == before.term && scale.pos == before.pos;
    for (int t = same ? last : kLL; t <= last; ++t) {
        if (!Used(t))
            continue;
        const GroupUnit& g = Term(t);
        for (size_t pos : g.m_RandPos)
            if (!Scaled(t, pos, scale.term, scale.pos).usable)
                return false;
    }
    return true;
}

bool UnitRowSearch::ValuePhase(const SearchPath& unitPath, const Scale& scale) {
    const int scaleTerm = scale.term;
    const size_t scalePos = scale.pos;
    for (int t = kLL; t <= kRR; ++t)
        if (Used(t))
            ClearValues(Term(t));
    if (scaleTerm != m_scaleTerm || scalePos != m_scalePos) {
        m_row.m_CommonScale = scaleTerm < 0 ? YLS(1) : Term(scaleTerm).m_RandOU[scale.at].RT;
        m_scaleTerm = scaleTerm;
        m_scalePos = scalePos;
    }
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
                SetNumber(u.RT, scaled.rate);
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
            SetNumber(u.RT, chosen.RT);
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
            TermSum(m_row.m_ValueLL, ll);
            SetNumber(m_row.m_ValueLeft, m_row.m_ValueLL);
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
            TermSum(m_value, lr);
            Combine(m_row.m_ValueLeft, m_row.m_ValueLL, m_row.LP == UnitConvCoreRow::kPlus,
                    m_value);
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
        SetNumber(m_row.m_ValueRL, m_row.m_ValueLeft);
        return Split(rl, m_row.m_ValueRL);
    }
    if (!rl.FirstData(*this))
        return false;
    for (;;) {
        const Check check = StandingChecks();
        if (check != Check::kGo)
            return check == Check::kEndTrue;
        const SearchPath path = ValuePath(valuePath, rl);
        if (!m_usedUp->Has(path)) {
            TermSum(m_row.m_ValueRL, rl);
            if (CalcDataRR())
                return true;
            ClearValues(m_row.m_GU_RR);
            m_usedUp->Add(path);
        }
        if (!rl.NextData(*this))
            return false;
    }
}

bool UnitRowSearch::AcceptValue() {
    if (m_splitting)
        return StandingChecks() != Check::kEndFalse;
    return CheckRanges();
}

bool UnitRowSearch::Split(GroupUnit& asked, const YLS& amount) {
    m_splitting = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_splitting};
    return asked.Contain(*this, amount);
}

bool UnitRowSearch::CheckRanges() {
    const Check check = StandingChecks();
    if (check != Check::kGo)
        return check == Check::kEndTrue;
    // Each side's units gathered once: for the equation (the right side taken away) and for
    // the sides' narrowing.
    wholeamounts::FreeSet leftSet, rightSet, all;
    leftSet.Add(m_row.m_GU_LL, 1);
    if (m_row.LP != UnitConvCoreRow::kNone)
        leftSet.Add(m_row.m_GU_LR, m_row.LP == UnitConvCoreRow::kMinus ? -1 : 1);
    rightSet.Add(m_row.m_GU_RL, 1);
    if (m_row.RP != UnitConvCoreRow::kNone)
        rightSet.Add(m_row.m_GU_RR, m_row.RP == UnitConvCoreRow::kMinus ? -1 : 1);
    all.Add(leftSet, 1);
    all.Add(rightSet, -1);
    if (!wholeamounts::AmountsMeet(all))
        return false;
    const Span left = SideRange(m_row.m_GU_LL, m_row.LP, m_row.m_GU_LR);
    const Span right = SideRange(m_row.m_GU_RL, m_row.RP, m_row.m_GU_RR);
    if (!left.IsValid() || !right.IsValid())
        return false;
    Span common{std::max(left.from, right.from), std::min(left.to, right.to)};
    if (!common.IsValid())
        return false;
    // Both sides must reach the same whole sum: narrow in turn until neither narrows more. A
    // left side of two terms must come to more than 0 (ValuesLR refuses the rest).
    const bool leftPositive = m_row.LP != UnitConvCoreRow::kNone;
    for (int round = 0; round < 4; ++round) {
        const Span before = common;
        if (!wholeamounts::NarrowSideSum(leftSet, leftPositive, common, kMaxSideFree) ||
            !wholeamounts::NarrowSideSum(rightSet, false, common, kMaxSideFree))
            return false;
        if (common.from == before.from && common.to == before.to)
            break;
    }
    m_row.m_CommonRg.m_from = common.from;  // a plain interval
    m_row.m_CommonRg.m_to = common.to;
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

wholeamounts::FreeSet UnitRowSearch::UsedUnits(const OneUnit* walking) const {
    wholeamounts::FreeSet set;
    for (const SignedTerm& t : SignedTerms())
        if (t.used)
            set.Add(*t.g, t.sign, walking);
    return set;
}

bool UnitRowSearch::CalcDataRR() {
    if (m_row.RP == UnitConvCoreRow::kPlus)
        Combine(m_row.m_ValueRR, m_row.m_ValueLeft, false, m_row.m_ValueRL);
    else if (m_row.RP == UnitConvCoreRow::kMinus)
        Combine(m_row.m_ValueRR, m_row.m_ValueRL, false, m_row.m_ValueLeft);
    else {
        SendDiagnostic("UnitConvCoreRow", "UnitConvCoreRow::CalcDataRR", 0, "0");
        return false;
    }
    if (!Positive(m_row.m_ValueRR))
        return false;
    return Split(m_row.m_GU_RR, m_row.m_ValueRR);
}

bool UnitRowSearch::EmitProblem() {
    // The simplification leaves whole values as they are: without the exchange the problem
    // reads as the search's state, and its final text is the one key it needs.
    const bool exchange = m_YouHua.IsOn(YouHuaSt::kPX) && m_row.LP == UnitConvCoreRow::kPlus;
    if (!exchange && WholeValues(m_row.m_GU_LL) && (!Used(kLR) || WholeValues(m_row.m_GU_LR)) &&
        WholeValues(m_row.m_GU_RL) && (!Used(kRR) || WholeValues(m_row.m_GU_RR))) {
        std::wstring key = L"\u2192";  // the final text's key
        key.reserve(128);
        const size_t asked = m_row.AppendText(key, false);
        if (!m_pStore->InsertKey(key))
            return false;
        std::wstring question(key, 1, asked - 1);
        m_row.Asked().AppendText(question, true);
        m_pStore->AddProblem(m_row.ValueText(), std::move(question), key.substr(1));
        return true;
    }
    const std::wstring text = m_row.ToString(false);
    if (!m_pStore->InsertKey(text))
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

UnitSearch::Step UnitRowSearch::ValueStep(const OneUnit& unit, ValueClasses& classes) {
    switch (wholeamounts::WalkClasses(UsedUnits(&unit), classes)) {
        case wholeamounts::Classes::kNone:
            return Step::kNone;
        case wholeamounts::Classes::kEvery:
            return Step::kEvery;
        default:
            return Step::kAny;
    }
}
