#pragma once
// UnitConvEngine: the engine the unit conversion rule hands out, its core
// (UnitConvEngineCore.h) with the cell output of every rule; and the rule's engine factory,
// which needs no widget. Destroyed only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/brennic/core/UnitConvEngineCore.h"

using UnitConvEngine = CellEngine<UnitConvEngineCore>;

// The unit conversion rule's factory (rule id 70).
iEngineFactory& UnitConvEngineFactory();
