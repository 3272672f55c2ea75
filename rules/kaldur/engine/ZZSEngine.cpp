/*
 * Gives out the integer rule's one engine factory, built on first use.
 */
#include "rules/kaldur/engine/ZZSEngine.h"

#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"

iEngineFactory& ZZSEngineFactory() {
    static EngineFactory<ZZSEngine> factory(RULE_INTEGER);
    return factory;
}
