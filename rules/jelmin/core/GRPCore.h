#pragma once
// GRPCore: the settings record of the group combiner, the "CORE" node of a group rule. A group
// names saved rule instances, one row each, by reference into the map store: each row is the
// instance's head record, stored as an "RH" text whose key the row's "ROW" child carries ("RK");
// the head's COREMD6 is the key of the instance's own "CORE" text.
//
//   "CORE" = "3030" { "ROW" {RK}, ..., "ADVANCE" }
//
// The rows' text form is shared with the section combiner (rulecommon/plugin/GroupRowText.h).
#include <set>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "rulecommon/plugin/GroupRowText.h"
#include "rulecommon/plugin/iCore.h"

class GRPCore : public iCore {
public:
    static constexpr int kCoreType = kGroupCoreType;
    // The rows a group holds (the dialog's limit; a longer "CORE" is refused).
    static constexpr size_t kMaxRows = kGroupMaxRows;

    GRPCore();

    // Writes "3030", one "ROW" per row (its head stored in the map store, "RK" its key; "" when
    // the module has no store) and an empty "ADVANCE" last. Nothing for a null node.
    void Generate(serialize_utf8* node) const override;
    // Reads a "CORE" of core type 3030 with an "ADVANCE" child: the rows empty, then each
    // "ROW" child is consumed (removed from the node) and the head stored under its "RK" is
    // appended when it loads (any rule id); an unreadable row is dropped silently. False for
    // another node, a missing "ADVANCE" or more than kMaxRows "ROW" children (then the rows are
    // as they were).
    bool Load(serialize_utf8* node) override;

    // The check before a group is saved or generated: true without rows; with rows but none
    // checked, a notice and false; otherwise CheckGenerateCount of the group's head.
    bool ValidateRows() const;
    // For every row: its "CORE" key and the key of its stored head text, each counted one use
    // in the map store and added to the set (empty keys are left out).
    void TouchRowKeys(std::set<std::string>& keys) const;
    // The rows' "RK" values as Load would consume them, without fetching them; empty when Load
    // would fail.
    static std::vector<std::string> ReadRowKeys(serialize_utf8* node);

    std::vector<RHData> m_Rows;
};

// Splits total over n parts: c(i) = trunc(total / n * i) in double precision, part i =
// c(i) - c(i - 1), the rest added to the last part (10 over 3: 3, 3, 4; 2 over 3: 0, 1, 1).
// Empty for n below 1.
std::vector<int> SplitCount(int total, int n);
