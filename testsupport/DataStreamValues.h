#pragma once
// Values of the settings file that QSettings hands to Qt's data stream ("@Variant(...)", the
// stream's version 4.0, big-endian), in the shapes that once ended or held up every start,
// made at any size.
#include <cstdint>
#include <cstdio>
#include <string>

// A list nested `depth` deep (per level the type of a list, 9, and a count of one; the
// innermost empty), as raw bytes: none of them ends a line.
inline std::string NestedListVariant(int depth) {
    std::string value = "@Variant(";
    for (int i = 0; i < depth; ++i)
        value.append("\0\0\0\t\0\0\0\x01", 8);
    value.append("\0\0\0\t\0\0\0\0", 8);
    return value + ")";
}

// A region (type 72) of eight bytes: one entry of rectangles (10) that claims `rectangles` of
// them and holds none. Escaped as QSettings escapes bytes.
inline std::string RegionVariant(uint32_t rectangles) {
    std::string value = "@Variant(\\0\\0\\0H\\0\\0\\0\\b\\0\\0\\0\\n";
    for (int shift = 24; shift >= 0; shift -= 8) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%x", (rectangles >> shift) & 0xffu);
        value += escape;
    }
    return value + ")";
}
