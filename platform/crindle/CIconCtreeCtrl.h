#pragma once
// The rule tree control: a tree of folders and rule items in textbook trees, below one root
// folder. A textbook tree is a folder of type kFolderTextbook that carries the textbook's key;
// each is stored as one text (_GenerateTree) and read back (_LoadTree). A rule item carries
// the key of its stored rule head, a flag (set: the user's own rule, which the user may rename
// and delete; clear: a fixed rule of the template) and its sub-rules' keys.
//
// Stored text of a textbook tree: a JSON object (UTF-8, compact)
//   {"name": textbook name, "key": textbook key, "type": textbook type, "open": bool,
//    "items": [item, ...]}
// where an item is a folder
//   {"folder": name, "ftype": folder type, "open": bool, "items": [item, ...]}
// or a rule item
//   {"rule": name, "key": rule head key, "flag": 0 or 1, "sub": [sub-rule key, ...]}
// "open" tells whether the folder was expanded (LoadDirOpenStatus restores it). Keys follow
// the textbook records' rule (JiaoCaiData::IsValidKey: 1 to 64 bytes of printable ASCII).
//
// Stored texts are outside input: a text that is not such an object, nests folders deeper than
// kMaxDepth, holds more than kMaxItems items or a rule item with more than kMaxSubRules
// sub-rules or a bad key is refused whole (nothing is added). Items of an unknown shape are
// refused the same way.
//
// Folder types the control makes: kFolderRoot (the one root), kFolderTextbook, kFolderTemplate
// (the built-in textbook's folder of template rules) and kFolderUser (folders the user makes);
// other types in stored texts are kept as they are. Folder icons come from the owner
// (GetFolderIcon: closed icon in the low 16 bits, open icon in the high 16 bits), rule icons
// from the owner too (GetRuleItemIcon); the icons are tiles of the icon strip (SetIcons).
//
// Commands of the context menu (through the platform's menu handler): open a rule, make a
// folder (in a textbook, a user folder or the template folder), rename, delete (asked first
// through the platform's message box), and on the root: expand or collapse the whole tree. F2
// renames the current item in place. The user's own items are moved by drag and drop, within a
// textbook and between textbooks. What may be renamed, deleted and moved, and where to, is
// decided in RuleTreeEdit.h; a name taken in the folder is refused with a message. Every change
// of a textbook tree is handed to the owner (OnTreeChanged with the textbook's key), which
// stores it; a move between textbooks hands over both, the textbook it enters first (a store
// refused between the two leaves the item in both stored trees, never in none). The tree shows
// what is stored: when the owner could not store an edit (a new folder, a rename, a move, a
// deletion), the edit is undone (a deletion is stored before the item goes) and the user is told
// what was not done and the owner's reason, through the platform's message box. A folder
// opened or closed is stored too, without a word when that fails.
// A click on a rule item asks the owner to show the rule, a double click to open it. Resting
// the pointer on a rule item shows the rule's sample (the owner's GetRuleSample: the question
// picture of what the rule generates) as the item's tool tip, no wider than kSampleTipWidth.
//
// User-interface thread only.
#include <QImage>
#include <QTreeWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/crindle/CatalogTplg.h"
#include "platform/crindle/RuleTreeEdit.h"

class QMimeData;
class QTreeWidgetItem;

// What the control asks of the view that holds it.
class iIconTreeOwner {
public:
    // Stores the textbook tree of the key as the control gives it now (_GenerateTree). True
    // when it is stored; false when it is not, with why in *why (when given): a clause for the
    // user without a full stop ("磁盘空间已满").
    virtual bool OnTreeChanged(const std::string& treeKey, std::wstring* why) = 0;
    // The packed icon pair of a folder type; false when the type has none.
    virtual bool GetFolderIcon(int folderType, int* packed) = 0;
    // The icon tile and overlay tiles of a rule item; false when unknown.
    virtual bool GetRuleItemIcon(const std::string& key, int* icon, std::vector<int>* overlays) = 0;
    virtual void OnShowRule(QTreeWidgetItem* item) = 0;
    virtual void OnOpenRule(QTreeWidgetItem* item) = 0;
    // The stored sample picture of the rule whose head has the key; null when it has none.
    virtual QImage GetRuleSample(const std::string& key) = 0;

protected:
    ~iIconTreeOwner() = default;
};

class CIconCtreeCtrl : public QTreeWidget {
    Q_OBJECT

public:
    enum FolderType : int {
        kFolderRoot = rule_tree_edit::kFolderRoot,
        kFolderTextbook = rule_tree_edit::kFolderTextbook,
        kFolderTemplate = rule_tree_edit::kFolderTemplate,
        kFolderUser = rule_tree_edit::kFolderUser,
    };
    // Context menu commands.
    enum Command : int {
        kCmdOpenRule = 1,
        kCmdNewFolder = 2,
        kCmdRename = 3,
        kCmdDelete = 4,
        kCmdExpandAll = 5,
        kCmdCollapseAll = 6,
    };
    // The type of the dragged items' data.
    static constexpr const char* kDragType = "application/x-varnel-rule-tree-item";
    static constexpr int kMaxDepth = 32;
    static constexpr int kMaxItems = 100000;
    static constexpr int kMaxSubRules = 1000;
    static constexpr int kIconTile = 20;  // tiles of the icon strip, counted row by row
    static constexpr int kSampleTipWidth = 480;

    explicit CIconCtreeCtrl(QWidget* parent = nullptr);
    ~CIconCtreeCtrl() override;

    void SetOwner(iIconTreeOwner* owner) { owner_ = owner; }
    void SetIcons(const QImage& strip);
    void SetFixedIcon(int tile) { fixedIcon_ = tile; }
    void SetCurRuleIcon(int tile) { curRuleIcon_ = tile; }
    void SetGroupIcon(int tile) { groupIcon_ = tile; }

    // A folder appended to the parent (null: at the top level).
    QTreeWidgetItem* AddFolder(const std::wstring& name, int folderType, QTreeWidgetItem* parent);
    // A rule item appended to the parent folder under a name no other item of the folder has:
    // the name itself when it is free, else the first free of "name(2)", "name(3)", ... When
    // the folder already holds a rule item with the key, that item is returned instead. Null
    // for a null or non-folder parent or a bad key.
    QTreeWidgetItem* AddDataItem(const std::wstring& name, const std::string& key, bool flag,
                                 QTreeWidgetItem* parent,
                                 const std::vector<std::string>& subKeys = {});
    // A rule item takes the key of its rule stored anew; its name, place, flag and sub-rules
    // stay. False for a folder, an item of another control or a bad key.
    bool SetItemKey(QTreeWidgetItem* item, const std::string& key);

    // Reads a textbook tree and appends it below the root (made when missing). An empty text
    // makes an empty textbook with the given key and name. A textbook of type SHOW_JiaoCaiType
    // gets its template folder when it has none. False (nothing added) for a refused text or a
    // key that differs from the stored one.
    bool _LoadTree(const std::string& text, int type, const std::string& key,
                   const std::wstring& name);
    // The stored text of the textbook with the key; "" when there is none. While a deletion is
    // being stored (DeleteItem), without the item deleted.
    std::string _GenerateTree(const std::string& key) const;

    QTreeWidgetItem* RootItem() const;
    // The folder reached from the parent folder through child folders of these names in turn,
    // each made as a user folder where the one before holds none of that name; empty names are
    // passed over. The parent itself for no names; null for a null or non-folder parent, and
    // (nothing made) for a path whose folders would nest deeper below their textbook than a
    // stored tree may (kMaxDepth). *made (when given): the first folder made, which holds the
    // others made; null when every folder was there.
    QTreeWidgetItem* FolderPath(QTreeWidgetItem* parent, const std::vector<std::wstring>& names,
                                QTreeWidgetItem** made = nullptr);

    // The textbook holding the item; null for the root and items outside textbooks.
    QTreeWidgetItem* TextbookOf(QTreeWidgetItem* item) const;
    // The key of the textbook holding the item; "" when none.
    std::string _GetTreeKey(QTreeWidgetItem* item) const;
    // The textbook of the current item, else the first textbook; null when there is none.
    QTreeWidgetItem* _GetActiveTree() const;
    // The template folder of the built-in textbook; null when there is none.
    QTreeWidgetItem* _GetTmpltItem() const;
    // The names of the rule items in the template folder.
    void GetAllTmpltRuleNames(std::set<std::wstring>& names) const;
    // The names of the folders between the item's textbook and the item, outermost first.
    static std::vector<std::wstring> FolderNames(const QTreeWidgetItem* item);
    // "[folder][folder]name": the item's name after the names of the folders between its
    // textbook and itself.
    std::wstring GetFullRuleName(QTreeWidgetItem* item) const;

    void Select(QTreeWidgetItem* item);
    void SetCurRuleItem(QTreeWidgetItem* item);
    QTreeWidgetItem* CurRuleItem() const { return curRule_; }
    // Expands the folders below (and including) the item that were stored open.
    void LoadDirOpenStatus(QTreeWidgetItem* item);

    // Item data.
    static bool IsFolder(const QTreeWidgetItem* item);
    static int FolderTypeOf(const QTreeWidgetItem* item);
    static std::string ItemKey(const QTreeWidgetItem* item);
    static bool ItemFlag(const QTreeWidgetItem* item);
    static std::vector<std::string> SubKeys(const QTreeWidgetItem* item);
    static std::wstring ItemName(const QTreeWidgetItem* item);
    // Sets a rule item's flag, and with it what the user may do with the item.
    void SetItemFlag(QTreeWidgetItem* item, bool flag);
    // The icon tiles shown (folders: closed and open; rule items: the first one).
    static int ItemIcon(const QTreeWidgetItem* item, bool open = false);

    // The sample picture of a rule item (from the owner); null for folders and rules without one.
    QImage RuleSample(QTreeWidgetItem* item);
    // The tool tip that shows a sample picture: the picture inline, scaled down to
    // kSampleTipWidth when wider.
    static QString SampleToolTip(const QImage& sample);

    // Every rule item, depth first in tree order.
    void ForEachRuleItem(const std::function<void(QTreeWidgetItem*)>& fn) const;

    // The menu of the item (its commands as the platform's menu items) and a command on it.
    void OnContextMenu(QTreeWidgetItem* item, int screenX, int screenY);
    void RunCommand(int command, QTreeWidgetItem* item);
    // A new user folder in the folder, named "新建文件夹" (with a number when the folder holds
    // that name); the user edits the name in place. Null (nothing made) when the owner could
    // not store it.
    QTreeWidgetItem* NewFolder(QTreeWidgetItem* parent);
    // Renames a user folder or user rule; false for other items, an empty name or a name that
    // another item of the folder has (that one with a message), or when the owner could not
    // store the new name (the old one stays).
    bool RenameItem(QTreeWidgetItem* item, const std::wstring& name);
    // Removes a user folder or user rule (after the question) once the owner stored its
    // textbook without it; false when refused, declined or not stored (the item stays). The
    // stored rows of its rules stay: the start-up clean-up deletes what nothing uses.
    bool DeleteItem(QTreeWidgetItem* item);
    // Moves a user folder or user rule into the folder, before its item at the index (past the
    // end or negative: at the end). Refused (false, nothing changes) as RuleTreeEdit.h decides;
    // a taken name with a message. The textbook the item entered, then the one it left, are
    // handed to the owner at once; when one could not be stored, the item goes back where it
    // was (false).
    bool MoveItem(QTreeWidgetItem* item, QTreeWidgetItem* folder, int index);
    // Expands (collapses) every folder below the root, and stores the open states.
    void SetAllExpanded(bool open);

    // The textbook catalogue that rule names are grouped by: the primary-school grades
    // "[一年级]" to "[六年级]", each with the terms "[上册]" and "[下册]" (the brackets are part
    // of the names, since a rule's name is grade, term and title run together). It lives as
    // long as the control.
    CatalogTplg* GetCatalogTplg() { return &catalog_; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Drag and drop: the dragged item travels as its path in this control (kDragType), and a
    // drop moves it with MoveItem; data of another control or process is refused.
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    // The drop moves the item itself: the drag never removes what it carried.
    void startDrag(Qt::DropActions supportedActions) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class CIconCtreeRenameDelegate;

    // The item the dragged data names in this control; null for anything else.
    QTreeWidgetItem* DraggedItem(const QMimeData* data) const;
    // Where a drop at the viewport point puts an item: the folder and the index in it. On the
    // upper or lower edge of an item, before or after it; elsewhere on a folder, at its end; on
    // a rule item, before or after it by halves. False where nothing is.
    bool DropPlace(const QPoint& pos, QTreeWidgetItem** folder, int* index) const;
    // The verdict on moving the item into the folder; names: whether a taken name counts.
    rule_tree_edit::Verdict CheckMoveTo(QTreeWidgetItem* item, QTreeWidgetItem* folder,
                                        bool names) const;
    // The in-place editor's name: renamed when it differs (refusals as RenameItem).
    void CommitRename(QTreeWidgetItem* item, const std::wstring& name);
    static rule_tree_edit::Node NodeOf(const QTreeWidgetItem* item);
    // The names of the folder's items other than the one left out.
    static std::vector<std::wstring> NamesIn(const QTreeWidgetItem* folder,
                                             const QTreeWidgetItem* leftOut);
    void ApplyFolderIcon(QTreeWidgetItem* item);
    void ApplyRuleIcon(QTreeWidgetItem* item);
    void ShowTile(QTreeWidgetItem* item, int tile);
    // The owner stores the textbook of the key (true for no key or no owner); false with why.
    bool StoreTree(const std::string& treeKey, std::wstring* why);
    // A folder's open state changed: stored, a failure without a word.
    void Changed(QTreeWidgetItem* item);
    // The box of an edit that was not stored: what was not done, and why.
    static void TellNotStored(const wchar_t* caption, const std::wstring& what,
                              const std::wstring& why);
    bool Editable(const QTreeWidgetItem* item) const;

    iIconTreeOwner* owner_ = nullptr;
    CatalogTplg catalog_;
    QImage strip_;
    int fixedIcon_ = -1;
    int curRuleIcon_ = -1;
    int groupIcon_ = -1;
    QTreeWidgetItem* curRule_ = nullptr;
    bool loading_ = false;
    bool committing_ = false;                   // a rename from the in-place editor is being taken
    const QTreeWidgetItem* leaving_ = nullptr;  // the item whose deletion is being stored
};
