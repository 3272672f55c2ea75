#include "rulecommon/ostrel/StoredRuleText.h"

#include "foundation/RuleText.h"
#include "foundation/serialize_utf8.h"

std::string StoredRuleText(const serialize_utf8& rh, const RHData& head) {
    serialize_utf8 core;
    if (!core.load(ReadFromMap(head.COREMD6)) || core.get_name() != "CORE")
        return std::string();
    serialize_utf8 root("RULE");
    // A head the text form cannot hold whole gives no text rather than a rule without it.
    if (!root.add_child_copy(&rh) || !root.add_child_copy(&core))
        return std::string();
    return root.generate(false);
}

std::string StoredRuleText(const RHData& head) {
    serialize_utf8 rh("RH");
    try {
        head.Generate(&rh);
    } catch (int) {
        return std::string();
    }
    return StoredRuleText(rh, head);
}
