/*
 * Maps the ids of the bar buttons to their texts and cuts the tooltip out of a text, so a lookup
 * that fails, or a text without a line feed, ends as an empty string.
 */
#include "page/output/PageStrings.h"

#include <map>

namespace {

// Built on the first call and kept until the program ends, so the reference stays valid.
const std::map<int, std::wstring>& Table() {
    static const std::map<int, std::wstring> table = {
        // The cell toolbar.
        {34776, L"字体\n字体"},
        {34777, L"字体大小\n字体大小"},
        {34778, L"粗体\n粗体"},
        {34779, L"斜体\n斜体"},
        {34780, L"下划线\n下划线"},
        {34781, L"显示序号\n显示序号"},
        {34782, L"行间距\n行间距"},
        {34783, L"每行列数\n每行列数"},
        {34843, L"文字对齐\n文字对齐"},
        {34845, L"随机排序\n随机排序"},
        {34846, L"问题答案切换\n问题答案切换"},
        {34847, L"锁定\n锁定"},
        // The full-screen and exercise bars.
        {34848, L"退出全屏\n退出全屏"},
        {34849, L"退出做题\n退出做题"},
        {34850, L"暂停做题\n暂停做题"},
        {34851, L"重新做题\n重新做题"},
        {34852, L"批改题目\n批改题目"},
        {34853, L"显示答案\n显示答案"},
        {34854, L"时间设置\n时间设置"},
        // The print preview.
        {34855, L"打印\n打印"},
        {34856, L"放大\n放大"},
        {34857, L"还原\n还原"},
        {34859, L"缩小\n缩小"},
        {34860, L"退出\n退出"},
        {34861, L"页码\n打印页码"},
        {34862, L"选择题目\n打印题目"},
        {34863, L"选择答案\n打印答案"},
        {34864, L"便于正反面打印\n一张题目一张答案交叉打印"},
    };
    return table;
}

}  // namespace

std::wstring LoadPageString(int id) {
    auto it = Table().find(id);
    return it == Table().end() ? std::wstring() : it->second;
}

// For 34861 the feed is at index 2, so the tooltip is the four characters from index 3 on.
std::wstring PageToolTipText(int id) {
    const std::wstring text = LoadPageString(id);
    const size_t feed = text.find(L'\n');
    return feed == std::wstring::npos ? std::wstring() : text.substr(feed + 1);
}
