#include "rulerows/unitrows/GroupUnit.h"

#include <algorithm>

#include "foundation/serialize_utf8.h"

namespace {

constexpr const char* kUnitChild = "OU";

bool SameRate(const YLS& a, const YLS& b) {
    return !(a < b) && !(b < a);
}

}  // namespace

GroupUnit::GroupUnit(const GroupUnit& other)
    : m_Units(other.m_Units),
      NAME(other.NAME),
      V(other.V),
      m_nCombine(other.m_nCombine),
      m_TargetRg(other.m_TargetRg.m_from, other.m_TargetRg.m_to) {}

GroupUnit& GroupUnit::operator=(const GroupUnit& other) {
    if (this == &other)
        return *this;
    NAME = other.NAME;
    m_Units = other.m_Units;
    V = other.V;
    m_nCombine = other.m_nCombine;
    m_TargetRg = ZSRange(other.m_TargetRg.m_from, other.m_TargetRg.m_to);
    return *this;
}

void GroupUnit::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr_w("NAME", NAME);
    node->set_attr_int("V", V);
    node->set_attr_int("CB", m_nCombine);
    for (const OneUnit& unit : m_Units)
        unit.Generate(node->add_child(kUnitChild));
}

bool GroupUnit::Load(serialize_utf8* node) {
    if (!node)
        return false;
    const auto& children = node->children();
    const auto units = std::count_if(children.begin(), children.end(),
                                     [](serialize_utf8* c) { return c->get_name() == kUnitChild; });
    if (static_cast<size_t>(units) > kMaxUnits)
        return false;
    GroupUnit read = *this;
    read.NAME = node->get_attr_w("NAME");
    read.V = node->get_attr_int("V") > 0 ? 1 : 0;
    read.m_nCombine = std::clamp(node->get_attr_int("CB"), 1, 3);
    read.m_Units.clear();
    try {
        for (serialize_utf8* child : children) {
            if (child->get_name() != kUnitChild)
                continue;
            OneUnit unit;
            if (!unit.Load(child))
                return false;
            read.AddUnit(unit);
        }
    } catch (int) {
        return false;
    }
    *this = read;
    return true;
}

bool GroupUnit::IsNewUnit(const OneUnit& unit) const {
    return std::none_of(m_Units.begin(), m_Units.end(),
                        [&](const OneUnit& held) { return held.SameAs(unit); });
}

bool GroupUnit::AddUnit(const OneUnit& unit) {
    if (!IsNewUnit(unit))
        return false;
    const auto named = std::find_if(m_Units.begin(), m_Units.end(),
                                    [&](const OneUnit& held) { return held.NAME == unit.NAME; });
    const size_t replaced = static_cast<size_t>(named - m_Units.begin());
    if (named != m_Units.end() && SameRate(named->RT, unit.RT)) {
        *named = unit;
        return true;
    }
    if (named == m_Units.end() && m_Units.size() >= kMaxUnits)
        return false;
    // The place is found before anything changes, so a comparison that throws changes nothing.
    size_t place = m_Units.size();
    for (size_t i = 0; i < m_Units.size(); ++i) {
        if (i != replaced && !(m_Units[i].RT < unit.RT)) {
            place = i;
            break;
        }
    }
    if (named != m_Units.end()) {
        m_Units.erase(named);
        if (place > replaced)
            --place;
    }
    m_Units.insert(m_Units.begin() + static_cast<std::ptrdiff_t>(place), unit);
    return true;
}

bool GroupUnit::DelUnit(const OneUnit& unit) {
    auto found = std::find_if(m_Units.begin(), m_Units.end(),
                              [&](const OneUnit& held) { return held.SameAs(unit) && !held.F; });
    if (found == m_Units.end())
        return false;
    m_Units.erase(found);
    return true;
}

bool GroupUnit::GetUnitByName(const std::wstring& name, OneUnit& out) const {
    auto found = std::find_if(m_Units.begin(), m_Units.end(),
                              [&](const OneUnit& held) { return held.NAME == name; });
    if (found == m_Units.end())
        return false;
    out = *found;
    return true;
}
