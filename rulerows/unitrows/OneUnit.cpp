#include "rulerows/unitrows/OneUnit.h"

#include "foundation/serialize_utf8.h"

namespace {

bool SameRange(const YLSRange& a, const YLSRange& b) {
    if (a.Kind() != b.Kind())
        return false;
    switch (a.Kind()) {
        case YLS::kInteger:
            return a.m_ZS == b.m_ZS;
        case YLS::kDecimal:
            return a.m_XS == b.m_XS;
        default:
            return a.m_FS == b.m_FS;
    }
}

bool IsNumber(const YLS& value) {
    return value.WO == YLS::kInteger || value.WO == YLS::kDecimal || value.WO == YLS::kFraction;
}

}  // namespace

OneUnit::OneUnit() : RG(EmptyRange()), DR(ZSRange(1, 99)) {}

OneUnit::OneUnit(const OneUnit& other)
    : RT(other.RT),
      RG(other.RG),
      DR(other.DR),
      m_RandData(other.m_RandData),
      m_ScaledRg(other.m_ScaledRg.m_from, other.m_ScaledRg.m_to),
      m_TargetRg(other.m_TargetRg.m_from, other.m_TargetRg.m_to),
      NAME(other.NAME),
      V(other.V),
      F(other.F),
      T(other.T) {}

OneUnit& OneUnit::operator=(const OneUnit& other) {
    if (this == &other)
        return *this;
    RT = other.RT;
    RG = other.RG;
    DR = other.DR;
    m_bHasValue = false;
    m_RandData = other.m_RandData;
    m_ScaledRg = ZSRange(other.m_ScaledRg.m_from, other.m_ScaledRg.m_to);
    m_TargetRg = ZSRange(other.m_TargetRg.m_from, other.m_TargetRg.m_to);
    NAME = other.NAME;
    V = other.V;
    F = other.F;
    T = other.T;
    return *this;
}

YLSRange OneUnit::EmptyRange() {
    YLSRange range{ZSRange(0, 0)};
    return range;
}

bool OneUnit::IsEmptyRange(const YLSRange& range) {
    return range.Kind() == YLS::kInteger && range.m_ZS.m_from == 0 && range.m_ZS.m_to == 0;
}

void OneUnit::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    node->set_attr_w("NAME", NAME);
    node->set_attr_w("RT", RT.GetText());
    RT.Save(node->add_child("RT"));
    DR.Save(node->add_child("DR"));
    (IsEmptyRange(RG) ? DR : RG).Save(node->add_child("RG"));
    node->set_attr_int("V", V ? 1 : 0);
    node->set_attr_int("F", F ? 1 : 0);
    node->set_attr_int("T", T);
}

bool OneUnit::Load(serialize_utf8* node) {
    if (!node)
        return false;
    OneUnit read = *this;
    read.m_bHasValue = m_bHasValue;
    read.NAME = node->get_attr_w("NAME");
    read.V = node->get_attr_int("V") > 0;
    read.F = node->get_attr_int("F") > 0;
    read.T = node->get_attr_int("T");
    try {
        read.RT.Load(node->find_child("RT"));
        read.DR.Load(node->find_child("DR"));
        read.RG.Load(node->find_child("RG"));
        if (!IsNumber(read.RT))
            return false;
        if (IsEmptyRange(read.RG))
            read.RG = read.DR;
        read.UpdateScaledRange();
    } catch (int) {
        return false;
    }
    *this = read;
    m_bHasValue = read.m_bHasValue;
    return true;
}

void OneUnit::UpdateScaledRange() {
    const ZSRange span = RG.GetIntRange();
    const ZSRange low(YLS::Mul(YLS(static_cast<int>(span.m_from)), RT));
    const ZSRange high(YLS::Mul(YLS(static_cast<int>(span.m_to)), RT));
    m_ScaledRg = ZSRange(low.m_from, high.m_to);
}

bool OneUnit::SameAs(const OneUnit& other) const {
    return !NAME.empty() && NAME == other.NAME && RT == other.RT && SameRange(DR, other.DR) &&
           T == other.T;
}
