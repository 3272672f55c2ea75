/*
 * Builds the unit conversion rule's engine factory once, on the first call.
 */
#include "rules/brennic/engine/UnitConvEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& UnitConvEngineFactory() {
    static EngineFactory<UnitConvEngine> factory(RULE_UNIT_CONVERSION);
    return factory;
}
