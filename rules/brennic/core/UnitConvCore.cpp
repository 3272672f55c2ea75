/*
 * Writes the rule's rows and simplification switches to a settings node and reads them back. Load
 * gathers everything in local copies and assigns them at the end, so a refused node leaves the
 * record as it was.
 */
#include "rules/brennic/core/UnitConvCore.h"

#include <string>

#include "foundation/tree/serialize_utf8.h"

namespace {

const wchar_t kDefaultName[] = L"\u5355\u4F4D\u6362\u7B97";  // 单位换算

}  // namespace

UnitConvCore::UnitConvCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
    m_RHData.TT.m_offer = TiTypeOffer{true, false, true, false};
    m_YouHua.m_mask = kOfferedSwitches;
}

void UnitConvCore::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
    // The old children go first, so generating twice into one node does not double the rows.
    node->remove_children("RS");
    node->remove_children("ADVANCE");
    serialize_utf8* rows = node->add_child("RS");
    for (const UnitConvCoreRow& row : m_vecRows)
        row.Generate(rows->add_child("ROW"));
    m_YouHua.Generate(node->add_child("ADVANCE")->add_child("YOUHUA"));
}

bool UnitConvCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    serialize_utf8* rows = node->find_child("RS");
    serialize_utf8* advance = node->find_child("ADVANCE");
    if (!rows || !advance)
        return false;
    std::vector<UnitConvCoreRow> read;
    for (serialize_utf8* child : rows->children()) {
        if (child->get_name() != "ROW")
            continue;
        // Checked before reading, so the twentieth row is still accepted and a twenty-first
        // refuses the whole node.
        if (read.size() >= kMaxRows)
            return false;
        UnitConvCoreRow row;
        row.Load(child);
        read.push_back(row);
    }
    // Starts from the current switches, so the mask set in the constructor is carried along.
    YouHuaSt youHua = m_YouHua;
    youHua.Load(advance->find_child("YOUHUA"));
    m_vecRows = std::move(read);
    m_YouHua = youHua;
    return true;
}
