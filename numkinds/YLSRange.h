#pragma once
// YLSRange: the range of a rational value: an integer range, a decimal range or a fraction
// range, with the kind WO (1, 2 or 3; anything else is treated as 3) saying which is in
// force. Only that part is saved, shown and checked.
//
// Throws, by the kind in force: kZSRangeInvalid (713055), kXSRangeInvalid (713058) or
// kFSRangeInvalid (713060) from IsValid, Load (nothing changes), Save (nothing is written,
// even for a null node), NarrowToIntRange and SetBounds; the part ranges' own codes from
// GetIntRange, Rand, SetBounds and Contains; copying a range whose decimal or fraction part
// is invalid throws that part's code. FitValue and Contains pass on 713059 and 713056 of
// the value's conversions.
//
// Node form: "WO" ("%d") and the part in force as child "ZS", "XS" or "FS".
#include <set>
#include <string>

#include "numkinds/FSRange.h"
#include "numkinds/XSRange.h"
#include "numkinds/YLS.h"
#include "numkinds/ZSRange.h"

class YLSRange {
public:
    YLSRange() = default;  // fraction kind; every part at its default
    explicit YLSRange(const ZSRange& range);
    explicit YLSRange(const XSRange& range);
    explicit YLSRange(const FSRange& range);
    YLSRange(const YLSRange& other) = default;
    YLSRange(YLSRange&& other) noexcept = default;
    YLSRange& operator=(const YLSRange& other);

    // 1, 2 or 3: the kind in force.
    int Kind() const { return WO == YLS::kInteger || WO == YLS::kDecimal ? WO : YLS::kFraction; }

    // True, or throws the code of the part in force.
    bool IsValid() const;
    // False for a null node; the part in force is read (the integer range without its "A"
    // flag), then checked.
    bool Load(serialize_utf8* node);
    void Save(serialize_utf8* node) const;

    // The text of the part in force.
    std::wstring GetText() const;
    // The integer span of the part in force.
    ZSRange GetIntRange() const;

    // Takes the bounds of the other's part of the same kind; filters and flags stay.
    void SetBounds(const YLSRange& other);
    // A copy of the same kind cut to the integer span r (filters kept). The result may be
    // empty: its IsValid then throws.
    YLSRange NarrowToIntRange(const ZSRange& r) const;
    // Sets the value's kind to the range's and draws a first value of the part in force.
    bool Rand(YLS& out);
    // The same with a walk stop (ZSRange.h), which the part's walk asks; false once it said
    // over.
    bool Rand(YLS& out, ZSRange::StopCountdown& countdown);
    bool Rand(YLS& out, ZSRange::WalkStop stop) {
        ZSRange::StopCountdown countdown(stop);
        return Rand(out, countdown);
    }
    // Whether the exact value f can be shown in the range's kind with a text not yet in used:
    // an integer in range and filter; a decimal of at most nine places that the decimal range
    // contains; a fraction form i&n/d of the same value whose parts lie in the part ranges
    // and meet the flags (3/2 may come out as 0&3/2, 0&6/4 or 1&1/2). On success out takes
    // that form and its text enters used.
    bool FitValue(const FengShu& f, YLS& out, std::set<std::wstring>& used) const;
    // Whether FitValue gives a form of f while no text is used: false means that it refuses f
    // whatever is used (a check that needs no used texts, and so no lock on them).
    bool CanFit(const FengShu& f) const;
    // The same with a walk stop: a fraction range tries the forms of f one multiple of its
    // lowest denominator and one whole part after another, as many as the numerator range
    // allows (two billion where the flags ask no lowest terms), and each form tried counts
    // down the countdown; once its stop says over the search ends (false, nothing taken).
    bool FitValue(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                  ZSRange::StopCountdown& countdown) const;
    bool CanFit(const FengShu& f, ZSRange::StopCountdown& countdown) const;
    // Whether the value, converted to the range's kind, lies in the range. work takes a copy
    // of the value and ends in the converted form (6/3 becomes the integer 2 for an integer
    // range; any value becomes a fraction for a fraction range). Kinds other than 1, 2, 3:
    // false.
    bool Contains(const YLS& value, YLS& work) const;

    ZSRange m_ZS;             // "ZS": integer range, [0, 0]
    XSRange m_XS;             // "XS": decimal range
    FSRange m_FS;             // "FS": fraction range
    int WO = YLS::kFraction;  // "WO": kind

private:
    bool FitFraction(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                     ZSRange::StopCountdown& countdown) const;
    // kAsks: the countdown is counted down on the way (without it the search runs as plain
    // as ever).
    template <bool kAsks>
    bool FitFraction(const FengShu& f, YLS& out, std::set<std::wstring>& used,
                     ZSRange::StopCountdown* countdown) const;
};
