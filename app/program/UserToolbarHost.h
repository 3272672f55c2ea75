#pragma once
// The user's toolbars on the main window (the set of app/shell/UserToolbarSet.h made into
// QToolBars): each toolbar "UserToolbar-<index>" shows the program's own actions of its
// commands in the user's order (so enabling, checks and drop-down menus are the commands'
// own), then after a separator the customise button "自定义..." (command 126), which opens
// the customisation dialog (ToolbarCustomizeDlg.h). A right click on a user toolbar, or on a
// widget handed to OfferCustomizeMenu, offers "自定义..." in a context menu (through
// plat::TrackPopupMenu) that opens the dialog too.
//
// Load makes the stored toolbars again and then restores their stored placement, fitted to the
// free area of the window's screens, with QMainWindow::restoreState (placement only; the
// contents come from the set); a placement that does not fit leaves them docked as new ones.
// An OK of the dialog applies the edited set at once and stores it with the placement (a save
// that fails goes to the run's SettingsSaves: logged, and told once a run); SavePlacement
// stores the placement (the main frame calls it at exit). User-interface thread only.
#include <QObject>
#include <QPointer>
#include <map>
#include <vector>

#include "app/shell/SettingsSaves.h"
#include "app/shell/UserToolbarSet.h"

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

class UserToolbarHost final : public QObject {
public:
    // window: where the toolbars dock; commands: the program's actions that may be placed, in
    // the order offered, each with its command id as its data (ToolbarCommands.h); saves: the
    // run's (it outlives every Customize).
    UserToolbarHost(QMainWindow& window, const std::vector<QAction*>& commands,
                    SettingsSaves& saves);
    ~UserToolbarHost() override;

    UserToolbarSet::LoadReport Load();
    // Command 126: runs the dialog; true when its OK was applied.
    bool Customize();
    // False when the settings file cannot be written.
    bool SavePlacement() const;
    void OfferCustomizeMenu(QWidget& widget);

    const UserToolbarSet& Set() const { return set_; }
    // The toolbar of that index; null when there is none.
    QToolBar* Bar(int index) const;
    QAction* CustomizeAction() const { return customize_; }
    // The action of an offered command; null when it is not offered (or gone).
    QAction* Command(int command) const;

private:
    // The toolbars follow the set: gone ones are taken away (and deleted later), new ones
    // docked at the top, each filled anew.
    void Apply();
    void Fill(QToolBar& bar, const UserToolbarSet::Toolbar& toolbar);

    QMainWindow& window_;
    SettingsSaves& saves_;
    std::vector<QPointer<QAction>> commands_;
    UserToolbarSet set_;
    std::map<int, QPointer<QToolBar>> bars_;
    QAction* customize_;
};
