#pragma once
// FormulaEngine: the engine the formula rule hands out, its core (FormulaEngineCore.h) with
// the cell output of every rule; and the rule's engine factory, which needs no widget.
// Destroyed only through iEngine::Destroy.
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/output/EngineOutput.h"
#include "rules/oskeld/core/FormulaEngineCore.h"

using FormulaEngine = CellEngine<FormulaEngineCore>;

// The formula rule's factory (rule id 60).
iEngineFactory& FormulaEngineFactory();
