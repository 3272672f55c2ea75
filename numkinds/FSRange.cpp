/*
 * Draws fractions from three part ranges under the relation flags in m_C and works out which
 * integers such fractions lie between. Rand draws a whole part and a denominator, and NumeratorFor
 * then prepares m_work, the numerators that suit this denominator. Next goes on from that state,
 * so a Rand on the same object has to come first. Loading, changing bounds and narrowing build a
 * separate range through the Unchecked constructor and leave this one alone until the result is
 * known to be good.
 */
#include "numkinds/FSRange.h"

#include <algorithm>
#include <optional>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumText.h"

namespace {

// The largest numerator that "numerator > denominator" admits when drawing.
constexpr int64_t kNumeratorCeiling = 1000000000;

// The integer span of the fraction 0&n/d: [w, w + 1] when a proper part remains.
ZSRange FractionSpan(int64_t n, int64_t d) {
    if (d == 0)
        throw kFengShuZeroDenominator;
    // The wider type keeps the negation below from overflowing when a value is the smallest
    // int64_t.
    __int128 num = n, den = d;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 whole = num / den;
    __int128 rest = num % den;
    // Division cuts toward zero, so a negative remainder means the quotient is one too high for a
    // floor: -7/2 gives -3 rest -1, corrected to -4 rest 1, and the span is [-4, -3].
    if (rest < 0) {
        whole -= 1;
        rest += den;
    }
    const int64_t w = static_cast<int64_t>(whole);
    return ZSRange(w, rest > 0 ? w + 1 : w);
}

}  // namespace

FSRange::FSRange() : m_FM(1, 1) {}

FSRange::FSRange(const ZSRange& whole, const ZSRange& numerator, const ZSRange& denominator)
    : m_ZS(whole), m_FZ(numerator), m_FM(denominator) {
    IsValid(true);
}

FSRange::FSRange(const FSRange& other) {
    other.IsValid(true);
    Assign(other);
}

FSRange::FSRange(const FSRange& other, const ZSRange& wholeBounds, Unchecked) {
    Assign(other);
    // Possibly empty: written as they are; the part keeps its filter.
    m_ZS.m_from = wholeBounds.m_from;
    m_ZS.m_to = wholeBounds.m_to;
}

FSRange& FSRange::operator=(const FSRange& other) {
    other.IsValid(true);
    if (this != &other)
        Assign(other);
    return *this;
}

// m_work stays behind, so after an assignment it still belongs to the target's earlier walk, and
// Rand must run before Next.
void FSRange::Assign(const FSRange& other) {
    m_ZS = other.m_ZS;
    m_FZ = other.m_FZ;
    m_FM = other.m_FM;
    m_C = other.m_C;
}

// The relation tests compare bounds only, not filters, so a valid range may still yield no
// fraction. Numerators [5, 9] over denominators [2, 4] fail with flags 9, since 5 < 4 is false,
// but pass with flag 4, since 9 > 2. Flag 8 alone names no relation and is never valid.
bool FSRange::IsValid(bool throwIfInvalid) const {
    bool valid = m_ZS.IsValid() && m_FZ.IsValid() && m_FM.IsValid();
    if (valid) {
        const bool less = (m_C & 1) && m_FZ.m_from < m_FM.m_to;
        const bool equal =
            (m_C & 2) && std::max(m_FZ.m_from, m_FM.m_from) <= std::min(m_FZ.m_to, m_FM.m_to);
        const bool greater = (m_C & 4) && m_FZ.m_to > m_FM.m_from;
        valid = less || equal || greater;
    }
    if (!valid && throwIfInvalid)
        throw kFSRangeInvalid;
    return valid;
}

void FSRange::Save(serialize_utf8* node) const {
    if (!node)
        return;
    IsValid(true);
    m_ZS.Save(node->add_child("ZS"));
    m_FZ.Save(node->add_child("FZ"));
    m_FM.Save(node->add_child("FM"));
    node->set_attr_int("C", m_C);
}

bool FSRange::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Starting from a copy of the current state lets a missing child keep its range, and a throw
    // from a part or from the final check leaves this object as it was.
    FSRange read(*this, m_ZS, Unchecked{});
    if (serialize_utf8* zs = node->find_child("ZS"))
        read.m_ZS.Load(zs);
    if (serialize_utf8* fz = node->find_child("FZ"))
        read.m_FZ.Load(fz);
    if (serialize_utf8* fm = node->find_child("FM"))
        read.m_FM.Load(fm);
    read.m_C = node->get_attr_int("C");
    if (read.m_C == 0)
        read.m_C = 9;
    read.IsValid(true);
    Assign(read);
    return true;
}

std::wstring FSRange::GetConditionText() const {
    std::wstring text;
    if (m_C & 8)
        text += L"\u7B80";  // 简
    switch (m_C & 7) {
        case 1:
            text += L"\uFF1C";  // ＜
            break;
        case 2:
            text += L"\uFF1D";  // ＝
            break;
        case 3:
            text += L"\u2264";  // ≤
            break;
        case 4:
            text += L"\uFF1E";  // ＞
            break;
        case 5:
            text += L"\u2260";  // ≠
            break;
        case 6:
            text += L"\u2265";  // ≥
            break;
        default:
            break;
    }
    return text;
}

std::wstring FSRange::GetText() const {
    if (!IsValid(false))
        return numtext::kInvalidRange;
    return m_ZS.GetText() + L"&&" + m_FZ.GetText() + L"/" + m_FM.GetText() + GetConditionText();
}

ZSRange FSRange::GetIntRange() const {
    IsValid(true);
    const int64_t w1 = m_ZS.m_from;
    const int64_t w2 = m_ZS.m_to;
    std::optional<ZSRange> u;
    if (m_C & 1)
        u = ZSRange(w1, w2 + 1);
    if (m_C & 2) {
        // An equal numerator and denominator add exactly 1 to the whole part, hence both bounds
        // move up by one.
        const ZSRange e(w1 + 1, w2 + 1);
        u = u ? ZSRange::Union(*u, e) : e;
    }
    if (m_C & 4) {
        // For positive parts the extremes are the smallest numerator over the largest denominator
        // and the reverse. Whole [0, 2], numerators [3, 7] and denominators [2, 4] with flag 4
        // give 3/4 -> [0, 1] and 7/2 -> [3, 4], so the result is [0, 6].
        const ZSRange a = FractionSpan(m_FZ.m_from, m_FM.m_to);
        const ZSRange b = FractionSpan(m_FZ.m_to, m_FM.m_from);
        const ZSRange i(std::min(a.m_from, b.m_from) + w1, std::max(a.m_to, b.m_to) + w2);
        return u ? ZSRange::Union(*u, i) : i;
    }
    return *u;  // a valid range has at least one relation flag
}

bool FSRange::operator==(const FSRange& other) const {
    other.IsValid(true);
    return m_ZS.m_from == other.m_ZS.m_from && m_ZS.m_to == other.m_ZS.m_to &&
           m_FZ.m_from == other.m_FZ.m_from && m_FZ.m_to == other.m_FZ.m_to &&
           m_FM.m_from == other.m_FM.m_from && m_FM.m_to == other.m_FM.m_to;
}

// Narrows the numerator range to what the flags allow for this denominator, then walks it until
// MatchCondition accepts a value. With denominator 5 and flags 3 the allowed span is 0 to 5, so
// numerators [3, 9] are cut to [3, 5]. On success m_work stays in mid-walk for NextWalk to
// continue.
template <bool kAsks>
bool FSRange::NumeratorFor(FengShu& f, ZSRange::StopCountdown* countdown) {
    try {
        const int64_t den = f.m_FengMu;
        std::optional<ZSRange> allowed;
        if (m_C & 1)
            allowed = ZSRange(0, den - 1);
        if (m_C & 2) {
            const ZSRange equal(den, den);
            allowed = allowed ? ZSRange::Union(*allowed, equal) : equal;
        }
        if (m_C & 4) {
            const ZSRange greater(den + 1, kNumeratorCeiling);
            allowed = allowed ? ZSRange::Union(*allowed, greater) : greater;
        }
        if (!allowed)
            return false;
        const ZSRange cut = ZSRange::Intersect(m_FZ, *allowed);
        if (!cut.IsValid())
            return false;
        // Copying m_FZ whole before writing the cut bounds brings its filter along.
        m_work = m_FZ;
        m_work.m_from = cut.m_from;
        m_work.m_to = cut.m_to;
        if (!m_work.RandWith<kAsks>(f.m_FengZi, countdown))
            return false;
        while (!f.MatchCondition(m_C)) {
            // kAsks has to be tested first, because countdown is null in the walks without a stop.
            if ((kAsks && countdown->Over()) || !m_work.NextWith<kAsks>(f.m_FengZi, countdown))
                return false;
        }
        return true;
    } catch (int) {
        // A number error thrown on the way counts as no numerator for this denominator, so the
        // callers step on to the next one.
        return false;
    }
}

// Rand and Next work on a copy of the parts and hand it over only on success, so a fraction
// the caller holds never takes a denominator of 0 on the way.
template <bool kAsks>
bool FSRange::RandWalk(FengShu& f, ZSRange::StopCountdown* countdown) {
    IsValid(true);
    FengShu w;
    if (!m_ZS.RandWith<kAsks>(w.m_ZhengShu, countdown) ||
        !m_FM.RandWith<kAsks>(w.m_FengMu, countdown))
        return false;
    // With numerator 3 and flags 9 a drawn denominator of 2 allows only 0 and 1, so the
    // denominator steps on until one such as 4 admits 3.
    while (!NumeratorFor<kAsks>(w, countdown)) {
        if ((kAsks && countdown->Over()) || !m_FM.NextWith<kAsks>(w.m_FengMu, countdown))
            return false;
    }
    f = w;
    return true;
}

// Works like an odometer: when the whole part runs out it is drawn anew and the numerator steps,
// and when m_work runs out the denominator steps and NumeratorFor refills m_work. Only the three
// numbers are taken from f; the other fields of w keep their defaults.
template <bool kAsks>
bool FSRange::NextWalk(FengShu& f, ZSRange::StopCountdown* countdown) {
    IsValid(true);
    FengShu w;
    w.m_ZhengShu = f.m_ZhengShu;
    w.m_FengZi = f.m_FengZi;
    w.m_FengMu = f.m_FengMu;
    if (m_ZS.NextWith<kAsks>(w.m_ZhengShu, countdown)) {
        f = w;
        return true;
    }
    // A false from the part walk means either its end or a stop. Only a true end may start the
    // whole part over.
    if ((kAsks && countdown->Stopped()) || !m_ZS.RandWith<kAsks>(w.m_ZhengShu, countdown))
        return false;
    while (m_work.NextWith<kAsks>(w.m_FengZi, countdown)) {
        if (w.MatchCondition(m_C)) {
            f = w;
            return true;
        }
        if (kAsks && countdown->Over())
            return false;
    }
    // Likewise a stop must not be taken for the end of the numerators, or the walk would go on to
    // another denominator.
    if (kAsks && countdown->Stopped())
        return false;
    while (m_FM.NextWith<kAsks>(w.m_FengMu, countdown)) {
        if (NumeratorFor<kAsks>(w, countdown)) {
            f = w;
            return true;
        }
        if (kAsks && countdown->Over())
            return false;
    }
    return false;
}

bool FSRange::Rand(FengShu& f) {
    return RandWalk<false>(f, nullptr);
}

bool FSRange::Next(FengShu& f) {
    return NextWalk<false>(f, nullptr);
}

bool FSRange::Rand(FengShu& f, ZSRange::StopCountdown& countdown) {
    return countdown.Asks() ? RandWalk<true>(f, &countdown) : Rand(f);
}

bool FSRange::Next(FengShu& f, ZSRange::StopCountdown& countdown) {
    return countdown.Asks() ? NextWalk<true>(f, &countdown) : Next(f);
}

void FSRange::SetBounds(const FSRange& other) {
    FSRange read(*this, m_ZS, Unchecked{});
    read.m_ZS.SetBounds(other.m_ZS);
    read.m_FZ.SetBounds(other.m_FZ);
    read.m_FM.SetBounds(other.m_FM);
    // New bounds can contradict the flags that stay, so the combination is checked before it
    // replaces this range.
    read.IsValid(true);
    Assign(read);
}

FSRange FSRange::NarrowToIntRange(const ZSRange& r) const {
    IsValid(true);
    if (!r.IsValid())
        throw kZSRangeInvalid;
    // With the whole part held at [0, 0], GetIntRange returns the span of the proper parts alone,
    // [0, 1] when only flag 1 relates the parts.
    const ZSRange properSpan = FSRange(*this, ZSRange(0, 0), Unchecked{}).GetIntRange();
    // The Unchecked constructor lets an empty result out without a throw. The caller may move it,
    // but copying it while it is invalid throws kFSRangeInvalid.
    return FSRange(*this, ZSRange::Intersect(m_ZS, ZSRange::Sub(r, properSpan)), Unchecked{});
}

bool FSRange::Contains(const FengShu& f) const {
    IsValid(true);
    // A text-form fraction skips this test and is judged by its three numbers like the others.
    if (!f.m_bText && f.m_FengMu == 0)
        throw kFengShuZeroDenominator;
    return m_ZS.Contains(f.m_ZhengShu) && m_FZ.Contains(f.m_FengZi) && m_FM.Contains(f.m_FengMu);
}
