/*
 * Serves page texts by numeric id from a table built on first use; an unknown id gives an empty
 * string.
 */
#include "page/PageStrings.h"

#include <map>

namespace {

const std::map<int, std::wstring>& Table() {
    static const std::map<int, std::wstring> table = {
        {34848, L"退出全屏\n退出全屏"}, {34849, L"退出做题\n退出做题"},
        {34850, L"暂停做题\n暂停做题"}, {34851, L"重新做题\n重新做题"},
        {34852, L"批改题目\n批改题目"}, {34853, L"显示答案\n显示答案"},
        {34854, L"时间设置\n时间设置"},
    };
    return table;
}

}  // namespace

std::wstring LoadPageString(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? std::wstring() : it->second;
}

// Takes what follows the first line feed: "a\nb" gives "b", and a text without a line feed gives
// an empty string.
std::wstring PageToolTipText(int id) {
    const std::wstring text = LoadPageString(id);
    const size_t feed = text.find(L'\n');
    return feed == std::wstring::npos ? std::wstring() : text.substr(feed + 1);
}
