/*
 * Builds toolbar and menu actions that carry their command id as action data, and finds them again
 * by that id. The id is both what run receives and what the lookups compare, so it should be
 * unique on a bar and positive.
 */
#include "app/program/ToolbarCommands.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "platform/ui/QtIconTheme.h"

QAction* AddToolbarCommand(QToolBar& bar, int command, const QString& text, const QString& tip,
                           const char* icon, std::function<void(int command)> run) {
    QAction* action = bar.addAction(plat::ThemeIcon(icon), text);
    action->setData(command);
    action->setStatusTip(tip);
    action->setToolTip(text);
    // The bar is the context object, so the connection ends with it even if the action lives on.
    QObject::connect(action, &QAction::triggered, &bar,
                     [run = std::move(run), command] { run(command); });
    return action;
}

QAction* AddToolbarMenuCommand(QToolBar& bar, QAction& owner, int command, const QString& text,
                               const char* icon, std::function<void(int command)> run) {
    QMenu* menu = owner.menu();
    // Only the first item creates the menu and splits the button; later items join the same menu.
    if (!menu) {
        menu = new QMenu(&bar);
        owner.setMenu(menu);
        if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(&owner)))
            button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    QAction* item = menu->addAction(plat::ThemeIcon(icon), text);
    item->setData(command);
    QObject::connect(item, &QAction::triggered, &bar,
                     [run = std::move(run), command] { run(command); });
    return item;
}

// Searches the buttons first and the menus one level deep after that. An action without data reads
// as 0.
QAction* ToolbarCommand(const QToolBar& bar, int command) {
    for (QAction* action : bar.actions())
        if (action->data().toInt() == command)
            return action;
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu())
            for (QAction* item : menu->actions())
                if (item->data().toInt() == command)
                    return item;
    return nullptr;
}

// Adds an owner before its menu items and goes down through nested menus; actions without an id
// are passed over, but their menus are still searched.
void CollectCommandActions(const QList<QAction*>& actions, std::vector<QAction*>& into) {
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        if (action->data().toInt() > 0)
            into.push_back(action);
        if (QMenu* menu = action->menu())
            CollectCommandActions(menu->actions(), into);
    }
}
