#pragma once
// OneUnit: one unit of a unit series (a GroupUnit), such as 米 in a series of lengths: its
// name, its rate to the series' base unit, the range of values it may carry in a problem and
// its default range, and the flags the unit set editor and the unit conversion rule use.
//
// Node form (the node the caller names): "NAME" (wide text as UTF-8), an attribute "RT" with
// the rate's text (for the reader only; loading takes the child), the children "RT" (the rate,
// a YLS), "DR" (default range) and "RG" (value range), each a YLSRange, and "V", "F", "T"
// ("%d"). A value range equal to the empty integer range [0, 0] stands for the default range:
// it is written as the default range and loaded as a copy of it.
//
// Load refuses (false, nothing changes) a null node, a rate that is not a number (integer,
// decimal or fraction) and anything the number kinds refuse (an invalid rate or range, a
// scaled range that leaves the int range); it throws nothing. Generate throws nothing for a
// unit whose values are valid, as every loaded or edited unit is.
#include <cstdint>
#include <string>

#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"
#include "rulerows/unitrows/UnitSearch.h"

class serialize_utf8;

class OneUnit {
public:
    // Rate the integer 0, value range the empty integer range, default range [1, 99], enabled,
    // not fixed, style 0, no name.
    OneUnit();
    virtual ~OneUnit() = default;
    // Copies every field except that the copy carries no value (m_bHasValue false).
    OneUnit(const OneUnit& other);
    OneUnit& operator=(const OneUnit& other);

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // The scaled range: [lower bound of the integer range of (lowest integer of RG × RT),
    // upper bound of the integer range of (highest integer of RG × RT)]. Throws what the
    // number kinds throw (713056 when a product leaves the int range).
    void UpdateScaledRange();
    // That scaled range of a value range at a rate, and a rate divided by d as DivideRate
    // divides it; they throw what those throw.
    static ZSRange ScaledRange(const YLSRange& range, const YLS& rate);
    // The scaled range at a whole rate without the throw for a product beyond the int range:
    // false then (low and high unchanged). Throws what GetIntRange throws.
    static bool WholeScaledRange(const YLSRange& range, int rate, int64_t& low, int64_t& high);
    static YLS DividedRate(const YLS& rate, const YLS& d);

    // The same unit for matching within a series: a non-empty equal name, an equal rate (of
    // the same kind), a default range of the same kind and equal bounds, the same style.
    bool SameAs(const OneUnit& other) const;
    // The empty integer range [0, 0] that stands for "take the default range".
    static bool IsEmptyRange(const YLSRange& range);
    static YLSRange EmptyRange();

    // Text form "[" value "@" name "]" (a decimal with only zero places and a fraction with
    // numerator 0 written as their integer part); with blank "[___@" name "]".
    std::wstring ToString(bool blank) const;
    // Appends ToString(blank) to out; AppendValue appends the value's text as GetKey writes it
    // (YLS::GetText).
    void AppendText(std::wstring& out, bool blank) const;
    void AppendValue(std::wstring& out) const;
    // Parses a unit text into the value and the name; failed checks send diagnostics and the
    // parse goes on; always true.
    bool LoadFromStr(const std::wstring& text);

    // The value in base units: value × rate (exact).
    YLS GetBaseValue() const;
    // ZSRange(GetBaseValue()) with the same throws, in whole numbers when the value and the
    // rate are integers.
    ZSRange GetBaseRange() const;
    // Its bounds without the range (the search asks them for every value it walks).
    void BaseBounds(int64_t& from, int64_t& to) const;
    // The rate divided by d (a quotient of whole value becomes an integer), and the scaled
    // range updated; throws what the number kinds throw.
    void DivideRate(const YLS& d);
    // With a value the integer range of the base value, without the scaled range; and its
    // bounds.
    ZSRange GetValueRange() const;
    void ValueBounds(int64_t& from, int64_t& to) const;
    // Narrows the target range to src (without a value); true when it is not empty. Without a
    // value, an invalid src or scaled range throws 713055, as their meet does.
    bool SetTargetRg(const ZSRange& src);
    bool SetTargetBounds(int64_t from, int64_t to);
    // The first value of the value range that fits the target range and the row's step, and
    // the next one; false when the range is exhausted (the value flag then clears). An integer
    // range with a whole rate walks only the values whose base value can lie in the target
    // range (taken when FirstValue begins the walk) and, without a digit filter, only those
    // the row's ValueStep allows, in a random order from a random start. Once the row's
    // search has ended (UnitSearch::Ended) the walk ends as if exhausted, and so does a walk
    // whose row's stop (UnitSearch::WalkStop), asked while it steps over values the range or
    // the target refuse, said over.
    bool FirstValue(UnitSearch& row);
    bool NextValue(UnitSearch& row);
    // Makes value the integer n; an integer only takes the new number (the parts not in force
    // are read by nothing), which spares the copy of every part.
    static void SetWhole(YLS& value, int n) {
        if (value.WO == YLS::kInteger)
            value.ZS = n;
        else
            value = YLS(n);
    }
    // A rate that is a whole number of at least 1 (as every chosen rate is once the rates are
    // divided by the smallest one, unless a rate is no whole multiple of it).
    static bool IntegerRate(const YLS& rate, int64_t& out) {
        if (rate.WO != YLS::kInteger || rate.ZS < 1)
            return false;
        out = rate.ZS;
        return true;
    }

    YLS RT;       // "RT": how many base units one of this unit is worth
    YLSRange RG;  // "RG": the values the unit may carry
    YLSRange DR;  // "DR": the default values

    // Working state of the unit conversion rule's generation; not stored.
    bool m_bHasValue = false;  // the unit carries a current value
    YLS m_RandData;            // the current value
    ZSRange m_ScaledRg;        // RG in base units (UpdateScaledRange)
    ZSRange m_TargetRg;        // the base-unit range of the current problem
    ZSRange m_ValueWalk;       // the walk of an integer value range (FirstValue, NextValue)
    int m_WalkAt = 0;          // the walk's current index k into the classes' values
    ValueClasses m_WalkClasses;

    std::wstring NAME;  // "NAME": shown in problems; the unit's key within its series
    bool V = true;      // "V": a candidate of its series in problems
    bool F = false;     // "F": fixed: the unit set editor does not delete it
    int T = 0;          // "T": style: 1 draws a border around the name
};
