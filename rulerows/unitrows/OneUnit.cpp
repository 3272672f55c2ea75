/*
 * Models one unit of a series: its rate, its range of values and the value currently drawn for it.
 * The value range times the rate gives m_ScaledRg, which must be refreshed whenever either
 * changes; SetTargetBounds meets it with what the group allows and stores the result in
 * m_TargetRg. FirstValue starts a random walk over the values that fit this target and NextValue
 * continues it, both asking the UnitSearch row whether a value is wanted. m_bHasValue tells
 * whether a value is held, and ValueBounds answers with that value or with the whole scaled range
 * accordingly.
 */
#include "rulerows/unitrows/OneUnit.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulerows/unitrows/UnitSearch.h"

namespace {

// Ranges of different kinds are unequal even if they cover the same numbers; the kind also decides
// which of the three members is compared.
bool SameRange(const YLSRange& a, const YLSRange& b) {
    if (a.Kind() != b.Kind())
        return false;
    switch (a.Kind()) {
        case YLS::kInteger:
            return a.m_ZS == b.m_ZS;
        case YLS::kDecimal:
            return a.m_XS == b.m_XS;
        default:
            return a.m_FS == b.m_FS;
    }
}

bool IsNumber(const YLS& value) {
    return value.WO == YLS::kInteger || value.WO == YLS::kDecimal || value.WO == YLS::kFraction;
}

}  // namespace

// The range starts as the 0 to 0 marker, for which Generate writes DR instead.
OneUnit::OneUnit() : RG(EmptyRange()), DR(ZSRange(1, 99)) {}

// Neither m_bHasValue nor the walk (m_ValueWalk, m_WalkAt, m_WalkClasses) is taken over, so a copy
// has to begin with FirstValue. m_RandData is copied, which keeps texts and sums of a copy the
// same.
OneUnit::OneUnit(const OneUnit& other)
    : RT(other.RT),
      RG(other.RG),
      DR(other.DR),
      m_RandData(other.m_RandData),
      m_ScaledRg(other.m_ScaledRg.m_from, other.m_ScaledRg.m_to),
      m_TargetRg(other.m_TargetRg.m_from, other.m_TargetRg.m_to),
      NAME(other.NAME),
      V(other.V),
      F(other.F),
      T(other.T) {}

OneUnit& OneUnit::operator=(const OneUnit& other) {
    if (this == &other)
        return *this;
    RT = other.RT;
    RG = other.RG;
    DR = other.DR;
    // The old value is replaced together with its range, so the flag must not claim that a walk is
    // under way.
    m_bHasValue = false;
    m_RandData = other.m_RandData;
    m_ScaledRg = ZSRange(other.m_ScaledRg.m_from, other.m_ScaledRg.m_to);
    m_TargetRg = ZSRange(other.m_TargetRg.m_from, other.m_TargetRg.m_to);
    NAME = other.NAME;
    V = other.V;
    F = other.F;
    T = other.T;
    return *this;
}

YLSRange OneUnit::EmptyRange() {
    YLSRange range{ZSRange(0, 0)};
    return range;
}

// A whole-number range of 0 to 0 stands for "not set", so it cannot be stored as a range of its
// own: it comes back from Load as DR.
bool OneUnit::IsEmptyRange(const YLSRange& range) {
    return range.Kind() == YLS::kInteger && range.m_ZS.m_from == 0 && range.m_ZS.m_to == 0;
}

void OneUnit::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr_w("NAME", NAME);
    // The rate is written twice, as text and as a child; Load reads the child.
    node->set_attr_w("RT", RT.GetText());
    RT.Save(node->add_child("RT"));
    DR.Save(node->add_child("DR"));
    (IsEmptyRange(RG) ? DR : RG).Save(node->add_child("RG"));
    node->set_attr_int("V", V ? 1 : 0);
    node->set_attr_int("F", F ? 1 : 0);
    node->set_attr_int("T", T);
}

bool OneUnit::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Reads into a copy so that a refusal leaves the unit unchanged. Copying and assigning both
    // drop m_bHasValue, hence the explicit transfer here and again after the assignment.
    OneUnit read = *this;
    read.m_bHasValue = m_bHasValue;
    read.NAME = node->get_attr_w("NAME");
    read.V = node->get_attr_int("V") > 0;
    read.F = node->get_attr_int("F") > 0;
    read.T = node->get_attr_int("T");
    try {
        read.RT.Load(node->find_child("RT"));
        read.DR.Load(node->find_child("DR"));
        read.RG.Load(node->find_child("RG"));
        if (!IsNumber(read.RT))
            return false;
        if (IsEmptyRange(read.RG))
            read.RG = read.DR;
        // Has to follow the choice between RG and DR. A product beyond the int range throws here
        // and makes the load fail.
        read.UpdateScaledRange();
    } catch (int) {
        return false;
    }
    *this = read;
    m_bHasValue = read.m_bHasValue;
    return true;
}

void OneUnit::UpdateScaledRange() {
    m_ScaledRg = ScaledRange(RG, RT);
}

// Multiplies both ends of the range by the rate: 1 to 9 at a rate of 1000 gives 1000 to 9000. For
// a rate that is not an integer, each product is turned into a range and the outer ends are taken.
ZSRange OneUnit::ScaledRange(const YLSRange& range, const YLS& rate) {
    if (rate.WO == YLS::kInteger) {
        int64_t low = 0, high = 0;
        if (!WholeScaledRange(range, rate.ZS, low, high))
            throw kNumberOutOfRange;
        return ZSRange(low, high);
    }
    const ZSRange span = range.GetIntRange();
    const int from = static_cast<int>(span.m_from), to = static_cast<int>(span.m_to);
    const ZSRange low(YLS::Mul(YLS(from), rate));
    const ZSRange high(YLS::Mul(YLS(to), rate));
    return ZSRange(low.m_from, high.m_to);
}

// False leaves low and high untouched. A range up to 99 with a rate of 100000000 is refused, as
// 9900000000 does not fit an int.
bool OneUnit::WholeScaledRange(const YLSRange& range, int rate, int64_t& low, int64_t& high) {
    const ZSRange span = range.GetIntRange();
    const int from = static_cast<int>(span.m_from), to = static_cast<int>(span.m_to);
    // Whole products in 64 bits, refused as the fraction product refuses them.
    const int64_t a = int64_t{from} * rate, b = int64_t{to} * rate;
    if (a < INT32_MIN || a > INT32_MAX || b < INT32_MIN || b > INT32_MAX)
        return false;
    low = a;
    high = b;
    return true;
}

YLS OneUnit::DividedRate(const YLS& rate, const YLS& d) {
    YLS quotient = YLS::Div(rate, d);
    // A decimal with nothing after the point becomes an integer, so that the whole-number
    // branches, which test WO for kInteger, apply to the divided rate.
    if (quotient.FractionToDecimal() && quotient.WO == YLS::kDecimal && !quotient.XS.BF &&
        quotient.XS.X == 0)
        quotient = YLS(quotient.XS.Z);
    return quotient;
}

// RG, V and F are not compared: a unit that differs in these alone is the same one, and the
// group's AddUnit refuses it. Two units without names are not the same.
bool OneUnit::SameAs(const OneUnit& other) const {
    return !NAME.empty() && NAME == other.NAME && RT == other.RT && SameRange(DR, other.DR) &&
           T == other.T;
}

namespace {

constexpr const char* kSource = "OneUnit";

// The decimal digits of n, as std::to_wstring writes them, without a text of their own.
void AppendInteger(std::wstring& out, long long n) {
    // 24 places hold the longest case, 19 digits and a sign. The digits are filled in from the
    // back.
    wchar_t digits[24];
    wchar_t* end = digits + std::size(digits);
    wchar_t* at = end;
    // Negating in unsigned arithmetic also works for the lowest long long, whose positive
    // counterpart does not exist in the signed type.
    unsigned long long magnitude =
        n < 0 ? 0ull - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // The test comes last so that 0 still writes one digit.
    do {
        *--at = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0)
        *--at = L'-';
    out.append(at, end);
}

// The value's text, an integer-valued decimal or a fraction without numerator shortened to
// its integer part.
void AppendShortText(std::wstring& out, const YLS& v) {
    if (v.WO == YLS::kInteger)
        AppendInteger(out, v.ZS);
    else if (v.WO == YLS::kDecimal && !v.XS.BF && v.XS.X == 0)
        AppendInteger(out, v.XS.Z);
    else if (v.WO == YLS::kFraction && !v.FS.m_bText && v.FS.m_FengZi == 0)
        AppendInteger(out, v.FS.m_ZhengShu);
    else
        out += v.GetText();
}

// Whether the unit's value in base units lies within its target range; throws what
// BaseBounds throws. The walks ask it for every value, so no range is built.
bool BaseWithinTarget(const OneUnit& unit) {
    int64_t from = 0, to = 0;
    unit.BaseBounds(from, to);
    return from >= unit.m_TargetRg.m_from && to <= unit.m_TargetRg.m_to;
}

// C++ division cuts towards zero, so negative inexact quotients need one less: -7 and 2 give -4.
// CeilDiv adds one for positive ones: 7 and 2 give 4. Both corrections hold for a positive b.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && (a < 0));
}

int64_t CeilDiv(int64_t a, int64_t b) {
    return a / b + ((a % b != 0) && (a > 0));
}

// The value at index k of a walk over classes (modulus >= 1): residues[k mod n] + floor(k / n)
// × modulus, n residues; the values ascend with k.
int64_t ClassValue(const ValueClasses& classes, int64_t k) {
    const auto n = static_cast<int64_t>(classes.residues.size());
    const int64_t q = FloorDiv(k, n);
    return classes.residues[static_cast<size_t>(k - q * n)] + q * classes.modulus;
}

// The least index whose value is at least from, and the greatest whose value is at most to.
int64_t FirstIndexFrom(const ValueClasses& classes, int64_t from) {
    const int64_t q = FloorDiv(from, classes.modulus);
    const auto& r = classes.residues;
    const auto j = std::lower_bound(r.begin(), r.end(), from - q * classes.modulus) - r.begin();
    return q * static_cast<int64_t>(r.size()) + j;
}

// With the same classes an upper bound of 20 gives q = 2 and no residue up to 0, so the index is 2
// × 2 + 0 - 1 = 3, the value 17.
int64_t LastIndexTo(const ValueClasses& classes, int64_t to) {
    const int64_t q = FloorDiv(to, classes.modulus);
    const auto& r = classes.residues;
    const auto j = std::upper_bound(r.begin(), r.end(), to - q * classes.modulus) - r.begin();
    return q * static_cast<int64_t>(r.size()) + j - 1;
}

}  // namespace

std::wstring OneUnit::ToString(bool blank) const {
    std::wstring s;
    AppendText(s, blank);
    return s;
}

void OneUnit::AppendText(std::wstring& out, bool blank) const {
    out += L'[';
    if (blank)
        out += L"___";
    else
        AppendShortText(out, m_RandData);
    out += L'@';
    out += NAME;
    out += L']';
}

// Other kinds go out as their full text, without the shortening that AppendText applies.
void OneUnit::AppendValue(std::wstring& out) const {
    if (m_RandData.WO == YLS::kInteger)
        AppendInteger(out, m_RandData.ZS);
    else
        out += m_RandData.GetText();
}

// Parses "[value@name]": "[20@米]" has its "@" at 3, so the value is the 2 characters from 1 on and
// the name ends before the bracket. Missing brackets are reported and parsing goes on. m_bHasValue
// is left as it was.
bool OneUnit::LoadFromStr(const std::wstring& text) {
    const auto first = text.find_first_not_of(L" \t\r\n");
    const auto last = text.find_last_not_of(L" \t\r\n");
    const std::wstring str =
        first == std::wstring::npos ? std::wstring() : text.substr(first, last - first + 1);
    if (str.size() <= 2)
        SendDiagnostic(kSource, "OneUnit::LoadFromStr", 231, "str.GetLength() > 2");
    if (str.empty() || str.front() != L'[')
        SendDiagnostic(kSource, "OneUnit::LoadFromStr", 232, "str.GetAt(0) == L'['");
    if (str.empty() || str.back() != L']')
        SendDiagnostic(kSource, "OneUnit::LoadFromStr", 233,
                       "str.GetAt(str.GetLength() - 1) == L']'");
    const auto at = str.find(L'@');
    // An "@" before position 2 leaves no room for a value after the bracket; the unit then keeps
    // its value and name.
    if (at == std::wstring::npos || at < 2) {
        SendDiagnostic(kSource, "OneUnit::LoadFromStr", 236, "nPos > 1");
        return true;
    }
    if (!m_RandData.Parse(str.substr(1, at - 1)))
        SendDiagnostic(kSource, "OneUnit::LoadFromStr", 238,
                       "m_RandData.LoadFromStr(str.Mid(1, nPos - 1))");
    // Without a closing bracket the name runs to the end of the text.
    const size_t end = !str.empty() && str.back() == L']' ? str.size() - 1 : str.size();
    NAME = str.substr(at + 1, end > at + 1 ? end - at - 1 : 0);
    return true;
}

YLS OneUnit::GetBaseValue() const {
    return YLS::Mul(m_RandData, RT);
}

ZSRange OneUnit::GetBaseRange() const {
    int64_t from = 0, to = 0;
    BaseBounds(from, to);
    return ZSRange(from, to);
}

void OneUnit::BaseBounds(int64_t& from, int64_t& to) const {
    if (m_RandData.WO == YLS::kInteger && RT.WO == YLS::kInteger) {
        // Exact in 64 bits; the fraction product throws for a result outside the int range.
        const int64_t base = int64_t{m_RandData.ZS} * RT.ZS;
        if (base < INT32_MIN || base > INT32_MAX)
            throw kNumberOutOfRange;
        from = to = base;
        return;
    }
    // An exact value that need not be whole is represented by the bounds of the range built from
    // it.
    const ZSRange range(GetBaseValue());
    from = range.m_from;
    to = range.m_to;
}

// The scaled range was computed with the old rate, so it has to follow at once. The target range
// is left for the next SetTargetBounds.
void OneUnit::DivideRate(const YLS& d) {
    RT = DividedRate(RT, d);
    UpdateScaledRange();
}

ZSRange OneUnit::GetValueRange() const {
    int64_t from = 0, to = 0;
    ValueBounds(from, to);
    return ZSRange(from, to);
}

// A unit with a value counts as that one amount, an open one with all it could carry; the group's
// sums and targets build on this.
void OneUnit::ValueBounds(int64_t& from, int64_t& to) const {
    if (m_bHasValue) {
        BaseBounds(from, to);
        return;
    }
    from = m_ScaledRg.m_from;
    to = m_ScaledRg.m_to;
}

bool OneUnit::SetTargetRg(const ZSRange& src) {
    return SetTargetBounds(src.m_from, src.m_to);
}

// An open unit takes a new target, measured from the scaled range and not from the previous
// target, so repeated calls do not accumulate. A unit with a value keeps its target, and a
// conflict is merely reported.
bool OneUnit::SetTargetBounds(int64_t from, int64_t to) {
    if (!m_bHasValue) {
        // The meet of the scaled range and [from, to], both of which must be valid ranges.
        if (m_ScaledRg.m_from > m_ScaledRg.m_to || from > to)
            throw kZSRangeInvalid;
        m_TargetRg.m_from = std::max(m_ScaledRg.m_from, from);  // a plain interval
        m_TargetRg.m_to = std::min(m_ScaledRg.m_to, to);
    } else if (std::max(m_TargetRg.m_from, from) > std::min(m_TargetRg.m_to, to)) {
        SendDiagnostic(kSource, "OneUnit::SetTargetRg", 124, "(m_TargetRg & src).IsValid()");
    }
    return m_TargetRg.IsValid();
}

bool OneUnit::FirstValue(UnitSearch& row) {
    ZSRange::StopCountdown countdown(row.WalkStop());
    bool drawn = false;
    switch (RG.Kind()) {
        case YLS::kInteger: {
            // Only the values whose base value can lie in the target are walked: with a
            // whole rate r they are [ceil(target.from / r), floor(target.to / r)]; when the
            // row allows only some classes of values (a range without a digit filter), the
            // walk runs over the index k of the classes' values in ascending order.
            // The walk takes the range's filter and bounds (a walk that has the same filter
            // already only takes the bounds below).
            int64_t rate = 0;
            const bool wholeRate = IntegerRate(RT, rate);
            if (!wholeRate || m_ValueWalk.GetFilterText() != RG.m_ZS.GetFilterText() ||
                m_ValueWalk.GetDigitWidth() != RG.m_ZS.GetDigitWidth())
                m_ValueWalk = RG.m_ZS;
            ValueClasses& classes = m_WalkClasses;
            classes.modulus = 1;
            classes.residues.assign(1, 0);
            if (wholeRate) {
                // With a rate of 1000 and a target of 2021 to 3019, the bounds become 3 and 3, so
                // one value is walked instead of the whole range.
                int64_t from = std::max(RG.m_ZS.m_from, CeilDiv(m_TargetRg.m_from, rate));
                int64_t to = std::min(RG.m_ZS.m_to, FloorDiv(m_TargetRg.m_to, rate));
                if (m_ValueWalk.GetFilterText().empty()) {
                    switch (row.ValueStep(*this, classes)) {
                        case UnitSearch::Step::kNone:
                            return false;
                        case UnitSearch::Step::kEvery:
                            // Modulus 0 stands for a single permitted value, held in residues[0].
                            // Both bounds are closed on it, and the classes go back to the
                            // identity so that ClassValue returns the index itself.
                            if (classes.modulus == 0) {
                                from = std::max(from, classes.residues[0]);
                                to = std::min(to, classes.residues[0]);
                                classes.modulus = 1;
                                classes.residues.assign(1, 0);
                            } else {
                                // From here on the bounds are indices, not values; ClassValue
                                // turns them back after each step.
                                const int64_t first = FirstIndexFrom(classes, from);
                                const int64_t last = LastIndexTo(classes, to);
                                if (first >= INT32_MIN && last <= INT32_MAX) {
                                    from = first;
                                    to = last;
                                } else {  // indices a walk cannot hold: every value
                                    classes.modulus = 1;
                                    classes.residues.assign(1, 0);
                                }
                            }
                            break;
                        // The row sets no restriction, and whatever it left in classes must not
                        // affect ClassValue.
                        case UnitSearch::Step::kAny:
                            classes.modulus = 1;
                            classes.residues.assign(1, 0);
                            break;
                    }
                }
                if (from > to)
                    return false;
                m_ValueWalk.SetBounds(ZSRange(from, to));
            }
            drawn = m_ValueWalk.Rand(m_WalkAt, countdown);
            if (drawn)
                SetWhole(m_RandData, static_cast<int>(ClassValue(classes, m_WalkAt)));
            break;
        }
        case YLS::kDecimal: {
            XiaoShu d;
            drawn = RG.m_XS.Rand(d, countdown);
            if (drawn)
                m_RandData.SetXiaoShu(d);
            break;
        }
        default: {
            FengShu f;
            drawn = RG.m_FS.Rand(f, countdown);
            if (drawn)
                m_RandData = YLS(f);
            break;
        }
    }
    if (!drawn)
        return false;
    // The row's count goes up after a successful draw and comes down in NextValue when the walk
    // ends. The early returns above come before this and leave it unchanged.
    m_bHasValue = true;
    row.increace();
    if (BaseWithinTarget(*this) && row.AcceptValue())
        return true;
    // A first value that misses the target or is refused is not the end: the walk goes on from it,
    // and NextValue clears the flag if nothing fits.
    return NextValue(row);
}

bool OneUnit::NextValue(UnitSearch& row) {
    // The walk's steps and the values the target or the row refuse count down one countdown:
    // a decimal or fraction range walks every value and only the target refuses most of them.
    ZSRange::StopCountdown countdown(row.WalkStop());
    for (;;) {
        bool stepped = false;
        // A value of another kind than the range cannot be stepped by its walk, so it ends the
        // walk, as does a row that has ended.
        if (m_RandData.WO == RG.Kind() && !row.Ended()) {
            switch (RG.Kind()) {
                case YLS::kInteger:
                    stepped = m_ValueWalk.Next(m_WalkAt, countdown);
                    // Only the whole number is replaced; the kind test above ensures that
                    // m_RandData already holds an integer.
                    if (stepped)
                        m_RandData.ZS = static_cast<int>(ClassValue(m_WalkClasses, m_WalkAt));
                    break;
                case YLS::kDecimal:
                    stepped = RG.m_XS.Next(m_RandData.XS, countdown);
                    break;
                default:
                    stepped = RG.m_FS.Next(m_RandData.FS, countdown);
                    break;
            }
        }
        if (stepped) {
            if (BaseWithinTarget(*this) && row.AcceptValue())
                return true;
            stepped = !countdown.Over();  // a stop that said over ends the walk
        }
        if (!stepped) {
            // The one exit without a value: clearing the flag is what stops the loop in the
            // group's Split, and the count taken in FirstValue is given back.
            m_bHasValue = false;
            row.decreace();
            return false;
        }
    }
}
