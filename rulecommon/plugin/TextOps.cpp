/*
 * Stateless text helpers: one picks a bracket by what the text already holds, the other cuts at a
 * separator.
 */
#include "rulecommon/plugin/TextOps.h"

std::wstring WrapInBrackets(const std::wstring& text) {
    // Tested from the largest kind down, since a text with braces may hold smaller brackets too.
    if (text.find(L'{') != std::wstring::npos)
        return L"\u3016" + text + L"\u3017";  // 〖 〗
    if (text.find(L'[') != std::wstring::npos)
        return L"{" + text + L"}";
    if (text.find(L'(') != std::wstring::npos)
        return L"[" + text + L"]";
    return L"(" + text + L")";
}

std::vector<std::wstring> SplitString(const std::wstring& text, const std::wstring& separator) {
    std::vector<std::wstring> pieces;
    size_t start = 0;
    if (!separator.empty()) {
        for (size_t at = text.find(separator); at != std::wstring::npos;
             at = text.find(separator, start)) {
            pieces.push_back(text.substr(start, at - start));
            start = at + separator.size();
        }
    }
    // With the separator ",", the text "a,b,," gives "a", "b" and "", and nothing for the end
    // after the last comma.
    if (start < text.size())
        pieces.push_back(text.substr(start));
    return pieces;
}
