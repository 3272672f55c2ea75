#pragma once
// The base of every rule's settings record: the record's core type and its rule head. A rule
// text is a node "RULE" with the children "RH" (the head) and "CORE" (the settings record,
// whose node value is the core type written "%d").
#include <string>
#include <utility>

#include "foundation/records/RHData.h"

class serialize_utf8;

class iCore {
public:
    explicit iCore(int coreType) : m_CoreType(coreType) {}
    virtual ~iCore() = default;
    iCore(const iCore&) = default;
    iCore& operator=(const iCore&) = default;

    // Writes the record into its "CORE" node: the core type as the node's value, then the
    // record's own items. Nothing for a null node.
    virtual void Generate(serialize_utf8* node) const = 0;
    // Reads the record from a "CORE" node; false when the node is not the record's.
    virtual bool Load(serialize_utf8* node) = 0;

    // True when the node is named "CORE" and its value, read as a decimal integer, is the
    // core type; otherwise a diagnostic names the failed condition and the result is false.
    bool check_sz(serialize_utf8* node) const;
    // Replaces every child "CORE" of the rule node by one the record writes (Generate); true.
    // A null node gives a diagnostic and false. When Generate throws, the exception passes on
    // and the rule node is as it was.
    bool update_sz(serialize_utf8* rule) const;

    int m_CoreType;
    RHData m_RHData;
};

// A rule text's head and record read into `record`: the text must be a node "RULE" with the
// children "RH", whose head must name `ruleId`, and "CORE". False on any refusal (an exception
// of a Load counts as one); `record` may then be partly loaded, so load into a copy (below).
bool LoadRuleTextInto(const std::string& ruleText, long ruleId, iCore& record);

// The same into a copy of `record`, which replaces it only when both parts load: a refused text
// changes nothing.
template <class Record>
bool LoadRuleText(const std::string& ruleText, long ruleId, Record& record) {
    Record loaded(record);
    if (!LoadRuleTextInto(ruleText, ruleId, loaded))
        return false;
    record = std::move(loaded);
    return true;
}

// The rule text of `record` under `ruleId` (which becomes its head's RULE_ID): "RULE" with "RH"
// and "CORE". "" when the record cannot be written (its Generate throws).
std::string GenerateRuleText(iCore& record, long ruleId);
