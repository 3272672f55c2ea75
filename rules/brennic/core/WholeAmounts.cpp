#include "rules/brennic/core/WholeAmounts.h"

#include <algorithm>
#include <numeric>
#include <tuple>
#include <utility>

#include "foundation/records/FengShu.h"
#include "rulerows/unitrows/GroupUnit.h"
#include "rulerows/unitrows/UnitSearch.h"

namespace wholeamounts {

namespace {

// Whether a value fits 64 bits with its magnitude: the search's sums almost always do, and
// 64-bit division is many times faster than 128-bit division; and 32 bits, where division is
// faster still.
bool Narrow(Wide v) {
    return v >= -INT64_MAX && v <= INT64_MAX;
}

bool Small(Wide v) {
    return v >= -INT32_MAX && v <= INT32_MAX;
}

// The gcd of the magnitudes (WideGcd), in 64 bits where both fit.
Wide Gcd(Wide a, Wide b) {
    if (Narrow(a) && Narrow(b))
        return std::gcd(static_cast<int64_t>(a), static_cast<int64_t>(b));
    return WideGcd(a, b);
}

// a modulo m (m > 0) in [0, m).
Wide Mod(Wide a, Wide m) {
    if (m == 1)
        return 0;  // as often as not the gcd of the rates
    if (Small(a) && Small(m)) {
        const int32_t r = static_cast<int32_t>(a) % static_cast<int32_t>(m);
        return r < 0 ? r + static_cast<int32_t>(m) : r;
    }
    if (Narrow(a) && Narrow(m)) {
        const int64_t r = static_cast<int64_t>(a) % static_cast<int64_t>(m);
        return r < 0 ? r + static_cast<int64_t>(m) : r;
    }
    const Wide r = a % m;
    return r < 0 ? r + m : r;
}

// a / b truncated (b != 0), in 64 bits where both fit.
Wide Quot(Wide a, Wide b) {
    if (Small(a) && Small(b))
        return static_cast<int32_t>(a) / static_cast<int32_t>(b);
    if (Narrow(a) && Narrow(b))
        return static_cast<int64_t>(a) / static_cast<int64_t>(b);
    return a / b;
}

// The inverse of a modulo m (0 <= a < m, a and m coprime) by the extended Euclid in T.
template <class T>
Wide InverseIn(T a, T m) {
    T r0 = m, r1 = a, s0 = 0, s1 = 1;
    while (r1 != 0) {
        const T q = static_cast<T>(Quot(r0, r1));
        std::tie(r0, r1) = std::make_pair(r1, r0 - q * r1);
        std::tie(s0, s1) = std::make_pair(s1, s0 - q * s1);
    }
    return Mod(s0, m);
}

// The inverse of a modulo m (a and m coprime, m >= 1), in 64 bits where m fits.
Wide Inverse(Wide a, Wide m) {
    if (Narrow(m))
        return InverseIn(static_cast<int64_t>(Mod(a, m)), static_cast<int64_t>(m));
    return InverseIn(Mod(a, m), m);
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

Wide FloorMultiple(Wide a, Wide m) {
    return a - Mod(a, m);
}

Wide CeilMultiple(Wide a, Wide m) {
    return FloorMultiple(a + m - 1, m);
}

// Whether some whole v in [from, to] has rate × v ≡ rest modulo step (step 0: rate × v = rest).
bool WholeSolutionIn(Wide rate, Wide rest, Wide step, int64_t from, int64_t to) {
    if (step != 0) {
        // A span as long as the modulus of the solutions meets every class: only whether
        // there are solutions counts.
        const Wide d = Gcd(rate, step);
        if (d != 1 && Mod(rest, d) != 0)
            return false;
        if ((Wide{to} - from + 1) * d >= step)  // the span is at least step / d
            return true;
    }
    Wide x = 0, m = 0;
    if (!Congruence(rate, rest, step, x, m))
        return false;
    if (m == 0)
        return x >= from && x <= to;
    return from + Mod(x - from, m) <= to;
}

// The classes of v at one split for a walking unit of sign × rate c and the rest −fixed (see
// WalkClasses): count classes (0: none), modulo modulus; the amounts S of the smaller units
// that count are first + i × step.
struct Window {
    Wide count = 1, modulus = 1;  // the default: every value
    Wide rest = 0, g = 1, first = 0, step = 0;

    Window() = default;
    // The window's modulus and a bound of its count, without the classes themselves: count is
    // exact where it is 0 for a rest that no S can meet, or where there are no smaller units;
    // otherwise at least the true count (exact marks which).
    Window(const FreeSet::Split& split, int64_t rate, Wide rest_) : rest(rest_), split_(&split) {
        g = Gcd(rate, split.large);
        modulus = Quot(split.large, g);
        if (split.small == 0) {
            count = Mod(rest, g) == 0 ? 1 : 0;
            exact = true;
            return;
        }
        // S = small × y with small × y ≡ rest modulo g has solutions y modulo g / d, d =
        // gcd(small, g), when d divides rest: S steps by small × g / d.
        const Wide d = Gcd(split.small, g);
        if (d != 1 && Mod(rest, d) != 0) {
            count = 0;
            exact = true;
            return;
        }
        step = split.small * Quot(g, d);
        count = Quot(split.smallHigh - split.smallLow + step, step);  // ⌊span / step⌋ + 1
        exact = false;
    }

    // The exact count and the amounts S = first + i × step.
    void Exact() {
        if (exact)
            return;
        exact = true;
        Wide y0 = 0, my = 0;
        if (!Congruence(split_->small, rest, g, y0, my)) {
            count = 0;
            return;
        }
        first = split_->small * y0;
        first += CeilMultiple(split_->smallLow - first, step);
        count = first > split_->smallHigh ? 0 : Quot(split_->smallHigh - first, step) + 1;
    }

    bool exact = true;
    const FreeSet::Split* split_ = nullptr;

    // Fewer classes than values modulo the modulus, few enough to list, and a modulus a walk
    // holds.
    bool Listable() const { return count <= 256 && count < modulus && modulus <= INT32_MAX; }

    // The residues, ascending and each once, for the unit's sign × rate c.
    void Residues(int64_t c, ValueClasses& out) const {
        // v ≡ (rest − S) / g × inverse modulo the modulus: one step of S moves v by a fixed
        // amount.
        const Wide inverse = Inverse(Mod(Quot(c, g), modulus), modulus);
        const Wide move = Mod(Mod(Quot(step, g), modulus) * inverse, modulus);
        Wide v = Mod(Mod(Quot(rest - first, g), modulus) * inverse, modulus);
        out.modulus = static_cast<int64_t>(modulus);
        out.residues.clear();
        for (Wide i = 0; i < count; ++i) {
            out.residues.push_back(static_cast<int64_t>(v));
            v = v >= move ? v - move : v - move + modulus;
        }
        std::sort(out.residues.begin(), out.residues.end());
        out.residues.erase(std::unique(out.residues.begin(), out.residues.end()),
                           out.residues.end());
    }
};

}  // namespace

void FreeSet::Add(const GroupUnit& g, int sign, const OneUnit* walking) {
    for (const OneUnit& u : g.m_RandOU) {
        if (!m_whole)
            return;
        int64_t rate = 0;
        if (!OneUnit::IntegerRate(u.RT, rate)) {
            m_whole = false;
        } else if (&u == walking) {
            m_walkingSign = sign;
            m_walkingRate = rate;
        } else if (u.m_bHasValue) {
            if (u.m_RandData.WO != YLS::kInteger)
                m_whole = false;
            else
                m_fixed += sign * rate * int64_t{u.m_RandData.ZS};  // ints: within 64 bits
        } else if (u.RG.Kind() != YLS::kInteger || m_count == m_cap) {
            m_whole = false;
        } else {
            const int64_t from = u.RG.m_ZS.m_from, to = u.RG.m_ZS.m_to;
            const Wide a = static_cast<Wide>(sign * rate) * from;  // a whole rate is an int
            const Wide b = static_cast<Wide>(sign * rate) * to;
            m_free[m_count++] = {rate, std::min(a, b), std::max(a, b), sign, from, to};
            m_totalLow += std::min(a, b);
            m_totalHigh += std::max(a, b);
        }
    }
}

void FreeSet::Add(const FreeSet& part, int sign) {
    if (!part.m_whole || m_count + part.m_count > m_cap)
        m_whole = false;
    if (!m_whole)
        return;
    for (size_t i = 0; i < part.m_count; ++i) {
        Unit u = part.m_free[i];
        if (sign < 0) {
            u = {u.rate, -u.high, -u.low, -u.sign, u.from, u.to};
        }
        m_free[m_count++] = u;
        m_totalLow += u.low;
        m_totalHigh += u.high;
    }
    m_fixed += sign * part.m_fixed;
}

FreeSet::Split FreeSet::SplitAt(int64_t t, bool smallGcd) const {
    Split split{0, 0, 0, 0, 0, 0};
    int64_t large = 0, small = 0;
    for (size_t j = 0; j < m_count; ++j) {
        const Unit& u = m_free[j];
        if (u.rate >= t) {
            large = large == u.rate ? large : std::gcd(large, u.rate);
            split.largeLow += u.low;
            split.largeHigh += u.high;
        } else {
            if (smallGcd)
                small = small == u.rate ? small : std::gcd(small, u.rate);
            split.smallLow += u.low;
            split.smallHigh += u.high;
        }
    }
    split.large = large;
    split.small = small;
    return split;
}

const FreeSet::Split& FreeSet::SplitOf(size_t i) const {
    if (!(m_made & (1u << i))) {
        size_t same = 0;  // a unit before it of the same rate shares its split
        while (same < i && m_free[same].rate != m_free[i].rate)
            ++same;
        m_splits[i] = same < i ? SplitOf(same) : SplitAt(m_free[i].rate);
        m_made |= 1u << i;
    }
    return m_splits[i];
}

bool AmountsMeet(const FreeSet& all) {
    if (!all.Whole())
        return true;
    const size_t count = all.Count();
    const Wide fixed = all.Fixed();
    if (count == 0)
        return fixed == 0;
    // Every split from the largest rate down: the larger units' gcd and the smaller units'
    // span follow from the units taken so far.
    size_t order[FreeSet::kMaxFree];
    for (size_t i = 0; i < count; ++i) {
        size_t j = i;
        for (; j > 0 && all.At(order[j - 1]).rate < all.At(i).rate; --j)
            order[j] = order[j - 1];
        order[j] = i;
    }
    int64_t large = 0;
    Wide low = fixed + all.TotalLow(), high = fixed + all.TotalHigh();
    for (size_t j = 0; j < count;) {
        const int64_t t = all.At(order[j]).rate;
        for (; j < count && all.At(order[j]).rate == t; ++j) {
            large = large == 0 ? t : std::gcd(large, t);
            low -= all.At(order[j]).low;
            high -= all.At(order[j]).high;
        }
        if (high - Mod(high, large) < low)
            return false;
    }
    // Each free unit in turn: the others add multiples of the gcd of their rates (the gcds of
    // the units before it and after it).
    int64_t after[FreeSet::kMaxFree + 1];
    after[count] = 0;
    for (size_t j = count; j-- > 0;)
        after[j] = std::gcd(after[j + 1], all.At(j).rate);
    int64_t before = 0;
    for (size_t i = 0; i < count; ++i) {
        const FreeSet::Unit& u = all.At(i);
        const int64_t step = std::gcd(before, after[i + 1]);
        if (!WholeSolutionIn(u.rate, -u.sign * fixed, step, u.from, u.to))
            return false;
        before = std::gcd(before, u.rate);
    }
    return true;
}

bool NarrowSideSum(const FreeSet& side, bool positive, Span& range, size_t maxFree) {
    if (!side.Whole() || side.Count() > maxFree)
        return true;
    const size_t count = side.Count();
    const Wide fixed = side.Fixed();
    Wide lo = positive ? std::max<int64_t>(range.from, 1) : range.from, hi = range.to;
    for (size_t t = 0; t <= count && lo <= hi; ++t) {
        // t == count: no unit counts as large (the plain span of the side).
        Wide large = 0, largeLow = 0, largeHigh = 0, low = fixed, high = fixed;
        if (t < count) {
            const FreeSet::Split& split = side.SplitOf(t);
            large = split.large;
            largeLow = split.largeLow;
            largeHigh = split.largeHigh;
            low += split.smallLow;
            high += split.smallHigh;
        } else {
            low += side.TotalLow();
            high += side.TotalHigh();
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
    range = {static_cast<int64_t>(lo), static_cast<int64_t>(hi)};
    return true;
}

Classes WalkClasses(const FreeSet& others, ValueClasses& out) {
    if (!others.Whole() || others.WalkingSign() == 0)
        return Classes::kAny;
    const int sign = others.WalkingSign();
    const int64_t rate = others.WalkingRate();
    // The walking unit's sign × rate × v closes the equation with what the free units add.
    const Wide rest = -others.Fixed();
    if (others.Count() == 0) {
        if (Mod(rest, rate) != 0)
            return Classes::kNone;
        const Wide v = Quot(rest, rate) * sign;
        if (v > INT32_MAX || v < INT32_MIN)
            return Classes::kAny;
        out.modulus = 0;
        out.residues.assign(1, static_cast<int64_t>(v));
        return Classes::kEvery;
    }
    // The split at the least rate first (the plain congruence), then any split whose classes
    // are a smaller part of all values, each rate once.
    const size_t count = others.Count();
    size_t least = 0;
    for (size_t i = 1; i < count; ++i)
        if (others.At(i).rate < others.At(least).rate)
            least = i;
    // Windows are compared by their bound; the one taken is made exact (and the plain
    // congruence kept when the exact one is no better).
    FreeSet::Split splits[FreeSet::kMaxFree];
    Window plain, best;
    for (size_t n = 0; n < count; ++n) {
        const size_t i = n == 0 ? least : n - (n <= least ? 1 : 0);
        bool seen = n > 0 && others.At(i).rate == others.At(least).rate;
        for (size_t j = 0; j < i && !seen; ++j)
            seen = others.At(j).rate == others.At(i).rate;
        if (seen)
            continue;
        splits[n] = others.SplitAt(others.At(i).rate, true);
        const Window w(splits[n], rate, rest);
        if (w.count == 0)
            return Classes::kNone;  // no value of the unit can close the equation
        if (n == 0)
            plain = w;  // exact: the least rate has no smaller units
        if (w.Listable() && (!best.Listable() || w.count * best.modulus < best.count * w.modulus))
            best = w;
    }
    best.Exact();
    if (best.count == 0)
        return Classes::kNone;
    if (!best.Listable() ||
        (plain.Listable() && best.count * plain.modulus >= plain.count * best.modulus))
        best = plain;
    if (!best.Listable())
        return Classes::kAny;
    best.Residues(sign * rate, out);
    return Classes::kEvery;
}

}  // namespace wholeamounts
