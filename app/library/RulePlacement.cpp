/*
 * Decides where an arriving rule goes from strings and flags alone; the tree itself is not
 * touched. SplitName and JoinName turn a bracketed name into folders and back, though blank groups
 * are lost on the way. HeadName and StoredNamePlace share the headGroups limit: folders the first
 * cuts off are dropped by the second when they come back in a title. Place looks at the origin
 * first, then at opening, and splits the name only when neither has settled the result.
 */
#include "app/library/RulePlacement.h"

#include <algorithm>

#include "foundation/records/RuleText.h"
#include "platform/crindle/RuleTreeEdit.h"

namespace rule_placement {

namespace {

// The groups' folders: blank ones passed over; false for a group no folder may be named.
bool Folders(const std::vector<std::wstring>& groups, std::vector<std::wstring>* folders) {
    for (const std::wstring& group : groups) {
        if (group.size() > kMaxFolderName || group.find(L'[') != std::wstring::npos)
            return false;
        if (!rule_tree_edit::IsBlank(group))
            folders->push_back(group);
    }
    return true;
}

Placement Only(Action action) {
    Placement placement;
    placement.action = action;
    return placement;
}

}  // namespace

bool SplitName(const std::wstring& ruleName, NamePath* path) {
    // Works on a local copy, so a refused name leaves *path as it was.
    NamePath split;
    split.name = ruleName;
    // Asking for one group over the maximum makes a name with 17 groups show up as too long,
    // instead of leaving its last group in the name.
    const std::vector<std::wstring> groups = TakeNameGroups(split.name, kMaxPathFolders + 1);
    if (groups.size() > kMaxPathFolders || !Folders(groups, &split.folders))
        return false;
    if (path)
        *path = std::move(split);
    return true;
}

std::wstring JoinName(const std::vector<std::wstring>& folders, const std::wstring& name) {
    std::wstring joined;
    for (const std::wstring& folder : folders)
        joined += L"[" + folder + L"]";
    return joined + name;
}

std::wstring HeadName(const std::vector<std::wstring>& folders, const std::wstring& name,
                      size_t headGroups) {
    const size_t shown = std::min(folders.size(), headGroups);
    return JoinName(std::vector<std::wstring>(folders.begin(), folders.begin() + shown), name);
}

bool StoredNamePlace(const std::vector<std::wstring>& folders, const std::wstring& itemName,
                     size_t headGroups, NamePath* place) {
    NamePath split;
    if (itemName.empty() || itemName[0] != L'[' || !SplitName(itemName, &split) ||
        split.name == itemName || rule_tree_edit::IsBlank(split.name))
        return false;
    // The folders the head could not show, as they came back at the start of the title.
    if (folders.size() > headGroups) {
        const std::vector<std::wstring> hidden(folders.begin() + headGroups, folders.end());
        // With headGroups 2 and the folders 一年级/上册/我的练习, hidden is {我的练习}, so "[我的练习][我的练习]加B"
        // loses both repeats and ends as 加B. The loop ends because hidden is not empty here and
        // each pass shortens split.folders.
        while (split.folders.size() >= hidden.size() &&
               std::equal(hidden.begin(), hidden.end(), split.folders.begin()))
            split.folders.erase(split.folders.begin(), split.folders.begin() + hidden.size());
    }
    *place = std::move(split);
    return true;
}

Placement Place(const std::wstring& ruleName, const std::string& key, const Origin* origin,
                bool opening, const std::set<std::wstring>& templateNames, size_t headGroups) {
    if (origin) {
        const bool asOpened = ruleName == origin->shownName;
        if (asOpened && key == origin->key)
            return Placement{};
        // A built-in origin falls through, so a save with a new key becomes an add.
        if (asOpened && origin->own)
            return Only(Action::kUpdate);
    }
    // Must follow the origin test: an opening may still give kUpdate, but not kAdd or kRefused.
    if (opening)
        return Placement{};
    NamePath path;
    if (!SplitName(ruleName, &path))
        return Only(Action::kRefused);
    Placement placement;
    placement.action = Action::kAdd;
    placement.name = path.name;
    if (origin) {
        std::wstring shown = origin->shownName;
        std::wstring rest = ruleName;
        // TakeNameGroups also strips the groups from its argument, so rest is left with the title.
        // With headGroups 2, "[一年级][上册]加法" saved as "[一年级][上册][口算]加法" gives equal pairs, and
        // groups becomes {口算}.
        if (!origin->inTemplateFolder &&
            TakeNameGroups(shown, headGroups) == TakeNameGroups(rest, headGroups)) {
            // The rest's groups were checked with the whole name's.
            Folders(TakeNameGroups(rest, kMaxPathFolders), &placement.groups);
            placement.folder = Folder::kOrigin;
            return placement;
        }
    }
    placement.groups = std::move(path.folders);
    if (placement.groups.empty() && templateNames.count(placement.name))
        placement.folder = Folder::kTemplate;
    return placement;
}

}  // namespace rule_placement
