#pragma once
// GroupUnit: a unit series (lengths, weights, ...): units that convert into each other, kept
// in ascending order of rate, so that the unit after a unit is the next larger one.
//
// Node form (the node the caller names): "NAME" (wide text as UTF-8), "V" and "CB" ("%d"),
// then one child "OU" per unit in list order (OneUnit's node form). Loading reads V as a flag
// (above 0), clamps CB to 1..3, and adds the units of the children "OU" in node order as
// AddUnit does, except that a unit goes after the units of an equal rate: a stored list comes
// back in ascending order whatever its stored order, units of equal rate (升 and 立方分米) in
// their stored order, so that loading and saving never reorders a series; an equal unit
// stored twice is kept once and a later unit of a name replaces the earlier one. Load
// refuses (false, nothing changes) a null node, more than kMaxUnits children "OU" and a unit
// that OneUnit::Load refuses; it throws nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulerows/unitrows/OneUnit.h"

class serialize_utf8;
class UnitSearch;

class GroupUnit {
public:
    // The most units a series holds.
    static constexpr size_t kMaxUnits = 100;

    // No name, no units, enabled, combining 1 unit.
    GroupUnit() = default;
    virtual ~GroupUnit() = default;
    // Copies the name, the units, V, the combine count and the target range; the working
    // choice (chosen units, combination range) starts empty.
    GroupUnit(const GroupUnit& other);
    GroupUnit& operator=(const GroupUnit& other);

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // False when the series holds a unit the same as this one (OneUnit::SameAs).
    bool IsNewUnit(const OneUnit& unit) const;
    // Refuses (false) a unit the series already holds (IsNewUnit false). A unit of a name the
    // series holds replaces the first unit of that name: in its place while the rate is the
    // same value, otherwise at the place of its rate. Any other unit is inserted before the
    // first unit whose rate is not below its rate, or refused when the series is full.
    bool AddUnit(const OneUnit& unit);
    // Removes the first unit the same as this one (OneUnit::SameAs) that is not fixed; true
    // when one was removed.
    bool DelUnit(const OneUnit& unit);
    // Copies the first unit of that name into out; false (out unchanged) when there is none.
    bool GetUnitByName(const std::wstring& name, OneUnit& out) const;

    // Text form: name "#", then each chosen unit from the largest to the smallest followed by
    // "|" ("长度#[3@千米]|[20@米]|"); with blank every value written "___".
    std::wstring ToString(bool blank) const;
    void AppendText(std::wstring& out, bool blank) const;
    // Parses a group text into the name and the chosen units (value and name only), ascending
    // again; failed checks send diagnostics; always true.
    bool LoadFromStr(const std::wstring& text);
    // "20;米;3;千米;": each chosen unit's value text and name, smallest first.
    std::wstring GetKey() const;
    void AppendKey(std::wstring& out) const;
    // "[千米][米]": the chosen units' names, largest first.
    std::wstring GetUnitsText() const;

    // Alignment with the configured series of the same name: chosen units take the style of
    // their configured namesake; units take its rate (re-placed in rate order) and, when
    // combining, the value ranges of combined quantities; units it does not hold are removed.
    void SyncStyles(const GroupUnit& configured);
    void SyncRates(const GroupUnit& configured);
    void PruneUnits(const GroupUnit& configured);
    // Removes the units that are switched off.
    void RemoveDisabledUnits();
    // Both chose the same number of units with the same names (values and order aside).
    bool SameChoice(const GroupUnit& other) const;
    // Exchanges the whole content of two series.
    void Swap(GroupUnit& other);

    // Unit choice: a random combination of m_nCombine units, the next one (false when the
    // walk is back at its start, or no choice exists), and the filling from unit indices.
    // With fill false a choice sets only m_RandPos, and the caller fills m_RandOU.
    bool RandUnits(bool fill = true);
    bool NextChoice(bool fill = true);
    void FillData(const std::vector<size_t>& savePos);

    // Sum of the chosen units' base values (exact) and of their ranges in base units.
    YLS GetSum() const;
    // The sum in whole numbers when every chosen value and rate is an integer, with GetSum's
    // throws (a product or a partial sum beyond the int range); false otherwise.
    bool WholeSum(int64_t& sum) const;
    // ZSRange(GetSum()) with the same throws, in whole numbers when every chosen value and
    // rate is an integer.
    ZSRange GetSumRange() const;
    ZSRange GetValueRange() const;
    void ValueBounds(int64_t& from, int64_t& to) const;
    // Narrows the series and every chosen unit to src; false when nothing is left.
    bool SetTargetRg(const ZSRange& src);
    bool SetTargetBounds(int64_t from, int64_t to);
    // The smallest chosen rate below 1 (else 1), and every chosen rate divided by d.
    YLS GetMinRate() const;
    void DivideRates(const YLS& d);

    // The first and next value combinations of the chosen units whose sum fits the target.
    bool FirstData(UnitSearch& row);
    bool NextData(UnitSearch& row);
    // Fills the chosen units with values whose base sum is total, offering each filling to
    // the row (EmitProblem); true when the row took one.
    bool Contain(UnitSearch& row, const YLS& total);

    std::vector<OneUnit> m_Units;  // "OU": ascending by rate
    std::wstring NAME;             // "NAME": unique within a SetUnit when not empty
    int V = 1;                     // "V": the series is enabled (a flag: above 0)
    int m_nCombine = 1;            // "CB": units combined in one quantity, 1 to 3

    // Working state of the unit conversion rule's generation; not stored.
    ZSRange m_CombRg;               // combination codes of the random unit choice
    std::vector<OneUnit> m_RandOU;  // the units chosen for the current problem
    std::vector<size_t> m_RandPos;  // their places in m_Units (empty when read from a text)
    ZSRange m_TargetRg;             // the base-unit range of the chosen units' sum

private:
    // AddUnit, with a new place after the units of an equal rate when afterEqualRates (a
    // load), before them otherwise (an edit).
    bool PlaceUnit(const OneUnit& unit, bool afterEqualRates);
    bool DecodeChoice(bool fill);
    // FillData from count unit indices.
    void Choose(const size_t* positions, size_t count);
    bool Advance(size_t j, UnitSearch& row);
    bool SumFits() const;
    bool Split(UnitSearch& row, const YLS& rest, size_t i);
};
