#pragma once
// The rule text of a settings record, for tests that build rule texts apart from the panels.
#include <string>

#include "foundation/tree/serialize_utf8.h"

// The rule text "RULE" { "RH", "CORE" } of a settings record (any record with m_RHData and
// Generate(serialize_utf8*)).
template <class Core>
std::string RuleTextOf(const Core& core) {
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}
