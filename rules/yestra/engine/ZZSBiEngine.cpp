/*
 * Builds the comparison rule's single engine factory on the first call.
 */
#include "rules/yestra/engine/ZZSBiEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& ZZSBiEngineFactory() {
    static EngineFactory<ZZSBiEngine> factory(RULE_COMPARE);
    return factory;
}
