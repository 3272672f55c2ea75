#include "rules/oskeld/core/FormulaSpan.h"

#include <cmath>

#include "foundation/records/FengShu.h"
#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"

namespace {

using Wide = __int128;

int64_t Clamp(Wide v) {
    if (v >= Span::kInf)
        return Span::kInf;
    if (v <= -Span::kInf)
        return -Span::kInf;
    return static_cast<int64_t>(v);
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// The largest r with r × r <= n (n >= 0).
int64_t FloorSqrt(int64_t n) {
    // A double holds every n below 2^53 exactly; the steps below mend the last place.
    auto r = n < (int64_t{1} << 53) ? static_cast<int64_t>(std::sqrt(static_cast<double>(n)))
                                    : static_cast<int64_t>(std::sqrt(static_cast<long double>(n)));
    while (r > 0 && Wide(r) * r > n)
        --r;
    while (Wide(r + 1) * (r + 1) <= n)
        ++r;
    return r;
}

// The smallest r with r × r >= n (n >= 0).
int64_t CeilSqrt(int64_t n) {
    const int64_t r = FloorSqrt(n);
    return Wide(r) * r == n ? r : r + 1;
}

}  // namespace

Span Span::Of(const FengShu& value) {
    // A value already in lowest mixed form as far as whole part and sign go (every value the
    // arithmetic gives) has its floor in its whole part.
    if (!value.m_bText && value.m_FengMu > 0 && value.m_FengZi >= 0 &&
        value.m_FengZi < value.m_FengMu) {
        const int64_t whole = value.m_ZhengShu;
        return {whole, value.m_FengZi > 0 ? whole + 1 : whole, value.m_FengZi == 0};
    }
    const ZSRange r(value);
    return {r.m_from, r.m_to, r.m_from == r.m_to};
}

Span Span::Of(const YLSRange& range) {
    const ZSRange r = range.GetIntRange();
    return {std::max(r.m_from, -kInf), std::min(r.m_to, kInf), range.Kind() == YLS::kInteger};
}

Span Span::Add(const Span& a, const Span& b) {
    const int64_t hi = (a.hi == kInf || b.hi == kInf) ? kInf : Clamp(Wide(a.hi) + b.hi);
    return {Clamp(Wide(a.lo) + b.lo), hi, a.whole && b.whole};
}

Span Span::Sub(const Span& minuend, const Span& subtrahend) {
    const int64_t lo = subtrahend.hi == kInf ? -kInf : Clamp(Wide(minuend.lo) - subtrahend.hi);
    const int64_t hi = minuend.hi == kInf ? kInf : Clamp(Wide(minuend.hi) - subtrahend.lo);
    return {lo, hi, minuend.whole && subtrahend.whole};
}

Span Span::Mul(const Span& a, const Span& b) {
    const int64_t lo = Clamp(Wide(std::max<int64_t>(a.lo, 0)) * std::max<int64_t>(b.lo, 0));
    int64_t hi;
    if (a.hi <= 0 || b.hi <= 0)
        hi = 0;
    else if (a.hi == kInf || b.hi == kInf)
        hi = kInf;
    else
        hi = Clamp(Wide(a.hi) * b.hi);
    return {lo, hi, a.whole && b.whole};
}

Span Span::Div(const Span& dividend, const Span& divisor) {
    if (divisor.hi <= 0)
        return {1, 0};  // only 0 divides: no quotient
    const int64_t a = std::max<int64_t>(dividend.lo, 0);
    const int64_t lo = divisor.hi == kInf ? 0 : FloorDiv(a, divisor.hi);
    const int64_t hi =
        (divisor.lo <= 0 || dividend.hi == kInf) ? kInf : CeilDiv(dividend.hi, divisor.lo);
    return {lo, hi};
}

Span Span::Factor(const Span& product, const Span& factor) {
    if (factor.hi <= 0)
        return {0, kInf};  // 0 × x is 0 whatever x is
    return Div(product, factor);
}

Span Span::Root(const Span& square, bool whole) {
    if (square.hi < 0)
        return {1, 0, whole};  // no square is negative
    const int64_t lo = square.lo <= 0 ? 0 : (whole ? CeilSqrt(square.lo) : FloorSqrt(square.lo));
    int64_t hi = kInf;
    if (square.hi != kInf)
        hi = whole ? FloorSqrt(square.hi) : CeilSqrt(square.hi);
    return {lo, hi, whole};
}
