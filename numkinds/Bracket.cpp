/*
 * Keeps how many brackets of each kind an expression may hold and judges whether an expression
 * with a given number of steps can carry them. Load and Generate move the three counts between the
 * object and a node. CheckMessage gives the verdict as text, drawing on the step table through
 * GetMinSteps, and Check turns that text into a notice and a yes or no.
 */
#include "numkinds/Bracket.h"

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumText.h"

namespace {

constexpr int kUnsupported = 100;

// Fewest steps by (square brackets, braces) for 0 to 6 parentheses; X = not supported.
constexpr int X = kUnsupported;
struct StepRow {
    unsigned int middle;
    unsigned int large;
    int steps[7];
};
// A row is found by its pair (middle, large), which occurs once in the table, and m_small picks
// the column: 2 parentheses with 1 square bracket read column 2 of row {1, 0}, so 4 steps.
constexpr StepRow kSteps[] = {
    {0, 0, {0, 2, 3, 5, 7, 9, 11}},  {1, 0, {X, 3, 4, 5, 7, 9, 11}},
    {2, 0, {X, X, 5, 6, 7, 9, 11}},  {3, 0, {X, X, X, 8, 9, 10, 11}},
    {4, 0, {X, X, X, X, 11, X, X}},  {1, 1, {X, 4, 5, 6, 7, 9, 11}},
    {2, 1, {X, X, 6, 7, 8, 9, 11}},  {3, 1, {X, X, X, 8, 9, 10, 11}},
    {4, 1, {X, X, X, X, 11, X, X}},  {2, 2, {X, X, 7, 8, 9, 10, 11}},
    {3, 2, {X, X, X, 9, 10, 11, X}}, {4, 2, {X, X, X, X, 11, X, X}},
};

unsigned int ReadCount(const serialize_utf8& node, const char* key) {
    const unsigned int count = static_cast<unsigned int>(node.get_attr_int(key));
    return Bracket::IsCountAllowed(count) ? count : 0;
}

}  // namespace

void Bracket::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr("SBRACKET", std::to_string(m_small));
    node->set_attr("MBRACKET", std::to_string(m_middle));
    node->set_attr("BBRACKET", std::to_string(m_large));
}

bool Bracket::Load(serialize_utf8* node) {
    if (!node)
        return false;
    m_small = ReadCount(*node, "SBRACKET");
    m_middle = ReadCount(*node, "MBRACKET");
    m_large = ReadCount(*node, "BBRACKET");
    return true;
}

int Bracket::GetMinSteps() const {
    // A row has columns 0 to 6 only, and m_small is a public field, so a larger value must be
    // turned away before it indexes the row.
    if (m_small > 6)
        return kUnsupported;
    for (const StepRow& row : kSteps) {
        if (row.middle == m_middle && row.large == m_large)
            return row.steps[m_small];
    }
    return kUnsupported;
}

std::wstring Bracket::GetText() const {
    if (m_small == 0 && m_middle == 0 && m_large == 0)
        return L"\u65E0\u62EC\u53F7";  // 无括号
    std::wstring text;
    if (m_large != 0)
        text += L"{" + std::to_wstring(m_large) + L"}";
    if (m_middle != 0)
        text += L"[" + std::to_wstring(m_middle) + L"]";
    if (m_small != 0)
        text += L"(" + std::to_wstring(m_small) + L")";
    return text;
}

std::wstring Bracket::CheckMessage(int steps) const {
    if (m_small < m_middle)  // "[ ] 个数应该不多于 ( ) 个数！"
        return L"[ ] \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E ( ) \u4E2A\u6570\uFF01";
    if (m_middle < m_large)  // "{ } 个数应该不多于 [ ] 个数！"
        return L"{ } \u4E2A\u6570\u5E94\u8BE5\u4E0D\u591A\u4E8E [ ] \u4E2A\u6570\uFF01";
    // The comparison is strict: three brackets of each kind have no row and rate 100, so they are
    // refused at 99 steps but pass at 100.
    if (GetMinSteps() > steps)  // "请检查括号个数太多！（相对于总计算步数）"
        return L"\u8BF7\u68C0\u67E5\u62EC\u53F7\u4E2A\u6570\u592A\u591A\uFF01\uFF08\u76F8\u5BF9"
               L"\u4E8E\u603B\u8BA1\u7B97\u6B65\u6570\uFF09";
    return std::wstring();
}

bool Bracket::Check(int steps) const {
    const std::wstring message = CheckMessage(steps);
    if (message.empty())
        return true;
    numtext::SendNotice(message);
    return false;
}
