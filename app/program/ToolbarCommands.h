#pragma once
// Toolbar commands known by their command ids: each action carries its id as its data, and
// triggering it runs the owner's command of that id. Each command shows the picture of its
// icon name from the icon theme (platform/ui/QtIconTheme.h). User-interface thread only.
#include <QList>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QToolBar;

// Adds the command's action to the bar (its tool tip is the text, its status tip the tip); the
// action triggers run(command) for as long as the bar exists.
QAction* AddToolbarCommand(QToolBar& bar, int command, const QString& text, const QString& tip,
                           const char* icon, std::function<void(int command)> run);
// Adds the command's item to the drop-down menu of the bar's action owner (the menu is made on
// first use; pressing the button's face still gives the owner's command); the item triggers
// run(command) for as long as the bar exists.
QAction* AddToolbarMenuCommand(QToolBar& bar, QAction& owner, int command, const QString& text,
                               const char* icon, std::function<void(int command)> run);
// The bar's action of the command, also an item of a button's drop-down menu; null when there
// is none.
QAction* ToolbarCommand(const QToolBar& bar, int command);
// Appends to `into` every action of the list that carries a command id (a positive data),
// and those of their drop-down menus, in order: the program's commands of a toolbar or a menu
// bar.
void CollectCommandActions(const QList<QAction*>& actions, std::vector<QAction*>& into);
