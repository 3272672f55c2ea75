/*
 * Turns a list of rule heads into the rows of a group node and gives the rows' keys back. Writing
 * stores each head and puts only its key into the node. Reading goes through GroupRowNodes, whose
 * checks decide what counts as a group.
 */
#include "rulecommon/plugin/GroupRowText.h"

#include <cstdlib>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

// The number a text begins with (0 for none), held at the long limits.
long ReadDecimal(const std::string& text) {
    return std::strtol(text.c_str(), nullptr, 10);
}

}  // namespace

void WriteGroupRows(serialize_utf8* core, const std::vector<RHData>& rows) {
    if (!core)
        return;
    core->set_attr(core->get_name(), std::to_string(kGroupCoreType));
    // Both kinds of children go first: old rows would otherwise mix with the new ones, and an old
    // "ADVANCE" would stand before them.
    core->remove_children("ROW");
    core->remove_children("ADVANCE");
    for (const RHData& row : rows)
        core->add_child("ROW")->set_attr("RK", SaveRHToMap(row));
    core->add_child("ADVANCE");
}

bool GroupRowNodes(serialize_utf8* core, std::vector<serialize_utf8*>& rows) {
    // Emptied before the checks, so a refusal leaves no rows of an earlier call behind.
    rows.clear();
    if (!core || core->get_name() != "CORE" || ReadDecimal(core->get_value()) != kGroupCoreType ||
        !core->find_child("ADVANCE"))
        return false;
    for (serialize_utf8* child : core->children())
        if (child->get_name() == "ROW")
            rows.push_back(child);
    return true;
}

std::vector<std::string> ReadGroupRowKeys(serialize_utf8* core) {
    std::vector<serialize_utf8*> rows;
    std::vector<std::string> keys;
    if (!GroupRowNodes(core, rows))
        return keys;
    for (serialize_utf8* row : rows)
        keys.push_back(row->get_attr("RK"));
    return keys;
}
