#pragma once
// GRPEngine: the engine the group rule hands out, its core (GRPEngineCore.h) with the group's
// output; its sub-engines come from the factory map (FactoryMapSource); and the rule's engine
// factory, which needs no widget. Destroyed only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rules/jelmin/core/GRPEngineCore.h"

// The factories of this module's factory map (rulecommon/engine/EngineFactoryMap.h) as the
// source of sub-engines: a row's rule's factory makes the engine and takes it back. An engine
// whose factory has left the map meanwhile is ended with iEngine::Destroy, as its factory
// would.
class FactoryMapSource final : public iSubEngineSource {
public:
    iEngine* CreateSubEngine(long ruleId, serialize_utf8* rule) override;
    void DestroySubEngine(long ruleId, iEngine* engine) override;

    static FactoryMapSource& Instance();
};

class GRPEngine final : public GRPEngineCore {
public:
    explicit GRPEngine(iSubEngineSource& source = FactoryMapSource::Instance(),
                       iTivolkProxy* pools = nullptr)
        : GRPEngineCore(source, pools) {}

    // Every sub-engine appends its cells to one block (the caller's, or one of the engine's
    // own), which is then shuffled and renumbered from 1; a block of its own is titled,
    // stored as the sample under the key and handed to the shell. When the run was not
    // stopped and the block holds fewer problems than the group wants, the user is told how
    // many it holds (the sub-engines themselves tell nothing: their shortfall is made up): as
    // the most the group allows, or, when a sub-engine's run ended by its idle limit or by
    // throws, as what was made in the time the run had (GRPRunData::SubEnginesEnd).
    void Output(std::wstring title, std::string sampleKey, CellDataOneSet* target) override;

protected:
    ~GRPEngine() override = default;
};

// The group rule's factory (rule id 1000), exported by the plug-in as "GetEngineFactory". It
// keeps the map store and the factory map that the shell hands it (CombinerEngineFactory).
iEngineFactory& GRPEngineFactory();
