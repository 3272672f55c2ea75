/*
 * Keeps a list of units ordered by rate, stores it in a tree node and builds combined quantities
 * from it. m_Units is the configured list; m_RandOU holds working copies of the units picked from
 * it, smallest first, and the texts, sums and searches use those copies. RandUnits or NextChoice
 * picks the units, SetTargetRg then narrows what each may carry, and after that FirstData and
 * NextData walk value combinations while Contain splits a given total. The searches read the
 * targets, so these must be set after the choice and before the walk. Sums beyond the int range
 * and invalid ranges are thrown.
 */
#include "rulerows/unitrows/GroupUnit.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulerows/unitrows/UnitSearch.h"

namespace {

constexpr const char* kUnitChild = "OU";

// Equality comes from the ordering alone: two rates of which neither is below the other count as
// one rate.
bool SameRate(const YLS& a, const YLS& b) {
    return !(a < b) && !(b < a);
}

}  // namespace

// The target range is rebuilt from its two bounds, so nothing else held by the source range
// travels with the copy.
GroupUnit::GroupUnit(const GroupUnit& other)
    : m_Units(other.m_Units),
      NAME(other.NAME),
      V(other.V),
      m_nCombine(other.m_nCombine),
      m_TargetRg(other.m_TargetRg.m_from, other.m_TargetRg.m_to) {}

// Unlike a new copy, the assigned series keeps its own m_CombRg, m_RandOU and m_RandPos. Their
// places and codes refer to the list that was just replaced, so a new choice has to be drawn
// before they are used again.
GroupUnit& GroupUnit::operator=(const GroupUnit& other) {
    if (this == &other)
        return *this;
    NAME = other.NAME;
    m_Units = other.m_Units;
    V = other.V;
    m_nCombine = other.m_nCombine;
    m_TargetRg = ZSRange(other.m_TargetRg.m_from, other.m_TargetRg.m_to);
    return *this;
}

void GroupUnit::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr_w("NAME", NAME);
    node->set_attr_int("V", V);
    node->set_attr_int("CB", m_nCombine);
    for (const OneUnit& unit : m_Units)
        unit.Generate(node->add_child(kUnitChild));
}

bool GroupUnit::Load(serialize_utf8* node) {
    if (!node)
        return false;
    const auto& children = node->children();
    // Counting first means that PlaceUnit below cannot run out of room, whatever the node holds.
    const auto units = std::count_if(children.begin(), children.end(),
                                     [](serialize_utf8* c) { return c->get_name() == kUnitChild; });
    if (static_cast<size_t>(units) > kMaxUnits)
        return false;
    // All reading goes into this copy, which is assigned back at the end; a refused child or a
    // throw half way therefore loses nothing.
    GroupUnit read = *this;
    read.NAME = node->get_attr_w("NAME");
    read.V = node->get_attr_int("V") > 0 ? 1 : 0;
    read.m_nCombine = std::clamp(node->get_attr_int("CB"), 1, 3);
    read.m_Units.clear();
    try {
        for (serialize_utf8* child : children) {
            if (child->get_name() != kUnitChild)
                continue;
            OneUnit unit;
            if (!unit.Load(child))
                return false;
            // The result can be ignored: with the count checked above, false here means an equal
            // unit that is already held.
            read.PlaceUnit(unit, true);
        }
    } catch (int) {
        return false;
    }
    *this = read;
    return true;
}

// SameAs is false for a unit without a name, so such a unit counts as new here and is then matched
// by its empty name in PlaceUnit.
bool GroupUnit::IsNewUnit(const OneUnit& unit) const {
    return std::none_of(m_Units.begin(), m_Units.end(),
                        [&](const OneUnit& held) { return held.SameAs(unit); });
}

bool GroupUnit::AddUnit(const OneUnit& unit) {
    return PlaceUnit(unit, false);
}

// Inserts or replaces while keeping m_Units ascending by rate. Equal units are refused first, then
// a namesake is looked for, and only then is a place searched.
bool GroupUnit::PlaceUnit(const OneUnit& unit, bool afterEqualRates) {
    if (!IsNewUnit(unit))
        return false;
    const auto named = std::find_if(m_Units.begin(), m_Units.end(),
                                    [&](const OneUnit& held) { return held.NAME == unit.NAME; });
    // Equals the size of the list when no unit has the name, so the scan below then skips nothing.
    const size_t replaced = static_cast<size_t>(named - m_Units.begin());
    if (named != m_Units.end() && SameRate(named->RT, unit.RT)) {
        *named = unit;
        return true;
    }
    // A replacement passes even when the list is full, because it removes one unit for the one it
    // adds.
    if (named == m_Units.end() && m_Units.size() >= kMaxUnits)
        return false;
    // The place is found before anything changes, so a comparison that throws changes nothing.
    size_t place = m_Units.size();
    for (size_t i = 0; i < m_Units.size(); ++i) {
        // The unit to be replaced is about to leave, so its old rate must not influence the new
        // place.
        if (i == replaced)
            continue;
        // The two tests differ in ties only. For a new rate of 10 among 1, 10, 100, a load stops
        // at 100 and gives place 2, an edit stops at the held 10 and gives place 1.
        if (afterEqualRates ? unit.RT < m_Units[i].RT : !(m_Units[i].RT < unit.RT)) {
            place = i;
            break;
        }
    }
    // Erasing shifts the later units down by one. With rates 1, 10, 100 and the first unit changed
    // to 50, the scan finds place 2; after the erase it becomes 1 and the list reads 10, 50, 100.
    if (named != m_Units.end()) {
        m_Units.erase(named);
        if (place > replaced)
            --place;
    }
    m_Units.insert(m_Units.begin() + static_cast<std::ptrdiff_t>(place), unit);
    return true;
}

bool GroupUnit::DelUnit(const OneUnit& unit) {
    // A fixed unit is passed over rather than ending the search, so a later unit that matches and
    // is not fixed can still be removed.
    auto found = std::find_if(m_Units.begin(), m_Units.end(),
                              [&](const OneUnit& held) { return held.SameAs(unit) && !held.F; });
    if (found == m_Units.end())
        return false;
    m_Units.erase(found);
    return true;
}

bool GroupUnit::GetUnitByName(const std::wstring& name, OneUnit& out) const {
    auto found = std::find_if(m_Units.begin(), m_Units.end(),
                              [&](const OneUnit& held) { return held.NAME == name; });
    if (found == m_Units.end())
        return false;
    out = *found;
    return true;
}

namespace {

constexpr const char* kGroupSource = "GroupUnit";

// Compares bounds only; a digit filter on either range plays no part.
bool Within(const ZSRange& inner, const ZSRange& outer) {
    return inner.m_from >= outer.m_from && inner.m_to <= outer.m_to;
}

std::wstring Trimmed(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1);
}

// The pointer refers into the given vector and is valid until that vector changes. The first of
// several namesakes wins.
const OneUnit* FindByName(const std::vector<OneUnit>& units, const std::wstring& name) {
    for (const OneUnit& u : units)
        if (u.NAME == name)
            return &u;
    return nullptr;
}

}  // namespace

std::wstring GroupUnit::ToString(bool blank) const {
    std::wstring s;
    AppendText(s, blank);
    return s;
}

void GroupUnit::AppendText(std::wstring& out, bool blank) const {
    out += NAME;
    out += L'#';
    // m_RandOU is ascending, so it is walked backwards to write the largest unit first.
    for (auto it = m_RandOU.rbegin(); it != m_RandOU.rend(); ++it) {
        const size_t start = out.size();
        it->AppendText(out, blank);
        // LoadFromStr splits at this sign, so a name containing it would not read back as one
        // unit. It is reported, and the text is written all the same.
        if (out.find(L'|', start) != std::wstring::npos)
            SendDiagnostic(kGroupSource, "GroupUnit::ToString", 456, "strOu.Find(Sp) < 0");
        out += L'|';
    }
}

bool GroupUnit::LoadFromStr(const std::wstring& text) {
    const std::wstring str = Trimmed(text);
    const auto hash = str.find(L'#');
    // Without a "#" the whole trimmed text becomes the name and no units are read.
    NAME = str.substr(0, hash);
    std::wstring rest = hash == std::wstring::npos ? std::wstring() : str.substr(hash + 1);
    std::vector<OneUnit> parsed;
    // Each round cuts one item off the front. An empty item ends the loop, and so does a remainder
    // without a closing "|", which is dropped.
    for (auto bar = rest.find(L'|'); bar != std::wstring::npos && bar >= 1; bar = rest.find(L'|')) {
        OneUnit ou;
        if (!ou.LoadFromStr(rest.substr(0, bar)))
            SendDiagnostic(kGroupSource, "GroupUnit::LoadFromStr", 495,
                           "ou.LoadFromStr(str.Left(nPos))");
        parsed.push_back(ou);
        rest = rest.substr(bar + 1);
    }
    // The text runs from largest to smallest; reversing it restores the ascending order that the
    // other methods expect. A text gives no places in m_Units, hence the cleared m_RandPos.
    m_RandOU.assign(parsed.rbegin(), parsed.rend());
    m_RandPos.clear();
    if (m_RandOU.empty())
        SendDiagnostic(kGroupSource, "GroupUnit::LoadFromStr", 508, "m_RandOU.size() > 0");
    return true;
}

std::wstring GroupUnit::GetKey() const {
    std::wstring s;
    AppendKey(s);
    return s;
}

void GroupUnit::AppendKey(std::wstring& out) const {
    for (const OneUnit& u : m_RandOU) {
        u.AppendValue(out);
        out += L';';
        out += u.NAME;
        out += L';';
    }
}

std::wstring GroupUnit::GetUnitsText() const {
    std::wstring s;
    for (auto it = m_RandOU.rbegin(); it != m_RandOU.rend(); ++it)
        s += L"[" + it->NAME + L"]";
    return s;
}

// Works on the chosen copies, whereas SyncRates and PruneUnits work on m_Units.
void GroupUnit::SyncStyles(const GroupUnit& configured) {
    for (OneUnit& u : m_RandOU)
        if (const OneUnit* c = FindByName(configured.m_Units, u.NAME))
            u.T = c->T;
}

// Takes over the rates, restores the order, then limits each unit so that its amount stays below
// one of the next larger unit. The limits depend on neighbours, so the sort has to come first.
void GroupUnit::SyncRates(const GroupUnit& configured) {
    for (OneUnit& u : m_Units) {
        if (const OneUnit* c = FindByName(configured.m_Units, u.NAME)) {
            u.RT = c->RT;
            try {
                u.UpdateScaledRange();
            } catch (int) {
            }
        }
    }
    // A changed rate may break the ascending order: re-place, equal rates in arrival order.
    std::stable_sort(m_Units.begin(), m_Units.end(),
                     [](const OneUnit& a, const OneUnit& b) { return a.RT < b.RT; });
    if (m_nCombine <= 1)
        return;
    for (size_t i = 0; i < m_Units.size(); ++i) {
        OneUnit& u = m_Units[i];
        try {
            const ZSRange own = u.RG.GetIntRange();
            size_t v = i + 1;
            YLS ratio;
            // Units of the same rate are skipped, since a ratio of 1 would leave the unit the
            // range 1 to 0.
            for (; v < m_Units.size(); ++v) {
                ratio = YLS::Div(m_Units[v].RT, u.RT);
                if (!ratio.IsOne())
                    break;
            }
            // No larger unit follows, so there is no upper limit to derive; the range is kept as a
            // plain whole-number interval.
            if (v == m_Units.size()) {
                u.RG = YLSRange(ZSRange(own.m_from, own.m_to));
            } else {
                // With rates 1 and 1000 the ratio is 1000 and r is 1 to 999: an own range of 1 to
                // 2000 is cut to 1 to 999. If the two do not meet, r itself is used.
                const ZSRange r(1, ZSRange(ratio).m_to - 1);
                const ZSRange both = ZSRange::Intersect(own, r);
                u.RG = YLSRange(both.IsValid() ? both : r);
            }
            u.UpdateScaledRange();
        } catch (int) {
            // a rate of 0 or a range the number kinds refuse keeps the unit's range
        }
    }
}

// Removing units shifts the places behind m_RandPos and the base of the codes in m_CombRg, so a
// choice must be drawn after this, not before. The same holds for RemoveDisabledUnits.
void GroupUnit::PruneUnits(const GroupUnit& configured) {
    std::erase_if(m_Units, [&](const OneUnit& u) {
        return FindByName(configured.m_Units, u.NAME) == nullptr;
    });
}

void GroupUnit::RemoveDisabledUnits() {
    std::erase_if(m_Units, [](const OneUnit& u) { return !u.V; });
}

// Looking in one direction is enough when names are unique within each choice, because the sizes
// are equal.
bool GroupUnit::SameChoice(const GroupUnit& other) const {
    if (m_RandOU.size() != other.m_RandOU.size())
        return false;
    return std::all_of(other.m_RandOU.begin(), other.m_RandOU.end(),
                       [&](const OneUnit& u) { return FindByName(m_RandOU, u.NAME) != nullptr; });
}

// Every data member has to be listed here; a member added to the class and left out would stay
// behind with the wrong series.
void GroupUnit::Swap(GroupUnit& other) {
    std::swap(m_Units, other.m_Units);
    std::swap(NAME, other.NAME);
    std::swap(V, other.V);
    std::swap(m_nCombine, other.m_nCombine);
    std::swap(m_CombRg, other.m_CombRg);
    std::swap(m_RandOU, other.m_RandOU);
    std::swap(m_RandPos, other.m_RandPos);
    std::swap(m_TargetRg, other.m_TargetRg);
}

// Draws a random starting code and decodes it. The count is clamped to 1 to 3 because DecodeChoice
// has room for three digits.
bool GroupUnit::RandUnits(bool fill) {
    const size_t n = m_Units.size();
    const auto k = static_cast<size_t>(std::clamp(m_nCombine, 1, 3));
    if (fill)
        m_RandOU.clear();
    m_RandPos.clear();
    if (k > n) {
        SendDiagnostic(kGroupSource, "GroupUnit::RandUnits", 332, "m_nCombine <= m_Units.size()");
        return false;  // no choice exists
    }
    // A choice is coded as k digits in base n, each digit a place in m_Units. The lowest code has
    // the digits 0, 1, ..., the highest n - k up to n - 1: with 4 units and 2 chosen, low is 0 × 4
    // + 1 = 1 and high is 2 × 4 + 3 = 11.
    int64_t low = 0;
    int64_t high = 0;
    for (size_t d = 0; d < k; ++d) {  // most significant digit first
        low = low * static_cast<int64_t>(n) + static_cast<int64_t>(d);
        high = high * static_cast<int64_t>(n) + static_cast<int64_t>(n - k + d);
    }
    m_CombRg = ZSRange(low, high);
    int code = 0;
    if (!m_CombRg.Rand(code))
        return false;
    return DecodeChoice(fill);
}

bool GroupUnit::NextChoice(bool fill) {
    // Also keeps an empty list away from DecodeChoice, which divides by the number of units.
    if (m_Units.size() < static_cast<size_t>(std::clamp(m_nCombine, 1, 3)))
        return false;
    if (!m_CombRg._AutoNext())
        return false;
    return DecodeChoice(fill);
}

bool GroupUnit::DecodeChoice(bool fill) {
    const auto n = static_cast<int64_t>(m_Units.size());
    const auto k = static_cast<size_t>(std::clamp(m_nCombine, 1, 3));
    // A code with a repeated digit names one unit twice and is stepped over: with 4 units and 2
    // digits, 5 is 1 and 1, while 6 gives units 1 and 2. Codes 1 and 4 both give units 0 and 1, so
    // a walk can meet a combination twice.
    for (;;) {
        int64_t code = m_CombRg.GetCurRand();
        size_t digits[3];
        bool distinct = true;
        for (size_t d = 0; d < k && distinct; ++d) {
            digits[d] = static_cast<size_t>(code % n);
            code /= n;
            distinct = std::find(digits, digits + d, digits[d]) == digits + d;
        }
        if (distinct) {
            // Digits come out in code order; sorted places give units in ascending rate, which
            // Split and the texts rely on.
            std::sort(digits, digits + k);
            if (fill) {
                Choose(digits, k);
            } else {
                m_RandPos.assign(digits, digits + k);
            }
            return true;
        }
        if (!m_CombRg._AutoNext())
            return false;
    }
}

void GroupUnit::FillData(const std::vector<size_t>& savePos) {
    Choose(savePos.data(), savePos.size());
}

void GroupUnit::Choose(const size_t* positions, size_t count) {
    if (count != static_cast<size_t>(m_nCombine))
        SendDiagnostic(kGroupSource, "GroupUnit::FillData", 671, "SavePos.size() == m_nCombine");
    // The chosen units are copied over the ones chosen before (a copy carries no value).
    m_RandPos.clear();
    // Places beyond the list are skipped, so fewer units than asked for may result; the check at
    // the end reports that. Existing elements are overwritten before new ones are appended.
    for (size_t j = 0; j < count; ++j) {
        const size_t i = positions[j];
        if (i >= m_Units.size())
            continue;
        if (m_RandPos.size() < m_RandOU.size())
            m_RandOU[m_RandPos.size()] = m_Units[i];
        else
            m_RandOU.push_back(m_Units[i]);
        m_RandPos.push_back(i);
    }
    m_RandOU.erase(m_RandOU.begin() + static_cast<std::ptrdiff_t>(m_RandPos.size()),
                   m_RandOU.end());
    if (m_RandOU.size() != static_cast<size_t>(m_nCombine))
        SendDiagnostic(kGroupSource, "GroupUnit::FillData", 690, "m_RandOU.size() == m_nCombine");
}

YLS GroupUnit::GetSum() const {
    YLS sum(0);
    for (const OneUnit& u : m_RandOU)
        sum = YLS::Add(sum, u.GetBaseValue());
    return sum;
}

bool GroupUnit::WholeSum(int64_t& sum) const {
    if (!std::all_of(m_RandOU.begin(), m_RandOU.end(), [](const OneUnit& u) {
            return u.m_RandData.WO == YLS::kInteger && u.RT.WO == YLS::kInteger;
        }))
        return false;
    int64_t total = 0;
    // Checking after each term matters: a partial sum beyond int throws even if later negative
    // terms would bring the total back.
    for (const OneUnit& u : m_RandOU) {
        // Every term and every partial sum must fit an int, as in the fraction sum.
        int64_t base = 0, unused = 0;
        u.BaseBounds(base, unused);
        total += base;
        if (total < INT32_MIN || total > INT32_MAX)
            throw kNumberOutOfRange;
    }
    sum = total;
    return true;
}

ZSRange GroupUnit::GetSumRange() const {
    int64_t sum = 0;
    if (!WholeSum(sum))
        return ZSRange(GetSum());
    return ZSRange(sum, sum);
}

ZSRange GroupUnit::GetValueRange() const {
    int64_t from = 0, to = 0;
    ValueBounds(from, to);
    return ZSRange(from, to);
}

void GroupUnit::ValueBounds(int64_t& from, int64_t& to) const {
    // ZSRange::Add's refusal of an invalid range, without a range per step; the bounds are
    // int amounts, so the 64-bit sums never reach Add's saturation.
    from = 0;
    to = 0;
    for (const OneUnit& u : m_RandOU) {
        int64_t f = 0, t = 0;
        u.ValueBounds(f, t);
        if (f > t)
            throw kZSRangeInvalid;
        from += f;
        to += t;
    }
}

bool GroupUnit::SetTargetRg(const ZSRange& src) {
    return SetTargetBounds(src.m_from, src.m_to);
}

// Takes rates 1 and 1000 with scaled ranges 1 to 999 and 1000 to 9000, and a target of 3000 to
// 4000. The larger unit gets 3000 - 999 = 2001 to 4000 - 1 = 3999, which leaves it the value 3;
// the smaller keeps 1 to 999.
bool GroupUnit::SetTargetBounds(int64_t from, int64_t to) {
    // Each unit's value range once (as GetValueRange takes them, with its refusals): a unit's
    // own target is the group's target less the ranges of the others.
    const size_t n = m_RandOU.size();
    // Room for four units without an allocation; a group read from a text may hold more.
    int64_t held[8];
    std::vector<int64_t> more;
    int64_t* bounds = held;  // from and to of unit i at 2i and 2i + 1
    if (2 * n > std::size(held)) {
        more.resize(2 * n);
        bounds = more.data();
    }
    int64_t sumFrom = 0, sumTo = 0;
    for (size_t i = 0; i < n; ++i) {
        m_RandOU[i].ValueBounds(bounds[2 * i], bounds[2 * i + 1]);
        if (bounds[2 * i] > bounds[2 * i + 1])
            throw kZSRangeInvalid;
        sumFrom += bounds[2 * i];
        sumTo += bounds[2 * i + 1];
    }
    if (from > to)
        throw kZSRangeInvalid;  // as the meet with an invalid range
    // If nothing is left, the method returns before any target is touched. A refusal by a unit
    // further down comes after the group's target and those of earlier units were set.
    const int64_t targetFrom = std::max(sumFrom, from), targetTo = std::min(sumTo, to);
    if (targetFrom > targetTo)
        return false;
    m_TargetRg.m_from = targetFrom;  // a target range is a plain interval
    m_TargetRg.m_to = targetTo;
    for (size_t i = 0; i < n; ++i) {
        if (!m_RandOU[i].SetTargetBounds(targetFrom - (sumTo - bounds[2 * i + 1]),
                                         targetTo - (sumFrom - bounds[2 * i])))
            return false;
    }
    return true;
}

YLS GroupUnit::GetMinRate() const {
    YLS least(1);
    for (const OneUnit& u : m_RandOU)
        if (u.RT < least)
            least = u.RT;
    return least;
}

// Together with GetMinRate this lifts small rates: 0.01 and 1 divided by 0.01 become 1 and 100.
// The chosen copies change, m_Units does not.
void GroupUnit::DivideRates(const YLS& d) {
    for (OneUnit& u : m_RandOU)
        u.DivideRate(d);
}

bool GroupUnit::SumFits() const {
    return Within(GetSumRange(), m_TargetRg);
}

// Every unit needs a value before the sum can be tested. If the first combination misses the
// target, NextData goes on from it.
bool GroupUnit::FirstData(UnitSearch& row) {
    for (OneUnit& u : m_RandOU)
        if (!u.FirstValue(row))
            return false;
    if (m_RandOU.empty())
        return false;
    return SumFits() || NextData(row);
}

// Steps like an odometer: when unit j has no further value, the unit before it moves on and j
// starts its walk again. False means that the carry ran past unit 0 or that a restarted unit found
// no value.
bool GroupUnit::Advance(size_t j, UnitSearch& row) {
    if (m_RandOU[j].NextValue(row))
        return true;
    if (j == 0)
        return false;
    return Advance(j - 1, row) && m_RandOU[j].FirstValue(row);
}

bool GroupUnit::NextData(UnitSearch& row) {
    if (m_RandOU.empty()) {
        SendDiagnostic(kGroupSource, "GroupUnit::NextData", 379, "m_RandOU.size() > 0");
        return false;
    }
    const size_t i = m_RandOU.size() - 1;
    // The last unit turns fastest. Combinations whose sum misses the target are passed over until
    // one fits or the carry runs out.
    for (;;) {
        if (!m_RandOU[i].NextValue(row)) {
            if (i == 0)
                return false;
            if (!Advance(i - 1, row) || !m_RandOU[i].FirstValue(row))
                return false;
        }
        if (SumFits())
            return true;
    }
}

// The search starts at the largest unit and hands what remains down to the smaller ones.
bool GroupUnit::Contain(UnitSearch& row, const YLS& total) {
    if (!Within(ZSRange(total), m_TargetRg))
        return false;
    if (m_RandOU.empty()) {
        SendDiagnostic(kGroupSource, "GroupUnit::Contain", 540, "m_RandOU.size() > 0");
        return false;
    }
    return Split(row, total, m_RandOU.size() - 1);
}

// Tries values for unit i and recurses with the remainder; unit 0 has no freedom left and must
// take the rest exactly. With rates 1 and 1000 and a total of 3020, the larger unit takes 3 and
// the smaller one gets 20.
bool GroupUnit::Split(UnitSearch& row, const YLS& rest, size_t i) {
    OneUnit& u = m_RandOU[i];
    int64_t rate = 0;
    // Whole numbers where the rest, the rate and the range are: the exact quotient and the
    // range's check take a whole quotient in range and filter and nothing else.
    const bool whole = rest.WO == YLS::kInteger && OneUnit::IntegerRate(u.RT, rate) &&
                       u.RG.Kind() == YLS::kInteger;
    if (i == 0) {
        if (whole) {
            const ZSRange& range = u.RG.m_ZS;
            if (rest.ZS % rate != 0)
                return false;
            const int64_t q = rest.ZS / rate;
            if (q < range.m_from || q > range.m_to || !range.PassFilter(q))
                return false;
            OneUnit::SetWhole(u.m_RandData, static_cast<int>(q));
        } else {
            YLS work;
            if (!u.RG.Contains(YLS::Div(rest, u.RT), work))
                return false;
            u.m_RandData = work;
        }
        // Set by hand because this value comes from a division and not from a walk; the row's
        // count, which FirstValue raises, is left alone.
        u.m_bHasValue = true;
        if (row.EmitProblem())
            return true;
        u.m_bHasValue = false;  // a value taken for a problem that exists already
        return false;
    }
    // Unit i takes only the amounts that leave the smaller units a rest they can carry:
    // [rest − their largest sum, rest − their smallest sum] (ranges as ZSRange's arithmetic
    // takes them: each must be valid).
    int64_t lowerFrom = 0, lowerTo = 0;
    // Scaled ranges are used here, not targets, since the smaller units have no value yet in this
    // search.
    for (size_t j = 0; j < i; ++j) {
        const ZSRange& scaled = m_RandOU[j].m_ScaledRg;
        if (!scaled.IsValid())
            throw kZSRangeInvalid;
        lowerFrom += scaled.m_from;
        lowerTo += scaled.m_to;
    }
    int64_t restFrom = rest.ZS, restTo = rest.ZS;
    if (rest.WO != YLS::kInteger) {
        const ZSRange span(rest);
        restFrom = span.m_from;
        restTo = span.m_to;
    }
    if (!u.m_TargetRg.IsValid())
        throw kZSRangeInvalid;
    // For a rest of 3020 and a smaller unit carrying 1 to 999, the amount must lie in 2021 to
    // 3019, further cut by the unit's own target.
    const int64_t cutFrom = std::max(u.m_TargetRg.m_from, restFrom - lowerTo);
    const int64_t cutTo = std::min(u.m_TargetRg.m_to, restTo - lowerFrom);
    if (cutFrom > cutTo)
        return false;
    // FirstValue and NextValue read the target from the unit, so the cut is put there for this
    // walk and the old bounds come back afterwards; the next call for this unit has to start from
    // the full target.
    const int64_t targetFrom = u.m_TargetRg.m_from, targetTo = u.m_TargetRg.m_to;
    u.m_TargetRg.m_from = cutFrom;
    u.m_TargetRg.m_to = cutTo;
    bool found = false;
    if (u.FirstValue(row)) {
        YLS less;
        // NextValue clears the flag when the walk is over, which ends this loop. Deeper calls
        // change only units below i, so this walk is undisturbed by them.
        while (u.m_bHasValue) {
            if (whole && u.m_RandData.WO == YLS::kInteger) {
                // rest − value × rate, each refused beyond the int range as the exact ones are.
                int64_t base = 0, unused = 0;
                u.BaseBounds(base, unused);
                const int64_t r = int64_t{rest.ZS} - base;
                if (r < INT32_MIN || r > INT32_MAX)
                    throw kNumberOutOfRange;
                OneUnit::SetWhole(less, static_cast<int>(r));
            } else {
                less = YLS::Sub(rest, u.GetBaseValue());
            }
            if (Split(row, less, i - 1)) {
                found = true;
                break;
            }
            u.NextValue(row);
        }
    }
    u.m_TargetRg.m_from = targetFrom;
    u.m_TargetRg.m_to = targetTo;
    return found;
}
