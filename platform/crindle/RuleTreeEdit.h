#pragma once
// What the user may do to the items of the rule tree (CIconCtreeCtrl): rename, delete and move
// by drag and drop. The decisions are taken here on plain descriptions of the items, apart from
// the tree widget; plain C++, no Qt.
//
// - The user's own items may be renamed, deleted and moved: folders the user made, and rule
//   items whose flag is set, wherever they stand (also in the template folder). The root, the
//   textbooks, the template folder, folders of other types and rule items with a clear flag
//   (the built-in default rules of the template folder) stay where and as they are.
// - Moved items go into textbooks, user folders and the template folder, in the same textbook
//   or another one, never into themselves or an item of their own.
// - Two items of one folder never share a name (a folder and a rule item count alike): a
//   rename or move that would make them share one is refused with a message that says so; a
//   new folder or an arriving rule (saved, imported, received) takes a free name (FreeName).
//   Trees stored by earlier builds that hold two items of one name keep them.
// - A name is not empty and not blanks only, and holds no "[" or "]": a rule's stored name
//   reads back as "[grade][term]name", so a bracket in a folder's name would move the rules
//   saved into it elsewhere.
#include <string>
#include <vector>

namespace rule_tree_edit {

// The folder types the control makes.
enum FolderType : int {
    kFolderRoot = 1,
    kFolderTextbook = 2,
    kFolderTemplate = 5,
    kFolderUser = 8,
};

struct Node {
    bool folder = false;
    int folderType = 0;  // folders only
    bool flag = false;   // rule items only: the user's own rule
};

enum class Verdict {
    kAllowed,
    kFixed,       // the item is not the user's to change
    kEmptyName,   // no name, or blanks only
    kBracket,     // the name holds "[" or "]"
    kNameTaken,   // another item of the folder has the name
    kNoFolder,    // the target takes no items
    kIntoItself,  // the target is the item or lies inside it
};

bool MayEdit(const Node& item);
// No name, or blanks only (full-width ones too).
bool IsBlank(const std::wstring& name);
bool TakesItems(const Node& folder);

// others: the names of the folder's other items (not the renamed one's).
Verdict CheckRename(const Node& item, const std::wstring& name,
                    const std::vector<std::wstring>& others);
// insideItem: the target folder is the item or lies inside it; others: the names of the target
// folder's items other than the moved one.
Verdict CheckMove(const Node& item, const Node& target, bool insideItem, const std::wstring& name,
                  const std::vector<std::wstring>& others);

// The message for a refusal the user is told about (a name taken in the folder of that name, a
// bracket in the name); "" for the others, which change nothing without a word.
std::wstring RefusalText(Verdict verdict, const std::wstring& name, const std::wstring& folder);

// The name for a new item: base when no other item has it, else the first free of "base(2)",
// "base(3)", ...
std::wstring FreeName(const std::wstring& base, const std::vector<std::wstring>& taken);

}  // namespace rule_tree_edit
