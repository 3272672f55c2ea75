#pragma once
// XSRange: the range from which decimals are drawn: a range of the integer part, a range of
// the fraction digits read as one integer, the number of places B and of recurring places CB.
// The fraction-digit range's filter counts its places from the tenths digit (digit width B).
//
// Valid: both part ranges valid, 0 <= CB <= B <= 9 and -10^B < every fraction-digit value
// < 10^B, so every decimal drawn passes the decimal's digit check.
//
// Throws kXSRangeInvalid (713058) from: the constructor, copy and assignment (an invalid
// source), IsValid(true), Load (nothing changes), Save (nothing is written), GetIntRange,
// operator==, SetBounds (nothing changes), Rand, Next and NarrowToIntRange (this range
// invalid). kZSRangeInvalid (713055) from Load (a part range that does not load), SetBounds
// (an invalid part in the other range) and NarrowToIntRange (an invalid r).
//
// Node form: children "ZS" (integer part) and "XS" (fraction digits), attributes "B", "CB".
#include <string>

#include "numkinds/XiaoShu.h"
#include "numkinds/ZSRange.h"

class XSRange {
public:
    // B 1, CB 0, integer part [0, 0], fraction digits [0, 0].
    XSRange();
    XSRange(int places, int recurring, const ZSRange& intPart, const ZSRange& digits);
    XSRange(const XSRange& other);
    XSRange& operator=(const XSRange& other);
    // Moving hands a range over as it is, unchecked: a narrowed, possibly empty result reaches
    // its holder this way.
    XSRange(XSRange&& other) noexcept { Assign(other); }
    XSRange& operator=(XSRange&& other) noexcept {
        Assign(other);
        return *this;
    }
    virtual ~XSRange() = default;

    // Checks validity (713058) before writing; nothing for a null node.
    virtual void Save(serialize_utf8* node) const;
    // Reads "CB", "B" and the two children (a missing child leaves its range as it was);
    // false for a null node.
    virtual bool Load(serialize_utf8* node);

    bool IsValid(bool throwIfInvalid) const;

    // "[0, 5].[05, 25]" (fraction-digit bounds zero-padded to B places), ":CB" when
    // recurring; "[范围无效]" when invalid.
    std::wstring GetText() const;
    // [integer-part from, integer-part to + 1]: the integers between which every decimal of
    // the range lies.
    ZSRange GetIntRange() const;
    // Equal part bounds, B and CB (filters are not compared); both must be valid.
    bool operator==(const XSRange& other) const;

    // Takes the bounds of the other's two part ranges; filters and counts stay, strides are
    // chosen anew.
    void SetBounds(const XSRange& other);
    // Whether the decimal lies in the range: integer part in its range and filter, the same
    // CB; with CB > 0 the same B and the digits in range and filter; with CB = 0 a decimal of
    // at most B places is first widened in place to B places (0.5 becomes 0.50). Text forms
    // never lie in a range.
    bool Contains(XiaoShu& d) const;
    // Draws a first canonical decimal (XiaoShu::IsCanonical) and begins the walks of both
    // part ranges; false when none exists.
    bool Rand(XiaoShu& d);
    // The next decimal: the integer part changes fastest; when its walk ends a new integer
    // part is drawn and the fraction digits step to the next canonical value. False when the
    // fraction-digit walk ends.
    bool Next(XiaoShu& d);
    // The same with a walk stop (ZSRange.h): the part walks and the steps over fraction
    // digits that are not canonical (a filter may admit only such, 10^8 of them) count down
    // one countdown, and once its stop says over the walk ends (false; d may then hold
    // parts of a decimal not given, which the caller drops).
    bool Rand(XiaoShu& d, ZSRange::StopCountdown& countdown);
    bool Next(XiaoShu& d, ZSRange::StopCountdown& countdown);
    bool Rand(XiaoShu& d, ZSRange::WalkStop stop) {
        ZSRange::StopCountdown countdown(stop);
        return Rand(d, countdown);
    }
    bool Next(XiaoShu& d, ZSRange::WalkStop stop) {
        ZSRange::StopCountdown countdown(stop);
        return Next(d, countdown);
    }
    // A copy whose integer-part bounds are cut to r (to [r.from, r.to - 1] when the fraction
    // digits cannot be 0: such a decimal needs an integer part below r.to). The result may be
    // invalid (empty), which the caller tests with IsValid(false).
    XSRange NarrowToIntRange(const ZSRange& r) const;

    ZSRange m_ZS;  // "ZS": integer part
    ZSRange m_XS;  // "XS": fraction digits
    int B = 1;     // places
    int CB = 0;    // recurring places

private:
    struct Unchecked {};
    XSRange(const XSRange& other, Unchecked);
    XSRange(const XSRange& other, const ZSRange& intBounds, Unchecked);
    void Assign(const XSRange& other);
    // Rand and Next; kAsks: the countdown is counted down on the way (without it the walks
    // run as plain as ever).
    template <bool kAsks>
    bool RandWalk(XiaoShu& d, ZSRange::StopCountdown* countdown);
    template <bool kAsks>
    bool NextWalk(XiaoShu& d, ZSRange::StopCountdown* countdown);
};
