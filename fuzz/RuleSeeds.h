#pragma once
// Seeds of the rule targets (formula, unit conversion, remainder, comparison, sudoku, group,
// section, the unit configuration and the unit rows), written with the rules' own writers.
#include <filesystem>
#include <string>

namespace fuzz {

// Writes <out>/<target>/<name> for every rule target; a writer that fails is told through
// `failed`.
void WriteRuleSeeds(const std::filesystem::path& out, void (*failed)(const char* what));

}  // namespace fuzz
