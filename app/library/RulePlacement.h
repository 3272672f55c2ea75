#pragma once
// Where a rule that reaches the rule tree goes, decided on plain descriptions apart from the
// tree widget; plain C++, no Qt.
//
// A rule name is a folder path and a name: its leading groups in square brackets are folders,
// outermost first ("[一年级][上册][我的练习]加法": the folders 一年级, 上册 and 我的练习, and the
// name 加法). An item of the tree is named by the name alone; its folders are the tree's. The
// rule head reads the first two groups of a name as grade and class (kNameFolders of the rule
// tree) and shows the rest in its title, so the tree hands it the item's name after the first
// two folders of the item's path only (HeadName): deeper folders stay in the tree.
//
// A rule reaches the tree from a save of the rule the head shows ("保存规则", Yes to the question
// before the shown rule is left or the window closes), from the save that opening a rule makes,
// from a rule file, or from the service.
//
// The origin is the rule item the shown rule was opened from, with the name the head made of it
// right after opening. A save of the shown rule:
// - with its name as opened: the origin stays where it is under its name; it takes the rule's
//   new key (nothing changes when the key is the same). A built-in default rule (flag clear) is
//   never replaced: the rule goes beside it as a new rule of the teacher's.
// - under another name (title, grade or class changed): saved as a new rule, the origin keeps
//   what it held. With the grade and class groups it was opened with, the new rule goes into
//   the origin's folder (outside the template folder), and groups the title begins with are
//   folders below it; otherwise as a rule without origin.
// The save that opening makes changes only the origin's key, and never adds an item.
// A rule without origin (imported, received, or saved while no item shows it) goes into the
// template folder when its name has no groups and is a template rule's name, else into the
// folders its groups name (found or made) in the active textbook.
// A new rule never takes a name its folder holds: the tree gives it the first free "name(n)"
// (CIconCtreeCtrl::AddDataItem), and the folder's item holding the same key already is taken
// instead of a new one.
//
// Names come from outside too (rule files, received rules): a name whose groups make no folder
// path a stored tree may hold is refused (SplitName).
#include <set>
#include <string>
#include <vector>

namespace rule_placement {

// The most groups a rule name may begin with, and the longest folder name a group may hold.
constexpr size_t kMaxPathFolders = 16;
constexpr size_t kMaxFolderName = 255;

struct NamePath {
    std::vector<std::wstring> folders;  // outermost first
    std::wstring name;
};

// The rule name as folders and name. Empty and blank groups are passed over ("[][上册]x" is in
// 上册). False for a name of more than kMaxPathFolders groups or with a group longer than
// kMaxFolderName or holding "[".
bool SplitName(const std::wstring& ruleName, NamePath* path);
// "[a][b]name" of the folders a, b and the name.
std::wstring JoinName(const std::vector<std::wstring>& folders, const std::wstring& name);
// The name the rule head is given for an item of that name in those folders (outermost first,
// below the textbook): the first headGroups folders as groups, then the item's name.
std::wstring HeadName(const std::vector<std::wstring>& folders, const std::wstring& name,
                      size_t headGroups);
// An item that an earlier build stored under a name with groups, in a folder of the path
// `folders`: where it belongs, as folders below the one it stands in, and its name. Earlier
// builds handed the head the whole path, whose folders past the first headGroups came back at
// the start of the title: such repeats of the path's end are dropped ("[我的练习]加B" in
// 一年级/上册/我的练习 is 加B there); other groups are folders below ("[我的练习]加A" imported
// into 一年级/上册 belongs in 我的练习 there). False when the name has no groups, they make no
// folder path (SplitName), or nothing but blanks follows them.
bool StoredNamePlace(const std::vector<std::wstring>& folders, const std::wstring& itemName,
                     size_t headGroups, NamePath* place);

struct Origin {
    bool own = false;               // the item is the teacher's (its flag)
    bool inTemplateFolder = false;  // the item stands in the template folder
    std::string key;                // the item's key
    std::wstring shownName;         // the rule's name as the head made it right after opening
};

enum class Action {
    kNone,     // nothing is placed: the origin holds the rule already, or an opening
    kUpdate,   // the origin takes the new key where it stands
    kAdd,      // a new item (or the folder's item of the same key)
    kRefused,  // the name makes no folder path (SplitName)
};

enum class Folder {
    kOrigin,    // the origin's folder, and the folders below it that the groups name
    kTemplate,  // the template folder
    kNamed,     // the folders the groups name, in the active textbook
};

struct Placement {
    Action action = Action::kNone;
    Folder folder = Folder::kNamed;
    std::vector<std::wstring> groups;  // kOrigin and kNamed: the folders' names, outermost first
    std::wstring name;                 // kAdd: the item's name, before the tree makes it free
};

// ruleName: the arriving rule's name; key: the key of its stored head; origin: for a save of
// the shown rule opened from a rule item still there (null for other arrivals); opening: the save
// that opening a rule makes; headGroups: how many leading groups the head reads (grade, class).
Placement Place(const std::wstring& ruleName, const std::string& key, const Origin* origin,
                bool opening, const std::set<std::wstring>& templateNames, size_t headGroups);

}  // namespace rule_placement
