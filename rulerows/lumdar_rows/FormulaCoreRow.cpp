/*
 * Builds the display text of a formula row, stores and reads the row, and checks its dependency.
 * The relation letters feed the argument list and both checks against m_allowed, so they must
 * match the relation. Load derives them anew; code that sets m_relation itself has to call
 * RelationLettersOf too.
 */
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

constexpr wchar_t kIn[] = L" \u2208 ";                         // " ∈ "
constexpr wchar_t kWrong[] = L" (\u4F9D\u8D56\u6709\u8BEF) ";  // " (依赖有误) "

std::wstring DoubledAmpersands(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        out += c;
        if (c == L'&')
            out += L'&';
    }
    return out;
}

wchar_t FirstOf(const std::wstring& text) {
    // A missing attribute reads as an empty text and becomes the null character here.
    return text.empty() ? L'\0' : text[0];
}

}  // namespace

FormulaCoreRow::FormulaCoreRow() : m_range(ZSRange(1, 10)) {}

std::wstring FormulaCoreRow::RelationLettersOf(const std::wstring& relation) {
    std::wstring letters;
    // Walking the alphabet instead of the relation gives the order and drops repeats: "C×B＋B"
    // yields "BC".
    for (wchar_t c = L'A'; c <= L'H'; ++c) {
        if (relation.find(c) != std::wstring::npos)
            letters += c;
    }
    return letters;
}

bool FormulaCoreRow::RelationAllowed() const {
    // A relation of constants only has no letters and passes, whatever is allowed.
    for (wchar_t c : m_relationLetters) {
        if (m_allowed.find(c) == std::wstring::npos)
            return false;
    }
    return true;
}

std::wstring FormulaCoreRow::Label() const {
    return m_nKind == kRange ? std::wstring(1, m_letter) + kIn : std::wstring();
}

std::wstring FormulaCoreRow::GetText() const {
    if (m_nKind == kRange)
        return Label() + m_range.GetText();
    std::wstring args = L"f(";
    for (wchar_t c : m_relationLetters) {
        args += c;
        args += L',';
    }
    // Without letters args is still "f(" (size 2) and needs its bracket added; otherwise the last
    // comma is overwritten, so "f(B,C," becomes "f(B,C)".
    if (args.size() < 3)
        args += L')';
    else
        args.back() = L')';
    const std::wstring head = std::wstring(1, m_letter) + m_cmp;
    const std::wstring relation = DoubledAmpersands(m_relation);
    if (!RelationAllowed())
        return head + kWrong + relation;
    return head + args + L"\uFF1D" + relation;
}

void FormulaCoreRow::Save(serialize_utf8* node) const {
    if (!node)
        return;
    m_range.IsValid();  // throws before anything is written
    node->set_attr_w("S", std::wstring(1, m_letter));
    node->set_attr_w("C", std::wstring(1, m_cmp));
    node->set_attr_int("VD", m_bInUse ? 1 : 0);
    node->set_attr_int("WO", m_nKind);
    // Drops the range of an earlier save, so that saving twice into one node leaves a single "RG".
    node->remove_children("RG");
    m_range.Save(node->add_child("RG"));
    node->set_attr_w("RL", m_relation);
    node->set_attr_w("RNS", m_relationLetters);
}

bool FormulaCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Works on a copy, so a throw from the range leaves this row untouched. The copy also carries
    // m_allowed over, which the node does not hold.
    FormulaCoreRow row(*this);
    row.m_letter = FirstOf(node->get_attr_w("S"));
    row.m_cmp = FirstOf(node->get_attr_w("C"));
    row.m_bInUse = node->get_attr_int("VD") > 0;
    row.m_nKind = node->get_attr_int("WO");
    row.m_range.Load(node->find_child("RG"));
    row.m_relation = node->get_attr_w("RL");
    row.m_relationLetters = RelationLettersOf(row.m_relation);
    *this = row;
    return true;
}

bool FormulaCoreRow::CheckDependency() const {
    if (m_nKind != kDependency)
        return true;
    if (m_relation.empty()) {
        SendUserNotice(
            L"\u8BF7\u8BBE\u7F6E\u51FD\u6570\u4F9D\u8D56\u5173\u7CFB\uFF01");  // 请设置函数依赖关系！
        return false;
    }
    // Stops at the first refused letter in alphabetical order, so a failed check sends one notice.
    for (wchar_t c : m_relationLetters) {
        if (m_allowed.find(c) == std::wstring::npos) {
            // "变量 %c 不能依赖变量 %c ！"
            SendUserNotice(L"\u53D8\u91CF " + std::wstring(1, m_letter) +
                           L" \u4E0D\u80FD\u4F9D\u8D56\u53D8\u91CF " + std::wstring(1, c) +
                           L" \uFF01");
            return false;
        }
    }
    return true;
}
