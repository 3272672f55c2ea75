/*
 * Looks up operator codes and takes problem texts apart from the front or from the outside in. The
 * two TakeLeading functions cut what they return off the caller's string, so calling them in turn
 * walks through a text such as "＋12", first giving "＋" and then "12". StripOuterBrackets leaves
 * its input alone and reports the removed pair through its two output strings.
 */
#include "rulecommon/ostrel/OperatorText.h"

#include <string_view>

#include "foundation/bindings/Msg.h"
#include "foundation/dirs/UserDataDir.h"

namespace {

using ExprChars::IsOperator;
using ExprChars::Trimmed;

}  // namespace

namespace gCmd {

int GetOpeValueBySymbol(const wchar_t* symbol) {
    // A null pointer is read as the terminator, so it takes the same default branch as an empty
    // string.
    switch (symbol ? symbol[0] : L'\0') {
        case L'\uFF1D':  // ＝
            return 8;
        case L'\u2260':  // ≠
            return 9;
        case L'\uFF1C':  // ＜
            return 10;
        case L'\u2264':  // ≤
            return 11;
        case L'\uFF1E':  // ＞
            return 12;
        case L'\u2265':  // ≥
            return 13;
        case L'\uFF0B':  // ＋
            return 16;
        case L'\uFF0D':  // －
            return 17;
        case L'\u00D7':  // ×
            return 256;
        case L'\u00F7':  // ÷
            return 257;
        default:
            SendDiagnostic("iFirst.cpp", "gCmd::GetOpeValueBySymbol", 46, "0");
            return 0;
    }
}

}  // namespace gCmd

bool HasOperator(const std::wstring& text) {
    for (wchar_t c : text) {
        if (IsOperator(c))
            return true;
    }
    return false;
}

std::wstring StripOuterBrackets(const std::wstring& text, std::wstring& opener,
                                std::wstring& closer) {
    constexpr std::wstring_view kBlanks = L" \t\n";
    opener.clear();
    closer.clear();
    std::wstring inner = Trimmed(text, kBlanks);
    // The first bracket must close at the very last character. "(1＋2)×(3＋4)" stays whole because
    // its first bracket closes at index 4 of 10, while "((1＋2))" loses two pairs. Each round
    // overwrites opener and closer, which leaves the innermost pair in them.
    while (inner.size() >= 2 && ExprChars::IsOpener(inner.front()) &&
           ExprChars::MatchingCloser(inner, 0, inner.size() - 1) == inner.size() - 1) {
        opener.assign(1, inner.front());
        closer.assign(1, inner.back());
        inner = Trimmed(inner.substr(1, inner.size() - 2), kBlanks);
    }
    return inner;
}

std::wstring TakeLeadingOperator(std::wstring& text) {
    text = Trimmed(text);
    if (text.empty() || !IsOperator(text.front()))
        return std::wstring();
    std::wstring op(1, text.front());
    text.erase(0, 1);
    return op;
}

std::wstring TakeLeadingDigits(std::wstring& text) {
    text = Trimmed(text);
    size_t n = 0;
    // Full-width digits end the run, as only L'0' to L'9' count.
    while (n < text.size() && text[n] >= L'0' && text[n] <= L'9')
        ++n;
    std::wstring digits = text.substr(0, n);
    text.erase(0, n);
    return digits;
}

std::wstring IntToCString(int value) {
    return std::to_wstring(value);
}

std::string DatabaseLocation() {
    const std::string dir = UserDataDir();
    // No separator is inserted, so the folder text has to end with its own.
    return dir.empty() ? std::string() : "SQLITE:" + dir + "data.db";
}
