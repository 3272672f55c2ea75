#pragma once
// GroupUnit: a unit series (lengths, weights, ...): units that convert into each other, kept
// in ascending order of rate, so that the unit after a unit is the next larger one.
//
// Node form (the node the caller names): "NAME" (wide text as UTF-8), "V" and "CB" ("%d"),
// then one child "OU" per unit in list order (OneUnit's node form). Loading reads V as a flag
// (above 0), clamps CB to 1..3, and adds the units of the children "OU" in node order with
// AddUnit, so a stored list comes back in ascending order whatever its stored order, an equal
// unit stored twice is kept once and a later unit of a name replaces the earlier one. Load
// refuses (false, nothing changes) a null node, more than kMaxUnits children "OU" and a unit
// that OneUnit::Load refuses; it throws nothing.
#include <cstddef>
#include <string>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulerows/unitrows/OneUnit.h"

class serialize_utf8;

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

    std::vector<OneUnit> m_Units;  // "OU": ascending by rate
    std::wstring NAME;             // "NAME": unique within a SetUnit when not empty
    int V = 1;                     // "V": the series is enabled (a flag: above 0)
    int m_nCombine = 1;            // "CB": units combined in one quantity, 1 to 3

    // Working state of the unit conversion rule's generation; not stored.
    ZSRange m_CombRg;               // combination codes of the random unit choice
    std::vector<OneUnit> m_RandOU;  // the units chosen for the current problem
    ZSRange m_TargetRg;             // the base-unit range of the chosen units' sum
};
