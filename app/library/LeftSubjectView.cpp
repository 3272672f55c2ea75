/*
 * Shows the stored problem sets as a tree of root, age groups and sets, and keeps each set's text
 * in sets_ under its name. The text of a tree item is the key into that map, so opening,
 * overwriting and deleting work from the name. OnInitialUpdate has to run before the tree shows
 * anything; the mouse handlers then turn a position into an item and pass it to OnClickItem or
 * OnContextMenuItem. Saving and deleting change the table first, and touch the map and the tree
 * only once that succeeded.
 */
#include "app/library/LeftSubjectView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <ctime>
#include <vector>

#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtIconTheme.h"
#include "services/tablestore/WriteFailureText.h"

namespace {

const wchar_t* const kRootName = L"题库集合";
const wchar_t* const kToday = L"今天";

QString Q(const std::wstring& text) {
    return QString::fromStdWString(text);
}

}  // namespace

CLeftSubjectView::CLeftSubjectView(const ValueCipher& cipher, QWidget* parent)
    : QTreeWidget(parent),
      cipher_(cipher),
      clock_([] { return static_cast<int64_t>(std::time(nullptr)); }) {
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    // mouseMoveEvent changes the cursor while no button is held, and Qt sends such moves only with
    // tracking on.
    setMouseTracking(true);
    // An item text edited in place would no longer match its key in sets_.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

CLeftSubjectView::~CLeftSubjectView() = default;

int64_t CLeftSubjectView::NowLocal() const {
    return subject_table::LocalSeconds(clock_());
}

void CLeftSubjectView::OnInitialUpdate() {
    if (root_)
        return;  // filled once
    root_ = new QTreeWidgetItem(QStringList{Q(kRootName)});
    root_->setIcon(0, plat::ThemeIcon(kRootIcon));
    QFont bold = root_->font(0);
    bold.setBold(true);
    root_->setFont(0, bold);
    addTopLevelItem(root_);

    std::vector<SubjectRow> rows;
    // Rows read before a failed load are still shown; only a failure without rows leaves the root
    // without groups.
    if (subject_table::LoadRows(cipher_, &rows) || !rows.empty()) {
        const int64_t now = NowLocal();
        for (const SubjectRow& row : rows) {
            sets_.emplace(row.name, row.text);  // the first text of a name stays
            AddSetItem(GroupFor(subject_table::AgeGroup(row.updateTime, now)), row.name);
        }
        // GroupFor makes the "今天" group when no row fell into it, so that SaveSubject finds a
        // place for a new set.
        GroupFor(kToday)->setExpanded(true);
    }
    root_->setExpanded(true);
}

QTreeWidgetItem* CLeftSubjectView::FindGroup(const std::wstring& name) const {
    for (int i = 0; root_ && i < root_->childCount(); ++i) {
        if (root_->child(i)->text(0) == Q(name))
            return root_->child(i);
    }
    return nullptr;
}

// Finds the group or appends a new one, so groups stand in the order of their first use. A new
// group needs root_ to be set.
QTreeWidgetItem* CLeftSubjectView::GroupFor(const std::wstring& name) {
    if (QTreeWidgetItem* group = FindGroup(name))
        return group;
    auto* group = new QTreeWidgetItem(QStringList{Q(name)});
    group->setIcon(0, plat::ThemeIcon(kGroupIcon));
    root_->addChild(group);
    return group;
}

QTreeWidgetItem* CLeftSubjectView::AddSetItem(QTreeWidgetItem* group, const std::wstring& name) {
    auto* item = new QTreeWidgetItem(QStringList{Q(name)});
    // A set, and the picture of a selected set.
    QIcon icon = plat::ThemeIcon(kSetIcon);
    for (const QSize& size : plat::ThemeIcon(kSelectedSetIcon).availableSizes())
        icon.addPixmap(plat::ThemeIcon(kSelectedSetIcon).pixmap(size), QIcon::Selected);
    item->setIcon(0, icon);
    group->addChild(item);
    return item;
}

bool CLeftSubjectView::IsSet(const QTreeWidgetItem* item) const {
    // A set stands exactly two levels below the root. A group fails the test, as its grandparent
    // is null; the last condition keeps such a null from matching while root_ itself is null.
    return item && item->parent() && item->parent()->parent() == root_ && root_;
}

bool CLeftSubjectView::SaveSubject(const std::string& text, plat::WriteFailure* failure) {
    // Reset first, so that a declined overwrite also ends with kNone.
    if (failure)
        *failure = plat::WriteFailure::kNone;
    const std::wstring name = subject_table::NameOfSet(text);
    if (sets_.count(name)) {
        const std::wstring question = L"[" + name + L"] 是否确认覆盖？";
        if (plat::MessageBox(question, L"命名重复!!", plat::MB_YESNO) != plat::IDYES)
            return true;
    }
    if (!subject_table::SaveRow(cipher_, NowLocal(), name, text, failure))
        return false;
    // Assignment replaces the old text, where the emplace of the first load would keep it.
    sets_[name] = text;
    if (!root_)
        return true;
    // The first set item of the name leaves its group; the set stands under "今天".
    for (int g = 0; g < root_->childCount(); ++g) {
        QTreeWidgetItem* group = root_->child(g);
        bool removed = false;
        for (int i = 0; i < group->childCount(); ++i) {
            if (group->child(i)->text(0) == Q(name)) {
                // menuItem_ keeps its value after the menu has closed, so it is cleared before its
                // item goes; otherwise OnDeleteSubject would read a freed item.
                if (menuItem_ == group->child(i))
                    menuItem_ = nullptr;
                // Deleting a QTreeWidgetItem also takes it out of its parent, which shifts the
                // later children, so the loop ends at once.
                delete group->child(i);
                removed = true;
                break;
            }
        }
        if (removed)
            break;
    }
    if (QTreeWidgetItem* today = FindGroup(kToday))
        AddSetItem(today, name);
    return true;
}

void CLeftSubjectView::OnClickItem(QTreeWidgetItem* item) {
    if (!item)
        return;
    setCurrentItem(item);
    if (!IsSet(item))
        return;
    auto it = sets_.find(item->text(0).toStdWString());
    if (it != sets_.end() && open_)
        open_(it->second);
}

void CLeftSubjectView::OnContextMenuItem(QTreeWidgetItem* item, int screenX, int screenY) {
    if (!item)
        return;
    setCurrentItem(item);
    if (!IsSet(item))
        return;
    // Kept for OnDeleteSubject, which acts on this member and not on the current item.
    menuItem_ = item;
    const plat::MenuItems menu = {
        {ID_SUBJECT_PRINT, L"打印", true},
        {ID_SUBJECT_DELETE, L"删除"},
    };
    if (plat::TrackPopupMenu(menu, screenX, screenY) == ID_SUBJECT_DELETE)
        OnDeleteSubject();
}

void CLeftSubjectView::OnDeleteSubject() {
    if (!menuItem_)
        return;
    // A copy, since the item is already deleted when the name is needed for sets_.erase.
    const std::wstring name = menuItem_->text(0).toStdWString();
    if (!sets_.count(name))
        return;
    // A deleted set cannot be had back: the user confirms it first, as in the rule tree.
    const std::wstring question = L"是否确认删除 [" + name + L"]？";
    if (plat::MessageBox(question, L"删除", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    if (!subject_table::DeleteRow(name, &failure)) {
        plat::MessageBox(NotStoredText(L"[" + name + L"] 没有删除", failure), L"删除",
                         plat::MB_OK | plat::MB_ICONERROR);
        return;
    }
    delete menuItem_;
    menuItem_ = nullptr;
    sets_.erase(name);
}

void CLeftSubjectView::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    // Only the left button opens a set; the menu has its own handler. Over empty space itemAt
    // gives null, which OnClickItem ignores.
    if (event->button() == Qt::LeftButton)
        OnClickItem(itemAt(event->position().toPoint()));
}

void CLeftSubjectView::mouseMoveEvent(QMouseEvent* event) {
    QTreeWidget::mouseMoveEvent(event);
    viewport()->setCursor(itemAt(event->position().toPoint()) ? Qt::PointingHandCursor
                                                              : Qt::ArrowCursor);
}

void CLeftSubjectView::contextMenuEvent(QContextMenuEvent* event) {
    OnContextMenuItem(itemAt(event->pos()), event->globalPos().x(), event->globalPos().y());
}
