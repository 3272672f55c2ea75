/*
 * Keeps a window's user toolbars in step with an edited or stored set of them. Loading and an
 * accepted dialog both replace the set first and then run one reconciling pass, which drops, makes
 * and refills toolbars keyed by their index. Placement is handled apart from contents, as the
 * window's own saved state, and only after that pass. Actions and toolbars are held by pointers
 * that turn null when the object dies, so lookups may come back empty.
 */
#include "app/program/UserToolbarHost.h"

#include <QAction>
#include <QByteArray>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>

#include "app/program/ToolbarCustomizeDlg.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtIconTheme.h"

namespace {

// The free area of the desktop the window is on (all its screens), in screen coordinates.
CRect ScreenArea(const QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    const QRect area = screen->availableVirtualGeometry();
    // Right and bottom lie one past the last pixel, which QRect's own right() would not give: left
    // 0 and width 1920 make 1920, not 1919.
    return {area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

std::vector<int> Ids(const std::vector<QAction*>& commands) {
    std::vector<int> ids;
    for (const QAction* action : commands)
        if (action)
            ids.push_back(action->data().toInt());
    return ids;
}

}  // namespace

UserToolbarHost::UserToolbarHost(QMainWindow& window, const std::vector<QAction*>& commands,
                                 SettingsSaves& saves)
    : QObject(&window), window_(window), saves_(saves), set_(Ids(commands)) {
    for (QAction* action : commands)
        if (action)
            commands_.emplace_back(action);
    customize_ = new QAction(plat::ThemeIcon("configure-toolbars"),
                             QString::fromWCharArray(UserToolbarSet::kCustomizeText), this);
    customize_->setData(UserToolbarSet::kCustomizeCommand);
    connect(customize_, &QAction::triggered, this, [this] { Customize(); });
}

UserToolbarHost::~UserToolbarHost() = default;

QToolBar* UserToolbarHost::Bar(int index) const {
    const auto it = bars_.find(index);
    return it == bars_.end() ? nullptr : it->second.data();
}

// Searches in the order offered, so the first of two actions with the same id wins.
QAction* UserToolbarHost::Command(int command) const {
    for (const QPointer<QAction>& action : commands_)
        if (action && action->data().toInt() == command)
            return action.data();
    return nullptr;
}

UserToolbarSet::LoadReport UserToolbarHost::Load() {
    const UserToolbarSet::LoadReport report = set_.Load();
    // The toolbars must exist before restoreState, which finds them by object name.
    Apply();
    const std::string placement = UserToolbarSet::LoadPlacement(ScreenArea(window_));
    if (!placement.empty())
        window_.restoreState(QByteArray(placement.data(), static_cast<qsizetype>(placement.size())),
                             UserToolbarSet::kPlacementVersion);
    return report;
}

bool UserToolbarHost::Customize() {
    std::vector<QAction*> commands;
    for (const QPointer<QAction>& action : commands_)
        if (action)
            commands.push_back(action.data());
    CToolbarCustomizeDlg dialog(set_, commands, &window_);
    if (plat::RunModal(dialog) != plat::IDOK)
        return false;
    set_ = dialog.Result();
    // Comes before SavePlacement, so that the saved state covers the new toolbars and no longer
    // the deleted ones.
    Apply();
    // Both saves run before their results are joined; a failed first one does not skip the second.
    const bool toolbars = set_.Save();
    const bool placement = SavePlacement();
    saves_.Check(toolbars && placement, "the user's toolbars");
    return true;
}

bool UserToolbarHost::SavePlacement() const {
    const QByteArray state = window_.saveState(UserToolbarSet::kPlacementVersion);
    return UserToolbarSet::SavePlacement(
        std::string_view(state.constData(), static_cast<size_t>(state.size())),
        ScreenArea(window_));
}

void UserToolbarHost::OfferCustomizeMenu(QWidget& widget) {
    widget.setContextMenuPolicy(Qt::CustomContextMenu);
    // With this as context, the connection ends when the host is destroyed.
    connect(&widget, &QWidget::customContextMenuRequested, this,
            [this, target = &widget](const QPoint& at) {
                const QPoint screen = target->mapToGlobal(at);
                const plat::MenuItems menu = {
                    {UserToolbarSet::kCustomizeCommand, UserToolbarSet::kCustomizeText}};
                if (plat::TrackPopupMenu(menu, screen.x(), screen.y()) ==
                    UserToolbarSet::kCustomizeCommand)
                    Customize();
            });
}

void UserToolbarHost::Apply() {
    for (auto it = bars_.begin(); it != bars_.end();) {
        // An entry whose toolbar was destroyed elsewhere is dropped too, and the loop below makes
        // that toolbar again.
        if (set_.Find(it->first) && it->second) {
            ++it;
            continue;
        }
        // Later: the dialog may have been opened by this toolbar's own button or context menu,
        // whose signal is still being handled.
        if (QToolBar* bar = it->second.data()) {
            window_.removeToolBar(bar);
            bar->deleteLater();
        }
        it = bars_.erase(it);
    }
    for (const UserToolbarSet::Toolbar& toolbar : set_.Toolbars()) {
        QToolBar* bar = Bar(toolbar.index);
        if (!bar) {
            bar = new QToolBar(&window_);
            // The name is built from the index, not the title, so a renamed toolbar keeps its
            // stored placement.
            bar->setObjectName(QStringLiteral("UserToolbar-%1").arg(toolbar.index));
            bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            OfferCustomizeMenu(*bar);
            window_.addToolBar(Qt::TopToolBarArea, bar);
            bars_[toolbar.index] = bar;
        }
        // Kept toolbars are refilled as well, which is how a new title or order reaches them.
        Fill(*bar, toolbar);
    }
}

void UserToolbarHost::Fill(QToolBar& bar, const UserToolbarSet::Toolbar& toolbar) {
    bar.setWindowTitle(QString::fromStdWString(toolbar.name));
    // The separators are the bar's own; the commands' actions belong to their owners.
    const QList<QAction*> old = bar.actions();
    // clear() only detaches the actions. Without the deletion below, each refill would leave one
    // more separator behind as the bar's child.
    bar.clear();
    for (QAction* action : old)
        if (action->isSeparator() && action->parent() == &bar)
            delete action;
    for (int command : toolbar.commands) {
        QAction* action = Command(command);
        if (!action)
            continue;
        bar.addAction(action);
        // Needs the action on the bar already, since its button exists only from then on. A click
        // on the button runs the command, and its arrow opens the menu.
        if (action->menu())
            if (auto* button = qobject_cast<QToolButton*>(bar.widgetForAction(action)))
                button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    bar.addSeparator();
    bar.addAction(customize_);
}
