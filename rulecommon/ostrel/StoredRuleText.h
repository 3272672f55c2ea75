#pragma once
// Rule texts of stored rule instances (inside the rule library): a head record and the "CORE"
// stored in the module's map store under the record's COREMD6.
#include <string>

#include "foundation/RHData.h"

class serialize_utf8;

// "RULE" with a copy of the head node and of the core stored under the record's COREMD6; ""
// when that core is missing or is not a "CORE", or a copy is refused.
std::string StoredRuleText(const serialize_utf8& rh, const RHData& head);
// The same with the head node written from the record; "" when it cannot be written.
std::string StoredRuleText(const RHData& head);
