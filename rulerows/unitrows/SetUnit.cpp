/*
 * Stores the unit series as child nodes and reads them back in the same order. Loading fills a
 * local list that replaces the held series only after every child was read, so a refusal halfway
 * costs nothing.
 */
#include "rulerows/unitrows/SetUnit.h"

#include <algorithm>

#include "foundation/tree/serialize_utf8.h"

namespace {

constexpr const char* kGroupChild = "GU";

}  // namespace

void SetUnit::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    for (const GroupUnit& group : m_Groups) {
        if (!group.m_Units.empty())
            group.Generate(node->add_child(kGroupChild));
    }
}

bool SetUnit::Load(serialize_utf8* node) {
    if (!node)
        return false;
    const auto& children = node->children();
    const auto groups = std::count_if(children.begin(), children.end(), [](serialize_utf8* c) {
        return c->get_name() == kGroupChild;
    });
    // Checked before any series is parsed: 100 children pass, 101 are refused.
    if (static_cast<size_t>(groups) > kMaxGroups)
        return false;
    std::vector<GroupUnit> read;
    for (serialize_utf8* child : children) {
        if (child->get_name() != kGroupChild)
            continue;
        GroupUnit group;
        if (!group.Load(child))
            return false;
        read.push_back(group);
    }
    m_Groups = std::move(read);
    return true;
}

bool SetUnit::IsNewGroup(const GroupUnit& group) const {
    // Held series without a name are passed over, so an unnamed group counts as new.
    return std::none_of(m_Groups.begin(), m_Groups.end(), [&](const GroupUnit& held) {
        return !held.NAME.empty() && held.NAME == group.NAME;
    });
}
