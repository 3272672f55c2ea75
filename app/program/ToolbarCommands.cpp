#include "app/program/ToolbarCommands.h"

#include <QAction>
#include <QToolBar>

QAction* AddToolbarCommand(QToolBar& bar, int command, const QString& text, const QString& tip,
                           std::function<void(int command)> run) {
    QAction* action = bar.addAction(text);
    action->setData(command);
    action->setStatusTip(tip);
    action->setToolTip(text);
    QObject::connect(action, &QAction::triggered, &bar,
                     [run = std::move(run), command] { run(command); });
    return action;
}

QAction* ToolbarCommand(const QToolBar& bar, int command) {
    for (QAction* action : bar.actions())
        if (action->data().toInt() == command)
            return action;
    return nullptr;
}
