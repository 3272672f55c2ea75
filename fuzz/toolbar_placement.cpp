// The toolbars' placement stored in the settings file ("ToolbarState"), as an attacker may
// write it, read and fitted to a screen before a main window would apply it.
//
// Input: the stored bytes.
//
// Round trip: bytes that are read are written back as they were; the fitted placement has no
// line without toolbars and no floating toolbar outside the screen or larger than it, and it
// is read back and fits as it stands.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/ToolbarPlacement.h"
#include "app/shell/UserToolbarSet.h"
#include "fuzz/Scratch.h"

namespace {

// The screen the kept inputs are fitted to (the shell's tests use the same).
constexpr CRect kScreen{0, 0, 1920, 1080};

bool Within(const CRect& rect, const CRect& area) {
    return rect.left >= area.left && rect.top >= area.top && rect.right <= area.right &&
           rect.bottom <= area.bottom;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const int32_t version = UserToolbarSet::kPlacementVersion;
    std::optional<ToolbarPlacement> placement = ToolbarPlacement::Read(bytes, version);
    if (!placement)
        return 0;
    if (placement->Write() != bytes)
        fuzz::Fault("toolbar_placement",
                    "read bytes are written back otherwise: " +
                        fuzz::Difference(std::string(bytes), placement->Write()));
    placement->Fit(kScreen);
    for (const ToolbarPlacement::Line& line : placement->lines) {
        if (line.toolbars.empty())
            fuzz::Fault("toolbar_placement", "a fitted line without toolbars");
        for (const ToolbarPlacement::Toolbar& toolbar : line.toolbars)
            if (toolbar.Floating() && !Within(toolbar.FloatingRect(), kScreen))
                fuzz::Fault("toolbar_placement", "a fitted toolbar floats outside the screen");
    }
    const std::string fitted = placement->Write();
    const std::optional<std::string> again = UserToolbarSet::FitPlacement(fitted, kScreen);
    if (!again || *again != fitted)
        fuzz::Fault("toolbar_placement", "a fitted placement does not fit as it stands");
    return 0;
}
