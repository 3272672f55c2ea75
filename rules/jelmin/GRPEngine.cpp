/*
 * Connects a group engine to the rules that make its sub-engines and merges what those produced
 * into one block of cells. RulesMapSource looks up the rule by id to make an engine and gives it
 * back through the rule the engine itself names. Output then has each sub-engine write into a
 * shared block, and the factory at the end makes the group engines themselves.
 */
#include "rules/jelmin/GRPEngine.h"

#include "foundation/ShellStores.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/RunEnd.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"
#include "rulecommon/output/EngineOutput.h"
#include "rulecommon/plugin/PluginBus.h"

iEngine* RulesMapSource::CreateSubEngine(long ruleId, serialize_utf8* rule) {
    // The head serves only as the lookup key, so no field but the id is filled in.
    RHData head;
    head.RULE_ID = ruleId;
    iRule* owner = RuleOfHead(head);
    return owner ? owner->CreateEngine(rule) : nullptr;
}

void RulesMapSource::DestroySubEngine(iEngine* engine) {
    if (!engine)
        return;
    // An engine goes back to the rule that made it; one that names no rule is destroyed directly.
    if (iRule* owner = engine->GetRule())
        owner->DestroyEngine(engine);
    else
        iEngine::Destroy(engine);
}

RulesMapSource& RulesMapSource::Instance() {
    static RulesMapSource source;
    return source;
}

void GRPEngine::Output(std::wstring title, std::string sampleKey, CellDataOneSet* target) {
    CellDataOneSet local;
    CellDataOneSet& block = target ? *target : local;
    // A caller's block may already hold data, so the count before is taken off later: 4 before and
    // 10 after means this group made 6.
    const int before = block.GetDataSize_OS();
    for (iEngine* engine : GetRunData().SubEngines())
        engine->Output(std::wstring(), std::string(), &block);
    // Ordering waits until every sub-engine has written, so that it works on the merged block.
    // Only a block made here is handed over; a given target stays with its caller.
    block.RandOrder_OS();
    if (!target)
        HandOverBlock(block, title, sampleKey);
    const RHData& head = GetRunData().m_RHData;
    const int made = block.GetDataSize_OS() - before;
    const std::wstring notice =
        RunNotice(head.stopped.load() != 0, made, head.wanted.load(), GetRunData().SubEnginesEnd());
    if (!notice.empty())
        SendUserNotice(notice);
}

namespace {

// The factory of group engines; a tool with no panel hands it the stores through which the
// engines reach the instances and their rules.
class GRPEngineFactoryImpl final : public iEngineFactory {
public:
    int GetRuleId() const override { return m_factory.GetRuleId(); }
    iEngine* CreateEngine(serialize_utf8* rule, std::string* why) override {
        return m_factory.CreateEngine(rule, why);
    }
    void DestroyEngine(iEngine* engine) override { m_factory.DestroyEngine(engine); }
    void InitShellHelpers(iMapStore* store, RulesMap* rules) override {
        // A null argument leaves the pointer set earlier as it is.
        if (store)
            g_pDbMap.store(store);
        if (rules)
            g_pRulesMap.store(rules);
    }

private:
    EngineFactory<GRPEngine> m_factory{RULE_GROUP_COMBINER};
};

}  // namespace

iEngineFactory& GRPEngineFactory() {
    static GRPEngineFactoryImpl factory;
    return factory;
}
