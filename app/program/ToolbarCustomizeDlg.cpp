/*
 * Lets the user create, rename, delete and fill toolbars, working on the dialog's own copy of the
 * set. Each edit goes to set_ first, and only when set_ accepts it does Refresh rebuild the lists
 * from it, so the widgets hold no state of their own beyond selection and typed name. List items
 * carry toolbar indexes or command ids as user data, which is what the methods read instead of row
 * numbers. UpdateButtons follows each change of selection or name and enables just what set_ would
 * take.
 */
#include "app/program/ToolbarCustomizeDlg.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/runtime/MessageBox.h"

namespace {

QPushButton* Button(const QString& text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a dialog are auto-default otherwise, and Return in the name field could then
    // press one of them.
    button->setAutoDefault(false);
    return button;
}

QListWidget* List(const char* name, QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// Gives -1 when nothing is selected, and callers pass that on to set_ as it is.
int ItemId(const QListWidgetItem* item) {
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

}  // namespace

// set_ is a copy, so edits leave the caller's set alone whether the dialog ends with OK or Cancel.
CToolbarCustomizeDlg::CToolbarCustomizeDlg(const UserToolbarSet& set,
                                           const std::vector<QAction*>& commands, QWidget* parent)
    : QDialog(parent), set_(set), commands_(commands) {
    setWindowTitle(QStringLiteral("自定义"));
    auto* grid = new QGridLayout(this);

    grid->addWidget(new QLabel(QStringLiteral("工具栏："), this), 0, 0);
    toolbars_ = List("toolbars", this);
    grid->addWidget(toolbars_, 1, 0);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("名称："), this));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setMaxLength(static_cast<int>(UserToolbarSet::kMaxNameLength));
    nameRow->addWidget(name_, 1);
    grid->addLayout(nameRow, 2, 0);
    auto* barButtons = new QHBoxLayout;
    new_ = Button(QStringLiteral("新建"), "new", this);
    rename_ = Button(QStringLiteral("重命名"), "rename", this);
    delete_ = Button(QStringLiteral("删除"), "delete", this);
    barButtons->addWidget(new_);
    barButtons->addWidget(rename_);
    barButtons->addWidget(delete_);
    grid->addLayout(barButtons, 3, 0);

    grid->addWidget(new QLabel(QStringLiteral("命令："), this), 0, 1);
    offered_ = List("commands", this);
    // Filled once and never rebuilt. FillPlaced takes icons and texts from this list, so it has to
    // be complete before the first Refresh.
    for (int id : set_.Offered()) {
        const auto it = std::find_if(commands_.begin(), commands_.end(),
                                     [id](const QAction* a) { return a->data().toInt() == id; });
        auto* item = new QListWidgetItem(offered_);
        if (it != commands_.end()) {
            item->setIcon((*it)->icon());
            item->setText((*it)->iconText());
        } else {
            // An offered id without an action in commands_ still gets an entry, shown by its
            // number.
            item->setText(QString::number(id));
        }
        item->setData(Qt::UserRole, id);
    }
    // Spans three rows to stand level with the toolbar list, the name row and the buttons under
    // it.
    grid->addWidget(offered_, 1, 1, 3, 1);

    auto* moveButtons = new QVBoxLayout;
    add_ = Button(QStringLiteral("添加 >"), "add", this);
    remove_ = Button(QStringLiteral("< 移除"), "remove", this);
    up_ = Button(QStringLiteral("上移"), "up", this);
    down_ = Button(QStringLiteral("下移"), "down", this);
    moveButtons->addStretch();
    for (QPushButton* button : {add_, remove_, up_, down_})
        moveButtons->addWidget(button);
    moveButtons->addStretch();
    grid->addLayout(moveButtons, 1, 2, 3, 1);

    grid->addWidget(new QLabel(QStringLiteral("工具栏上的命令："), this), 0, 3);
    placed_ = List("placed", this);
    grid->addWidget(placed_, 1, 3, 3, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, 4, 0, 1, 4);
    // Closes with the plat codes rather than through accept(), so the result can be compared with
    // plat::IDOK.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { done(plat::IDOK); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(plat::IDCANCEL); });

    // Runs when the user or SelectToolbar changes the row, not during Refresh, which blocks the
    // list's signals. No placed row is selected afterwards, so the next added command goes to the
    // end.
    connect(toolbars_, &QListWidget::currentRowChanged, this, [this] {
        const UserToolbarSet::Toolbar* toolbar = set_.Find(SelectedToolbar());
        name_->setText(toolbar ? QString::fromStdWString(toolbar->name) : QString());
        FillPlaced(-1);
        UpdateButtons();
    });
    connect(name_, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(offered_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    // A double click bypasses the button, so it has to respect the same condition.
    connect(offered_, &QListWidget::itemDoubleClicked, this, [this] {
        if (add_->isEnabled())
            OnAdd();
    });
    connect(placed_, &QListWidget::currentRowChanged, this, [this] { UpdateButtons(); });
    connect(new_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::OnNew);
    connect(rename_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::OnRename);
    connect(delete_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::OnDelete);
    connect(add_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::OnAdd);
    connect(remove_, &QPushButton::clicked, this, &CToolbarCustomizeDlg::OnRemove);
    connect(up_, &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(down_, &QPushButton::clicked, this, [this] { OnMove(1); });

    Refresh(set_.Toolbars().empty() ? -1 : set_.Toolbars().front().index, -1);
}

int CToolbarCustomizeDlg::SelectedToolbar() const {
    return ItemId(toolbars_->currentItem());
}

// Takes a toolbar index, not a row. An index that is not in the list clears the selection, and the
// change signal then empties the name and the placed list.
void CToolbarCustomizeDlg::SelectToolbar(int index) {
    for (int row = 0; row < toolbars_->count(); ++row)
        if (ItemId(toolbars_->item(row)) == index) {
            toolbars_->setCurrentRow(row);
            return;
        }
    toolbars_->setCurrentRow(-1);
}

// When the command is not offered, the present selection stays.
bool CToolbarCustomizeDlg::ChooseCommand(int command) {
    for (int row = 0; row < offered_->count(); ++row)
        if (ItemId(offered_->item(row)) == command) {
            offered_->setCurrentRow(row);
            return true;
        }
    return false;
}

std::wstring CToolbarCustomizeDlg::TypedName() const {
    return name_->text().trimmed().toStdWString();
}

// The default name starts at the free index plus one. With index 2 free, "工具栏 3" is tried first,
// then 4 and so on up to 13, until set_ finds one that fits.
void CToolbarCustomizeDlg::OnNew() {
    const int free = set_.FreeIndex();
    if (free < 0)
        return;
    // Ten toolbars hold at most ten names: one of eleven numbers is free.
    for (int number = free + 1; number <= free + 1 + UserToolbarSet::kMaxToolbars; ++number) {
        const std::wstring name = L"工具栏 " + std::to_wstring(number);
        if (set_.NameFits(name)) {
            Refresh(set_.Add(name), -1);
            return;
        }
    }
}

// A refused name changes nothing, so the typed text stays in the field for correction.
void CToolbarCustomizeDlg::OnRename() {
    const int index = SelectedToolbar();
    if (set_.Rename(index, TypedName()))
        Refresh(index, placed_->currentRow());
}

void CToolbarCustomizeDlg::OnDelete() {
    // After a deletion the first remaining toolbar is selected, or none when the set is empty.
    if (set_.Remove(SelectedToolbar()))
        Refresh(set_.Toolbars().empty() ? -1 : set_.Toolbars().front().index, -1);
}

// Inserts behind the selected placed command, or at the end without a selection. With three
// commands and row 1 selected the position is 2; with no row it is 3. The new command becomes the
// selected one, so repeated adding keeps the order of the clicks.
void CToolbarCustomizeDlg::OnAdd() {
    const int index = SelectedToolbar();
    const UserToolbarSet::Toolbar* toolbar = set_.Find(index);
    if (!toolbar)
        return;
    const int row = placed_->currentRow();
    const size_t position = row >= 0 ? static_cast<size_t>(row) + 1 : toolbar->commands.size();
    if (set_.Insert(index, position, ItemId(offered_->currentItem())))
        Refresh(index, static_cast<int>(position));
}

void CToolbarCustomizeDlg::OnRemove() {
    const int index = SelectedToolbar();
    const int row = placed_->currentRow();
    if (row < 0 || !set_.RemoveAt(index, static_cast<size_t>(row)))
        return;
    // The selection stays on the same row, or moves up when the last one went. Removing row 2 of
    // three leaves 2, and min(2, 1) selects row 1; removing the only command gives min(0, -1),
    // that is, no selection.
    const int left = static_cast<int>(set_.Find(index)->commands.size());
    Refresh(index, std::min(row, left - 1));
}

void CToolbarCustomizeDlg::OnMove(int step) {
    const int index = SelectedToolbar();
    const int row = placed_->currentRow();
    // The lower end is tested before the casts, since a negative row would turn into a huge
    // size_t. The upper end is left to Move, which reports whether it moved.
    if (row < 0 || row + step < 0 ||
        !set_.Move(index, static_cast<size_t>(row), static_cast<size_t>(row + step)))
        return;
    Refresh(index, row + step);
}

// Rebuilds everything shown from set_. The first argument is a toolbar index and the second a row
// of the placed list; -1 in the second selects nothing.
void CToolbarCustomizeDlg::Refresh(int toolbar, int placedRow) {
    {
        // Without the blocker, clearing and selecting would run the row handler on a half-built
        // list and drop the placed selection.
        const QSignalBlocker block(toolbars_);
        toolbars_->clear();
        for (const UserToolbarSet::Toolbar& entry : set_.Toolbars()) {
            auto* item = new QListWidgetItem(QString::fromStdWString(entry.name), toolbars_);
            item->setData(Qt::UserRole, entry.index);
            if (entry.index == toolbar)
                toolbars_->setCurrentItem(item);
        }
    }
    // Read back from the list, so the name and the placed commands match the entry really
    // selected.
    const UserToolbarSet::Toolbar* selected = set_.Find(SelectedToolbar());
    {
        // Keeps textChanged from updating the buttons before the placed list is filled; the one
        // call at the end is enough.
        const QSignalBlocker block(name_);
        name_->setText(selected ? QString::fromStdWString(selected->name) : QString());
    }
    FillPlaced(placedRow);
    UpdateButtons();
}

// Signals are blocked here, so the caller must call UpdateButtons afterwards, as both callers do.
// A placedRow outside the list leaves nothing selected.
void CToolbarCustomizeDlg::FillPlaced(int placedRow) {
    const QSignalBlocker block(placed_);
    placed_->clear();
    const UserToolbarSet::Toolbar* toolbar = set_.Find(SelectedToolbar());
    if (!toolbar)
        return;
    for (int id : toolbar->commands) {
        for (int row = 0; row < offered_->count(); ++row) {
            const QListWidgetItem* offered = offered_->item(row);
            if (ItemId(offered) == id) {
                auto* item = new QListWidgetItem(offered->icon(), offered->text(), placed_);
                item->setData(Qt::UserRole, id);
                break;
            }
        }
    }
    if (placedRow >= 0 && placedRow < placed_->count())
        placed_->setCurrentRow(placedRow);
}

void CToolbarCustomizeDlg::UpdateButtons() {
    const int index = SelectedToolbar();
    const UserToolbarSet::Toolbar* toolbar = set_.Find(index);
    const int row = placed_->currentRow();
    const int placed = toolbar ? static_cast<int>(toolbar->commands.size()) : 0;
    new_->setEnabled(set_.FreeIndex() >= 0);
    // Needs a name that differs from the present one, so the button is off right after a toolbar
    // is selected.
    rename_->setEnabled(toolbar && TypedName() != toolbar->name &&
                        set_.NameFits(TypedName(), index));
    delete_->setEnabled(toolbar != nullptr);
    bool canAdd = false;
    if (toolbar) {
        // Tries the insertion on a throwaway copy, so set_'s own rules decide and are not repeated
        // here. The position must be worked out as in OnAdd, or the button would answer for a
        // different insertion.
        UserToolbarSet probe(set_);
        const size_t position = row >= 0 ? static_cast<size_t>(row) + 1 : toolbar->commands.size();
        canAdd = probe.Insert(index, position, ItemId(offered_->currentItem()));
    }
    add_->setEnabled(canAdd);
    remove_->setEnabled(toolbar && row >= 0);
    up_->setEnabled(toolbar && row > 0);
    // With three commands, row 1 can go down (1 + 1 < 3) and row 2, the last, cannot.
    down_->setEnabled(toolbar && row >= 0 && row + 1 < placed);
}
