/*
 * Merges what a group's sub-engines made into one shuffled block, and makes and gives back those
 * sub-engines through the factory found for each rule id. The output appends to the caller's block
 * or fills a local one, which is then handed over. In both cases the run's outcome decides
 * afterwards whether the user gets a notice.
 */
#include "rules/jelmin/engine/GRPEngine.h"

#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/EngineFactory.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/engine/RunEnd.h"
#include "rulecommon/output/EngineOutput.h"
#include "rulecommon/plugin/PluginBus.h"

iEngine* FactoryMapSource::CreateSubEngine(long ruleId, serialize_utf8* rule) {
    iEngineFactory* factory = FindEngineFactory(ruleId);
    return factory ? factory->CreateEngine(rule) : nullptr;
}

void FactoryMapSource::DestroySubEngine(long ruleId, iEngine* engine) {
    if (!engine)
        return;
    if (iEngineFactory* factory = FindEngineFactory(ruleId))
        factory->DestroyEngine(engine);
    else
        iEngine::Destroy(engine);
}

FactoryMapSource& FactoryMapSource::Instance() {
    static FactoryMapSource source;
    return source;
}

void GRPEngine::Output(std::wstring title, std::string sampleKey, CellDataOneSet* target) {
    CellDataOneSet local;
    CellDataOneSet& block = target ? *target : local;
    // Counted before the sub-engines append, because a caller's block may already hold cells: with
    // 5 before and 12 after, made is 7, not 12.
    const int before = block.GetDataSize_OS();
    for (iEngine* engine : GetRunData().SubEngines())
        engine->Output(std::wstring(), std::string(), &block);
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

iEngineFactory& GRPEngineFactory() {
    static CombinerEngineFactory<GRPEngine> factory(RULE_GROUP_COMBINER);
    return factory;
}
