/*
 * Hands out one shared factory for formula engines, created on first call.
 */
#include "rules/oskeld/engine/FormulaEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& FormulaEngineFactory() {
    static EngineFactory<FormulaEngine> factory(RULE_FORMULA);
    return factory;
}
