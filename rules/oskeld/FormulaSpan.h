#pragma once
// Span: what range propagation knows of a non-negative exact value: lo <= value <= hi with
// integer ends (a fraction 2&1/2 lies in [2, 3]). hi == kInf means unbounded above; a lower end
// may saturate at ±kInf, which still bounds the value from below. Every operation gives a span
// that holds every result the operands' spans allow (never narrower), so narrowing by spans
// never loses a solution.
#include <algorithm>
#include <cstdint>

class FengShu;
class YLSRange;

struct Span {
    static constexpr int64_t kInf = 1000000000000000000;  // 10^18

    int64_t lo = 0;
    int64_t hi = kInf;

    bool Empty() const { return lo > hi; }
    bool operator==(const Span& o) const { return lo == o.lo && hi == o.hi; }

    // [floor, ceiling] of a value (throws the number kinds' integers for an invalid one).
    static Span Of(const FengShu& value);
    // The integer span of a range in its kind, which may reach below 0 (throws the range's
    // code when it is invalid).
    static Span Of(const YLSRange& range);

    static Span Intersect(const Span& a, const Span& b) {
        return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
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
};
