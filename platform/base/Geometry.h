#pragma once
// Rectangles of model code, with the system's meaning: right and bottom are the edges just
// past the rectangle, so width = right - left and height = bottom - top.
#include <cstdint>

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool operator==(const CRect&) const = default;
};
