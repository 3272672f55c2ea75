#pragma once
// The menu handler of a Qt program: a menu's items become a QMenu shown at the screen point
// (QMenu::exec); the chosen action's id is the answer. Built on the user-interface thread;
// installs itself while it lives.
#include <memory>

#include "platform/runtime/PopupMenu.h"

class QMenu;

namespace plat {

// The QMenu of the items: one action per command (its id as the action's data, disabled when
// grayed, checkable and checked when checked), a separator for each separator item.
std::unique_ptr<QMenu> BuildQMenu(const MenuItems& items);

class QtMenuHandler final : public iMenuHandler {
public:
    QtMenuHandler();
    ~QtMenuHandler();
    QtMenuHandler(const QtMenuHandler&) = delete;
    QtMenuHandler& operator=(const QtMenuHandler&) = delete;

    int TrackPopupMenu(const MenuItems& items, int screenX, int screenY) override;

private:
    iMenuHandler* previous_;
};

}  // namespace plat
