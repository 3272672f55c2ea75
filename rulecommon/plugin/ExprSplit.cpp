/*
 * Takes expression texts apart by scanning characters with a bracket depth counter.
 * SplitAtMainOperator first has StripEnclosingBrackets peel off the outer pairs, which asks
 * MatchingCloser whether the first opener really closes at the end of the text. It then walks what
 * is left once and keeps the loosest operator met at depth 0. The constant character tables are
 * all that the functions share, so calls do not depend on one another.
 */
#include "rulecommon/plugin/ExprSplit.h"

#include <string_view>

namespace ExprChars {
namespace {

// × ÷ … ≠ ≤ ≥ ＋ － ＜ ＝ ＞
constexpr std::wstring_view kOperators =
    L"\u00D7\u00F7\u2026\u2260\u2264\u2265\uFF0B\uFF0D\uFF1C\uFF1D\uFF1E";
constexpr std::wstring_view kOpeners = L"([{\u00AB\u3016";  // ( [ { « 〖
constexpr std::wstring_view kClosers = L")]}\u00BB\u3017";  // ) ] } » 〗

}  // namespace

bool IsOperator(wchar_t c) {
    return kOperators.find(c) != std::wstring_view::npos;
}
bool IsOpener(wchar_t c) {
    return kOpeners.find(c) != std::wstring_view::npos;
}
bool IsCloser(wchar_t c) {
    return kClosers.find(c) != std::wstring_view::npos;
}

size_t MatchingCloser(const std::wstring& text, size_t begin, size_t last) {
    // Starts at 0 and becomes 1 at the opener at begin, so the closer that brings it back to 0 is
    // that opener's own, whatever its shape.
    int depth = 0;
    for (size_t i = begin; i <= last; ++i) {
        if (IsOpener(text[i])) {
            ++depth;
        } else if (IsCloser(text[i]) && --depth == 0) {
            return i;
        }
    }
    return std::wstring::npos;
}

std::wstring Trimmed(const std::wstring& text, std::wstring_view spaces) {
    // The length is passed along because a string_view need not end in a null character.
    const size_t first = text.find_first_not_of(spaces.data(), 0, spaces.size());
    if (first == std::wstring::npos)
        return std::wstring();
    const size_t last = text.find_last_not_of(spaces.data(), std::wstring::npos, spaces.size());
    return text.substr(first, last - first + 1);
}

}  // namespace ExprChars

namespace {

using namespace ExprChars;

// The binding class of an operator: … 0, relations 1, ＋ － 2, × ÷ 32.
int OperatorClass(wchar_t c) {
    switch (c) {
        case L'\u2026':
            return 0;
        case L'\uFF0B':
        case L'\uFF0D':
            return 2;
        case L'\u00D7':
        case L'\u00F7':
            return 32;
        default:
            return 1;
    }
}

}  // namespace

bool SplitAtMainOperator(const std::wstring& expression, wchar_t& op, std::wstring& left,
                         std::wstring& right) {
    const std::wstring text = StripEnclosingBrackets(expression);
    int depth = 0;
    size_t at = std::wstring::npos;
    int mainClass = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (IsOpener(c)) {
            ++depth;
        } else if (IsCloser(c)) {
            // A closer without an opener takes the depth below 0, and operators after it are then
            // passed over: "3)＋4" has no main operator.
            --depth;
        } else if (depth == 0 && IsOperator(c)) {
            const int own = OperatorClass(c);
            // Equality lets a later operator of the same class win, which keeps the left part
            // grouped: 8－3－2 gives 8－3 and 2, not 8 and 3－2.
            if (at == std::wstring::npos || mainClass >= own) {
                at = i;
                mainClass = own;
            }
        }
    }
    if (at == std::wstring::npos)
        return false;
    op = text[at];
    left = text.substr(0, at);
    right = text.substr(at + 1);
    return true;
}

std::wstring StripEnclosingBrackets(const std::wstring& text, int* flag) {
    std::wstring inner = Trimmed(text);
    // "(3)×(4)" stays whole because its first opener closes at index 2 while the last index is 6.
    // Each pass drops two characters, so the loop ends, and "()" leaves an empty text.
    while (inner.size() >= 2 && IsOpener(inner.front()) &&
           MatchingCloser(inner, 0, inner.size() - 1) == inner.size() - 1) {
        if (flag && inner.front() == L'\u00AB')
            *flag = 1;
        inner = Trimmed(inner.substr(1, inner.size() - 2));
    }
    return inner;
}
