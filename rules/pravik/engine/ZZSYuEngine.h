#pragma once
// ZZSYuEngine: the engine the remainder rule hands out, its core (ZZSYuEngineCore.h) with the
// cell output of every rule; and the rule's engine factory, which needs no widget. Destroyed
// only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/pravik/core/ZZSYuEngineCore.h"

using ZZSYuEngine = CellEngine<ZZSYuEngineCore>;

// The remainder rule's factory (rule id 2), exported by the plug-in as "GetEngineFactory".
iEngineFactory& ZZSYuEngineFactory();
