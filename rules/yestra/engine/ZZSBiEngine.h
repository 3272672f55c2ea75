#pragma once
// ZZSBiEngine: the engine the comparison rule hands out, its core (ZZSBiEngineCore.h) with the
// cell output of every rule; and the rule's engine factory, which needs no widget. Destroyed
// only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/yestra/core/ZZSBiEngineCore.h"

using ZZSBiEngine = CellEngine<ZZSBiEngineCore>;

// The comparison rule's factory (rule id 3), exported by the plug-in as "GetEngineFactory".
iEngineFactory& ZZSBiEngineFactory();
