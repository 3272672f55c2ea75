/*
 * Keeps an interval and its digit filter, walks the interval in scrambled order and does interval
 * arithmetic. Filter text becomes place and mask pairs once, when it is set; membership tests,
 * walks and the division's zero test then ask those pairs. RandWalk draws a first value and fixes
 * the walk's bounds and stride, and Step, shared by Rand, Next and _AutoNext, moves on from there
 * until it meets the first value again. The walk state holds only for the bounds it was begun
 * with. Arithmetic runs in 128 bits and is cut to 64 bits when the result is made.
 */
#include "numkinds/ZSRange.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <numeric>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/NodeWrite.h"
#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumText.h"
#include "numkinds/YLS.h"
#include "platform/runtime/crt_rand.h"

namespace {

using Wide = __int128;

constexpr const char* kSource = "ZSRange";

int64_t Saturate(Wide v) {
    if (v > INT64_MAX)
        return INT64_MAX;
    if (v < INT64_MIN)
        return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Cutting both ends keeps their order: a result wholly above INT64_MAX becomes the valid range
// [INT64_MAX, INT64_MAX].
ZSRange Make(Wide from, Wide to) {
    return ZSRange(Saturate(from), Saturate(to));
}

void Require(const ZSRange& range) {
    if (!range.IsValid())
        throw kZSRangeInvalid;
}

Wide Abs(Wide v) {
    return v < 0 ? -v : v;
}

// atoi's reading of a piece of filter text, held at the int limits.
int FilterNumber(const std::string& text) {
    // Text with no leading number reads as 0, so the filter text ";" means place 0 with mask 0,
    // which admits no digit and rejects every value.
    const long v = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

// Digit p (from the units digit) of d; 0 beyond the digits of any 64-bit value.
int DigitAt(uint64_t d, int p) {
    // The largest 64-bit value has 20 digits, places 0 to 19.
    if (p < 0 || p > 19)
        return 0;
    for (int i = 0; i < p; ++i)
        d /= 10;
    return static_cast<int>(d % 10);
}

struct Span {
    Wide lo;
    Wide hi;
};

// [least - 1, greatest + 1] of the truncated quotients of the dividend's bounds by the bounds
// dFrom..dTo of a divisor part that holds no 0: truncating division is monotone in each
// argument on such a part, so the corners hold the extremes.
Span CornerQuotients(const ZSRange& r, Wide dFrom, Wide dTo) {
    // The divisor is Wide, so INT64_MIN / -1 does not overflow. For [7, 20] by 2..3 the corners
    // are 3, 6, 2 and 10, giving [1, 11]; the margin of 1 also takes in the exact quotients, which
    // differ from the truncated ones by less than 1.
    const Wide q[4] = {r.m_from / dFrom, r.m_to / dTo, r.m_from / dTo, r.m_to / dFrom};
    return {*std::min_element(q, q + 4) - 1, *std::max_element(q, q + 4) + 1};
}

}  // namespace

ZSRange::ZSRange(int64_t from, int64_t to) : m_from(from), m_to(to) {}

ZSRange::ZSRange(const FengShu& value) {
    // The lowest mixed form decides the span: 7/2 is 3 and 1/2, so the range is [3, 4], while 6/2
    // leaves no proper part and gives [3, 3].
    const FengShu s = value.GetSimplest();
    m_from = s.m_ZhengShu;
    m_to = s.m_FengZi > 0 ? int64_t{s.m_ZhengShu} + 1 : s.m_ZhengShu;
}

ZSRange::ZSRange(const YLS& value) {
    // m_from and m_to have no default initialiser, so each branch has to set both. Any kind other
    // than integer and decimal is read as a fraction.
    switch (value.WO) {
        case YLS::kInteger:
            m_from = m_to = value.ZS;
            break;
        case YLS::kDecimal:
            *this = ZSRange(value.XS.ToFengShu());
            break;
        default:
            *this = ZSRange(value.FS);
            break;
    }
}

// The members are listed by hand to leave the walk state at its defaults. A new member that
// belongs to the range itself must be added here and in operator= as well.
ZSRange::ZSRange(const ZSRange& other)
    : m_from(other.m_from),
      m_to(other.m_to),
      m_filterText(other.m_filterText),
      m_digitWidth(other.m_digitWidth),
      m_filter(other.m_filter),
      m_step(other.m_step) {}

ZSRange& ZSRange::operator=(const ZSRange& other) {
    // Assigning a range to itself leaves its walk under way.
    if (this != &other) {
        m_from = other.m_from;
        m_to = other.m_to;
        m_filterText = other.m_filterText;
        m_digitWidth = other.m_digitWidth;
        m_filter = other.m_filter;
        m_step = other.m_step;
        EndWalk();
    }
    return *this;
}

bool ZSRange::Load(serialize_utf8* node, bool* flagA) {
    if (!node)
        return false;
    // Both bounds and the filter are read and checked before the first member changes, so a throw
    // leaves the range as it was. The digit width and the stride stay; RandWalk checks the stride
    // against the new size.
    int64_t from = 0;
    int64_t to = 0;
    if (!numtext::ReadInt32(*node, "F", from) || !numtext::ReadInt32(*node, "T", to) || to < from)
        throw kZSRangeInvalid;
    const std::string filter = node->get_attr("FT");
    if (!serialize_utf8::is_writable(filter))
        throw kZSRangeInvalid;  // a filter that could not be written back
    m_from = from;
    m_to = to;
    SetFilterText(filter);
    EndWalk();
    if (flagA)
        *flagA = node->get_attr_int("A") > 0;
    return true;
}

void ZSRange::Save(serialize_utf8* node, const bool* flagA) const {
    if (!node)
        return;
    // Once from <= to is known, testing the outer side of each bound is enough to put both in the
    // int range.
    if (!IsValid() || m_from < INT_MIN || m_to > INT_MAX)
        throw kZSRangeInvalid;
    // "FT" is written third, so its text is tested before "F" and "T" go out; a refusal afterwards
    // would leave the node half written.
    CheckNodeWrite(serialize_utf8::is_writable(m_filterText));
    CheckNodeWrite(node->set_attr_int("F", static_cast<int>(m_from)));
    CheckNodeWrite(node->set_attr_int("T", static_cast<int>(m_to)));
    CheckNodeWrite(node->set_attr("FT", m_filterText));
    if (flagA)
        CheckNodeWrite(node->set_attr_int("A", *flagA ? 1 : 0));
}

std::wstring ZSRange::GetText() const {
    if (!IsValid())
        return numtext::kInvalidRange;
    // The mark follows the text, not the parsed filter: "0_3" without a ';' restricts nothing yet
    // shows it.
    return L"[" + std::to_wstring(m_from) + L"," +
           (m_filterText.empty() ? std::wstring(L" ") : std::wstring(numtext::kFiltered)) +
           std::to_wstring(m_to) + L"]";
}

void ZSRange::SetFilterText(const std::string& text) {
    m_filterText = text;
    ParseDigitFilter();
}

void ZSRange::ParseDigitFilter() {
    m_filter = ReadDigitFilter(m_filterText);
}

std::vector<std::pair<int, int>> ZSRange::ReadDigitFilter(const std::string& text) {
    // The map sorts the places, and its emplace ignores a place it already holds. For "0_5;" the
    // place is 0 and the mask 5, binary 101, so the units digit may be 0 or 2. Pieces are stored
    // only at a ';', which is why an unfinished tail has no effect.
    std::map<int, int> filter;
    std::string place;
    std::string mask;
    bool inMask = false;
    for (char c : text) {
        if (c == '_') {
            inMask = true;
        } else if (c == ';') {
            filter.emplace(FilterNumber(place), FilterNumber(mask));  // the first mask stays
            place.clear();
            mask.clear();
            inMask = false;
        } else {
            (inMask ? mask : place) += c;
        }
    }
    return {filter.begin(), filter.end()};
}

bool ZSRange::PassFilter(int64_t n, int digitWidth) const {
    // Adding 1 before the negation and again afterwards keeps INT64_MIN in range; -5 goes through
    // 4 to 5.
    const uint64_t d = n < 0 ? uint64_t(-(n + 1)) + 1 : uint64_t(n);
    for (const auto& [place, mask] : m_filter) {
        int digit;
        if (digitWidth <= 0) {
            digit = DigitAt(d, place);
        } else {
            // Turns a place counted from the left into one counted from the units digit: with
            // width 3, place 0 is k = 2, so 5 is read as 005 and shows 0 there. Places past the
            // right end count as 0. A negative place can push k beyond int, hence the cut to 20,
            // where DigitAt gives 0 anyway.
            const int64_t k = int64_t{digitWidth} - place - 1;
            digit = k < 0 ? 0 : DigitAt(d, static_cast<int>(std::min<int64_t>(k, 20)));
        }
        // Leading zeros are tested too: the filter "1_2;" wants a tens digit of 1, so 17 passes
        // and 7 fails.
        if (!((static_cast<unsigned>(mask) >> digit) & 1u))
            return false;
    }
    return true;
}

bool ZSRange::operator==(const ZSRange& other) const {
    // Only this range needs the check: an invalid other has from > to, so its bounds cannot both
    // equal these and the answer is false.
    Require(*this);
    return m_from == other.m_from && m_to == other.m_to;
}

ZSRange ZSRange::Union(const ZSRange& a, const ZSRange& b) {
    Require(a);
    Require(b);
    // A gap between the two is filled: [1, 2] and [5, 6] give [1, 6].
    return ZSRange(std::min(a.m_from, b.m_from), std::max(a.m_to, b.m_to));
}

ZSRange ZSRange::Intersect(const ZSRange& a, const ZSRange& b) {
    Require(a);
    Require(b);
    // Ranges that do not meet give crossed bounds, [1, 2] and [5, 6] giving [5, 2]. Test IsValid
    // before passing the result on, since the other operations throw for it.
    return ZSRange(std::max(a.m_from, b.m_from), std::min(a.m_to, b.m_to));
}

bool ZSRange::Contains(int64_t n) const {
    return m_from <= n && n <= m_to && PassFilter(n);
}

void ZSRange::SetBounds(const ZSRange& other) {
    Require(other);
    m_from = other.m_from;
    m_to = other.m_to;
    // A stride of 0 fails RandWalk's test, so the next Rand chooses one for the new size.
    m_step = 0;
    EndWalk();
}

bool ZSRange::CheckZSRange(const ZSRange& range, const std::wstring& label) {
    if (range.m_from <= range.m_to && range.m_from >= 0)
        return true;
    // "请检查" + label + "范围"
    numtext::SendNotice(L"\u8BF7\u68C0\u67E5" + label + L"\u8303\u56F4");
    return false;
}

// ---- walking

void ZSRange::WalkBounds(int64_t& from, int64_t& to) const {
    // A range wholly outside int comes out with from > to, which RandWalk takes as nothing to
    // walk.
    from = std::max<int64_t>(m_from, INT_MIN);
    to = std::min<int64_t>(m_to, INT_MAX);
}

// The bounds are public and can change without EndWalk, so they are compared with those saved by
// RandWalk.
bool ZSRange::WalkStillValid() const {
    if (!m_walkBegun)
        return false;
    int64_t from, to;
    WalkBounds(from, to);
    return from == m_walkFrom && to == m_walkTo;
}

// Adding a stride coprime to the size n, modulo n, reaches every position before it repeats. For n
// = 10 the search starts at 3 and takes it; for n = 6 it passes over 2, 3 and 4 and takes 5. Sizes
// 1 and 2 offer no i above 1 and keep 1.
void ZSRange::ChooseStep() {
    int64_t from, to;
    WalkBounds(from, to);
    const int64_t n = to - from + 1;
    m_step = 1;
    for (int64_t i = n / 3; i < n; ++i) {
        if (i > 1 && std::gcd(i, n) == 1) {
            m_step = i;
            return;
        }
    }
}

template <bool kAsks>
bool ZSRange::RandWalk(int& out, StopCountdown* countdown) {
    // Ended first, so that a range with nothing to walk does not keep the previous walk.
    EndWalk();
    int64_t from, to;
    WalkBounds(from, to);
    if (from > to)
        return false;
    const int64_t n = to - from;  // size - 1, below 2^32
    int64_t r;
    if (n < 65536)
        r = crt_rand();
    else
        r = (int64_t{crt_rand()} << 16) | (crt_rand() & 0xFFFF);
    // The remainder puts the draw inside the bounds: for [5, 9] and r = 12, 12 % 5 = 2 gives 7.
    // The filter is not asked yet, so m_RandFirstSave may be a value it rejects.
    m_RandFirstSave = static_cast<int>(from + r % (n + 1));
    if (m_RandFirstSave < m_from)
        SendDiagnostic(kSource, "ZSRange::Rand", 397, "m_RandFirstSave >= m_from");
    if (m_RandFirstSave > m_to)
        SendDiagnostic(kSource, "ZSRange::Rand", 398, "m_RandFirstSave <= m_to");

    // A stride taken over from a copy or from earlier bounds must still suit this size.
    const int64_t size = n + 1;
    // A stride with a common factor would miss values: 4 in a size of 10 returns after five steps.
    // It must also stay below the size, because Step subtracts the size only once.
    if (m_step < 1 || (size > 1 && m_step >= size) || (size == 1 && m_step != 1) ||
        std::gcd(m_step, size) != 1)
        ChooseStep();
    // Step reads all of these, so they are set before the search below. The walk has its own copy
    // of the stride, which a later ChooseStep does not alter.
    m_walkFrom = from;
    m_walkTo = to;
    m_walkStep = m_step;
    m_walkBegun = true;
    m_CurRand = m_RandFirstSave;
    bool found = PassFilter(m_CurRand);
    if constexpr (kAsks)
        found = found || Step<true>(m_CurRand, countdown, "ZSRange::_AutoNext", 489,
                                    "m_CurRand >= m_from", "m_CurRand <= m_to");
    else
        found = found || _AutoNext();
    if (!found)
        return false;
    out = m_CurRand;
    return true;
}

bool ZSRange::Rand(int& out) {
    return RandWalk<false>(out, nullptr);
}

bool ZSRange::Rand(int& out, WalkStop stop) {
    if (!stop.over)
        return Rand(out);
    StopCountdown countdown(stop);
    return RandWalk<true>(out, &countdown);
}

bool ZSRange::Rand(int& out, StopCountdown& countdown) {
    if (!countdown.Asks())
        return Rand(out);
    // A countdown already over ends the call before RandWalk, so an earlier walk of this range is
    // not ended.
    if (countdown.Stopped())
        return false;
    return RandWalk<true>(out, &countdown);
}

// Inline: a step of a few nanoseconds is worth no call in the plain walks.
template <bool kAsks>
inline bool ZSRange::Step(int& value, StopCountdown* countdown, const char* function, int line,
                          const char* lowCheck, const char* highCheck) {
    // A value outside the walk's bounds would break the wrap below, which relies on starting
    // inside them.
    if (!WalkStillValid() || value < m_walkFrom || value > m_walkTo)
        return false;
    const int64_t size = m_walkTo - m_walkFrom + 1;
    int64_t v = value;
    // The countdown in a local while the loop runs: the loop's stores to value may alias it.
    uint32_t untilAsk = 0;
    if constexpr (kAsks)
        untilAsk = countdown->m_untilAsk;
    for (;;) {
        // With bounds [0, 9], stride 3 and first value 4 the walk goes 7, 0, 3, 6, 9, 2, 5, 8, 1
        // and back to 4. v is 64 bits wide because value plus stride can exceed int.
        v += m_walkStep;
        if (v > m_walkTo)
            v -= size;
        if (v < m_from)
            SendDiagnostic(kSource, function, line, lowCheck);
        if (v > m_to)
            SendDiagnostic(kSource, function, line + 1, highCheck);
        // Tested before the filter, since the first value may be one the filter rejects; the other
        // way round, a filter that admits nothing would keep the loop going for ever.
        if (v == m_RandFirstSave) {
            value = static_cast<int>(v);
            if constexpr (kAsks)
                countdown->m_untilAsk = untilAsk;
            return false;
        }
        if (PassFilter(v))
            break;
        if constexpr (kAsks) {
            // Only rejected values count, as an admitted one has left the loop already. Ask has
            // reset the member count itself, so the early return needs no write-back, but the
            // local count has to be renewed.
            if (--untilAsk == 0) {
                if (countdown->Ask())
                    return false;
                untilAsk = kWalkAsk;
            }
        }
    }
    // Handing the count back lets the next walk on this countdown go on from it.
    if constexpr (kAsks)
        countdown->m_untilAsk = untilAsk;
    value = static_cast<int>(v);
    return true;
}

bool ZSRange::Next(int& value) {
    // The position is the caller's value alone; nothing in the range changes, m_CurRand included.
    return Step<false>(value, nullptr, "ZSRange::Next", 453, "nextNum >= m_from",
                       "nextNum <= m_to");
}

bool ZSRange::Next(int& value, WalkStop stop) {
    if (!stop.over)
        return Next(value);
    StopCountdown countdown(stop);
    return Next(value, countdown);
}

bool ZSRange::Next(int& value, StopCountdown& countdown) {
    if (!countdown.Asks())
        return Next(value);
    if (countdown.Stopped())
        return false;
    return Step<true>(value, &countdown, "ZSRange::Next", 453, "nextNum >= m_from",
                      "nextNum <= m_to");
}

bool ZSRange::_AutoNext() {
    // m_CurRand is stepped in place, so after a full round it holds the first value again.
    return Step<false>(m_CurRand, nullptr, "ZSRange::_AutoNext", 489, "m_CurRand >= m_from",
                       "m_CurRand <= m_to");
}

// ---- arithmetic

ZSRange ZSRange::Add(const ZSRange& a, const ZSRange& b) {
    Require(a);
    Require(b);
    return Make(Wide(a.m_from) + b.m_from, Wide(a.m_to) + b.m_to);
}

ZSRange ZSRange::Sub(const ZSRange& minuend, const ZSRange& subtrahend) {
    Require(minuend);
    Require(subtrahend);
    // The least difference takes the greatest subtrahend: [5, 8] - [1, 3] = [2, 7].
    return Make(Wide(minuend.m_from) - subtrahend.m_to, Wide(minuend.m_to) - subtrahend.m_from);
}

ZSRange ZSRange::Mul(const ZSRange& a, const ZSRange& b) {
    Require(a);
    Require(b);
    // Signs decide which corner is extreme, so all four are compared: [-2, 3] by [4, 5] gives -8,
    // 15, -10 and 12, hence [-10, 15].
    const Wide p[4] = {Wide(a.m_from) * b.m_from, Wide(a.m_to) * b.m_to, Wide(a.m_from) * b.m_to,
                       Wide(a.m_to) * b.m_from};
    return Make(*std::min_element(p, p + 4), *std::max_element(p, p + 4));
}

ZSRange ZSRange::Div(const ZSRange& dividend, const ZSRange& divisor) {
    ZSRange quotient;
    if (!TryDiv(dividend, divisor, quotient))
        throw kZSRangeInvalid;  // [0, 0]: nothing to divide by
    return quotient;
}

bool ZSRange::TryDiv(const ZSRange& dividend, const ZSRange& divisor, ZSRange& quotient) {
    Require(dividend);
    Require(divisor);
    const ZSRange& r = dividend;
    const ZSRange& d = divisor;
    const bool hasNeg = d.m_from <= -1;
    const bool hasPos = d.m_to >= 1;
    if (!hasNeg && !hasPos)
        return false;  // [0, 0]: nothing to divide by

    // For [6, 12] by [-2, 3] with 0 filtered out, the negative part gives [-13, -2] and the
    // positive part [1, 13], together [-13, 13].
    if (d.m_from > 0 || d.m_to < 0 || !d.PassFilter(0)) {
        // No admissible zero: the hull of the corner quotients of each sign part, a zero
        // bound replaced by the nearest non-zero divisor (-1 or 1).
        Span s{0, 0};
        bool first = true;
        if (hasNeg) {
            s = CornerQuotients(r, d.m_from, std::min<int64_t>(d.m_to, -1));
            first = false;
        }
        if (hasPos) {
            const Span p = CornerQuotients(r, std::max<int64_t>(d.m_from, 1), d.m_to);
            // Without the flag the starting {0, 0} would pull 0 into the result of a purely
            // positive divisor.
            s = first ? p : Span{std::min(s.lo, p.lo), std::max(s.hi, p.hi)};
        }
        quotient = Make(s.lo, s.hi);
        return true;
    }

    // 0 is an admissible divisor: a side that 1 or -1 reaches is unbounded.
    const Wide unbounded = std::max<Wide>(kDivUnbounded, std::max(Abs(r.m_from), Abs(r.m_to)));
    // Past this test the dividend has one sign and is not [0, 0], so each sign of divisor settles
    // one side of the quotient.
    if ((r.m_from == 0 && r.m_to == 0) || (r.m_from < 0 && r.m_to > 0)) {
        quotient = Make(-unbounded, unbounded);
        return true;
    }
    Wide lo, hi;
    // A dividend of 0 or more gets its low side from negative divisors and its high side from
    // positive ones. With no negative divisor the low side is the smallest quotient, rounded
    // outwards: [7, 20] by an unfiltered [0, 3] gives 7 / 3 = 2, less 1 for the remainder, and so
    // [1, 1000000000]. In each else branch the bound divided by is non-zero, because 0 is then one
    // end of the divisor range and [0, 0] was turned away above.
    if (r.m_from >= 0) {
        if (hasNeg)
            lo = d.PassFilter(-1) ? -unbounded : CornerQuotients(r, d.m_from, -1).lo;
        else
            lo = Wide(r.m_from) / d.m_to - (Wide(r.m_from) % d.m_to != 0 ? 1 : 0);
        if (hasPos)
            hi = d.PassFilter(1) ? unbounded : CornerQuotients(r, 1, d.m_to).hi;
        else
            hi = Wide(r.m_from) / d.m_from + (Wide(r.m_from) % d.m_from != 0 ? 1 : 0);
    } else {
        // The mirror case, with the signs of the divisor swapped: [-20, -7] by [0, 3] gives
        // [-1000000000, -1], where -7 / 3 = -2 is raised by 1 for its remainder.
        if (hasPos)
            lo = d.PassFilter(1) ? -unbounded : CornerQuotients(r, 1, d.m_to).lo;
        else
            lo = Wide(r.m_to) / d.m_from - (Wide(r.m_to) % d.m_from != 0 ? 1 : 0);
        if (hasNeg)
            hi = d.PassFilter(-1) ? unbounded : CornerQuotients(r, d.m_from, -1).hi;
        else
            hi = Wide(r.m_to) / d.m_to + (Wide(r.m_to) % d.m_to != 0 ? 1 : 0);
    }
    // The cut still matters here: for a bound of INT64_MIN the unbounded side is 2^63, one more
    // than INT64_MAX.
    quotient = Make(lo, hi);
    return true;
}

// A constant becomes a range of one value without a filter, and the range form does the checks and
// the work.
ZSRange ZSRange::Add(int64_t c, const ZSRange& r) {
    return Add(ZSRange(c, c), r);
}
ZSRange ZSRange::Mul(int64_t c, const ZSRange& r) {
    return Mul(ZSRange(c, c), r);
}
ZSRange ZSRange::Sub(const ZSRange& minuend, int64_t subtrahend) {
    return Sub(minuend, ZSRange(subtrahend, subtrahend));
}
ZSRange ZSRange::Sub(int64_t minuend, const ZSRange& subtrahend) {
    return Sub(ZSRange(minuend, minuend), subtrahend);
}
// A divisor of 0 becomes [0, 0] and so throws.
ZSRange ZSRange::Div(const ZSRange& dividend, int64_t divisor) {
    return Div(dividend, ZSRange(divisor, divisor));
}
ZSRange ZSRange::Div(int64_t dividend, const ZSRange& divisor) {
    return Div(ZSRange(dividend, dividend), divisor);
}
// With the constant 0 this gives false and leaves quotient alone, where Div would throw.
bool ZSRange::TryDiv(const ZSRange& dividend, int64_t divisor, ZSRange& quotient) {
    return TryDiv(dividend, ZSRange(divisor, divisor), quotient);
}
bool ZSRange::TryDiv(int64_t dividend, const ZSRange& divisor, ZSRange& quotient) {
    return TryDiv(ZSRange(dividend, dividend), divisor, quotient);
}
