#pragma once
// The user's own toolbars on the main frame, without widgets: up to ten, at indices 0 to 9,
// each with a name and the ids of the program's commands in the order the user placed them.
// Every user toolbar carries the customise button ("自定义...", command 126) at its end; it is
// not one of the placed commands.
//
// Rules that every change and every load keep:
// - a command is placed only when it is offered (the program's commands that the frame gave
//   the set), at most once per toolbar, and at most kMaxCommands on one toolbar;
// - a name has 1 to kMaxNameLength characters, no control character, no surrogate or
//   non-character, no space at either end, and is not the name of another toolbar.
// A change that would break a rule is refused and changes nothing.
//
// The stored form lives in the program's settings file (ShellRegistry::FileName) under the
// profile key kProfileKey:
//   UserToolbar-<i>/Name      the name (text)
//   UserToolbar-<i>/Commands  the ids in order, in decimal, one space between two
//   ToolbarState              the placement of the toolbars as the main window saves it
// The file is outside input: counts and lengths are checked before any loop, and a toolbar
// whose entry breaks a rule is left out as a whole (the others load). The placement is handed
// on only when it has the shape the main window writes, with counts within the limits, and
// fitted to the screen (app/shell/ToolbarPlacement.h: the window's own reading loops over the
// counts and floats toolbars at the sizes it finds); it is stored fitted as well, so what is
// stored is read back as it stands.
//
// Threads: user-interface thread (the settings file through QSettings).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Geometry.h"

class UserToolbarSet {
public:
    static constexpr int kMaxToolbars = 10;  // indices 0 to kMaxToolbars - 1
    static constexpr size_t kMaxNameLength = 32;
    static constexpr size_t kMaxCommands = 64;  // placed commands per toolbar
    static constexpr size_t kMaxOffered = 256;
    static constexpr int kCustomizeCommand = 126;
    static constexpr const wchar_t* kCustomizeText = L"自定义...";
    static constexpr const wchar_t* kProfileKey = L"Quorvex软件";
    // The placement's version as the main window saves it.
    static constexpr int kPlacementVersion = 1;

    struct Toolbar {
        int index = 0;
        std::wstring name;
        std::vector<int> commands;

        bool operator==(const Toolbar&) const = default;
    };

    struct LoadReport {
        int loaded = 0;
        int refused = 0;  // stored toolbars left out
    };

    UserToolbarSet() = default;
    // offered: the commands that may be placed, in the order they are offered; ids that are
    // not positive, the customise command, repeats and any past kMaxOffered are dropped.
    explicit UserToolbarSet(const std::vector<int>& offered);

    const std::vector<int>& Offered() const { return offered_; }
    bool IsOffered(int command) const;
    // Ascending index.
    const std::vector<Toolbar>& Toolbars() const { return toolbars_; }
    // Null when no toolbar has that index.
    const Toolbar* Find(int index) const;

    // Whether the name may be given to the toolbar at index `self` (-1: a new toolbar).
    bool NameFits(const std::wstring& name, int self = -1) const;
    // The lowest free index; -1 when all ten are in use.
    int FreeIndex() const;

    // A new empty toolbar at the lowest free index: that index, or -1.
    int Add(const std::wstring& name);
    bool Rename(int index, const std::wstring& name);
    bool Remove(int index);
    // Places the command before the one at position (position == count: at the end).
    bool Insert(int index, size_t position, int command);
    bool RemoveAt(int index, size_t position);
    // Moves the command at `from` so that it ends at `to`.
    bool Move(int index, size_t from, size_t to);

    // The stored text of a command list, and its reading (false for anything this set would
    // not store: a text that is too long, a malformed id, an id not offered, a repeat, too
    // many ids).
    static std::string CommandsText(const std::vector<int>& commands);
    bool ParseCommands(std::string_view text, std::vector<int>& commands) const;

    // Replaces the toolbars with the stored ones (none stored: none); what was left out is
    // logged.
    LoadReport Load();
    // Writes the toolbars, and takes away the stored entries of toolbars that are gone; false
    // when the file cannot be written.
    bool Save() const;

    // The placement: the main window's saved state (ToolbarPlacement.h) fitted to the free
    // area of the screen (screen coordinates); nullopt when it is not of the window's shape
    // with kPlacementVersion.
    static std::optional<std::string> FitPlacement(std::string_view bytes, const CRect& screen);
    // Stores the fitted placement (one that does not fit: none, and the stored one goes,
    // logged); false when the file cannot be written.
    static bool SavePlacement(std::string_view bytes, const CRect& screen);
    // The stored placement fitted to the screen; "" when none is stored or it does not fit
    // (logged).
    static std::string LoadPlacement(const CRect& screen);

private:
    Toolbar* FindMutable(int index);
    bool CommandFits(const Toolbar& toolbar, int command) const;

    std::vector<int> offered_;
    std::vector<Toolbar> toolbars_;
};
