/*
 * Converts the sudoku settings to and from a node. Load reads the grid into a temporary and
 * assigns it only on success, so a bad text cannot leave m_Ori half filled.
 */
#include "rules/wendak/core/SudokuCore.h"

#include <string>

#include "foundation/tree/serialize_utf8.h"

namespace {

// 数独游戏
const wchar_t kDefaultName[] = L"\u6570\u72EC\u6E38\u620F";
constexpr char kGridChild[] = "99";
constexpr char kGridKey[] = "M_NUM9X9";
constexpr char kModeKey[] = "M_GENERATEDTYPE";

}  // namespace

SudokuCore::SudokuCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
    m_RHData.TT.DL.m_level.m_FengMu = kMaxLevel;
}

void SudokuCore::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
    // An existing grid child is removed first, so generating twice into one node does not pile up
    // grids.
    node->remove_children(kGridChild);
    m_Ori.Generate_serialize_utf8(node->add_child(kGridChild));
    node->set_attr_int(kModeKey, m_nGenerateType);
}

bool SudokuCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    // The older form keeps the grid on "CORE" itself.
    serialize_utf8 older(kGridChild);
    serialize_utf8* grid = node->find_child(kGridChild);
    // The old attribute is wrapped in a temporary "99" node, so both forms pass through the same
    // grid loader and its checks.
    if (!grid) {
        older.set_attr(kGridKey, node->get_attr(kGridKey));
        grid = &older;
    }
    Ori9x9 loaded;
    if (!loaded.Load_serialize_utf8(grid))
        return false;
    m_Ori = loaded;
    m_nGenerateType = node->get_attr_int(kModeKey);
    m_RHData.produced = 0;
    m_RHData.stopped = 0;
    m_RHData.finished = 0;
    m_RHData.limit = m_RHData.wanted.load();
    return true;
}
