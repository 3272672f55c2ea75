/*
 * Narrows wide text to a code page, settling empty text and UTF-8 itself, so just the other pages
 * need the service pointer.
 */
#include "page/paint/CodePageText.h"

#include "foundation/bindings/TivolkBinding.h"
#include "platform/base/Utf8Codec.h"

std::string WideToCodePage(const std::wstring& text, unsigned codePage) {
    if (text.empty())
        return std::string();
    if (codePage == 0 || codePage == 65001)
        return WideToUtf8(text);
    std::string out;
    if (iTivolkProxy* service = GetTivolkPtr())
        service->WideToCodePage(static_cast<int>(codePage), text.c_str(), &out);
    return out;
}
