#pragma once
// Span: what range propagation knows of a non-negative exact value: lo <= value <= hi with
// integer ends (a fraction 2&1/2 lies in [2, 3]). hi == kInf means unbounded above; a lower end
// may saturate at ±kInf, which still bounds the value from below. whole says that the value is
// an integer (an integer range's letter, an integer constant, and sums, differences and
// products of such values), so that a whole value known not to be 0 is at least 1
// (NonZero). Every operation gives a span that holds every result the operands' spans allow
// (never narrower), so narrowing by spans never loses a solution.
#include <algorithm>
#include <climits>
#include <cstdint>

class FengShu;
class YLSRange;

struct Span {
    static constexpr int64_t kInf = 1000000000000000000;  // 10^18

    int64_t lo = 0;
    int64_t hi = kInf;
    bool whole = false;

    bool Empty() const { return lo > hi; }
    bool operator==(const Span& o) const { return lo == o.lo && hi == o.hi && whole == o.whole; }

    // [floor, ceiling] of a value, whole when it is an integer (throws the number kinds'
    // integers for an invalid one).
    static Span Of(const FengShu& value);
    // The integer span of a range in its kind, which may reach below 0, whole for an integer
    // range (throws the range's code when it is invalid).
    static Span Of(const YLSRange& range);

    // The span of a non-negative value that is not 0: a whole one is at least 1, and [0, 0]
    // is empty; any other keeps its ends.
    Span NonZero() const {
        Span s = *this;
        if (whole && s.lo < 1)
            s.lo = 1;
        else if (s.hi <= 0)
            s.lo = 1;
        return s;
    }

    // Cut to what an exact value holds (an int whole part): at most INT_MAX when whole, below
    // INT_MAX + 1 otherwise.
    Span Exact() const {
        Span s = *this;
        s.hi = std::min<int64_t>(s.hi, whole ? INT_MAX : int64_t{INT_MAX} + 1);
        return s;
    }

    static Span Intersect(const Span& a, const Span& b) {
        return {std::max(a.lo, b.lo), std::min(a.hi, b.hi), a.whole || b.whole};
    }
    static Span Add(const Span& a, const Span& b);
    static Span Sub(const Span& minuend, const Span& subtrahend);
    // Both operands non-negative.
    static Span Mul(const Span& a, const Span& b);
    // The quotients of a non-negative dividend by a non-zero divisor of the span; empty when
    // the divisor can only be 0.
    static Span Div(const Span& dividend, const Span& divisor);
    // What x may be when x × factor lies in product: unbounded when the factor can only be 0.
    static Span Factor(const Span& product, const Span& factor);
    // What a non-negative x may be when x × x lies in square; whole says that x is an integer
    // (then only the whole roots count: x × x ＝ 2 leaves nothing).
    static Span Root(const Span& square, bool whole);
};
