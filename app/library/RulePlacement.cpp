#include "app/library/RulePlacement.h"

#include "foundation/records/RuleText.h"

namespace rule_placement {

Placement Place(const std::wstring& ruleName, const std::string& key, const Origin* origin,
                bool opening, const std::set<std::wstring>& templateNames, size_t folderGroups) {
    Placement placement;
    placement.name = ruleName;
    placement.groups = TakeNameGroups(placement.name, folderGroups);
    if (origin) {
        const bool asOpened = ruleName == origin->shownName;
        if (asOpened && key == origin->key)
            return Placement{};
        if (asOpened && origin->own) {
            placement.action = Action::kUpdate;
            return placement;
        }
        if (opening)
            return Placement{};
        std::wstring shown = origin->shownName;
        if (!origin->inTemplateFolder && TakeNameGroups(shown, folderGroups) == placement.groups) {
            placement.action = Action::kAdd;
            placement.folder = Folder::kOrigin;
            placement.groups.clear();
            return placement;
        }
    } else if (opening) {
        return Placement{};
    }
    placement.action = Action::kAdd;
    if (placement.groups.empty() && templateNames.count(placement.name))
        placement.folder = Folder::kTemplate;
    return placement;
}

}  // namespace rule_placement
