#pragma once
// FSRange: the range from which fractions (FengShu) are drawn: ranges of the whole part, the
// numerator and the denominator, and condition flags on how numerator and denominator relate:
// 1 numerator < denominator allowed, 2 equal allowed, 4 numerator > denominator allowed,
// 8 lowest terms required (default 9).
//
// Valid: the three part ranges valid and at least one set relation flag possible for some
// pair of the numerator and denominator ranges (flag 1 with numerator-from < denominator-to,
// flag 2 with the ranges overlapping, flag 4 with numerator-to > denominator-from).
//
// Throws kFSRangeInvalid (713060) from: the constructor, copy and assignment (an invalid
// source), IsValid(true), Load (nothing changes), Save (nothing is written), GetIntRange,
// operator== (the other invalid), SetBounds (nothing changes), Rand, Next, NarrowToIntRange
// and Contains (this range invalid). kZSRangeInvalid (713055) from Load (a part range that
// does not load), SetBounds (an invalid part in the other range), NarrowToIntRange (an
// invalid r). kFengShuZeroDenominator (713059) from GetIntRange (flag 4 with a denominator
// bound 0) and Contains (a fraction with denominator 0).
//
// Node form: children "ZS", "FZ", "FM", attribute "C" (a stored 0 reads as 9).
#include <string>

#include "foundation/records/FengShu.h"
#include "numkinds/ZSRange.h"

class FSRange {
public:
    // Whole part [0, 0], numerator [0, 0], denominator [1, 1], flags 9.
    FSRange();
    FSRange(const ZSRange& whole, const ZSRange& numerator, const ZSRange& denominator);
    // Copies the three part ranges and the flags; the working range is not copied.
    FSRange(const FSRange& other);
    FSRange& operator=(const FSRange& other);
    // Moving hands a range over as it is, unchecked: a narrowed, possibly empty result reaches
    // its holder this way.
    FSRange(FSRange&& other) noexcept { Assign(other); }
    FSRange& operator=(FSRange&& other) noexcept {
        Assign(other);
        return *this;
    }
    virtual ~FSRange() = default;

    virtual void Save(serialize_utf8* node) const;
    // A missing child leaves its range as it was; false for a null node.
    virtual bool Load(serialize_utf8* node);

    bool IsValid(bool throwIfInvalid) const;

    // "简" with flag 8, then the relation sign of flags & 7: 1 "＜", 2 "＝", 3 "≤", 4 "＞",
    // 5 "≠", 6 "≥" (0 and 7 add nothing).
    std::wstring GetConditionText() const;
    // "[0, 0]&&[1, 9]/[2, 10]简＜"; "[范围无效]" when invalid.
    std::wstring GetText() const;
    // The integer span of every fraction of the range.
    ZSRange GetIntRange() const;
    // Equal bounds of the three part ranges (flags are not compared); the other must be
    // valid.
    bool operator==(const FSRange& other) const;

    // Draws a first fraction that meets the flags (whole part and denominator at random,
    // then a numerator for that denominator, stepping the denominator while none exists).
    bool Rand(FengShu& f);
    // The next fraction: the whole part changes fastest, then the numerator, then the
    // denominator. False when the denominator's walk ends.
    bool Next(FengShu& f);
    // The same with a walk stop (ZSRange.h): the part walks and the steps over numerators
    // that fail the flags and denominators without a numerator (a billion numerators for
    // each denominator where the flags admit larger ones) count down one countdown, and once
    // its stop says over the walk ends (false, f unchanged).
    bool Rand(FengShu& f, ZSRange::StopCountdown& countdown);
    bool Next(FengShu& f, ZSRange::StopCountdown& countdown);
    bool Rand(FengShu& f, ZSRange::WalkStop stop) {
        ZSRange::StopCountdown countdown(stop);
        return Rand(f, countdown);
    }
    bool Next(FengShu& f, ZSRange::WalkStop stop) {
        ZSRange::StopCountdown countdown(stop);
        return Next(f, countdown);
    }
    // Takes the bounds of the other's three part ranges; filters and flags stay.
    void SetBounds(const FSRange& other);
    // A copy whose whole-part range is cut so that every fraction lies in r: the whole part
    // within r - S, S the span of the proper parts alone. The result may be invalid (empty),
    // which the caller tests with IsValid(false).
    FSRange NarrowToIntRange(const ZSRange& r) const;
    // Whole part, numerator and denominator each in its part range and filter (the flags are
    // not tested).
    bool Contains(const FengShu& f) const;

    ZSRange m_ZS;  // "ZS": whole part
    ZSRange m_FZ;  // "FZ": numerator
    ZSRange m_FM;  // "FM": denominator
    int m_C = 9;   // "C": condition flags

private:
    struct Unchecked {};
    FSRange(const FSRange& other, const ZSRange& wholeBounds, Unchecked);
    void Assign(const FSRange& other);
    // Draws a numerator for f's denominator with the working range; false when none meets
    // the flags, or the countdown's stop said over. kAsks: the countdown is counted down on
    // the way (without it the walks run as plain as ever), in Rand and Next too.
    template <bool kAsks>
    bool NumeratorFor(FengShu& f, ZSRange::StopCountdown* countdown);
    template <bool kAsks>
    bool RandWalk(FengShu& f, ZSRange::StopCountdown* countdown);
    template <bool kAsks>
    bool NextWalk(FengShu& f, ZSRange::StopCountdown* countdown);

    ZSRange m_work;  // the numerators allowed for the current denominator
};
