#pragma once
// Operator symbols and the scanners that take problem texts apart. Problem texts write their
// operators and relations with full-width and mathematical characters:
//   ＝ 8   ≠ 9   ＜ 10   ≤ 11   ＞ 12   ≥ 13   ＋ 16   － 17   × 256   ÷ 257
// A code without its three low bits is the operator's binding class (relations 1, ＋ and － 2,
// × and ÷ 32; lower binds looser). The ellipsis "…" counts as an operator of class 0, the
// loosest: "……" separates a quotient from its remainder.
// Brackets: the openers ( [ { « 〖 and the closers ) ] } » 〗; any opener matches any closer,
// only the depth counts.
// The scanners treat a text as plain wide characters; they never fail on any input. The test
// for integer texts is the foundation's IsIntegerText (foundation/records/FengShu.h).
#include <string>

#include "rulecommon/ostrel/OstrelApi.h"
#include "rulecommon/plugin/ExprSplit.h"  // SplitAtMainOperator, StripEnclosingBrackets

namespace gCmd {

// The code of the symbol's first character; any other character (a null pointer included)
// gives 0 after a diagnostic.
OSTREL_API int GetOpeValueBySymbol(const wchar_t* symbol);

}  // namespace gCmd

// True when the text holds any of ＋ － × ÷ ＝ ≠ ＜ ≤ ＞ ≥ ….
OSTREL_API bool HasOperator(const std::wstring& text);

// The text without blanks, tabs and line feeds at both ends and without every bracket pair
// that encloses all of it; opener and closer receive the innermost pair removed ("" when none).
OSTREL_API std::wstring StripOuterBrackets(const std::wstring& text, std::wstring& opener,
                                           std::wstring& closer);

// Trims the text; a leading operator character is removed and returned ("" when none).
OSTREL_API std::wstring TakeLeadingOperator(std::wstring& text);

// Trims the text; its leading run of ASCII digits is removed and returned ("" when none).
OSTREL_API std::wstring TakeLeadingDigits(std::wstring& text);

OSTREL_API std::wstring IntToCString(int value);  // "%d"

// The connection text of the program's database: "SQLITE:", the user's data folder
// (UserDataDir.h) and "data.db"; "" when that folder is unknown.
OSTREL_API std::string DatabaseLocation();
