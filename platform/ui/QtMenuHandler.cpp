/*
 * Turns menu items into a temporary QMenu, runs it and hands back the id stored in the chosen
 * action.
 */
#include "platform/ui/QtMenuHandler.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QString>

namespace plat {

std::unique_ptr<QMenu> BuildQMenu(const MenuItems& items) {
    auto menu = std::make_unique<QMenu>();
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdWString(item.text));
        action->setData(item.id);
        action->setEnabled(!item.grayed);
        // Must come before setChecked, which has no effect on an action that is not checkable.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
    return menu;
}

QtMenuHandler::QtMenuHandler() : previous_(SetMenuHandler(this)) {}

QtMenuHandler::~QtMenuHandler() {
    SetMenuHandler(previous_);
}

int QtMenuHandler::TrackPopupMenu(const MenuItems& items, int screenX, int screenY) {
    std::unique_ptr<QMenu> menu = BuildQMenu(items);
    QAction* chosen = menu->exec(QPoint(screenX, screenY));
    // The action belongs to the menu, so its id is read while the menu still lives. A menu closed
    // without a choice gives 0, the same answer as an item whose id is 0.
    return chosen ? chosen->data().toInt() : 0;
}

}  // namespace plat
