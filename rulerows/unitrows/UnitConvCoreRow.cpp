#include "rulerows/unitrows/UnitConvCoreRow.h"

#include <utility>

#include "foundation/serialize_utf8.h"

namespace {

int OperatorOf(int code) {
    return code == UnitConvCoreRow::kPlus || code == UnitConvCoreRow::kMinus
               ? code
               : UnitConvCoreRow::kNone;
}

}  // namespace

UnitConvCoreRow::UnitConvCoreRow(const UnitConvCoreRow& other) {
    CopySettings(other);
}

UnitConvCoreRow& UnitConvCoreRow::operator=(const UnitConvCoreRow& other) {
    if (this != &other)
        CopySettings(other);
    return *this;
}

void UnitConvCoreRow::CopySettings(const UnitConvCoreRow& other) {
    m_GU_LL = other.m_GU_LL;
    LP = other.LP;
    m_GU_LR = other.m_GU_LR;
    m_GU_RL = other.m_GU_RL;
    RP = other.RP;
    m_GU_RR = other.m_GU_RR;
    V = other.V;
    m_nRelation = other.m_nRelation;
    m_nDepth = other.m_nDepth;
    m_nTimedOut = other.m_nTimedOut;
}

void UnitConvCoreRow::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    m_GU_LL.Generate(node->add_child("LL"));
    node->set_attr_int("LP", LP);
    m_GU_LR.Generate(node->add_child("LR"));
    m_GU_RL.Generate(node->add_child("RL"));
    node->set_attr_int("RP", RP);
    m_GU_RR.Generate(node->add_child("RR"));
    node->set_attr_int("V", V ? 1 : 0);
}

bool UnitConvCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    UnitConvCoreRow read = *this;
    const std::pair<const char*, GroupUnit*> groups[] = {
        {"LL", &read.m_GU_LL}, {"LR", &read.m_GU_LR}, {"RL", &read.m_GU_RL}, {"RR", &read.m_GU_RR}};
    for (const auto& [name, group] : groups) {
        serialize_utf8* child = node->find_child(name);
        if (child && !group->Load(child))
            return false;
    }
    read.LP = OperatorOf(node->get_attr_int("LP"));
    read.RP = OperatorOf(node->get_attr_int("RP"));
    read.V = node->get_attr_int("V") > 0;
    CopySettings(read);
    return true;
}

void UnitConvCoreRow::SwapSides() {
    std::swap(m_GU_LL, m_GU_RL);
    std::swap(m_GU_LR, m_GU_RR);
    std::swap(LP, RP);
}
