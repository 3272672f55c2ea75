#pragma once
// Taking an expression text apart at its main operator. Texts write their operators with
// full-width and mathematical characters: ＝ ≠ ＜ ≤ ＞ ≥ (relations), ＋ －, × ÷, and the
// ellipsis "…" as the loosest separator ("……" between a quotient and its remainder).
// Brackets: the openers ( [ { « 〖 and the closers ) ] } » 〗; any opener matches any closer,
// only the depth counts. Plain functions without Qt; they never fail on any input.
#include <string>
#include <string_view>

// The character classes and scans the expression texts share (the splitter below and the
// cell templates' scanners).
namespace ExprChars {

// Blanks, tabs, line breaks and the ideographic space: what Trimmed removes by default.
inline constexpr std::wstring_view kSpaces = L" \t\n\v\f\r\u3000";

bool IsOperator(wchar_t c);  // × ÷ … ≠ ≤ ≥ ＋ － ＜ ＝ ＞
bool IsOpener(wchar_t c);    // ( [ { « 〖
bool IsCloser(wchar_t c);    // ) ] } » 〗

// The index of the closer that matches the opener at `begin`, looking no further than `last`
// (which must lie inside the text); npos when it is not matched there.
size_t MatchingCloser(const std::wstring& text, size_t begin, size_t last);

// The text without the characters of `spaces` at both ends.
std::wstring Trimmed(const std::wstring& text, std::wstring_view spaces = kSpaces);

}  // namespace ExprChars

// Splits an expression at its main operator: enclosing brackets are removed first, and the
// main operator is the rightmost operator outside brackets of the loosest class. False when
// there is none (op, left and right then stay as they were).
bool SplitAtMainOperator(const std::wstring& expression, wchar_t& op, std::wstring& left,
                         std::wstring& right);

// The text trimmed and without enclosing brackets: a text is enclosed when its first character
// is an opener whose matching closer is its last character. *flag becomes 1 when a pair
// removed opened with "«" (it is never reset).
std::wstring StripEnclosingBrackets(const std::wstring& text, int* flag = nullptr);
