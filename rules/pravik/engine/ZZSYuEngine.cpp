/*
 * Hands out one static engine factory for RULE_REMAINDER, constructed on the first call.
 */
#include "rules/pravik/engine/ZZSYuEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& ZZSYuEngineFactory() {
    static EngineFactory<ZZSYuEngine> factory(RULE_REMAINDER);
    return factory;
}
