#pragma once
// The rule text of a settings record, for tests that build rule texts apart from the panels.
#include <string>

#include "rulecommon/plugin/iCore.h"

// The rule text "RULE" { "RH", "CORE" } of a settings record under the rule id its head
// already names (GenerateRuleText on a copy, so the record stays as it is); "" when the record
// cannot be written.
template <class Core>
std::string RuleTextOf(const Core& core) {
    Core copy(core);
    return GenerateRuleText(copy, copy.m_RHData.RULE_ID);
}
