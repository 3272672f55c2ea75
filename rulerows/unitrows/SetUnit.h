#pragma once
// SetUnit: the unit configuration: every unit series, in configuration order. The unit set
// editor keeps it as the child "SU" of its text; the unit conversion rule keeps that text in
// its settings-store entry "UnitConvCFG".
//
// Node form (the node the caller names): one child "GU" per series that holds at least one
// unit (GroupUnit's node form); a series without units is not stored. Load refuses (false,
// nothing changes) a null node, more than kMaxGroups children "GU" and a series that
// GroupUnit::Load refuses; other children are skipped. It throws nothing.
#include <cstddef>
#include <vector>

#include "rulerows/unitrows/GroupUnit.h"

class serialize_utf8;

class SetUnit {
public:
    // The most series a configuration holds.
    static constexpr size_t kMaxGroups = 100;

    virtual ~SetUnit() = default;

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // False when a series of the configuration bears the group's name, which is not empty.
    bool IsNewGroup(const GroupUnit& group) const;

    std::vector<GroupUnit> m_Groups;  // "GU"
};
