#pragma once
// GRPEngineCore: the generation engine of a group rule without its cell output. It makes no
// problems itself: Init loads the group's rows and has the source make an engine for every
// checked row (a sub-engine), each with its share of the wanted count; the worker body is the
// run data's poll loop (GRPRunData.h), of which the poller token lets exactly one worker run;
// Stop stops the sub-engines. The engine the rule hands out is GRPEngine (GRPEngine.h), whose
// Output merges the sub-engines' cells.
//
// Destroyed only through iEngine::Destroy; the sub-engines go back to the source then.
#include <string>

#include "rulecommon/engine/EngineCore.h"
#include "rules/jelmin/core/GRPRunData.h"

class GRPEngineCore : public EngineCore<GRPRunData> {
public:
    explicit GRPEngineCore(iSubEngineSource& source, iTivolkProxy* pools = nullptr)
        : EngineCore("GRPEngineCore", pools, source) {}

    // The "RULE" node: "RH" and "CORE" must load (GRPCore::Load); a refused text changes
    // nothing. Then the sub-engines are made and the poller armed.
    bool Init(serialize_utf8* rule) override;
    int GetWeight(std::wstring) override { return 0; }
    // The sub-engines keep their own targets: the group's limit is theirs added up.
    void AdjustLimit() override {}
    void _StartRunning() override { m_RunData.RunSubEngines(); }
    void Stop() override { m_RunData.StopSubEngines(); }

protected:
    ~GRPEngineCore() override = default;
};
