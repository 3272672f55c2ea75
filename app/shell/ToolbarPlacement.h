#pragma once
// The toolbars' placement as a main window saves it (the bytes of QMainWindow::saveState), read
// and written without a window, so that a stored placement is checked and fitted to the screen
// before a window applies it. The window's own reading trusts the bytes: it loops over the
// counts it finds, and a floating toolbar becomes a window of the size it finds (with a backing
// store of that size).
//
// The bytes, big-endian, nothing after them:
//   0xff (int), the version (int)
//   0xfd, the count of docked windows (int; none here), the central widget's width and height
//     (ints), the dock area that owns each of the four corners (ints: 1, 2, 4 or 8)
//   0xfc, the count of toolbar lines (int), per line its side (int: 0 left, 1 right, 2 top,
//     3 bottom) and its count of toolbars (int), per toolbar:
//       the object name (a byte length, then UTF-16 units)
//       flags (a byte: bit 0 shown, bit 1 vertical)
//       its place and its preferred size on the line (ints; -1: its own size)
//       two words of geometry: bit 0 of the first says it floats; then the first holds, above
//       that bit, x + 0x7fff in 16 bits and the width in 15, the second y + 0x7fff and the
//       height in 16 bits each.
//
// Threads: any (plain values).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"

struct ToolbarPlacement {
    static constexpr size_t kMaxBytes = 8192;
    static constexpr size_t kMaxToolbars = 10;
    static constexpr size_t kMaxNameLength = 32;  // UTF-16 units of an object name
    // The largest place, size or floating width a window writes (the widest a window gets).
    static constexpr int32_t kMaxExtent = 32767;

    struct Toolbar {
        std::u16string name;
        uint8_t flags = 1;
        int32_t place = 0;
        int32_t size = -1;
        uint32_t geometry[2] = {0, 0};

        bool operator==(const Toolbar&) const = default;

        bool Floating() const { return (geometry[0] & 1) != 0; }
        // A floating toolbar's rectangle on the screen; an empty one for a docked toolbar.
        CRect FloatingRect() const;
        // Floats the toolbar at the rectangle, which must lie within what the words hold
        // (left and top -32767 to 32768, width up to kMaxExtent, height up to 65535).
        void SetFloatingRect(const CRect& rect);
    };
    struct Line {
        int32_t side = 2;
        std::vector<Toolbar> toolbars;

        bool operator==(const Line&) const = default;
    };

    int32_t version = 1;
    int32_t centralWidth = 0;
    int32_t centralHeight = 0;
    int32_t corners[4] = {4, 4, 8, 8};
    std::vector<Line> lines;

    bool operator==(const ToolbarPlacement&) const = default;

    // nullopt unless the bytes are a state of this shape with the version given, at most
    // kMaxBytes long: no docked windows, at most kMaxToolbars toolbars, names of at most
    // kMaxNameLength units, every count within what the bytes hold. Lines without toolbars
    // are read (a window writes them); Fit leaves them out.
    static std::optional<ToolbarPlacement> Read(std::string_view bytes, int32_t version);
    // The bytes; Read gives this placement back from them.
    std::string Write() const;

    // What a window may be given on a screen whose free area is `area`: lines without toolbars
    // are left out; a floating toolbar larger than the area is cut to its size and one that
    // reaches outside it is moved in (with no area at all it is docked on its line); places and
    // sizes on a line are kept within -1 to kMaxExtent. A fitted placement fits as it stands.
    void Fit(const CRect& area);
};
