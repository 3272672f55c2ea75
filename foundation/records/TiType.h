#pragma once
#include <string>

#include "foundation/records/DifficultLevel.h"
#include "foundation/records/TiTypeOffer.h"

class serialize_utf8;

// The problem type. Node form ("TT"): "TX", "TXE", "ES" and the child "DL". Older texts carry
// the level as "FBL" instead of "DL".
class TiType {
public:
    virtual void Generate(serialize_utf8* node) const;
    // False only for a null node.
    virtual bool Load(serialize_utf8* node);

    // The type's text for the user, for example "常规题 填数 (一般)"; empty for an unknown TX.
    std::wstring GetText() const;

    TiTypeOffer m_offer;     // not part of the node form
    int TX = 0;              // 0 normal, 1 column form, 2 a missing value to fill in
    int TXE = 0;             // 1 when digits are to be filled in
    std::wstring ES = L"X";  // the letter to fill in; "X" stands for a linear equation
    DifficultLevel DL;
};
