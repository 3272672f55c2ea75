#pragma once
#include <string>

#include "foundation/records/FengShu.h"

class serialize_utf8;

// The difficulty: the fraction's numerator is the level (from 0), its denominator the highest
// level allowed. Node form: that of the fraction (node "DL").
class DifficultLevel {
public:
    DifficultLevel();

    virtual void Generate(serialize_utf8* node) const;
    virtual bool Load(serialize_utf8* node);

    // The level becomes the smaller of nl and the highest level; a negative nl is kept. Out of
    // range values are reported as diagnostics.
    void SetLevel(int nl);
    // The level's name; "err level" (and a diagnostic) outside 0 to 5.
    std::wstring ToString() const;

    FengShu m_level;
};
