#pragma once
// The formula grammar lives with the formula editor that checks it as the user types
// (platform/crindle/FormulaGrammar.h); the engine runs the same functions on rule texts.
#include "platform/crindle/FormulaGrammar.h"
