#pragma once
// WholeAmounts: the whole-number reasoning of the unit search. In a search of whole values and
// whole rates (every rate divided by the smallest chosen one) each unit of a term adds sign ×
// rate × value to the equation LL ± LR − RL ∓ RR = 0: a unit with a value a fixed amount, a free
// unit any amount of its range.
//
// FreeSet gathers the units of some terms: the sum of the valued ones and the free ones with
// the spans of their amounts. It is whole only when every rate is a whole number of at least 1,
// every value is whole and every free unit's range is an integer range (and no more than its
// cap are free); the tests below apply only to a whole set (callers let the rest pass).
//
// A free rate t splits the free units: those of rate t and above add a multiple of the gcd of
// their rates, the smaller ones an amount within the span of theirs and a multiple of the gcd
// of their rates (Split). The sets are small (a few units), so a split is worked out where it
// is asked for, and kept for each free unit of a set that is asked again (SplitOf).
#include <cstddef>
#include <cstdint>

class GroupUnit;
class OneUnit;
struct ValueClasses;

namespace wholeamounts {

using Wide = __int128;

// A plain integer interval.
struct Span {
    int64_t from, to;
    bool IsValid() const { return from <= to; }
};

class FreeSet {
public:
    static constexpr size_t kMaxFree = 12;

    struct Unit {
        int64_t rate;
        Wide low, high;  // the span of sign × rate × value
        int sign;
        int64_t from, to;  // the range of its values
    };
    struct Split {
        Wide large, small;  // the gcds of the rates at or above t and of those below (0: none)
        Wide largeLow, largeHigh, smallLow, smallHigh;  // the spans of their amounts
    };

    explicit FreeSet(size_t cap = kMaxFree) : m_cap(cap < kMaxFree ? cap : kMaxFree) {}

    // Adds the chosen units of a term with the term's sign; the unit `walking` (when it is one
    // of them) is not added but noted (WalkingSign, WalkingRate).
    void Add(const GroupUnit& g, int sign, const OneUnit* walking = nullptr);
    // Adds the units of another set, their signs times sign.
    void Add(const FreeSet& part, int sign);

    bool Whole() const { return m_whole; }
    size_t Count() const { return m_count; }
    const Unit& At(size_t i) const { return m_free[i]; }
    Wide Fixed() const { return m_fixed; }
    int WalkingSign() const { return m_walkingSign; }
    int64_t WalkingRate() const { return m_walkingRate; }
    // The span of all free units' amounts.
    Wide TotalLow() const { return m_totalLow; }
    Wide TotalHigh() const { return m_totalHigh; }

    // The split of the free units at rate t; the gcd of the smaller units' rates only when
    // asked for (else 0).
    Split SplitAt(int64_t t, bool smallGcd = false) const;
    // SplitAt the rate of free unit i, made once for the set (the set must not change after).
    const Split& SplitOf(size_t i) const;

private:
    size_t m_cap;
    Unit m_free[kMaxFree];
    size_t m_count = 0;
    Wide m_fixed = 0;
    bool m_whole = true;
    int m_walkingSign = 0;
    int64_t m_walkingRate = 0;
    Wide m_totalLow = 0, m_totalHigh = 0;
    mutable Split m_splits[kMaxFree];  // made where m_made has the unit's bit
    mutable uint32_t m_made = 0;
};

// Whether the free units of a whole set that holds every used term can still close the
// equation: at every split, the fixed sum and the smaller units must reach a multiple of the
// larger units' gcd within the span of their amounts; and each free unit must have a value v
// in its range with rate × v meeting the others' gcd (equal to the rest when no other unit is
// free). True for a set that is not whole.
bool AmountsMeet(const FreeSet& all);

// Narrows range to the sums a side's set (its terms with their signs as the side adds them)
// can reach with whole values: at every split, the larger units add a multiple of their gcd
// within their span, the fixed sum and the smaller units an amount within the span of theirs;
// only the multiples that bring the side into range can occur; with positive, only sums above
// 0. The splits are taken at the rates of the free units in their order, then the plain span
// of the side. False when no sum in range remains; true and range unchanged for a set that is
// not whole, or that has more than maxFree free units.
bool NarrowSideSum(const FreeSet& side, bool positive, Span& range,
                   size_t maxFree = FreeSet::kMaxFree);

// The classes of values (ValueClasses) a walking unit can take so that the others (a whole set
// of every other unit of the used terms) can close the equation: at a split, sign × rate × v
// must be −fixed less the smaller units' amount S, modulo the larger units' gcd L; with
// g = gcd(rate, L), only the S ≡ −fixed modulo g occur, each giving one class of v modulo L / g.
// The split at the least rate (the plain congruence) is taken unless another one's classes are
// a smaller part of all values, few enough to list (splits are compared by a bound of their
// count, and the one taken is worked out exactly). With no other unit free, the one value
// that closes the equation. kNone when a split shows that no value can; kAny when the set is
// not whole, the classes are not fewer than all values, or the numbers leave what a walk
// holds.
enum class Classes { kAny, kNone, kEvery };
Classes WalkClasses(const FreeSet& others, ValueClasses& out);

}  // namespace wholeamounts
