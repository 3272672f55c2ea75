#pragma once
// ZSRange: a closed integer interval [m_from, m_to] with a digit filter, as every rule and row
// editor states how large a number may be. It draws a random first value and then walks every
// admissible value of the interval exactly once in a scrambled order, and it computes the
// interval of a sum, difference, product or quotient of two intervals.
//
// Bounds are signed 64-bit so that range arithmetic cannot overflow; Load accepts and Save
// writes only bounds within the int range. An invalid range (m_from > m_to) is representable:
// Intersect and the arithmetic may produce one, and its text is "[范围无效]".
//
// Digit filter (node key "FT"): tokens "place_mask;", place a decimal index, mask a 10-bit
// decimal mask whose bit d allows digit d at that place; an absent place is unrestricted.
// With digit width 0 places count from the units digit; with width w > 0 a value is read as a
// w-digit string and place 0 is its leftmost digit (the fraction digits of a decimal with w
// places). Negative values are filtered by their magnitude.
//
// Walk: Rand draws the first value with the per-thread 15-bit rand, remembers it, and steps
// with a stride coprime to the interval's size until the filter accepts a value; Next steps a
// value the caller holds, _AutoNext the range's own current value. A walk ends (false) when it
// comes back to the first value, so every admissible value is visited exactly once; further
// calls go round again. A range whose walk was never begun, or whose bounds changed since
// Rand, steps nothing (false). Only values within the int range are walked.
// One Rand or Next steps over every value the filter rejects until it finds one it admits:
// through a filter that admits few values of a large range, that is up to 2^32 values between
// two polls of the caller (seconds). A search that must end with its run passes a walk stop,
// which the walk asks on every kWalkAsk-th value it steps over: an answer "over" ends the
// walk, which then gives false (Next leaves the value as it was).
//
// Not thread-safe: a range that walks belongs to one thread at a time. Const operations may
// run concurrently.
//
// Throws kZSRangeInvalid (713055) from: Load (from > to, a bound outside the int range, or a
// digit filter holding 0xFE or 0xFF, which could not be written back; nothing changes), Save
// (an invalid range or one beyond the int range; nothing is written), operator== (this invalid),
// Union, Intersect, SetBounds and every arithmetic operation (an invalid input), Div (a
// divisor range without a non-zero divisor). Save throws kRecordNotWritable (713061,
// foundation/tree/NodeWrite.h) for a filter text the node refuses, before anything is written. The
// constructors from a YLS or a FengShu pass on
// 713057, 713059 and 713056 of the value's conversion.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "numkinds/NumErrors.h"

class YLS;
class serialize_utf8;

class ZSRange {
public:
    // The "unbounded" side of a quotient whose divisor may be 1 or -1.
    static constexpr int64_t kDivUnbounded = 1000000000;

    ZSRange() : ZSRange(0, 0) {}
    ZSRange(int64_t from, int64_t to);
    // [n, n] for an integer; the integer span of a decimal's or a fraction's lowest mixed form
    // otherwise: [w, w + 1] when a proper part remains, else [w, w].
    explicit ZSRange(const YLS& value);
    explicit ZSRange(const FengShu& value);
    // Copies the bounds, the filter text, the digit width and the stride; the copy's walk is
    // not begun.
    ZSRange(const ZSRange& other);
    ZSRange& operator=(const ZSRange& other);

    bool IsValid() const { return m_from <= m_to; }

    // Reads "F", "T" (int range) and "FT"; with flagA, *flagA = ("A" > 0). False for a null
    // node. The walk ends.
    bool Load(serialize_utf8* node) { return Load(node, nullptr); }
    bool Load(serialize_utf8* node, bool* flagA);
    // Writes "F", "T" ("%d"), "FT" and, with flagA, "A" (1 or 0). Nothing for a null node.
    void Save(serialize_utf8* node) const { Save(node, nullptr); }
    void Save(serialize_utf8* node, const bool* flagA) const;

    // "[from, to]", "[from,滤to]" with a filter; "[范围无效]" when invalid.
    std::wstring GetText() const;

    const std::string& GetFilterText() const { return m_filterText; }
    void SetFilterText(const std::string& text);
    int GetDigitWidth() const { return m_digitWidth; }
    void SetDigitWidth(int width) { m_digitWidth = width; }
    // Rebuilds the filter map from the filter text (done whenever the text is set).
    void ParseDigitFilter();
    // The restrictions of a filter text as (place, mask) in ascending places: each piece read
    // the way atoi reads it, a place named twice keeping its first mask, text after the last
    // ';' ignored.
    static std::vector<std::pair<int, int>> ReadDigitFilter(const std::string& text);
    bool PassFilter(int64_t n) const { return PassFilter(n, m_digitWidth); }
    // The same with the given digit width in place of the range's own.
    bool PassFilter(int64_t n, int digitWidth) const;

    // Equal bounds; filters are not compared. Throws 713055 when this range is invalid.
    bool operator==(const ZSRange& other) const;
    // [min of froms, max of tos]; both must be valid.
    static ZSRange Union(const ZSRange& a, const ZSRange& b);
    // [max of froms, min of tos], possibly invalid (empty); both must be valid.
    static ZSRange Intersect(const ZSRange& a, const ZSRange& b);
    // from <= n <= to and the filter accepts n.
    bool Contains(int64_t n) const;
    // Takes the other range's bounds, keeps its own filter; the stride is chosen anew and the
    // walk ends. Throws 713055 (nothing changes) when the other range is invalid.
    void SetBounds(const ZSRange& other);
    // True when from <= to and from >= 0; otherwise shows the notice "请检查" + label +
    // "范围" to the user and gives false.
    static bool CheckZSRange(const ZSRange& range, const std::wstring& label);

    // What a walk asks while it steps over rejected values (see above): over(context) true
    // ends it. The empty stop ({}, over null) is never asked.
    struct WalkStop {
        bool (*over)(void* context);
        void* context;
    };
    static constexpr uint32_t kWalkAsk = 1u << 16;

    // A walk stop with the count of values still to step over before it is asked. The walks
    // that make one composed value (the parts of a decimal or a fraction) and the loops that
    // step over composed values pass one countdown on, so that the stop is asked on every
    // kWalkAsk-th value they step over together, however the values fall among the calls
    // (each walk counting afresh, many short walks in a row would never reach an ask). Once
    // the stop said over, the countdown stays over and every walk given it ends at once.
    class StopCountdown {
    public:
        StopCountdown() = default;  // no stop: never asked, never over
        explicit StopCountdown(WalkStop stop) : m_stop(stop) {}
        bool Asks() const { return m_stop.over != nullptr; }
        // The stop said over.
        bool Stopped() const { return m_stopped; }
        // One value stepped over: asks the stop when it is due. True once it said over.
        bool Over() {
            if (!m_stop.over)
                return false;
            if (m_stopped)
                return true;
            if (--m_untilAsk != 0)
                return false;
            return Ask();
        }

    private:
        friend class ZSRange;
        bool Ask() {
            m_untilAsk = kWalkAsk;
            m_stopped = m_stop.over(m_stop.context);
            return m_stopped;
        }
        WalkStop m_stop{};
        uint32_t m_untilAsk = kWalkAsk;
        bool m_stopped = false;
    };

    // Begins a walk: out = the first admissible value. False when no value is admissible
    // (invalid range, bounds beyond the int range, or a filter that rejects every value), or
    // the stop ended the walk before one was found (out unchanged).
    bool Rand(int& out);
    bool Rand(int& out, WalkStop stop);
    bool Rand(int& out, StopCountdown& countdown);
    // Steps the caller's value to the next admissible one; false when the walk is complete
    // (value is then the first value again), never begun, or the value is not in the walk, or
    // the stop ended it (value unchanged).
    bool Next(int& value);
    bool Next(int& value, WalkStop stop);
    bool Next(int& value, StopCountdown& countdown);
    // Rand and Next for walks over composed values written once for both ways (a template on
    // kAsks): with kAsks the countdown's, without it the plain walk, the countdown unused.
    template <bool kAsks>
    bool RandWith(int& out, StopCountdown* countdown) {
        if constexpr (kAsks)
            return Rand(out, *countdown);
        else
            return Rand(out);
    }
    template <bool kAsks>
    bool NextWith(int& value, StopCountdown* countdown) {
        if constexpr (kAsks)
            return Next(value, *countdown);
        else
            return Next(value);
    }
    // Steps the range's own current value (GetCurRand) the same way.
    bool _AutoNext();
    // Chooses the stride for the current size n: the first i from n / 3 up to n - 1 with i > 1
    // and gcd(i, n) = 1, else 1.
    void ChooseStep();
    int GetStep() const { return static_cast<int>(m_step); }
    int GetCurRand() const { return m_CurRand; }

    // Interval arithmetic on bounds (results have no filter), 64-bit, saturating at the 64-bit
    // limits. Every input must be valid.
    static ZSRange Add(const ZSRange& a, const ZSRange& b);  // [a.from + b.from, a.to + b.to]
    // [minuend.from - subtrahend.to, minuend.to - subtrahend.from]
    static ZSRange Sub(const ZSRange& minuend, const ZSRange& subtrahend);
    // The hull of the four products of the bounds (not every value inside is reachable).
    static ZSRange Mul(const ZSRange& a, const ZSRange& b);
    // Holds every truncated quotient dividend / d for d in the divisor range, d != 0 and
    // admitted by the divisor's filter. Where the divisor range holds no admissible 0 the
    // result is [least - 1, greatest + 1] of the quotients by the bounds of its negative and
    // its positive part (a zero bound is replaced by -1 or 1). Where 0 is admissible a side
    // that 1 or -1 can reach is kDivUnbounded (at least the dividend's magnitude), and a
    // dividend that holds 0 inside gives [-kDivUnbounded, kDivUnbounded]. Throws 713055 for a
    // divisor range [0, 0].
    static ZSRange Div(const ZSRange& dividend, const ZSRange& divisor);
    // The same with a constant c taken as [c, c].
    static ZSRange Add(int64_t c, const ZSRange& r);
    static ZSRange Mul(int64_t c, const ZSRange& r);
    static ZSRange Sub(const ZSRange& minuend, int64_t subtrahend);
    static ZSRange Sub(int64_t minuend, const ZSRange& subtrahend);
    static ZSRange Div(const ZSRange& dividend, int64_t divisor);
    static ZSRange Div(int64_t dividend, const ZSRange& divisor);
    // Div without the throw for a divisor range [0, 0]: false then (quotient unchanged), as a
    // search that meets many such candidates needs; invalid inputs still throw 713055.
    static bool TryDiv(const ZSRange& dividend, const ZSRange& divisor, ZSRange& quotient);
    static bool TryDiv(const ZSRange& dividend, int64_t divisor, ZSRange& quotient);
    static bool TryDiv(int64_t dividend, const ZSRange& divisor, ZSRange& quotient);

    int64_t m_from;  // lower bound, inclusive
    int64_t m_to;    // upper bound, inclusive

private:
    // The bounds of the walk: the range cut to the int range.
    void WalkBounds(int64_t& from, int64_t& to) const;
    bool WalkStillValid() const;
    // Rand; kAsks: the countdown is counted down on the way.
    template <bool kAsks>
    bool RandWalk(int& out, StopCountdown* countdown);
    // kAsks: the countdown is counted down on the way (a walk without one steps in the
    // plainest loop).
    template <bool kAsks>
    bool Step(int& value, StopCountdown* countdown, const char* function, int line,
              const char* lowCheck, const char* highCheck);
    void EndWalk() { m_walkBegun = false; }

    std::string m_filterText;                   // "FT"; empty = no filter
    int m_digitWidth = 0;                       // never saved
    std::vector<std::pair<int, int>> m_filter;  // place -> mask, ascending places
    int64_t m_step = 0;                         // stride; 0 = not chosen yet
    int m_RandFirstSave = 0;                    // first value of the walk
    int m_CurRand = 0;                          // the range's own walking value
    bool m_walkBegun = false;
    int64_t m_walkFrom = 0;
    int64_t m_walkTo = -1;
    int64_t m_walkStep = 1;
};
