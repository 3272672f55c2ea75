#pragma once
// ZZSEngine: the engine the integer rule hands out, its core (ZZSEngineCore.h) with the cell
// output of every rule (rulecommon/output/EngineOutput.h); and the rule's engine factory,
// which needs no widget. Destroyed only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/kaldur/core/ZZSEngineCore.h"

using ZZSEngine = CellEngine<ZZSEngineCore>;

// The integer rule's factory (rule id 1), exported by the plug-in as "GetEngineFactory".
iEngineFactory& ZZSEngineFactory();
