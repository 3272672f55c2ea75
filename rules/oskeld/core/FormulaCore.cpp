/*
 * Keeps the formula rule's settings and moves them to and from a node. Generate checks the ranges,
 * clears the old children and then writes; Load reads into local values and hands them to the
 * record only when nothing can be refused any more. Both sides use the same child names, so a
 * change to one needs the same change in the other.
 */
#include "rules/oskeld/core/FormulaCore.h"

#include <string_view>

#include "foundation/tree/serialize_utf8.h"

namespace {

const wchar_t kDefaultName[] = L"\u516C\u5F0F";  // 公式

}  // namespace

FormulaCore::FormulaCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
    m_YouHua.m_mask = kYouHuaMask;
}

FormulaCore::FormulaCore(const FormulaCore& other) : iCore(other) {
    m_strFormula = other.m_strFormula;
    m_vecRows = other.m_vecRows;
    m_YouHua = other.m_YouHua;
    // The mask belongs to the rule, not to the copied settings, so it is set again even if the
    // source's public member was altered.
    m_YouHua.m_mask = kYouHuaMask;
}

FormulaCore& FormulaCore::operator=(const FormulaCore& other) {
    if (this != &other) {
        iCore::operator=(other);
        m_strFormula = other.m_strFormula;
        m_vecRows = other.m_vecRows;
        m_YouHua = other.m_YouHua;
        m_YouHua.m_mask = kYouHuaMask;
    }
    return *this;
}

void FormulaCore::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    for (const FormulaCoreRow& row : m_vecRows)
        row.m_range.IsValid();  // throws before anything is written
    // The type is stored under the node's own name, so a node called "CORE" gets CORE = 1095.
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
    node->remove_children("ROW");
    node->remove_children("ADVANCE");
    node->remove_children("RESULT");
    node->set_attr_w("FS", m_strFormula);
    for (const FormulaCoreRow& row : m_vecRows)
        row.Save(node->add_child("ROW"));
    node->add_child("ADVANCE");
    m_YouHua.Generate(node->add_child("RESULT")->add_child("YOUHUA"));
}

bool FormulaCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    serialize_utf8* result = node->find_child("RESULT");
    if (!node->find_child("ADVANCE") || !result)
        return false;
    std::vector<FormulaCoreRow> rows;
    for (serialize_utf8* child : node->children()) {
        if (child->get_name() != "ROW")
            continue;
        // Tested before the row is read: with 8 rows held, a ninth "ROW" refuses the whole record.
        if (rows.size() >= kMaxRows)
            return false;
        FormulaCoreRow row;
        try {
            if (!row.Load(child))
                return false;
        } catch (int) {
            return false;
        }
        rows.push_back(row);
    }
    YouHuaSt youHua(m_YouHua);
    youHua.Load(result->find_child("YOUHUA"));
    youHua.m_mask = kYouHuaMask;
    m_strFormula = node->get_attr_w("FS");
    // Removal waits until the loop over the children has ended and no refusal can follow.
    node->remove_children("ROW");  // read rows leave the node once the record is accepted
    m_vecRows = std::move(rows);
    m_YouHua = youHua;
    return true;
}

// If two rows share a letter, the first one is returned.
const FormulaCoreRow* FormulaCore::RowOf(wchar_t letter) const {
    for (const FormulaCoreRow& row : m_vecRows) {
        if (row.m_letter == letter)
            return &row;
    }
    return nullptr;
}

// Closing brackets are not in the list, so a pair counts once: (A＋B)×C＝D has 4 signs.
int FormulaCore::SignCount(const std::wstring& formula) {
    // ( [ { « × ÷ … ≠ ≤ ≥ 〖 ＋ － ＜ ＝ ＞
    constexpr std::wstring_view kSigns =
        L"([{\u00AB\u00D7\u00F7\u2026\u2260\u2264\u2265\u3016\uFF0B\uFF0D\uFF1C\uFF1D\uFF1E";
    int n = 0;
    for (wchar_t c : formula) {
        if (kSigns.find(c) != std::wstring_view::npos)
            ++n;
    }
    return n;
}
