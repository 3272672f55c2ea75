/*
 * Shows menus through an atomic handler pointer and checks the handler's answer against the items
 * before returning it.
 */
#include "platform/runtime/PopupMenu.h"

#include <algorithm>
#include <atomic>

namespace plat {

namespace {
std::atomic<iMenuHandler*> g_handler{nullptr};
}

iMenuHandler* SetMenuHandler(iMenuHandler* handler) {
    return g_handler.exchange(handler);
}

int TrackPopupMenu(const MenuItems& items, int screenX, int screenY) {
    iMenuHandler* h = g_handler.load();
    if (!h || items.empty())
        return 0;
    const int id = h->TrackPopupMenu(items, screenX, screenY);
    // An id absent from the menu becomes 0; with duplicate ids, one enabled command is enough.
    const bool choosable = std::any_of(items.begin(), items.end(), [id](const MenuItem& item) {
        return item.id == id && !item.separator && !item.grayed;
    });
    return id != 0 && choosable ? id : 0;
}

}  // namespace plat
