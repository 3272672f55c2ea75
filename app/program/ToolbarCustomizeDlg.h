#pragma once
// The toolbar customisation dialog (command 126, "自定义..."): the user's toolbars (up to ten)
// made, renamed and deleted, and the program's commands placed on them in any order. It edits
// a copy of the set it is given; Result() is the edited set. Run it through plat::RunModal; OK
// ends it with IDOK, Cancel with IDCANCEL.
//
// Controls (object names): "toolbars" the user's toolbars; "name" the name edit; "new" makes a
// toolbar ("工具栏 N", N its index + 1 or the next number that is free) and selects it;
// "rename" gives the selected toolbar the edit's text (spaces at the ends cut; enabled only
// when the set takes the name); "delete" takes the selected toolbar away; "commands" the
// offered commands; "placed" the selected toolbar's commands; "add" places the chosen command
// after the selected placed one (at the end when none is selected; also by a double click);
// "remove", "up" and "down" work on the selected placed command. A button is enabled only when
// the set would take its change.
#include <QDialog>
#include <vector>

#include "app/shell/UserToolbarSet.h"

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

class CToolbarCustomizeDlg final : public QDialog {
public:
    // commands: the actions of the set's offered commands (each carries its id as its data),
    // which give the lists their texts and pictures.
    CToolbarCustomizeDlg(const UserToolbarSet& set, const std::vector<QAction*>& commands,
                         QWidget* parent = nullptr);

    const UserToolbarSet& Result() const { return set_; }

    // The index of the selected toolbar; -1 for none.
    int SelectedToolbar() const;
    // Selects the toolbar of that index (-1: none).
    void SelectToolbar(int index);
    // Chooses the offered command of that id; false when it is not offered.
    bool ChooseCommand(int command);

private:
    void OnNew();
    void OnRename();
    void OnDelete();
    void OnAdd();
    void OnRemove();
    void OnMove(int step);
    // Fills the lists from the set, keeping the selections given.
    void Refresh(int toolbar, int placedRow);
    void FillPlaced(int placedRow);
    void UpdateButtons();
    std::wstring TypedName() const;

    UserToolbarSet set_;
    std::vector<QAction*> commands_;
    QListWidget* toolbars_;
    QLineEdit* name_;
    QPushButton* new_;
    QPushButton* rename_;
    QPushButton* delete_;
    QListWidget* offered_;
    QListWidget* placed_;
    QPushButton* add_;
    QPushButton* remove_;
    QPushButton* up_;
    QPushButton* down_;
};
