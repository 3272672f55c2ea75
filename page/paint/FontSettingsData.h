#pragma once
// The font record that the page settings store and a cell resource loads its font from.
#include <string>

#include "page/paint/SorvaneApi.h"

// A font of the page settings: face name, size index and style bits (bit 0 bold, 1 italic,
// 2 underline), under "Name", "Size" and "Type" below the font's path.
struct SORVANE_API FontSettingsData {
    std::wstring name;
    int size = 0;
    int type = 0;

    bool operator==(const FontSettingsData&) const = default;
};
