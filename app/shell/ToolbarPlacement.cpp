/*
 * Turns a toolbar layout into a strict big-endian byte string and back, and adjusts a layout to
 * the area it must appear in. Read takes the fields in exactly the order Write puts them, and
 * gives no layout at all when a single check fails. A floating toolbar's rectangle is packed into
 * its two geometry words, which FloatingRect and SetFloatingRect unpack and pack. Read accepts
 * whatever those words hold, so it is Fit that brings positions and sizes into range.
 */
#include "app/shell/ToolbarPlacement.h"

#include <algorithm>

#include "platform/base/ByteOrder.h"

namespace {

constexpr uint32_t kVersionMarker = 0xff;
constexpr uint8_t kDockMarker = 0xfd;
constexpr uint8_t kToolbarMarker = 0xfc;
constexpr int32_t kSides = 4;
// The least bytes a line takes (its side and count), and a toolbar besides its name.
constexpr size_t kLineBytes = 8;
// The name's length word, the flags byte, then four words: place, size and the two of the
// geometry.
constexpr size_t kToolbarBytes = 4 + 1 + 16;
// x and y are kept as value + kOffset in 16 bits.
constexpr int32_t kOffset = 0x7fff;
constexpr int32_t kMaxHeight = 0xffff;
// Where a floating toolbar's left and top edges can be kept.
constexpr CRect kHeld{-kOffset, -kOffset, 0xffff - kOffset, 0xffff - kOffset};

// Reads past the end fail; nothing is read after a failure.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}

    // at_ moves only after a length check, so it never passes the end and this subtraction cannot
    // wrap.
    size_t Left() const { return bytes_.size() - at_; }
    bool Byte(uint8_t& value) {
        if (Left() < 1)
            return false;
        value = static_cast<uint8_t>(bytes_[at_++]);
        return true;
    }
    bool Word(uint32_t& value) {
        if (Left() < 4)
            return false;
        value = plat::LoadBe<uint32_t>(reinterpret_cast<const unsigned char*>(bytes_.data() + at_));
        at_ += 4;
        return true;
    }
    bool Int(int32_t& value) {
        uint32_t word = 0;
        if (!Word(word))
            return false;
        value = static_cast<int32_t>(word);
        return true;
    }
    // The byte is consumed even when it differs; Read gives up at once in that case.
    bool Marker(uint8_t expected) {
        uint8_t value = 0;
        return Byte(value) && value == expected;
    }
    // A name: a byte length (even, at most twice the longest name) and UTF-16 units.
    bool Name(std::u16string& name) {
        uint32_t length = 0;
        // The length is checked against the bytes left before the loop, which then loads units
        // without checks of its own. A length of 0 gives an empty name.
        if (!Word(length) || length % 2 != 0 || length > 2 * ToolbarPlacement::kMaxNameLength ||
            Left() < length)
            return false;
        name.clear();
        for (uint32_t i = 0; i < length; i += 2) {
            const auto* p = reinterpret_cast<const unsigned char*>(bytes_.data() + at_ + i);
            name += static_cast<char16_t>(plat::LoadBe<uint16_t>(p));
        }
        at_ += length;
        return true;
    }

private:
    std::string_view bytes_;
    size_t at_ = 0;
};

// Exactly one of the four lowest bits may be set: 0 and combinations such as 3 are refused.
bool CornerFits(int32_t area) {
    return area == 1 || area == 2 || area == 4 || area == 8;
}

void PutInt(std::vector<unsigned char>& out, int32_t value) {
    plat::AppendBe(out, static_cast<uint32_t>(value));
}

// Rectangles that do not meet give an inverted result: spans 0 to 10 and 20 to 30 yield left 20
// and right 10. Fit tests for an empty result before it uses the edges.
CRect Intersection(const CRect& a, const CRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

// `from` moved into [low, high - extent]; low when that range is empty.
int32_t Within(int32_t from, int32_t low, int32_t high, int32_t extent) {
    // The outer max lets the low edge win when the extent is too large: from 950 in 0 to 1000, an
    // extent of 200 gives 800, while an extent of 1200 gives min(950, -200) and so 0.
    return std::max(low, std::min(from, high - extent));
}

}  // namespace

CRect ToolbarPlacement::Toolbar::FloatingRect() const {
    if (!Floating())
        return {};
    // The shift drops the floating mark in bit 0 and leaves a 15-bit width above the 16-bit x.
    const uint32_t first = geometry[0] >> 1;
    const int32_t x = static_cast<int32_t>(first & 0xffff) - kOffset;
    const int32_t y = static_cast<int32_t>(geometry[1] & 0xffff) - kOffset;
    const auto width = static_cast<int32_t>(first >> 16);
    const auto height = static_cast<int32_t>(geometry[1] >> 16);
    return {x, y, x + width, y + height};
}

// Packs the rectangle so that FloatingRect returns it, provided the edges and sizes fit their
// bits; the masks cut off what does not, so Fit limits them first. Left 100, top 50, width 200 and
// height 30 become x 0x8063 and y 0x8031, hence the words 0x019100c7 and 0x001e8031.
void ToolbarPlacement::Toolbar::SetFloatingRect(const CRect& rect) {
    const auto x = static_cast<uint32_t>(rect.left + kOffset) & 0xffff;
    const auto y = static_cast<uint32_t>(rect.top + kOffset) & 0xffff;
    // Only 15 bits, because the word is shifted left once more to make room for the mark in bit 0.
    const auto width = static_cast<uint32_t>(rect.Width()) & 0x7fff;
    const auto height = static_cast<uint32_t>(rect.Height()) & 0xffff;
    geometry[0] = (((width << 16) | x) << 1) | 1;
    geometry[1] = (height << 16) | y;
}

std::optional<ToolbarPlacement> ToolbarPlacement::Read(std::string_view bytes, int32_t version) {
    if (bytes.size() > kMaxBytes)
        return std::nullopt;
    Reader reader(bytes);
    ToolbarPlacement placement;
    uint32_t marker = 0;
    int32_t docks = -1;
    // The operands run in file order and stop at the first failure, so reordering them would
    // change the format. The dock count must be 0, the value Write puts there.
    if (!reader.Word(marker) || marker != kVersionMarker || !reader.Int(placement.version) ||
        placement.version != version || !reader.Marker(kDockMarker) || !reader.Int(docks) ||
        docks != 0 || !reader.Int(placement.centralWidth) || !reader.Int(placement.centralHeight))
        return std::nullopt;
    for (int32_t& corner : placement.corners)
        if (!reader.Int(corner) || !CornerFits(corner))
            return std::nullopt;
    int32_t lines = 0;
    // A count is believed only if the remaining bytes could hold that many of the smallest lines:
    // with 20 bytes left, at most 20 / 8 = 2 lines pass.
    if (!reader.Marker(kToolbarMarker) || !reader.Int(lines) || lines < 0 ||
        static_cast<size_t>(lines) > reader.Left() / kLineBytes)
        return std::nullopt;
    size_t toolbars = 0;
    for (int32_t l = 0; l < lines; ++l) {
        Line line;
        int32_t count = 0;
        // Both limits are checked before the resize below, so a false count cannot cause a huge
        // allocation. The running total never exceeds kMaxToolbars, which keeps the subtraction
        // from wrapping.
        if (!reader.Int(line.side) || line.side < 0 || line.side >= kSides || !reader.Int(count) ||
            count < 0 || static_cast<size_t>(count) > kMaxToolbars - toolbars ||
            static_cast<size_t>(count) > reader.Left() / kToolbarBytes)
            return std::nullopt;
        toolbars += static_cast<size_t>(count);
        line.toolbars.resize(static_cast<size_t>(count));
        for (Toolbar& toolbar : line.toolbars)
            if (!reader.Name(toolbar.name) || !reader.Byte(toolbar.flags) || toolbar.flags > 3 ||
                !reader.Int(toolbar.place) || !reader.Int(toolbar.size) ||
                !reader.Word(toolbar.geometry[0]) || !reader.Word(toolbar.geometry[1]))
                return std::nullopt;
        placement.lines.push_back(std::move(line));
    }
    // Bytes after the last line make the whole layout invalid.
    if (reader.Left() != 0)
        return std::nullopt;
    return placement;
}

// Checks nothing itself: Read takes the result back only when the version matches and the corners,
// sides, flags, names and counts are within its limits.
std::string ToolbarPlacement::Write() const {
    std::vector<unsigned char> out;
    plat::AppendBe(out, kVersionMarker);
    PutInt(out, version);
    out.push_back(kDockMarker);
    PutInt(out, 0);
    PutInt(out, centralWidth);
    PutInt(out, centralHeight);
    for (int32_t corner : corners)
        PutInt(out, corner);
    out.push_back(kToolbarMarker);
    PutInt(out, static_cast<int32_t>(lines.size()));
    for (const Line& line : lines) {
        PutInt(out, line.side);
        PutInt(out, static_cast<int32_t>(line.toolbars.size()));
        for (const Toolbar& toolbar : line.toolbars) {
            // The length counts bytes, not units: a name of 5 units is stored with length 10.
            plat::AppendBe(out, static_cast<uint32_t>(toolbar.name.size() * 2));
            for (char16_t unit : toolbar.name)
                plat::AppendBe(out, static_cast<uint16_t>(unit));
            out.push_back(toolbar.flags);
            PutInt(out, toolbar.place);
            PutInt(out, toolbar.size);
            plat::AppendBe(out, toolbar.geometry[0]);
            plat::AppendBe(out, toolbar.geometry[1]);
        }
    }
    return std::string(out.begin(), out.end());
}

void ToolbarPlacement::Fit(const CRect& area) {
    // Read accepts a line with a count of 0, so such lines are dropped here.
    std::erase_if(lines, [](const Line& line) { return line.toolbars.empty(); });
    // Limited to what the 16-bit fields can hold as well as to the area, so that the masks in
    // SetFloatingRect lose nothing.
    const CRect held = Intersection(area, kHeld);
    const int32_t maxWidth = std::min(held.Width(), kMaxExtent);
    const int32_t maxHeight = std::min(held.Height(), kMaxHeight);
    for (Line& line : lines) {
        for (Toolbar& toolbar : line.toolbars) {
            toolbar.place = std::clamp(toolbar.place, -1, kMaxExtent);
            toolbar.size = std::clamp(toolbar.size, -1, kMaxExtent);
            if (!toolbar.Floating())
                continue;
            if (held.IsRectEmpty()) {  // nowhere to float: docked on its line
                toolbar.geometry[0] = toolbar.geometry[1] = 0;
                continue;
            }
            const CRect rect = toolbar.FloatingRect();
            // The size is cut before the position is chosen, so the far edge fits too. With held
            // from 0 to 1920, a toolbar at 1900 that keeps a width of 300 moves to 1620.
            const int32_t width = std::min(rect.Width(), maxWidth);
            const int32_t height = std::min(rect.Height(), maxHeight);
            const int32_t x = Within(rect.left, held.left, held.right, width);
            const int32_t y = Within(rect.top, held.top, held.bottom, height);
            toolbar.SetFloatingRect({x, y, x + width, y + height});
        }
    }
}
