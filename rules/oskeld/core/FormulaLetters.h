#pragma once
// The letters of a formula as the formula dialog uses them: which rows are in use, which letter
// the "A--H 变量" button types, and which letters a variable may depend on. Plain C++.
#include <string>
#include <vector>

#include "rulerows/lumdar_rows/FormulaCoreRow.h"

namespace formula_letters {

// Whether the letter occurs in the formula.
bool Uses(const std::wstring& formula, wchar_t letter);
// The letter A to H that occurs least often in the formula, the first in letter order on ties
// ('A' for a formula without letters).
wchar_t LeastUsed(const std::wstring& formula);
// The letters the variable of `letter` may depend on: each letter A to H of the formula once, in
// letter order, except the letter itself and every letter that depends on it, directly or
// through others, by the dependency rows of letters that occur in the formula. Seen over all
// rows at once, so that no choice of allowed letters lets two rows depend on each other.
std::wstring Allowed(wchar_t letter, const std::wstring& formula,
                     const std::vector<FormulaCoreRow>& rows);

}  // namespace formula_letters
