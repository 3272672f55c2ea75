/*
 * Describes the set of values an operand may take, as an integer, decimal or fraction range picked
 * by kind, and forwards most work to that range. It draws random members, tests membership, and
 * looks for a way to write a given value that lies in the range. That last search is simple for
 * integers and decimals, which have one candidate form, while FitFraction walks through the equal
 * forms of a fraction. A set of used texts, shared between calls by the caller, keeps the same
 * form from being given twice.
 */
#include "numkinds/YLSRange.h"

#include <algorithm>
#include <climits>

#include "foundation/codec/DecimalText.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

using Wide = __int128;

// Ceiling of a / b for b > 0.
Wide CeilDiv(Wide a, Wide b) {
    // Division truncates toward zero, which already rounds a negative quotient up: -7 / 3 gives
    // -2. A positive one needs the added b - 1: 7 / 3 becomes 9 / 3 = 3.
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

bool FitsInt(Wide v) {
    return v >= INT_MIN && v <= INT_MAX;
}

}  // namespace

YLSRange::YLSRange(const ZSRange& range) : m_ZS(range), WO(YLS::kInteger) {}

YLSRange::YLSRange(const XSRange& range) : m_XS(range), WO(YLS::kDecimal) {}

YLSRange::YLSRange(const FSRange& range) : m_FS(range), WO(YLS::kFraction) {}

YLSRange& YLSRange::operator=(const YLSRange& other) {
    if (this != &other) {
        XSRange xs(other.m_XS);  // both checks run before anything changes
        FSRange fs(other.m_FS);
        m_ZS = other.m_ZS;
        m_XS = std::move(xs);
        m_FS = std::move(fs);
        WO = other.WO;
    }
    return *this;
}

// Looks only at the part in force. The integer case throws instead of returning false, since Load,
// Save and NarrowToIntRange ignore the result.
bool YLSRange::IsValid() const {
    switch (Kind()) {
        case YLS::kInteger:
            if (!m_ZS.IsValid())
                throw kZSRangeInvalid;
            return true;
        case YLS::kDecimal:
            return m_XS.IsValid(true);
        default:
            return m_FS.IsValid(true);
    }
}

bool YLSRange::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Reading into a copy keeps the other parts, and the check below runs before this range is
    // replaced.
    YLSRange read(*this);
    read.WO = node->get_attr_int("WO");
    switch (read.Kind()) {
        case YLS::kInteger:
            read.m_ZS.Load(node->find_child("ZS"));
            break;
        case YLS::kDecimal:
            read.m_XS.Load(node->find_child("XS"));
            break;
        default:
            read.m_FS.Load(node->find_child("FS"));
            break;
    }
    read.IsValid();
    *this = std::move(read);
    return true;
}

void YLSRange::Save(serialize_utf8* node) const {
    // Placed ahead of the null test, so an invalid integer range throws even without a node to
    // write to.
    IsValid();
    if (!node)
        return;
    node->set_attr_int("WO", WO);
    switch (Kind()) {
        case YLS::kInteger:
            m_ZS.Save(node->add_child("ZS"));
            break;
        case YLS::kDecimal:
            m_XS.Save(node->add_child("XS"));
            break;
        default:
            m_FS.Save(node->add_child("FS"));
            break;
    }
}

std::wstring YLSRange::GetText() const {
    switch (Kind()) {
        case YLS::kInteger:
            return m_ZS.GetText();
        case YLS::kDecimal:
            return m_XS.GetText();
        default:
            return m_FS.GetText();
    }
}

ZSRange YLSRange::GetIntRange() const {
    switch (Kind()) {
        case YLS::kInteger:
            return m_ZS;
        case YLS::kDecimal:
            return m_XS.GetIntRange();
        default:
            return m_FS.GetIntRange();
    }
}

void YLSRange::SetBounds(const YLSRange& other) {
    // The kind of this range alone picks the part; the kind of the other range is not consulted.
    switch (Kind()) {
        case YLS::kInteger:
            m_ZS.SetBounds(other.m_ZS);
            break;
        case YLS::kDecimal:
            m_XS.SetBounds(other.m_XS);
            break;
        default:
            m_FS.SetBounds(other.m_FS);
            break;
    }
}

YLSRange YLSRange::NarrowToIntRange(const ZSRange& r) const {
    IsValid();
    YLSRange narrowed(*this);
    switch (Kind()) {
        case YLS::kInteger: {
            const ZSRange cut = ZSRange::Intersect(m_ZS, r);
            narrowed.m_ZS.m_from = cut.m_from;  // the filter stays
            narrowed.m_ZS.m_to = cut.m_to;
            break;
        }
        case YLS::kDecimal:
            narrowed.m_XS = m_XS.NarrowToIntRange(r);
            break;
        default:
            narrowed.m_FS = m_FS.NarrowToIntRange(r);
            break;
    }
    return narrowed;
}

bool YLSRange::Rand(YLS& out) {
    ZSRange::StopCountdown none;
    return Rand(out, none);
}

bool YLSRange::Rand(YLS& out, ZSRange::StopCountdown& countdown) {
    // Set before the draw, so after a false result out may already have the new kind together with
    // an older value.
    out.WO = Kind();
    switch (out.WO) {
        case YLS::kInteger:
            return m_ZS.Rand(out.ZS, countdown);
        case YLS::kDecimal: {
            XiaoShu d;
            if (!m_XS.Rand(d, countdown))
                return false;
            out.XS = d;
            return true;
        }
        default: {
            FengShu f;
            if (!m_FS.Rand(f, countdown))
                return false;
            out.FS = f;
            return true;
        }
    }
}

bool YLSRange::CanFit(const FengShu& f) const {
    ZSRange::StopCountdown none;
    return CanFit(f, none);
}

bool YLSRange::FitValue(const FengShu& f, YLS& out, std::set<std::wstring>& used) const {
    ZSRange::StopCountdown none;
    return FitValue(f, out, used, none);
}

bool YLSRange::FitFraction(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                           ZSRange::StopCountdown& countdown) const {
    // Decides once whether the countdown is polled. In the false instance kAsks stops each test
    // before the pointer is used, which is why nullptr can be passed.
    return countdown.Asks() ? FitFraction<true>(f, out, used, &countdown)
                            : FitFraction<false>(f, out, used, nullptr);
}

bool YLSRange::CanFit(const FengShu& f, ZSRange::StopCountdown& countdown) const {
    switch (Kind()) {
        case YLS::kInteger: {
            // Reduction shows whether the value is whole: 6/3 becomes 2&0/1 and is looked up as 2.
            const FengShu s = f.GetSimplest();
            return !s.m_bText && s.m_FengZi == 0 && m_ZS.Contains(s.m_ZhengShu);
        }
        case YLS::kDecimal: {
            XiaoShu d;
            return f.ToXiaoShu(d) && m_XS.Contains(d);
        }
        default: {
            // An empty set excludes no form, so the search answers whether any form fits at all.
            std::set<std::wstring> none;
            YLS out;
            return FitFraction(f, out, none, countdown);
        }
    }
}

bool YLSRange::FitValue(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                        ZSRange::StopCountdown& countdown) const {
    switch (Kind()) {
        case YLS::kInteger: {
            const FengShu s = f.GetSimplest();
            if (s.m_bText || s.m_FengZi != 0 || !m_ZS.Contains(s.m_ZhengShu))
                return false;
            const std::wstring text = DecimalText(s.m_ZhengShu);
            // An integer has just one text, so a used one ends the attempt. The fraction search
            // goes on to another form instead.
            if (used.count(text))
                return false;
            out.ZS = s.m_ZhengShu;
            out.WO = YLS::kInteger;
            used.insert(text);
            return true;
        }
        case YLS::kDecimal: {
            XiaoShu d;
            if (!f.ToXiaoShu(d) || !m_XS.Contains(d))
                return false;
            const std::wstring text = d.GetText();
            if (used.count(text))
                return false;
            // Stored before its text is recorded, so a throw here does not mark the text as used.
            out.SetXiaoShu(d);
            used.insert(text);
            return true;
        }
        default:
            return FitFraction(f, out, used, countdown);
    }
}

// Tries the forms i & num/den of the value, where den = sfm * k and num = ((sz - i) * sfm + sfz) *
// k. For 2&1/3, k = 2 and i = 1 give 1&8/6. Smaller k come first, and for each k the whole part
// falls from its highest allowed value, so forms near the lowest one are preferred.
template <bool kAsks>
bool YLSRange::FitFraction(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                           ZSRange::StopCountdown* countdown) const {
    const FengShu s = f.GetSimplest();
    if (s.m_bText)
        return false;
    const ZSRange& whole = m_FS.m_ZS;
    const ZSRange& nums = m_FS.m_FZ;
    const ZSRange& dens = m_FS.m_FM;
    const int flags = m_FS.m_C;
    // The low three bits allow a numerator below (1), equal to (2) or above (4) the denominator.
    const int rel = flags & 7;
    const int64_t sz = s.m_ZhengShu;
    const int64_t sfz = s.m_FengZi;  // 0 <= sfz < sfm
    const int64_t sfm = s.m_FengMu;
    // Leaves early when no allowed relation can occur. A numerator below the denominator needs i =
    // sz, an equal one needs a whole value, and a larger one needs room for a whole part under sz.
    if (!(((flags & 1) && sz <= whole.m_to) || ((flags & 2) && sfz == 0) ||
          ((flags & 4) && sz > whole.m_from)))
        return false;

    // Denominators sfm·k; k below kFirst gives one below the denominator range.
    int64_t kLast = dens.m_to / sfm;
    // Bit 8 admits only k = 1, the denominator of the lowest form.
    if (flags & 8)
        kLast = std::min<int64_t>(kLast, 1);
    // With denominators from 10 and sfm 3 the first k is 4, giving 12.
    const int64_t kFirst = std::max<int64_t>(1, static_cast<int64_t>(CeilDiv(dens.m_from, sfm)));
    // A whole part above sz would need a negative numerator, so the search starts no higher than
    // sz.
    const int64_t iFirst = std::min(sz, whole.m_to);
    const int64_t iLowest = std::max<int64_t>(whole.m_from, INT_MIN);
    // The relation bounds the whole parts: a numerator below the denominator only at i = sz,
    // one equal to it only at i = sz − 1 of a whole value; below that every form is improper.
    // So without improper forms a denominator that finds nothing there goes on to the next.
    const int64_t iLast =
        (rel & 4) ? iLowest : std::max<int64_t>(iLowest, (rel & 2) && sfz == 0 ? sz - 1 : sz);
    // The numerator at iFirst for k = 1; numerators grow with k and as i falls.
    const Wide base = Wide(sz - iFirst) * sfm + sfz;
    const bool zeroNumeratorFits = (flags & 1) && nums.Contains(0);

    for (int64_t k = kFirst; k <= kLast; ++k) {
        if (kAsks && countdown->Over())
            return false;
        if (base * k > nums.m_to)
            break;  // every numerator of this and every larger k is too large
        // With base 0 the numerator at iFirst is 0 and the next lower whole part already gives sfm
        // * k.
        if (base == 0 && Wide(sfm) * k > nums.m_to && !zeroNumeratorFits)
            break;  // only the numerator 0 could remain, and it cannot be used
        const int64_t den = sfm * k;
        // A refused denominator rules out this k only; a larger one may pass.
        if (!dens.Contains(den))
            continue;
        for (int64_t i = iFirst; i >= iLast; --i) {
            if (kAsks && countdown->Over())
                return false;
            // At i = sz the numerator is sfz * k, below the denominator, which relation 4 alone
            // does not allow.
            if (rel == 4 && i == sz)
                continue;
            const Wide num = (Wide(sz - i) * sfm + sfz) * k;
            if (num > nums.m_to)
                break;  // smaller whole parts only give larger numerators
            if (num < nums.m_from) {
                // Go straight to the first whole part whose numerator reaches the range.
                const Wide t = CeilDiv(CeilDiv(nums.m_from, k) - sfz, sfm);
                // t is the smallest sz - i whose numerator reaches the range. With nums from 20, k
                // 1, sz 9, sfz 1 and sfm 3, t is 7 and the target 2: i = 3 gives 19, i = 2 gives
                // 22. The lower limit iLast - 1 ends the loop when the target lies below iLast.
                const Wide target = std::max<Wide>(Wide(sz) - t, Wide(iLast) - 1);
                // One above the target, because the loop's own decrement then lands on it.
                if (target < i - 1)
                    i = static_cast<int64_t>(target) + 1;
                continue;
            }
            if (!whole.PassFilter(i))
                continue;  // a whole part the filter refuses; a lower one may pass
            // The fit tests must precede the casts below, which would otherwise cut off large
            // values.
            if (!nums.PassFilter(static_cast<int64_t>(num)) || !FitsInt(i) || !FitsInt(num) ||
                !FitsInt(den))
                continue;
            FengShu candidate;
            candidate.m_ZhengShu = static_cast<int>(i);
            candidate.m_FengZi = static_cast<int>(num);
            candidate.m_FengMu = static_cast<int>(den);
            // The loop limits only narrow the search. Under relation 4 a whole value still arrives
            // here with num equal to den at i = sz - 1, so the finished candidate is matched
            // against the full flags.
            if (!candidate.MatchCondition(flags))
                continue;
            const std::wstring text = candidate.GetText();
            // A used form does not end the search: with 1/2 taken, 2/4 may still be found.
            if (used.count(text))
                continue;
            out.FS = candidate;
            out.WO = YLS::kFraction;
            used.insert(text);
            return true;
        }
    }
    return false;
}

bool YLSRange::Contains(const YLS& value, YLS& work) const {
    // The caller receives the value in work, converted toward the kind of this range, even when
    // the answer is false.
    work = value;
    switch (WO) {
        case YLS::kInteger: {
            const bool converted = work.FractionToDecimal();
            // 3.00 becomes the integer 3, while 7/2 becomes 3.5, stays a decimal and is refused.
            // The text flag is tested because a text form's numbers are not what it shows.
            if (converted && work.WO == YLS::kDecimal && !work.XS.BF && work.XS.X == 0) {
                work.ZS = work.XS.Z;
                work.WO = YLS::kInteger;
            }
            return work.WO == YLS::kInteger && m_ZS.m_from <= work.ZS && work.ZS <= m_ZS.m_to &&
                   m_ZS.PassFilter(work.ZS);
        }
        case YLS::kDecimal:
            // Only fractions are converted, so an integer is never a member of a decimal range.
            work.FractionToDecimal();
            return work.WO == YLS::kDecimal && m_XS.Contains(work.XS);
        case YLS::kFraction: {
            // Integers and decimals are tested through their equal fraction; the integer 3 is
            // looked up as 3&0/1.
            const FengShu f = work.ToFengShu();
            work.FS = f;
            work.WO = YLS::kFraction;
            return m_FS.Contains(f);
        }
        default:
            return false;
    }
}
