/*
 * Checks a formula or a relation in one left-to-right pass without building a tree. Both public
 * functions share Check and differ in the number of ＝ they demand. The pass carries the kind of
 * the last token, which decides whether the next character may follow, and a stack of open
 * brackets for the nesting. The first breach ends it with its reason; an empty string means well
 * formed.
 */
#include "platform/crindle/FormulaGrammar.h"

#include <string_view>
#include <vector>

namespace {

constexpr wchar_t kEqual = L'\uFF1D';                                    // ＝
constexpr std::wstring_view kSigns = L"\uFF0B\uFF0D\u00D7\u00F7\uFF1D";  // ＋ － × ÷ ＝
constexpr std::wstring_view kOpeners = L"([{\u3016";                     // ( [ { 〖
constexpr std::wstring_view kClosers = L")]}\u3017";                     // ) ] } 〗
constexpr wchar_t kMergeOpen = L'\u00AB';                                // «
constexpr wchar_t kMergeClose = L'\u00BB';                               // »

bool In(std::wstring_view set, wchar_t c) {
    return set.find(c) != std::wstring_view::npos;
}
bool IsBlank(wchar_t c) {
    return c == L' ' || c == L'\u3000';
}
bool IsOperand(wchar_t c) {
    return (c >= L'A' && c <= L'H') || (c >= L'0' && c <= L'9') || c == L'.' || c == L'&' ||
           c == L'/';
}

// "" or why not; equalsWanted: how many ＝ the text must hold.
std::string Check(const std::wstring& text, int equalsWanted) {
    // Traced for "(A＋B)＝8": last runs 1, 3, 2, 3, 4, 2, 3, the stack is empty again before ＝,
    // equals ends at 1, and CheckValid gives "".
    std::vector<wchar_t> open;  // the openers not yet closed
    // What came last, blanks skipped: 0 nothing (start of text), 1 opener, 2 sign, 3 operand,
    // 4 closer.
    int last = 0;
    int equals = 0;
    for (wchar_t c : text) {
        if (IsBlank(c))
            continue;
        if (IsOperand(c)) {
            // Only a closer is refused here; 3 after 3 passes, so a constant such as "1&1/2" gets
            // through character by character.
            if (last == 4)
                return "an operand right after a closing bracket";
            last = 3;
        } else if (In(kSigns, c)) {
            if (last == 0)
                return "a sign at the start";
            if (last == 1)
                return "a sign right after an opening bracket";
            if (last == 2)
                return "two signs in a row";
            if (c == kEqual) {
                if (!open.empty())
                    return "\xEF\xBC\x9D inside brackets";
                ++equals;
            }
            last = 2;
        } else if (In(kOpeners, c) || c == kMergeOpen) {
            // Covers 3 and 4, so both "A(" and ")(" are refused: a sign must stand between.
            if (last >= 3)
                return "an opening bracket right after an operand";
            open.push_back(c);
            last = 1;
        } else if (In(kClosers, c) || c == kMergeClose) {
            if (open.empty())
                return "a closing bracket without an opening one";
            // Only « and » must match each other; the other kinds mix, so "(A]" passes and "«A)"
            // does not.
            const bool merge = open.back() == kMergeOpen;
            if (merge != (c == kMergeClose))
                return "brackets not properly nested";
            if (last == 1)
                return "empty brackets";
            if (last == 2)
                return "a sign right before a closing bracket";
            open.pop_back();
            last = 4;
        } else {
            return "a character that is no part of a formula";
        }
    }
    // Still 0 also for a text of blanks alone.
    if (last == 0)
        return "an empty text";
    if (last == 2)
        return "a sign at the end";
    if (!open.empty())
        return "an opening bracket without a closing one";
    if (equals != equalsWanted)
        return equalsWanted == 1 ? "not exactly one \xEF\xBC\x9D" : "a \xEF\xBC\x9D in a relation";
    return std::string();
}

}  // namespace

std::string CheckValid(const std::wstring& formula) {
    return Check(formula, 1);
}

std::string CheckRelationValid(const std::wstring& relation) {
    return Check(relation, 0);
}
