/*
 * Gives the number kinds their shared range texts, blank trimming, zero padding, a range-checked
 * attribute reader and a way to show the user a notice.
 */
#include "numkinds/NumText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cwctype>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"

namespace numtext {

const wchar_t kInvalidRange[] = L"[\u8303\u56F4\u65E0\u6548]";  // [范围无效]
const wchar_t kFiltered[] = L"\u6EE4";                          // 滤

std::wstring Trim(const std::wstring& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::iswspace(text[begin]))
        ++begin;
    while (end > begin && std::iswspace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

std::wstring PadZeros(std::wstring text, int width) {
    if (width > 0 && text.size() < static_cast<size_t>(width))
        text.insert(0, static_cast<size_t>(width) - text.size(), L'0');
    return text;
}

bool ReadInt32(const serialize_utf8& node, const char* key, int64_t& out) {
    const std::string text = node.get_attr(key);
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // reject a good value.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    // 3000000000 fits a long long but not an int, so it is refused here, and out keeps its old
    // value.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    out = v;
    return true;
}

void SendNotice(const std::wstring& text) {
    iTivolkProxy* service = GetTivolkPtr();
    // Without a host service the notice is dropped silently.
    if (!service)
        return;
    const std::wstring notice = text;
    BusSend<MSG_NOTICE_TEXT>(service, &notice);
}

}  // namespace numtext
