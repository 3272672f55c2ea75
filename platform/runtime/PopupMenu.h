#pragma once
// Context menus: a menu is a list of items that the code builds and tests inspect; showing it
// and waiting for the user's choice goes through one replaceable handler. The program installs
// one that shows the items as a Qt menu (platform/ui/QtMenuHandler.h); tests install a
// recorder. Without a handler nobody can choose: the menu answers 0 (no command).
// User-interface thread only.
#include <string>
#include <vector>

#include "platform/runtime/PlatformRt.h"

namespace plat {

// One item: a command with its id and text, or a separator.
struct MenuItem {
    int id = 0;
    std::wstring text;
    bool grayed = false;  // shown disabled: cannot be chosen
    bool separator = false;
    bool checked = false;

    bool operator==(const MenuItem&) const = default;
};
using MenuItems = std::vector<MenuItem>;

class VARNEL_INTERFACE iMenuHandler {
public:
    // Shows the items at the screen point and waits; the chosen item's id, 0 for none.
    virtual int TrackPopupMenu(const MenuItems& items, int screenX, int screenY) = 0;

protected:
    ~iMenuHandler() = default;
};

// Installs the handler (null: back to the default); returns the previous one.
PLATFORM_RT_API iMenuHandler* SetMenuHandler(iMenuHandler* handler);
// The chosen id; 0 without a handler or for an empty menu. A grayed item or a separator is
// never the answer.
PLATFORM_RT_API int TrackPopupMenu(const MenuItems& items, int screenX, int screenY);

// Records every menu and chooses a fixed id (0: none); installs itself while it lives.
class MenuRecorder final : public iMenuHandler {
public:
    explicit MenuRecorder(int answer = 0) : answer_(answer) { previous_ = SetMenuHandler(this); }
    ~MenuRecorder() { SetMenuHandler(previous_); }
    MenuRecorder(const MenuRecorder&) = delete;
    MenuRecorder& operator=(const MenuRecorder&) = delete;

    int TrackPopupMenu(const MenuItems& items, int, int) override {
        menus.push_back(items);
        return answer_;
    }
    void SetAnswer(int answer) { answer_ = answer; }

    std::vector<MenuItems> menus;

private:
    int answer_;
    iMenuHandler* previous_ = nullptr;
};

}  // namespace plat
