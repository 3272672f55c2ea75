#pragma once
// Where a rule that reaches the rule tree goes, decided on plain descriptions apart from the
// tree widget; plain C++, no Qt.
//
// A rule reaches the tree from a save of the rule the head shows ("保存规则", Yes to the question
// before the shown rule is left or the window closes), from the save that opening a rule makes,
// from a rule file, or from the service. Its name may begin with the grade and class groups the
// head's boxes hold ("[二年级][上册]Sums"); the boxes cannot hold any other folder, so a rule
// opened from a folder of the teacher's own comes back without it.
//
// The origin is the rule item the shown rule was opened from, with the name the head made of it
// right after opening. A save of the shown rule:
// - with its name as opened: the origin stays where it is under its name; it takes the rule's
//   new key (nothing changes when the key is the same). A built-in default rule (flag clear) is
//   never replaced: the rule goes beside it as a new rule of the teacher's.
// - under another name (title, grade or class changed): saved as a new rule, the origin keeps
//   what it held. With the grade and class groups it was opened with, the new rule goes into
//   the origin's folder (outside the template folder); otherwise as a rule without origin.
// The save that opening makes changes only the origin's key, and never adds an item.
// A rule without origin (imported, received, or saved while no item shows it) goes into the
// template folder when its name has no groups and is a template rule's name, else into the
// folders its groups name (found or made) in the active textbook.
// A new rule never takes a name its folder holds: the tree gives it the first free "name(n)"
// (CIconCtreeCtrl::AddDataItem), and the folder's item holding the same key already is taken
// instead of a new one.
#include <set>
#include <string>
#include <vector>

namespace rule_placement {

struct Origin {
    bool own = false;               // the item is the teacher's (its flag)
    bool inTemplateFolder = false;  // the item stands in the template folder
    std::string key;                // the item's key
    std::wstring shownName;         // the rule's name as the head made it right after opening
};

enum class Action {
    kNone,    // nothing is placed: the origin holds the rule already, or an opening
    kUpdate,  // the origin takes the new key where it stands
    kAdd,     // a new item (or the folder's item of the same key)
};

enum class Folder {
    kOrigin,    // the origin's folder
    kTemplate,  // the template folder
    kNamed,     // the folders the groups name, in the active textbook
};

struct Placement {
    Action action = Action::kNone;
    Folder folder = Folder::kNamed;
    std::vector<std::wstring> groups;  // kNamed: the folders' names, outermost first
    std::wstring name;                 // kAdd: the item's name, before the tree makes it free
};

// ruleName: the arriving rule's name; key: the key of its stored head; origin: for a save of
// the shown rule opened from a rule item still there (null for other arrivals); opening: the save
// that opening a rule makes; folderGroups: how many leading groups of a name are folders.
Placement Place(const std::wstring& ruleName, const std::string& key, const Origin* origin,
                bool opening, const std::set<std::wstring>& templateNames, size_t folderGroups);

}  // namespace rule_placement
