#pragma once
// Tests of fractions build values field by field, bypassing the checks of the constructors.
#include "foundation/records/FengShu.h"

// The fraction whole num/den, as its fields say, without any check.
inline FengShu Raw(int zs, int fz, int fm) {
    FengShu f;
    f.m_ZhengShu = zs;
    f.m_FengZi = fz;
    f.m_FengMu = fm;
    return f;
}
