/*
 * Moves a settings record between memory and the text of a rule. Loading parses the text into a
 * tree, then reads the head and the core from it; writing builds the tree in the same order and
 * turns it into text. A record's own Load and Generate do the type-specific part, with check_sz
 * there to verify the node and update_sz to swap the core in.
 */
#include "rulecommon/plugin/iCore.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

constexpr const char* kSource = "iCore";
constexpr const char* kCoreName = "CORE";

// atoi's reading of a text, held at the int limits instead of undefined.
int ReadDecimal(const std::string& text) {
    const long v = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, a plain cast could wrap: 4294967297 would become 1 and might
    // pass for a real core type.
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

bool iCore::check_sz(serialize_utf8* node) const {
    if (!node) {
        SendDiagnostic(kSource, "iCore::check_sz", 1093, "(sz_core == NULL)");
        return false;
    }
    if (node->get_name() != kCoreName) {
        SendDiagnostic(kSource, "iCore::check_sz", 1094, "(sz_core->get_name() != \"CORE\")");
        return false;
    }
    if (ReadDecimal(node->get_value()) != m_CoreType) {
        SendDiagnostic(kSource, "iCore::check_sz", 1095,
                       "(atoi(sz_core->get_value().c_str()) != m_CoreType)");
        return false;
    }
    return true;
}

bool iCore::update_sz(serialize_utf8* rule) const {
    if (!rule) {
        SendDiagnostic(kSource, "iCore::update_sz", 1078, "(head_sz == NULL)");
        return false;
    }
    // Written apart first, so that a record that cannot be written leaves the rule as it was.
    auto core = std::make_unique<serialize_utf8>(kCoreName);
    Generate(core.get());
    rule->remove_children(kCoreName);
    // The unique_ptr lets go only once the rule node has taken the child over; if it refuses, the
    // node is freed here.
    if (rule->attach_child(core.get()))
        core.release();
    return true;
}

bool LoadRuleTextInto(const std::string& ruleText, long ruleId, iCore& record) {
    serialize_utf8 root;
    if (!root.load(ruleText) || root.get_name() != "RULE")
        return false;
    serialize_utf8* head = root.find_child("RH");
    serialize_utf8* core = root.find_child(kCoreName);
    if (!head || !core)
        return false;
    try {
        // The head is read first, so a text with another rule id is refused before its settings
        // are touched.
        return record.m_RHData.Load(head, ruleId) && record.Load(core);
    } catch (int) {
        return false;
    }
}

std::string GenerateRuleText(iCore& record, long ruleId) {
    serialize_utf8 root("RULE");
    // Set before the head is generated, so that the text carries this id. The record keeps it even
    // when writing fails.
    record.m_RHData.RULE_ID = ruleId;
    try {
        record.m_RHData.Generate(root.add_child("RH"));
        if (!record.update_sz(&root))
            return std::string();
    } catch (int) {
        return std::string();
    }
    return root.generate();
}
