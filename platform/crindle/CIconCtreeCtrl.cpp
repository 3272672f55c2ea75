/*
 * Shows textbooks as trees of folders and rule items under one root folder, and lets the user
 * rename, delete, move and add to them. What an item is lives in its data roles, and a textbook is
 * read from and written as JSON text by _LoadTree and _GenerateTree. A user's edit changes the
 * items first, then asks the owner through StoreTree to keep the textbook, and is undone if the
 * owner refuses; a deletion stores first and removes after. Changes made by the code itself run
 * under a LoadingScope on loading_, which keeps the expand and collapse handlers from storing
 * again.
 */
#include "platform/crindle/CIconCtreeCtrl.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <memory>

#include "platform/crindle/JiaoCaiData.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/PopupMenu.h"

namespace {

// The roles sit on column 0. Folders use the folder type, the open state and the open icon; rule
// items use the flag and the sub keys. The key belongs to rule items and textbooks, the textbook
// type to textbooks.
enum Role : int {
    kRoleKind = Qt::UserRole,  // 0 folder, 1 rule item
    kRoleFolderType,
    kRoleKey,
    kRoleFlag,
    kRoleSub,
    kRoleOpen,  // the folder was expanded when last seen
    kRoleTextbookType,
    kRoleIcon,
    kRoleOpenIcon,
};
constexpr int kKindFolder = 0;
constexpr int kKindRule = 1;

// The template folder's name, the new folder's name and the menu texts.
const wchar_t* const kTemplateName = L"规则模板";
const wchar_t* const kNewFolderName = L"新建文件夹";
const wchar_t* const kGrades[] = {L"[一年级]", L"[二年级]", L"[三年级]",
                                  L"[四年级]", L"[五年级]", L"[六年级]"};
const wchar_t* const kTerms[] = {L"[上册]", L"[下册]"};

QString Q(const std::wstring& text) {
    return QString::fromStdWString(text);
}

// The length is passed explicitly, so ItemKey gets back the same bytes that went in.
QByteArray KeyBytes(const std::string& key) {
    return QByteArray(key.data(), static_cast<qsizetype>(key.size()));
}

// Programmatic changes do not count as the user's edits.
class LoadingScope {
public:
    // The earlier value is kept and put back instead of false, because scopes nest: SetItemFlag
    // holds one while ApplyRuleIcon opens its own, and the outer one must still be in force after
    // the inner one ends.
    explicit LoadingScope(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~LoadingScope() { flag_ = old_; }

private:
    bool& flag_;
    bool old_;
};

// What the user may do with the item: edit its name in place (F2) and drag it when it is the
// user's own; drop on it when it is a folder that takes items.
void SetEditFlags(QTreeWidgetItem* item, const rule_tree_edit::Node& node) {
    // The flags are built from nothing each time, so calling this again after the item's flag
    // changed also takes rights away.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (rule_tree_edit::MayEdit(node))
        flags |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
    if (rule_tree_edit::TakesItems(node))
        flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
}

// The new folder hangs on no parent yet: the caller owns it until it adds it to one. Its icon is
// also left to the caller, since ApplyFolderIcon needs the control.
QTreeWidgetItem* MakeFolder(const QString& name, int type, bool open) {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kRoleKind, kKindFolder);
    item->setData(0, kRoleFolderType, type);
    item->setData(0, kRoleOpen, open);
    // The three values are in the order NodeOf gives them: folder or not, folder type, flag, the
    // last being false for a folder.
    SetEditFlags(item, {true, type, false});
    return item;
}

// Checks nothing itself; AddDataItem and ReadItems test the keys and the number of sub keys before
// they call it. As with MakeFolder, the caller owns the item until it is added.
QTreeWidgetItem* MakeRule(const QString& name, const std::string& key, bool flag,
                          const std::vector<std::string>& subKeys) {
    auto* item = new QTreeWidgetItem(QStringList{name});
    item->setData(0, kRoleKind, kKindRule);
    item->setData(0, kRoleKey, KeyBytes(key));
    item->setData(0, kRoleFlag, flag);
    QStringList subs;
    for (const std::string& sub : subKeys)
        subs << QString::fromLatin1(sub.data(), static_cast<qsizetype>(sub.size()));
    item->setData(0, kRoleSub, subs);
    SetEditFlags(item, {false, 0, flag});
    return item;
}

// The identity of this control in this process, which dragged data carries: data dragged from
// elsewhere never names an item here.
QByteArray DragOrigin(const CIconCtreeCtrl* tree) {
    // The process number keeps two running programs apart, the address two controls in one
    // program. DraggedItem compares the whole text before it looks at the path that follows.
    return QByteArray::number(QCoreApplication::applicationPid()) + ':' +
           QByteArray::number(reinterpret_cast<quintptr>(tree));
}

// Reads the items of a stored array into the parent; false for anything refused.
bool ReadItems(const QJsonValue& value, QTreeWidgetItem* parent, int depth, int& count) {
    // An absent list means an empty folder and is accepted before the depth is looked at. On false
    // the parent may already hold some children; _LoadTree then drops the whole textbook, so
    // nothing half read is shown.
    if (value.isUndefined())
        return true;
    // The textbook's direct items are depth 1. A list that stands inside a folder at level
    // kMaxDepth would be depth kMaxDepth + 1 and is refused, even when it is empty.
    if (!value.isArray() || depth > CIconCtreeCtrl::kMaxDepth)
        return false;
    for (const QJsonValue& entry : value.toArray()) {
        // The count is shared by the whole recursion, so the limit holds for one textbook in total
        // and not for a single folder.
        if (++count > CIconCtreeCtrl::kMaxItems || !entry.isObject())
            return false;
        const QJsonObject object = entry.toObject();
        if (object.contains("folder")) {
            const QJsonValue name = object.value("folder");
            const QJsonValue type = object.value("ftype");
            if (!name.isString() || !type.isDouble())
                return false;
            // A number that is not whole, such as 2.5, gives -1 here and is refused by the range
            // test.
            const int folderType = type.toInt(-1);
            // A root or textbook folder inside a textbook is refused because TextbookOf and
            // FolderNames stop at the nearest such folder: the items below it would be taken for
            // another tree's.
            if (folderType < 0 || folderType > 0xFFFF ||
                folderType == CIconCtreeCtrl::kFolderRoot ||
                folderType == CIconCtreeCtrl::kFolderTextbook)
                return false;
            QTreeWidgetItem* folder =
                MakeFolder(name.toString(), folderType, object.value("open").toBool());
            parent->addChild(folder);
            if (!ReadItems(object.value("items"), folder, depth + 1, count))
                return false;
        } else if (object.contains("rule")) {
            const QJsonValue name = object.value("rule");
            const QJsonValue key = object.value("key");
            const QJsonValue subs = object.value("sub");
            if (!name.isString() || !key.isString())
                return false;
            const std::string keyText = key.toString().toStdString();
            // The same test as in AddDataItem, so stored text cannot bring in a key that the
            // control itself would refuse.
            if (!JiaoCaiData::IsValidKey(keyText))
                return false;
            std::vector<std::string> subKeys;
            // An absent list of sub keys means none; one that is present has to be an array within
            // the limit, with a valid key in each entry.
            if (!subs.isUndefined()) {
                if (!subs.isArray() || subs.toArray().size() > CIconCtreeCtrl::kMaxSubRules)
                    return false;
                for (const QJsonValue& sub : subs.toArray()) {
                    const std::string subKey = sub.toString().toStdString();
                    if (!sub.isString() || !JiaoCaiData::IsValidKey(subKey))
                        return false;
                    subKeys.push_back(subKey);
                }
            }
            // The flag is read as a number, the way WriteItems writes it; an absent flag counts as
            // 0.
            parent->addChild(
                MakeRule(name.toString(), keyText, object.value("flag").toInt() != 0, subKeys));
        } else {
            return false;
        }
    }
    return true;
}

// The parent's items, without the one left out (null: none).
QJsonArray WriteItems(const QTreeWidgetItem* parent, const QTreeWidgetItem* leftOut) {
    // Writes what ReadItems reads, so the names and forms of the fields must change in both
    // together.
    QJsonArray items;
    for (int i = 0; i < parent->childCount(); ++i) {
        const QTreeWidgetItem* child = parent->child(i);
        // Skipping the item skips its whole subtree too, as the recursion does not enter it.
        if (child == leftOut)
            continue;
        QJsonObject object;
        if (CIconCtreeCtrl::IsFolder(child)) {
            object.insert("folder", child->text(0));
            object.insert("ftype", CIconCtreeCtrl::FolderTypeOf(child));
            // The open state comes from the role and not from the view, so it is also right for a
            // folder whose state has not yet been applied by LoadDirOpenStatus.
            object.insert("open", child->data(0, kRoleOpen).toBool());
            object.insert("items", WriteItems(child, leftOut));
        } else {
            object.insert("rule", child->text(0));
            object.insert("key", QString::fromLatin1(child->data(0, kRoleKey).toByteArray()));
            object.insert("flag", CIconCtreeCtrl::ItemFlag(child) ? 1 : 0);
            object.insert("sub",
                          QJsonArray::fromStringList(child->data(0, kRoleSub).toStringList()));
        }
        items.append(object);
    }
    return items;
}

}  // namespace

// The in-place editor of names: its text goes through the control's checks instead of into the
// item directly.
class CIconCtreeRenameDelegate : public QStyledItemDelegate {
public:
    explicit CIconCtreeRenameDelegate(CIconCtreeCtrl* tree)
        : QStyledItemDelegate(tree), tree_(tree) {}

    // The model is not written here. A refused name therefore leaves the item's text as it was,
    // and an accepted one is set by RenameItem, which can also take it back.
    void setModelData(QWidget* editor, QAbstractItemModel*,
                      const QModelIndex& index) const override {
        const auto* edit = qobject_cast<QLineEdit*>(editor);
        if (edit)
            tree_->CommitRename(tree_->itemFromIndex(index), edit->text().toStdWString());
    }

private:
    CIconCtreeCtrl* tree_;
};

CIconCtreeCtrl::CIconCtreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    // Fills the catalog with six grades of two terms, twelve classes in all.
    for (const wchar_t* grade : kGrades) {
        CatalogTplg::Grade& entry = catalog_.grades.emplace_back();
        entry.name = grade;
        for (const wchar_t* term : kTerms)
            entry.classes.push_back({term});
    }
    setHeaderHidden(true);
    setColumnCount(1);
    // Editing in place starts by key only, because a double click on a rule item already means
    // opening it. The menu's rename calls editItem itself.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    setItemDelegate(new CIconCtreeRenameDelegate(this));
    setRootIsDecorated(true);
    setIconSize(QSize(kIconTile, kIconTile));
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    // Sets how the view offers drags and drops; the move itself is done by this class's dropEvent
    // and MoveItem.
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        if (owner_ && item && !IsFolder(item))
            owner_->OnShowRule(item);
    });
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (owner_ && item && !IsFolder(item))
            owner_->OnOpenRule(item);
    });
    // Runs for a folder that the user opens or closes, and also for one opened by Select. Changes
    // under a LoadingScope return at once; otherwise loading a tree or undoing an edit would store
    // the textbook for each folder it opens.
    auto expanded = [this](QTreeWidgetItem* item, bool open) {
        if (loading_ || !IsFolder(item))
            return;
        {
            LoadingScope scope(loading_);
            item->setData(0, kRoleOpen, open);
            ApplyFolderIcon(item);
        }
        // Called after the role is set, since the text that is stored takes the open state from
        // the role.
        Changed(item);
    };
    connect(this, &QTreeWidget::itemExpanded, this,
            [expanded](QTreeWidgetItem* item) { expanded(item, true); });
    connect(this, &QTreeWidget::itemCollapsed, this,
            [expanded](QTreeWidgetItem* item) { expanded(item, false); });
}

CIconCtreeCtrl::~CIconCtreeCtrl() = default;

// Keeps the picture and redraws nothing: items that already have an icon keep it until ShowTile
// next runs for them, so the strip should be set before trees are loaded.
void CIconCtreeCtrl::SetIcons(const QImage& strip) {
    strip_ = strip;
}

// Neither checks the name nor stores the textbook. NewFolder does both around this call; other
// callers have to see to it themselves.
QTreeWidgetItem* CIconCtreeCtrl::AddFolder(const std::wstring& name, int folderType,
                                           QTreeWidgetItem* parent) {
    LoadingScope scope(loading_);
    QTreeWidgetItem* folder = MakeFolder(Q(name), folderType, false);
    if (parent)
        parent->addChild(folder);
    else
        addTopLevelItem(folder);
    // Comes after the folder is in the tree, because the choice between the open and the closed
    // tile asks isExpanded, which needs the view.
    ApplyFolderIcon(folder);
    return folder;
}

// Null means refused. A key that the folder already holds gives back the existing item with its
// name, flag and sub keys untouched, so the result is not necessarily new. The textbook is not
// stored here.
QTreeWidgetItem* CIconCtreeCtrl::AddDataItem(const std::wstring& name, const std::string& key,
                                             bool flag, QTreeWidgetItem* parent,
                                             const std::vector<std::string>& subKeys) {
    if (!parent || !IsFolder(parent) || !JiaoCaiData::IsValidKey(key) ||
        subKeys.size() > static_cast<size_t>(kMaxSubRules))
        return nullptr;
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* child = parent->child(i);
        if (!IsFolder(child) && ItemKey(child) == key)
            return child;
    }
    // All sub keys are tested before the item is made, so a refusal leaves the folder unchanged.
    for (const std::string& sub : subKeys) {
        if (!JiaoCaiData::IsValidKey(sub))
            return nullptr;
    }
    LoadingScope scope(loading_);
    // A name already taken in the folder, by a rule or a folder, is replaced by a free one. The
    // item can therefore bear another name than the one passed.
    QTreeWidgetItem* item =
        MakeRule(Q(rule_tree_edit::FreeName(name, NamesIn(parent, nullptr))), key, flag, subKeys);
    parent->addChild(item);
    ApplyRuleIcon(item);
    return item;
}

// Changes the item in memory only; storing the textbook is left to the caller.
bool CIconCtreeCtrl::SetItemKey(QTreeWidgetItem* item, const std::string& key) {
    if (!item || item->treeWidget() != this || IsFolder(item) || !JiaoCaiData::IsValidKey(key))
        return false;
    LoadingScope scope(loading_);
    item->setData(0, kRoleKey, KeyBytes(key));
    ApplyRuleIcon(item);  // the rule's kind may have changed with its key
    // ApplyRuleIcon has just drawn the ordinary tile, so the mark of the current rule is put back
    // over it.
    if (item == curRule_)
        ShowTile(item, curRuleIcon_);
    return true;
}

// Walks down from the parent by folder names, making those that are missing, and returns the last
// one. Empty names are passed over; with none left the parent itself is returned. Nothing is
// stored here.
QTreeWidgetItem* CIconCtreeCtrl::FolderPath(QTreeWidgetItem* parent,
                                            const std::vector<std::wstring>& names,
                                            QTreeWidgetItem** made) {
    if (made)
        *made = nullptr;
    if (!parent || !IsFolder(parent))
        return nullptr;
    // A stored tree reads a folder's items one level below it, at most kMaxDepth levels below
    // the textbook: a folder nests at most kMaxDepth - 1 levels deep.
    size_t deeper = 0;
    for (const std::wstring& name : names)
        deeper += name.empty() ? 0 : 1;
    // A textbook counts as 0, a folder directly in it as 1. Two names below such a folder give 1 +
    // 2 = 3, which is accepted only when kMaxDepth is at least 4. The test comes before the first
    // folder is made, so a refusal changes nothing.
    const size_t depth = FolderNames(parent).size() + (TextbookOf(parent) != parent ? 1 : 0);
    if (deeper > 0 && depth + deeper >= static_cast<size_t>(kMaxDepth))
        return nullptr;
    for (const std::wstring& name : names) {
        if (name.empty())
            continue;
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; !next && i < parent->childCount(); ++i) {
            QTreeWidgetItem* child = parent->child(i);
            if (IsFolder(child) && ItemName(child) == name)
                next = child;
        }
        if (!next) {
            next = AddFolder(name, kFolderUser, parent);
            // Receives the topmost new folder. A new folder is empty, so whatever is made after it
            // lies inside it, and removing this one folder takes back the whole call.
            if (made && !*made)
                *made = next;
        }
        parent = next;
    }
    return parent;
}

// Empty text makes a new textbook with the given name and no stored items; otherwise the stored
// name replaces it. The tree is built apart from the control, so false leaves the control as it
// was.
bool CIconCtreeCtrl::_LoadTree(const std::string& text, int type, const std::string& key,
                               const std::wstring& name) {
    if (!JiaoCaiData::IsValidKey(key))
        return false;
    auto textbook = std::unique_ptr<QTreeWidgetItem>(MakeFolder(Q(name), kFolderTextbook, false));
    textbook->setData(0, kRoleKey, KeyBytes(key));
    textbook->setData(0, kRoleTextbookType, type);
    if (!text.empty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray(text.data(), static_cast<qsizetype>(text.size())), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return false;
        const QJsonObject object = document.object();
        // The text must carry the key it was asked for, or one textbook's content would appear
        // under another's key and later be stored there. The type is taken from the argument, not
        // from the text.
        if (object.value("key").toString().toStdString() != key || !object.value("name").isString())
            return false;
        textbook->setText(0, object.value("name").toString());
        textbook->setData(0, kRoleOpen, object.value("open").toBool());
        int count = 0;
        if (!ReadItems(object.value("items"), textbook.get(), 1, count))
            return false;
    }
    LoadingScope scope(loading_);
    // A textbook of this type must have a template folder, since _GetTmpltItem looks for it there.
    // A missing one is put first; this alone does not store the textbook.
    if (type == SHOW_JiaoCaiType) {
        bool hasTemplate = false;
        for (int i = 0; i < textbook->childCount(); ++i)
            hasTemplate |= FolderTypeOf(textbook->child(i)) == kFolderTemplate;
        if (!hasTemplate)
            textbook->insertChild(0, MakeFolder(Q(kTemplateName), kFolderTemplate, false));
    }
    QTreeWidgetItem* root = RootItem();
    // The root folder, nameless, is made when the first textbook arrives.
    if (!root)
        root = AddFolder(L"", kFolderRoot, nullptr);
    // From here the root owns the textbook. Everything that can refuse has to stand above this
    // line.
    QTreeWidgetItem* added = textbook.release();
    root->addChild(added);
    // Icons of every item of the new tree.
    std::function<void(QTreeWidgetItem*)> icons = [&](QTreeWidgetItem* item) {
        if (IsFolder(item))
            ApplyFolderIcon(item);
        else
            ApplyRuleIcon(item);
        for (int i = 0; i < item->childCount(); ++i)
            icons(item->child(i));
    };
    icons(added);
    return true;
}

// Finds the textbook by its key among the root's children and returns it as compact JSON, or an
// empty string when there is none.
std::string CIconCtreeCtrl::_GenerateTree(const std::string& key) const {
    QTreeWidgetItem* root = RootItem();
    if (!root || key.empty())
        return std::string();
    for (int i = 0; i < root->childCount(); ++i) {
        const QTreeWidgetItem* textbook = root->child(i);
        if (FolderTypeOf(textbook) != kFolderTextbook || ItemKey(textbook) != key)
            continue;
        QJsonObject object;
        object.insert("name", textbook->text(0));
        object.insert("key", QString::fromStdString(key));
        object.insert("type", textbook->data(0, kRoleTextbookType).toInt());
        object.insert("open", textbook->data(0, kRoleOpen).toBool());
        // leaving_ is set only while DeleteItem has its store running. A text made in that time
        // lacks the item, although the item still stands in the tree.
        object.insert("items", WriteItems(textbook, leaving_));
        return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    }
    return std::string();
}

QTreeWidgetItem* CIconCtreeCtrl::RootItem() const {
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (FolderTypeOf(topLevelItem(i)) == kFolderRoot)
            return topLevelItem(i);
    }
    return nullptr;
}

// The item itself counts, so a textbook gives itself. The root, a null item and items outside a
// textbook give null, and from that _GetTreeKey makes an empty key.
QTreeWidgetItem* CIconCtreeCtrl::TextbookOf(QTreeWidgetItem* item) const {
    for (; item; item = item->parent()) {
        if (FolderTypeOf(item) == kFolderTextbook)
            return item;
    }
    return nullptr;
}

std::string CIconCtreeCtrl::_GetTreeKey(QTreeWidgetItem* item) const {
    QTreeWidgetItem* textbook = TextbookOf(item);
    return textbook ? ItemKey(textbook) : std::string();
}

// The textbook of the current item, or the first one when nothing is current or the root is.
QTreeWidgetItem* CIconCtreeCtrl::_GetActiveTree() const {
    if (QTreeWidgetItem* textbook = TextbookOf(currentItem()))
        return textbook;
    QTreeWidgetItem* root = RootItem();
    for (int i = 0; root && i < root->childCount(); ++i) {
        if (FolderTypeOf(root->child(i)) == kFolderTextbook)
            return root->child(i);
    }
    return nullptr;
}

QTreeWidgetItem* CIconCtreeCtrl::_GetTmpltItem() const {
    QTreeWidgetItem* root = RootItem();
    for (int i = 0; root && i < root->childCount(); ++i) {
        QTreeWidgetItem* textbook = root->child(i);
        if (textbook->data(0, kRoleTextbookType).toInt() != SHOW_JiaoCaiType)
            continue;
        for (int j = 0; j < textbook->childCount(); ++j) {
            if (FolderTypeOf(textbook->child(j)) == kFolderTemplate)
                return textbook->child(j);
        }
    }
    return nullptr;
}

// Takes the rules that lie directly in the template folder; those in folders below it are not
// added.
void CIconCtreeCtrl::GetAllTmpltRuleNames(std::set<std::wstring>& names) const {
    QTreeWidgetItem* folder = _GetTmpltItem();
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        if (!IsFolder(folder->child(i)))
            names.insert(ItemName(folder->child(i)));
    }
}

// Goes upward and puts each name in front, so the outermost folder comes first. The item's own
// name is left out, as are the textbook and the root. A rule in B, which lies in A, gives A, B.
std::vector<std::wstring> CIconCtreeCtrl::FolderNames(const QTreeWidgetItem* item) {
    std::vector<std::wstring> names;
    for (const QTreeWidgetItem* folder = item ? item->parent() : nullptr;
         folder && FolderTypeOf(folder) != kFolderTextbook && FolderTypeOf(folder) != kFolderRoot;
         folder = folder->parent())
        names.insert(names.begin(), ItemName(folder));
    return names;
}

// For a rule R in folder B inside folder A this gives [A][B]R; directly in the textbook it is just
// R.
std::wstring CIconCtreeCtrl::GetFullRuleName(QTreeWidgetItem* item) const {
    if (!item)
        return std::wstring();
    std::wstring groups;
    for (const std::wstring& folder : FolderNames(item))
        groups += L"[" + folder + L"]";
    return groups + ItemName(item);
}

void CIconCtreeCtrl::Select(QTreeWidgetItem* item) {
    if (!item)
        return;
    // Runs without a LoadingScope on purpose of effect: a folder that really opens here is
    // recorded as open and its textbook stored, just as when the user opens it.
    for (QTreeWidgetItem* folder = item->parent(); folder; folder = folder->parent())
        folder->setExpanded(true);
    setCurrentItem(item);
    scrollToItem(item);
}

// Moves the bold type and the special icon from the old current rule to the new one; null just
// removes them. The pointer is kept, so an item may not be deleted while it is held here;
// DeleteItem clears it first.
void CIconCtreeCtrl::SetCurRuleItem(QTreeWidgetItem* item) {
    LoadingScope scope(loading_);
    if (curRule_) {
        QFont font = curRule_->font(0);
        font.setBold(false);
        curRule_->setFont(0, font);
        // Works out the ordinary tile afresh, since the flag or the key may have changed while the
        // item was marked.
        ApplyRuleIcon(curRule_);
    }
    curRule_ = item;
    if (curRule_) {
        QFont font = curRule_->font(0);
        font.setBold(true);
        curRule_->setFont(0, font);
        ShowTile(curRule_, curRuleIcon_);
    }
}

// Carries the recorded open states over to the view. The item must already be in the tree, as a
// loose item has no view to expand in.
void CIconCtreeCtrl::LoadDirOpenStatus(QTreeWidgetItem* item) {
    if (!item || !IsFolder(item))
        return;
    {
        LoadingScope scope(loading_);
        // The root is opened whatever was recorded, or the textbooks would stay hidden.
        item->setExpanded(FolderTypeOf(item) == kFolderRoot || item->data(0, kRoleOpen).toBool());
        // Comes after setExpanded because the tile shown depends on the state that it sets.
        ApplyFolderIcon(item);
    }
    for (int i = 0; i < item->childCount(); ++i)
        LoadDirOpenStatus(item->child(i));
}

// False for null as well, so "not a folder" does not by itself mean a rule item; callers test for
// null first.
bool CIconCtreeCtrl::IsFolder(const QTreeWidgetItem* item) {
    return item && item->data(0, kRoleKind).toInt() == kKindFolder;
}

int CIconCtreeCtrl::FolderTypeOf(const QTreeWidgetItem* item) {
    // A rule item gives 0, which lets callers compare the type without first asking for the kind.
    return IsFolder(item) ? item->data(0, kRoleFolderType).toInt() : 0;
}

std::string CIconCtreeCtrl::ItemKey(const QTreeWidgetItem* item) {
    return item ? item->data(0, kRoleKey).toByteArray().toStdString() : std::string();
}

bool CIconCtreeCtrl::ItemFlag(const QTreeWidgetItem* item) {
    return item && item->data(0, kRoleFlag).toBool();
}

std::vector<std::string> CIconCtreeCtrl::SubKeys(const QTreeWidgetItem* item) {
    std::vector<std::string> keys;
    if (item) {
        for (const QString& key : item->data(0, kRoleSub).toStringList())
            keys.push_back(key.toStdString());
    }
    return keys;
}

std::wstring CIconCtreeCtrl::ItemName(const QTreeWidgetItem* item) {
    return item ? item->text(0).toStdWString() : std::wstring();
}

// The flag decides whether the user may edit the item, so the edit flags are set again with it.
// The textbook is not stored here.
void CIconCtreeCtrl::SetItemFlag(QTreeWidgetItem* item, bool flag) {
    if (!item || IsFolder(item))
        return;
    LoadingScope scope(loading_);
    item->setData(0, kRoleFlag, flag);
    SetEditFlags(item, NodeOf(item));
    // The current rule keeps its special tile; SetCurRuleItem gives it the right ordinary one when
    // the mark moves on.
    if (item != curRule_)
        ApplyRuleIcon(item);
}

// Returns the tile number that was recorded, not what is drawn: for the current rule this is still
// the ordinary tile. It is -1 when none was recorded, as for the open icon of a rule item.
int CIconCtreeCtrl::ItemIcon(const QTreeWidgetItem* item, bool open) {
    if (!item)
        return -1;
    const QVariant tile = item->data(0, open ? kRoleOpenIcon : kRoleIcon);
    return tile.isValid() ? tile.toInt() : -1;
}

// Visits the rule items from top to bottom. The walk goes by index, so the function may change an
// item but should not add, move or remove items meanwhile.
void CIconCtreeCtrl::ForEachRuleItem(const std::function<void(QTreeWidgetItem*)>& fn) const {
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        if (!IsFolder(item)) {
            fn(item);
            return;
        }
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i));
    };
    for (int i = 0; i < topLevelItemCount(); ++i)
        walk(topLevelItem(i));
}

bool CIconCtreeCtrl::Editable(const QTreeWidgetItem* item) const {
    return item && rule_tree_edit::MayEdit(NodeOf(item));
}

rule_tree_edit::Node CIconCtreeCtrl::NodeOf(const QTreeWidgetItem* item) {
    // A folder's flag is reported as false whatever its data says, the same as in MakeFolder.
    return {IsFolder(item), FolderTypeOf(item), !IsFolder(item) && ItemFlag(item)};
}

// Folders and rules share one set of names. Leaving an item out keeps its own present name from
// counting as taken when it is renamed or moved within its folder.
std::vector<std::wstring> CIconCtreeCtrl::NamesIn(const QTreeWidgetItem* folder,
                                                  const QTreeWidgetItem* leftOut) {
    std::vector<std::wstring> names;
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        if (folder->child(i) != leftOut)
            names.push_back(ItemName(folder->child(i)));
    }
    return names;
}

// Builds the menu from what the item allows: open for a rule, expand and collapse for the root, a
// new folder where items may go, then rename and delete for what is the user's own. With no entry
// no menu appears.
void CIconCtreeCtrl::OnContextMenu(QTreeWidgetItem* item, int screenX, int screenY) {
    if (!item)
        return;
    plat::MenuItems menu;
    if (!IsFolder(item)) {
        menu.push_back({kCmdOpenRule, L"打开规则"});
    } else if (FolderTypeOf(item) == kFolderRoot) {
        menu.push_back({kCmdExpandAll, L"全部展开"});
        menu.push_back({kCmdCollapseAll, L"全部折叠"});
    } else if (rule_tree_edit::TakesItems(NodeOf(item))) {
        menu.push_back({kCmdNewFolder, L"新建文件夹"});
    }
    if (Editable(item)) {
        menu.push_back({kCmdRename, L"重命名"});
        menu.push_back({kCmdDelete, L"删除"});
    }
    if (menu.empty())
        return;
    // A result that is none of the commands falls to the default case of RunCommand and does
    // nothing.
    RunCommand(plat::TrackPopupMenu(menu, screenX, screenY), item);
}

void CIconCtreeCtrl::RunCommand(int command, QTreeWidgetItem* item) {
    switch (command) {
        case kCmdOpenRule:
            if (owner_ && item && !IsFolder(item))
                owner_->OnOpenRule(item);
            break;
        case kCmdNewFolder:
            // The folder is already stored under its provisional name when the editor opens, so
            // giving up the edit leaves a complete folder behind.
            if (QTreeWidgetItem* folder = NewFolder(item))
                editItem(folder);
            break;
        case kCmdRename:
            if (Editable(item))
                editItem(item);
            break;
        case kCmdDelete:
            // Needs no test here: DeleteItem asks Editable itself, which is also false for null.
            DeleteItem(item);
            break;
        case kCmdExpandAll:
        case kCmdCollapseAll:
            SetAllExpanded(command == kCmdExpandAll);
            break;
        default:
            break;
    }
}

// Makes the folder, opens the parent and then stores. If the store is refused the folder is
// removed, the parent's state put back and null returned, so the screen agrees with what is
// stored.
QTreeWidgetItem* CIconCtreeCtrl::NewFolder(QTreeWidgetItem* parent) {
    if (!parent || !rule_tree_edit::TakesItems(NodeOf(parent)))
        return nullptr;
    // Both are read before anything changes: the view's state and the recorded one are kept
    // separately and are put back separately.
    const bool wasExpanded = parent->isExpanded();
    const QVariant wasOpen = parent->data(0, kRoleOpen);
    QTreeWidgetItem* folder = AddFolder(
        rule_tree_edit::FreeName(kNewFolderName, NamesIn(parent, nullptr)), kFolderUser, parent);
    {
        // Without the scope, opening the parent would trigger a store of its own ahead of the one
        // below.
        LoadingScope scope(loading_);
        parent->setExpanded(true);
        parent->setData(0, kRoleOpen, true);
    }
    std::wstring why;
    if (!StoreTree(_GetTreeKey(folder), &why)) {
        {
            LoadingScope scope(loading_);
            // Deleting a tree item also takes it out of its parent, so no separate removal is
            // needed.
            delete folder;
            parent->setData(0, kRoleOpen, wasOpen);
            parent->setExpanded(wasExpanded);
        }
        TellNotStored(L"新建文件夹", L"文件夹没有建立", why);
        return nullptr;
    }
    setCurrentItem(folder);
    return folder;
}

// Returns true once the new name is stored. A name refused by the rules is explained to the user,
// unless there is no text for the verdict; a failed store puts the old name back.
bool CIconCtreeCtrl::RenameItem(QTreeWidgetItem* item, const std::wstring& name) {
    if (!item || item->treeWidget() != this)
        return false;
    const rule_tree_edit::Verdict verdict =
        rule_tree_edit::CheckRename(NodeOf(item), name, NamesIn(item->parent(), item));
    if (verdict != rule_tree_edit::Verdict::kAllowed) {
        const std::wstring text =
            rule_tree_edit::RefusalText(verdict, name, ItemName(item->parent()));
        if (!text.empty())
            plat::MessageBox(text, L"重命名", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    // Kept for the undo and for the message, which names the item as it was before.
    const QString old = item->text(0);
    {
        LoadingScope scope(loading_);
        item->setText(0, Q(name));
    }
    std::wstring why;
    if (!StoreTree(_GetTreeKey(item), &why)) {
        {
            LoadingScope scope(loading_);
            item->setText(0, old);
        }
        TellNotStored(L"重命名", L"[" + old.toStdWString() + L"] 没有改名", why);
        return false;
    }
    return true;
}

// Returns true when the item is gone, and false when it may not be edited, the user says no, or
// the store fails.
bool CIconCtreeCtrl::DeleteItem(QTreeWidgetItem* item) {
    if (!Editable(item))
        return false;
    const std::wstring question = L"是否确认删除 [" + ItemName(item) + L"]？";
    if (plat::MessageBox(question, L"删除", plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return false;
    // The textbook is stored without the item first; the item goes only once it is.
    std::wstring why;
    // Set just for this one store and cleared straight after, or later texts would lack the item
    // too. As the item is still in its place, a failure needs no undo.
    leaving_ = item;
    const bool stored = StoreTree(_GetTreeKey(item), &why);
    leaving_ = nullptr;
    if (!stored) {
        TellNotStored(L"删除", L"[" + ItemName(item) + L"] 没有删除", why);
        return false;
    }
    // The current rule may be the item itself or lie anywhere below it, so the walk goes up from
    // the rule. It has to come before the delete, which frees those items together with their
    // parent.
    for (QTreeWidgetItem* walk = curRule_; walk; walk = walk->parent()) {
        if (walk == item) {
            curRule_ = nullptr;
            break;
        }
    }
    {
        LoadingScope scope(loading_);
        delete item;
    }
    return true;
}

// Takes the text of the in-place editor. An unchanged name ends here, without a check, a message
// or a store.
void CIconCtreeCtrl::CommitRename(QTreeWidgetItem* item, const std::wstring& name) {
    // A message box takes the focus from the editor, which commits again: taken once.
    if (committing_ || !item || name == ItemName(item))
        return;
    committing_ = true;
    RenameItem(item, name);
    committing_ = false;
}

// The index is the place among the folder's children as they stand before the move; a negative one
// or one past the end means the end. The item is moved first and stored after, and put back if
// that fails.
bool CIconCtreeCtrl::MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* folder, int index) {
    if (!item || !folder || item->treeWidget() != this || folder->treeWidget() != this)
        return false;
    const rule_tree_edit::Verdict verdict = CheckMoveTo(item, folder, true);
    if (verdict != rule_tree_edit::Verdict::kAllowed) {
        const std::wstring text =
            rule_tree_edit::RefusalText(verdict, ItemName(item), ItemName(folder));
        if (!text.empty())
            plat::MessageBox(text, L"移动", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    QTreeWidgetItem* from = item->parent();
    // Both keys are read before the move, since afterwards the item would answer with the textbook
    // it has entered.
    const std::string fromKey = _GetTreeKey(item);
    const std::string toKey = _GetTreeKey(folder);
    if (index < 0 || index > folder->childCount())
        index = folder->childCount();
    const int at = from->indexOfChild(item);
    const bool folderExpanded = folder->isExpanded();
    const QVariant folderOpen = folder->data(0, kRoleOpen);
    // Takes the item from where it stands and puts it into the parent at the index.
    const auto place = [this, item](QTreeWidgetItem* parent, int position) {
        {
            LoadingScope scope(loading_);
            // removeChild hands the item over without deleting it and insertChild gives it to the
            // new parent; the two stay together so that the item is not left without an owner.
            item->parent()->removeChild(item);
            parent->insertChild(position, item);
        }
        LoadDirOpenStatus(item);  // a taken item forgets which of its folders were open
        setCurrentItem(item);
    };
    // With a, b, c, d and a moved to index 3, before d: taking a out shifts the rest, so the index
    // becomes 2 and the result is b, c, a, d.
    if (from == folder && at < index)
        --index;  // its own place no longer counts
    {
        LoadingScope scope(loading_);
        folder->setExpanded(true);
        folder->setData(0, kRoleOpen, true);
        ApplyFolderIcon(folder);
    }
    place(folder, index);
    // The textbook it entered first: a failure of the second store leaves the item in both
    // stored trees, never in none, and the first is stored again as it was.
    std::wstring why;
    const bool entered = StoreTree(toKey, &why);
    // A move within one textbook is complete after one store; between two, the one it left must be
    // stored as well.
    if (entered && (toKey == fromKey || StoreTree(fromKey, &why)))
        return true;
    // Here the old position needs no adjusting: place takes the item out first, and the others
    // then stand as they did when the position was read.
    place(from, at);
    {
        LoadingScope scope(loading_);
        folder->setData(0, kRoleOpen, folderOpen);
        folder->setExpanded(folderExpanded);
        ApplyFolderIcon(folder);
    }
    // The entered textbook was already stored with the item in it, so it is stored again now that
    // the item is back. Its result is not reported; the message below gives the first reason.
    if (entered)
        StoreTree(toKey, nullptr);
    TellNotStored(L"移动", L"[" + ItemName(item) + L"] 没有移动", why);
    return false;
}

// Without names a clash is not looked for. The drag uses that to show where a drop may go, while
// MoveItem asks with names and can explain the refusal.
rule_tree_edit::Verdict CIconCtreeCtrl::CheckMoveTo(QTreeWidgetItem* item, QTreeWidgetItem* folder,
                                                    bool names) const {
    bool inside = false;
    // Goes up from the target folder: meeting the item means that the target is the item itself or
    // lies inside it, and the move would cut the subtree off from the tree.
    for (QTreeWidgetItem* up = folder; up && !inside; up = up->parent())
        inside = up == item;
    return rule_tree_edit::CheckMove(NodeOf(item), NodeOf(folder), inside, ItemName(item),
                                     names ? NamesIn(folder, item) : std::vector<std::wstring>());
}

// Opens or closes the textbooks and the folders below them. The scope holds back the store that
// each folder would cause, so that each textbook is stored once at the end.
void CIconCtreeCtrl::SetAllExpanded(bool open) {
    QTreeWidgetItem* root = RootItem();
    if (!root)
        return;
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* folder) {
        for (int i = 0; i < folder->childCount(); ++i) {
            QTreeWidgetItem* child = folder->child(i);
            if (!IsFolder(child))
                continue;
            child->setExpanded(open);
            child->setData(0, kRoleOpen, open);
            ApplyFolderIcon(child);
            walk(child);
        }
    };
    {
        LoadingScope scope(loading_);
        // Stays open even when collapsing, so the textbooks remain in view.
        root->setExpanded(true);
        walk(root);
    }
    for (int i = 0; i < root->childCount(); ++i) {
        if (FolderTypeOf(root->child(i)) == kFolderTextbook)
            StoreTree(ItemKey(root->child(i)), nullptr);  // open states: without a word
    }
}

QStringList CIconCtreeCtrl::mimeTypes() const {
    return {QString::fromLatin1(kDragType)};
}

// Offers a single item that the user may edit; otherwise null, and startDrag begins nothing.
QMimeData* CIconCtreeCtrl::mimeData(const QList<QTreeWidgetItem*>& items) const {
    if (items.size() != 1 || !Editable(items.front()))
        return nullptr;
    // origin, then the item's place: its index at the top level, then in each folder down.
    QList<QByteArray> path;
    // Goes from the item up to the top and puts each index in front. The third item of the first
    // textbook under the root gives 0,0,2.
    for (QTreeWidgetItem* item = items.front(); item; item = item->parent()) {
        const int at =
            item->parent() ? item->parent()->indexOfChild(item) : indexOfTopLevelItem(item);
        path.prepend(QByteArray::number(at));
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDragType), DragOrigin(this) + '\n' + path.join(','));
    return data;
}

// Replaces the view's own version, which would remove the dragged rows once a move has succeeded;
// here MoveItem has by then already put the item in its new place.
void CIconCtreeCtrl::startDrag(Qt::DropActions) {
    const QList<QTreeWidgetItem*> selected = selectedItems();
    QTreeWidgetItem* item = selected.size() == 1 ? selected.front() : currentItem();
    QMimeData* data = item ? mimeData({item}) : nullptr;
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data.
    drag->setMimeData(data);
    if (!item->icon(0).isNull())
        drag->setPixmap(item->icon(0).pixmap(kIconTile, kIconTile));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The reverse of mimeData: checks the origin, then follows the indexes down from the top level.
// The path names places and not the item, so it is right only as long as the tree has not changed
// since the drag began.
QTreeWidgetItem* CIconCtreeCtrl::DraggedItem(const QMimeData* data) const {
    if (!data || !data->hasFormat(QString::fromLatin1(kDragType)))
        return nullptr;
    const QByteArray bytes = data->data(QString::fromLatin1(kDragType));
    const qsizetype newline = bytes.indexOf('\n');
    if (newline < 0 || bytes.left(newline) != DragOrigin(this))
        return nullptr;
    const QList<QByteArray> path = bytes.mid(newline + 1).split(',');
    // The root and the textbook take one step each, and a stored tree has at most kMaxDepth levels
    // below them, so a longer path is refused.
    if (path.size() > kMaxDepth + 3)
        return nullptr;
    QTreeWidgetItem* item = nullptr;
    for (const QByteArray& step : path) {
        bool ok = false;
        const int at = step.toInt(&ok);
        const int count = item ? item->childCount() : topLevelItemCount();
        // Each step is checked against the children that are there now; one that is no number or
        // lies outside ends the search with null.
        if (!ok || at < 0 || at >= count)
            return nullptr;
        item = item ? item->child(at) : topLevelItem(at);
    }
    return item;
}

// Turns a point into a folder and an index as MoveItem expects them. False over empty space, and
// beside a top-level item, which has no parent to take the dragged one.
bool CIconCtreeCtrl::DropPlace(const QPoint& pos, QTreeWidgetItem** folder, int* index) const {
    QTreeWidgetItem* target = itemAt(pos);
    if (!target)
        return false;
    const QRect rect = visualItemRect(target);
    const bool isFolder = IsFolder(target);
    // A folder's row has three zones, a rule's row two halves. For a folder row 20 high with its
    // top at 100 the edge is 5: 100 to 104 is before it, 105 to 114 into it, 115 to 119 after it.
    // The least edge of 2 keeps the outer zones reachable in low rows.
    const int edge = isFolder ? std::max(2, rect.height() / 4) : rect.height() / 2;
    QTreeWidgetItem* parent = target->parent();
    const int at = parent ? parent->indexOfChild(target) : -1;
    if (isFolder && pos.y() >= rect.top() + edge && pos.y() < rect.bottom() - edge + 1) {
        *folder = target;
        *index = target->childCount();
    } else if (pos.y() < rect.top() + edge) {
        *folder = parent;
        *index = at;
    } else if (isFolder && target->isExpanded() && target->childCount() > 0) {
        *folder = target;  // below an open folder: its first item
        *index = 0;
    } else {
        *folder = parent;
        *index = at + 1;
    }
    return *folder != nullptr;
}

void CIconCtreeCtrl::dragMoveEvent(QDragMoveEvent* event) {
    // Called first because it makes its own choice to accept or ignore, which the lines below then
    // replace.
    QTreeWidget::dragMoveEvent(event);  // scrolling and the drop indicator
    QTreeWidgetItem* item = DraggedItem(event->mimeData());
    QTreeWidgetItem* folder = nullptr;
    int index = 0;
    // A taken name is told about on the drop.
    if (item && DropPlace(event->position().toPoint(), &folder, &index) &&
        CheckMoveTo(item, folder, false) == rule_tree_edit::Verdict::kAllowed) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

// The view's own dropEvent is not called, as it would move the item a second time without the
// checks and the store.
void CIconCtreeCtrl::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* item = DraggedItem(event->mimeData());
    QTreeWidgetItem* folder = nullptr;
    int index = 0;
    if (item && DropPlace(event->position().toPoint(), &folder, &index) &&
        MoveItem(item, folder, index)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
    // Ends what the view began during the drag, which its own dropEvent would otherwise do: the
    // scrolling, the dragging state and the drawn indicator.
    stopAutoScroll();
    setState(QAbstractItemView::NoState);
    viewport()->update();
}

void CIconCtreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
    QTreeWidgetItem* item = itemAt(event->pos());
    // The item under the pointer becomes current first, so the user sees which one the menu is
    // about.
    if (item)
        setCurrentItem(item);
    OnContextMenu(item, event->globalPos().x(), event->globalPos().y());
}

// An empty image for folders, for items of another control and without an owner; SampleToolTip
// makes an empty text of it, so no tip is shown.
QImage CIconCtreeCtrl::RuleSample(QTreeWidgetItem* item) {
    if (!owner_ || !item || item->treeWidget() != this || IsFolder(item))
        return {};
    return owner_->GetRuleSample(ItemKey(item));
}

// The picture travels inside the rich text as base64 PNG, so no file is needed. A sample that is
// too wide is scaled down in proportion; a narrower one keeps its size.
QString CIconCtreeCtrl::SampleToolTip(const QImage& sample) {
    if (sample.isNull())
        return {};
    const QImage shown = sample.width() > kSampleTipWidth
                             ? sample.scaledToWidth(kSampleTipWidth, Qt::SmoothTransformation)
                             : sample;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    shown.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\">")
        .arg(QString::fromLatin1(png.toBase64()));
}

bool CIconCtreeCtrl::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QTreeWidgetItem* item = itemAt(help->pos());
        const QString tip = SampleToolTip(RuleSample(item));
        if (!tip.isEmpty()) {
            // The item's rectangle is passed along so that the tip goes away when the pointer
            // leaves the row.
            QToolTip::showText(help->globalPos(), tip, viewport(), visualItemRect(item));
            return true;
        }
    }
    return QTreeWidget::viewportEvent(event);
}

// The owner packs two tile numbers into one: the low 16 bits for the closed folder, the high 16
// for the open one. 0x00050004 means tile 4 closed and tile 5 open. Without an answer the icon
// stays as it is.
void CIconCtreeCtrl::ApplyFolderIcon(QTreeWidgetItem* item) {
    int packed = 0;
    if (!owner_ || !owner_->GetFolderIcon(FolderTypeOf(item), &packed))
        return;
    LoadingScope scope(loading_);
    item->setData(0, kRoleIcon, packed & 0xFFFF);
    item->setData(0, kRoleOpenIcon, (packed >> 16) & 0xFFFF);
    ShowTile(item, item->isExpanded() ? (packed >> 16) & 0xFFFF : packed & 0xFFFF);
}

// When the owner has no icon for the key, the flag chooses between the two default tiles. The
// current rule's mark is drawn over by this, so callers put it back or leave that item out.
void CIconCtreeCtrl::ApplyRuleIcon(QTreeWidgetItem* item) {
    int icon = 0;
    std::vector<int> overlays;
    if (!owner_ || !owner_->GetRuleItemIcon(ItemKey(item), &icon, &overlays))
        icon = ItemFlag(item) ? groupIcon_ : fixedIcon_;
    LoadingScope scope(loading_);
    item->setData(0, kRoleIcon, icon);
    ShowTile(item, icon);
}

// Tiles are counted row by row from the top left. In a strip of 10 columns tile 23 is column 3 of
// row 2, both counted from 0. With no strip, or a number outside it, the old icon stays.
void CIconCtreeCtrl::ShowTile(QTreeWidgetItem* item, int tile) {
    if (strip_.isNull() || tile < 0)
        return;
    const int columns = strip_.width() / kIconTile;
    if (columns <= 0 || tile >= columns * (strip_.height() / kIconTile))
        return;
    const QImage image = strip_.copy((tile % columns) * kIconTile, (tile / columns) * kIconTile,
                                     kIconTile, kIconTile);
    item->setIcon(0, QIcon(QPixmap::fromImage(image)));
}

// Without an owner, or for an item outside a textbook, there is nothing to store and the answer is
// true, so the edit stands. The reason is written just on failure, and null may be passed by
// callers that do not want it.
bool CIconCtreeCtrl::StoreTree(const std::string& treeKey, std::wstring* why) {
    if (!owner_ || treeKey.empty())
        return true;
    std::wstring reason;
    if (owner_->OnTreeChanged(treeKey, &reason))
        return true;
    if (why)
        *why = reason;
    return false;
}

void CIconCtreeCtrl::Changed(QTreeWidgetItem* item) {
    // Used for opening and closing folders: a store that fails here is not reported, and the
    // folder stays as the user set it.
    StoreTree(_GetTreeKey(item), nullptr);
}

// Joins what did not happen and the reason into one sentence, with a general reason when the owner
// gave none. Callers undo their change first, so the tree behind the message already shows the
// state that holds.
void CIconCtreeCtrl::TellNotStored(const wchar_t* caption, const std::wstring& what,
                                   const std::wstring& why) {
    plat::MessageBox(what + L"，" + (why.empty() ? std::wstring(L"没有保存") : why) + L"。",
                     caption, plat::MB_OK | plat::MB_ICONERROR);
}
