#pragma once
// The rows of a group rule's "CORE" node: the one text form that the group combiner reads and
// writes and that the section combiner writes for each of its sections and reads from stored
// groups. Each row is a rule instance's head record, stored in the map store; the row's "ROW"
// child carries the key ("RK") under which it is stored.
//
//   "CORE" = "3030" { "ROW" {RK}, ..., "ADVANCE" }
#include <cstddef>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"

class serialize_utf8;

// The core type of a group's "CORE".
inline constexpr int kGroupCoreType = 3030;
// The most rows a group holds: the group combiner refuses a longer "CORE", so a section of the
// section combiner, which runs as a group, holds no more rule instances.
inline constexpr std::size_t kGroupMaxRows = 12;

// Gives the node the value "3030" (an attribute named as the node), replaces its "ROW" and
// "ADVANCE" children with one "ROW" per row (its head stored in the map store, "RK" its key;
// "" when the module has no store) and an empty "ADVANCE" last. Nothing for a null node.
void WriteGroupRows(serialize_utf8* core, const std::vector<RHData>& rows);

// The node's "ROW" children in order when it is a group's "CORE" (named "CORE", value 3030 and
// an "ADVANCE" child); false, and no rows, otherwise. Sends nothing and reads no store.
bool GroupRowNodes(serialize_utf8* core, std::vector<serialize_utf8*>& rows);

// The "RK" keys of a group's "CORE" in row order (GroupRowNodes), without reading the map
// store; empty when the node is not a group's.
std::vector<std::string> ReadGroupRowKeys(serialize_utf8* core);
