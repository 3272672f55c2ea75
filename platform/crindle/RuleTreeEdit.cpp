/*
 * Answers questions about names and items of the rule tree from the arguments alone. Nothing is
 * changed and no state is kept, so the caller must gather the sibling names beforehand and act on
 * the Verdict itself. CheckRename and CheckMove test in a fixed order and return the first reason
 * found.
 */
#include "platform/crindle/RuleTreeEdit.h"

#include <algorithm>

namespace rule_tree_edit {

namespace {

bool Taken(const std::wstring& name, const std::vector<std::wstring>& others) {
    return std::find(others.begin(), others.end(), name) != others.end();
}

}  // namespace

bool IsBlank(const std::wstring& name) {
    return name.find_first_not_of(L" \t\u3000") == std::wstring::npos;
}

bool MayEdit(const Node& item) {
    return item.folder ? item.folderType == kFolderUser : item.flag;
}

// Wider than MayEdit: textbooks and the template folder take items though they cannot be edited
// themselves.
bool TakesItems(const Node& folder) {
    return folder.folder &&
           (folder.folderType == kFolderTextbook || folder.folderType == kFolderUser ||
            folder.folderType == kFolderTemplate);
}

Verdict CheckRename(const Node& item, const std::wstring& name,
                    const std::vector<std::wstring>& others) {
    if (!MayEdit(item))
        return Verdict::kFixed;
    if (IsBlank(name))
        return Verdict::kEmptyName;
    if (name.find_first_of(L"[]") != std::wstring::npos)
        return Verdict::kBracket;
    return Taken(name, others) ? Verdict::kNameTaken : Verdict::kAllowed;
}

// The name is not tested for blanks or brackets here, since a move does not change it.
Verdict CheckMove(const Node& item, const Node& target, bool insideItem, const std::wstring& name,
                  const std::vector<std::wstring>& others) {
    if (!MayEdit(item))
        return Verdict::kFixed;
    if (!TakesItems(target))
        return Verdict::kNoFolder;
    if (insideItem)
        return Verdict::kIntoItself;
    return Taken(name, others) ? Verdict::kNameTaken : Verdict::kAllowed;
}

std::wstring RefusalText(Verdict verdict, const std::wstring& name, const std::wstring& folder) {
    if (verdict == Verdict::kBracket)
        return L"名称中不能含有“[”或“]”，请换一个名称。";
    if (verdict != Verdict::kNameTaken)
        return std::wstring();
    return L"[" + folder + L"] 中已有名为 [" + name + L"] 的规则或文件夹，请换一个名称或位置。";
}

std::wstring FreeName(const std::wstring& base, const std::vector<std::wstring>& taken) {
    std::wstring name = base;
    // With "a" and "a(2)" taken, n = 2 fails and n = 3 gives "a(3)"; the list is finite, so a free
    // name is reached.
    for (size_t n = 2; Taken(name, taken); ++n)
        name = base + L"(" + std::to_wstring(n) + L")";
    return name;
}

}  // namespace rule_tree_edit
