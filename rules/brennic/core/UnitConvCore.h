#pragma once
// UnitConvCore: the settings record of the unit conversion rule: its conversion rows and the
// output simplification switches, with the rule head of iCore.
//
// Node form ("CORE", value "2000"): the child "RS" with one child "ROW" per row in row order
// (UnitConvCoreRow's node form), then the child "ADVANCE" with the child "YOUHUA" (YouHuaSt).
// Load refuses (false) a node that is not "CORE" 2000 (with a diagnostic), a missing "RS" or
// "ADVANCE", and more than kMaxRows rows; a refused load changes nothing. A row that does not
// load is kept as far as it was read. "ADVANCE" without "YOUHUA" clears the switches.
#include <cstddef>
#include <vector>

#include "numkinds/YouHuaSt.h"
#include "rulecommon/plugin/iCore.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

class serialize_utf8;

class UnitConvCore : public iCore {
public:
    static constexpr int kCoreType = 2000;
    static constexpr size_t kMaxRows = 20;
    static constexpr unsigned kOfferedSwitches = 0x15200;

    // No rows, every switch off (offering kOfferedSwitches); the head named with the rule's
    // default name, offering the normal and the equation form.
    UnitConvCore();

    void Generate(serialize_utf8* node) const override;
    bool Load(serialize_utf8* node) override;

    std::vector<UnitConvCoreRow> m_vecRows;
    YouHuaSt m_YouHua;
};
