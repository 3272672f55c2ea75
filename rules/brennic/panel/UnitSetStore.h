#pragma once
// The unit configuration of the unit conversion rule as it is kept: one setting "UnitConvCFG"
// of the table "global" of data.db (db_global), shared by every rule instance. Its value is
// the node-tree text with root "SU" that the unit set editor makes (CUnitEdit::Generate).
//
// The stored value is outside input: a setting that is missing, fails its checks, does not
// parse, has another root or holds what the unit records refuse reads as an empty
// configuration. Thread-safe as db_global is.
#include <string>

#include "platform/base/WriteFailure.h"
#include "rulerows/unitrows/SetUnit.h"

namespace unitsetstore {

inline constexpr const char* kSettingName = "UnitConvCFG";

// The stored text; "" when there is none or it cannot be read.
std::string ReadText();
// Stores the text; false (the old setting left in place) when the store refuses it, with why
// in *failure (when given).
bool SaveText(const std::string& text, plat::WriteFailure* failure = nullptr);
// The configuration parsed from the stored text; empty for anything it cannot take.
SetUnit Load();

}  // namespace unitsetstore
