/*
 * Turns rule texts into items of the textbook trees and keeps those trees in step with their
 * stored texts. An arriving rule passes through PlaceRule, which stores its rows and changes the
 * tree in memory, then StorePlaced, which writes the tree or takes the change back, and last
 * Arrived, which selects and shows it. Bus messages and callbacks of the tree control end in the
 * same helpers, such as ShowRule, FolderIcon and SaveTreeByKey. The mark in m_shown and
 * m_shownName, set by ShowRule, gives a save its origin. OnInitialUpdate has to load the trees
 * before the clean-up takes its list of used keys.
 */
#include "app/library/LeftRuleView.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <memory>

#include "app/library/RuleIconStrip.h"
#include "app/library/RulePlacement.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "interfaces/BusSend.h"
#include "page/paint/BmpDc.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/RulesMap.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"

namespace {

constexpr const char* kFile = "LeftRuleView";
const wchar_t* const kRootName = L"[运算规则集合]";

void Diagnostic(const char* function, int line, const char* condition) {
    SendDiagnostic(kFile, function, line, condition);
}

}  // namespace

// The tree is a child widget, so Qt deletes it with the view; the view also registers itself as
// its owner to receive the control's callbacks.
CLeftRuleView::CLeftRuleView(RuleViewHooks hooks, QWidget* parent)
    : QWidget(parent), hooks_(std::move(hooks)), m_Tree(new CIconCtreeCtrl(this)) {
    m_Tree->SetOwner(this);
    if (const QImage* strip = RuleIconStrip())
        m_Tree->SetIcons(*strip);
    m_Tree->setIndentation(26);
    // A provisional size; resizeEvent fits the tree to the view.
    m_Tree->setGeometry(0, 0, 100, 100);
    msg_.Subscribe<MSG_IDLE, &CLeftRuleView::f_MSG_IDLE>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_SAVE_TREE, &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SAVE_TREE>(
        this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON,
                   &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_OPEN_RULE, &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_OPEN_RULE>(
        this);
    // This id and the others bound to f_MSG_NO_ACTION are accepted and answered with 0, with no
    // effect on the view.
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_TEXTBOOK, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_EVENT_16, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_EVENT_17, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_EVENT_18, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_EVENT_19, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_SHOW_RULE, &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SHOW_RULE>(
        this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_EVENT_1C, &CLeftRuleView::f_MSG_NO_ACTION>(this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_ITEM_ICON, &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_ITEM_ICON>(
        this);
    msg_.Subscribe<MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE,
                   &CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE>(this);
    msg_.Subscribe<MSG_PICK_RULE_INSTANCE, &CLeftRuleView::f_MSG_PICK_RULE_INSTANCE>(this);
    // The filter sees the tree's key presses before the tree does, which is how Escape can end a
    // pick.
    m_Tree->installEventFilter(this);
}

// Handlers go first, so no message reaches a view that is being torn down. The owner is cleared
// last because the tree outlives this body: the QWidget base deletes it later, when a callback
// would land in members already destroyed.
CLeftRuleView::~CLeftRuleView() {
    msg_.UnsubscribeAll();
    StopCleanUp();
    m_allJiaoCai.clear();
    m_Tree->SetOwner(nullptr);
}

bool CLeftRuleView::StopCleanUp() {
    return cleanUp_.Stop();
}

void CLeftRuleView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_Tree->setGeometry(rect());
}

// The order matters: StartCleanUp reads the rule keys from the loaded tree, so running it before
// LoadAllJiaoCai would hand the worker an empty list and make stored rows look unused.
void CLeftRuleView::OnInitialUpdate() {
    if (hooks_.registerCellTemplates)
        hooks_.registerCellTemplates();
    m_Tree->SetFixedIcon(39);
    m_Tree->SetCurRuleIcon(20);
    m_Tree->SetGroupIcon(30);
    LoadAllJiaoCai();
    StartCleanUp();
}

void CLeftRuleView::LoadAllJiaoCai() {
    static constexpr const char* kFunction = "CLeftRuleView::LoadAllJiaoCai";
    // Dropped before clear() deletes the items, so the control does not keep a current rule that
    // no longer exists.
    m_Tree->SetCurRuleItem(nullptr);
    m_Tree->clear();
    QTreeWidgetItem* root = m_Tree->AddFolder(kRootName, CIconCtreeCtrl::kFolderRoot, nullptr);
    if (!JiaoCaiData::LoadStr(db_global::ReadGlobalData(KEY_ALLJIAOCAI), m_allJiaoCai))
        Diagnostic(kFunction, __LINE__,
                   "JiaoCaiData::LoadStr(db_global::ReadGlobalData(KEY_ALLJIAOCAI), m_allJiaoCai)");
    // After a failed load of the list this still runs, over whatever m_allJiaoCai holds.
    for (const JiaoCaiData& ref : m_allJiaoCai) {
        const bool builtIn = ref.m_key == kBuiltInKey;
        if (builtIn && ref.m_type != SHOW_JiaoCaiType)
            Diagnostic(kFunction, __LINE__, "ref.m_type == SHOW_JiaoCaiType");
        // Kept for the whole pass: the built-in tree is compared with this text at the end to see
        // whether it changed.
        const std::string stored = db_global::ReadGlobalData(ref.m_key);
        // A textbook whose tree does not load is passed over before any change or save, so its
        // stored text is not overwritten by an incomplete tree.
        if (!m_Tree->_LoadTree(stored, ref.m_type, ref.m_key, ref.m_name)) {
            Diagnostic(kFunction, __LINE__,
                       "m_Tree._LoadTree(db_global::ReadGlobalData(ref.m_key), ref.m_type)");
            continue;
        }
        // The three steps build on each other: flags are put right, then the names present are
        // collected, then AddDefaultRules adds the names still lacking. The set is emptied first
        // because names left from an earlier load would keep their default rules from being added.
        if (builtIn) {
            OwnTemplateRules();
            m_tmpltNames.clear();
            m_Tree->GetAllTmpltRuleNames(m_tmpltNames);
            AddDefaultRules();
        }
        // For other textbooks this result alone decides the save. The built-in tree may also have
        // changed through flags or added defaults, so its regenerated text is compared with the
        // stored one instead.
        const bool placed = PlaceStoredNames(ref.m_key);
        // Written only when it changed.
        if (builtIn ? m_Tree->_GenerateTree(ref.m_key) != stored : placed)
            SaveTreeByKey(ref.m_key);
    }
    m_Tree->LoadDirOpenStatus(root);
}

void CLeftRuleView::OwnTemplateRules() {
    QTreeWidgetItem* folder = m_Tree->_GetTmpltItem();
    std::set<std::wstring> defaults;
    // With unflagged items Sums, Sums, Diff in this order, the first Sums and Diff enter the set
    // and only the second Sums gets the flag. Without a template folder the loop does not run.
    for (int i = 0; folder && i < folder->childCount(); ++i) {
        QTreeWidgetItem* item = folder->child(i);
        // Items already flagged are skipped before the set sees them, so a teacher's rule that
        // comes first cannot take the place of the default of that name.
        if (CIconCtreeCtrl::IsFolder(item) || CIconCtreeCtrl::ItemFlag(item))
            continue;
        if (!defaults.insert(CIconCtreeCtrl::ItemName(item)).second)
            m_Tree->SetItemFlag(item, true);
    }
}

bool CLeftRuleView::PlaceStoredNames(const std::string& treeKey) {
    // Collected first and moved afterwards, since the moves delete and add items of the tree being
    // walked.
    std::vector<QTreeWidgetItem*> named;
    m_Tree->ForEachRuleItem([&](QTreeWidgetItem* item) {
        if (CIconCtreeCtrl::ItemFlag(item) && m_Tree->_GetTreeKey(item) == treeKey)
            named.push_back(item);
    });
    bool placed = false;
    for (QTreeWidgetItem* item : named) {
        rule_placement::NamePath place;
        QTreeWidgetItem* folder = item->parent();
        if (!rule_placement::StoredNamePlace(CIconCtreeCtrl::FolderNames(item),
                                             CIconCtreeCtrl::ItemName(item), kNameFolders, &place))
            continue;
        // Looked up while the item still exists: when no folder results, the item simply stays
        // where it is.
        QTreeWidgetItem* target = m_Tree->FolderPath(folder, place.folders);
        if (!target)
            continue;
        // Key and sub-keys are copied out because the item is deleted before its replacement is
        // added. The replacement gets the flag, as only flagged items were collected.
        const std::string key = CIconCtreeCtrl::ItemKey(item);
        const std::vector<std::string> subKeys = CIconCtreeCtrl::SubKeys(item);
        delete item;
        m_Tree->AddDataItem(place.name, key, true, target, subKeys);
        placed = true;
    }
    return placed;
}

void CLeftRuleView::AddDefaultRules() {
    if (g_RuleStrings.empty())
        CollectRuleStrings();  // once per process: empty only while no rule gave a text
    for (const std::string& text : g_RuleStrings) {
        // A text whose head cannot be read adds no default rule; the remaining texts are still
        // tried.
        RHData head;
        if (!LoadRuleHead(text, head))
            continue;
        // The insertion does two things: it skips names already present, and it puts the new name
        // into m_tmpltNames before AddRuleItem runs, since PlaceRule hands that set to the
        // placement decision.
        if (m_tmpltNames.insert(StripNameGroups(head.RULE_NAME)).second)
            AddRuleItem(text, false);
    }
}

// The text is generated from the items as they stand now, so callers change the tree first, save
// second, and undo their change themselves if this fails.
bool CLeftRuleView::SaveTreeByKey(const std::string& key, plat::WriteFailure* failure) {
    if (!db_global::SaveGlobalData(key, m_Tree->_GenerateTree(key), failure)) {
        Diagnostic("CLeftRuleView::SaveTreeByKey", __LINE__,
                   "db_global::SaveGlobalData(strKey, m_Tree._GenerateTree(strKey))");
        return false;
    }
    return true;
}

// The shown rule is left out of the decision, so even a rule of the same name as the shown one is
// placed by its name alone.
QTreeWidgetItem* CLeftRuleView::AddRuleItem(const std::string& ruleText, bool flag) {
    return PlaceRule(ruleText, flag, false, false).item;
}

// Works in two stages: the rule's rows are stored to obtain its key, then the key and name decide
// between keeping, updating, refusing and adding. A result without an item means failure, and its
// other fields say why.
CLeftRuleView::Placed CLeftRuleView::PlaceRule(const std::string& ruleText, bool flag,
                                               bool fromShown, bool opening) {
    Placed placed;
    RHData head;
    serialize_utf8 root;
    // Without a textbook no rule has a place: nothing is stored.
    if (!m_Tree->_GetActiveTree() || !LoadRuleHead(ruleText, head) || !root.load(ruleText))
        return placed;
    // Filled only when the shown item is to count; otherwise the decision below gets a null
    // origin.
    rule_placement::Origin origin;
    QTreeWidgetItem* shown = fromShown ? ShownOrigin(&origin) : nullptr;
    // A rule whose rows are not in data.db is never hung in the tree: a tree stored later would
    // name rows that do not exist.
    const std::string key = SaveRuleTreeToMap(&root, &placed.failure);
    // Nothing in the tree has been touched yet; the reason is already in placed.failure.
    if (key.empty())
        return placed;
    const rule_placement::Placement placement = rule_placement::Place(
        head.RULE_NAME, key, shown ? &origin : nullptr, opening, m_tmpltNames, kNameFolders);
    switch (placement.action) {
        // The item stands as it is. With made and oldKey both empty, StorePlaced then succeeds
        // without writing.
        case rule_placement::Action::kNone:
            placed.item = shown;
            return placed;
        case rule_placement::Action::kUpdate:
            // Read before SetItemKey overwrites it, because StorePlaced needs it to undo the
            // update. If the control refuses the new key, item stays null and the caller treats
            // the rule as not placed.
            placed.oldKey = CIconCtreeCtrl::ItemKey(shown);
            if (m_Tree->SetItemKey(shown, key))
                placed.item = shown;
            return placed;
        case rule_placement::Action::kRefused:
            placed.noPath = true;
            return placed;
        case rule_placement::Action::kAdd:
            break;
    }
    QTreeWidgetItem* parent = nullptr;
    // Groups are followed from the folder of the shown item here, but from the textbook itself in
    // the last branch. Either way made receives what had to be created, for a later undo.
    if (placement.folder == rule_placement::Folder::kOrigin)
        parent = m_Tree->FolderPath(shown->parent(), placement.groups, &placed.made);
    else if (placement.folder == rule_placement::Folder::kTemplate)
        parent = m_Tree->_GetTmpltItem();
    else
        parent = m_Tree->FolderPath(m_Tree->_GetActiveTree(), placement.groups, &placed.made);
    // A textbook without a template folder takes such a rule directly at its top.
    if (!parent && placement.folder == rule_placement::Folder::kTemplate)
        parent = m_Tree->_GetActiveTree();
    if (!parent) {
        placed.noPath = true;  // folders nested too deep
        return placed;
    }
    // The count tells whether AddDataItem really added something. Going from 4 to 5 children makes
    // the item itself the thing to undo; if it stays at 4, made remains null and StorePlaced has
    // nothing to write. When a folder was created, made keeps the folder, whose deletion takes the
    // item along.
    const int items = parent->childCount();
    placed.item = m_Tree->AddDataItem(placement.name, key, flag, parent);
    if (!placed.item) {
        delete placed.made;  // folders made for nothing
        placed.made = nullptr;
    } else if (!placed.made && parent->childCount() > items) {
        placed.made = placed.item;
    }
    return placed;
}

// Callers check placed.item first, since it is used here to find the tree. At most one of made and
// oldKey is set, because an update returns from PlaceRule before anything is added, so one undo
// branch is enough.
bool CLeftRuleView::StorePlaced(const Placed& placed, plat::WriteFailure* failure) {
    if (!placed.made && placed.oldKey.empty())
        return true;  // the tree holds the rule as stored already
    if (SaveTreeByKey(m_Tree->_GetTreeKey(placed.item), failure))
        return true;
    // The tree goes back to what is stored.
    if (placed.made)
        delete placed.made;
    else
        m_Tree->SetItemKey(placed.item, placed.oldKey);
    return false;
}

// When no item is shown, *origin is left untouched, so callers test the returned item before using
// it.
QTreeWidgetItem* CLeftRuleView::ShownOrigin(rule_placement::Origin* origin) const {
    QTreeWidgetItem* shown = ShownItem();
    if (shown) {
        origin->own = CIconCtreeCtrl::ItemFlag(shown);
        // The parent is tested first so that two null pointers, an item without parent and a
        // missing template folder, do not compare as equal.
        origin->inTemplateFolder = shown->parent() && shown->parent() == m_Tree->_GetTmpltItem();
        origin->key = CIconCtreeCtrl::ItemKey(shown);
        origin->shownName = m_shownName;
    }
    return shown;
}

bool CLeftRuleView::OnRuleArrived(const std::string& ruleText, int kind) {
    // Only a save (kind 0) may update the shown item; imported and received rules are placed by
    // name even if the same rule is on show.
    const Placed placed = PlaceRule(ruleText, true, kind == 0, false);
    plat::WriteFailure failure = placed.failure;  // the rule's rows
    if (placed.item) {
        // The rule is shown only after its tree is stored, so a failure leaves the rule head as it
        // was.
        if (StorePlaced(placed, &failure)) {
            Arrived(placed.item);
            if (kind == 1)
                plat::MessageBox(L"导入成功！", L"", plat::MB_OK);
            else if (kind == 2)
                plat::MessageBox(L"接收成功！", L"", plat::MB_OK);
            return true;
        }
        // Without this a failed tree write that gave no reason would be reported below as a rule
        // with no place.
        if (failure == plat::WriteFailure::kNone)
            failure = plat::WriteFailure::kOther;  // the tree's store said no more
    }
    // A storage failure is reported before a naming problem. An import or receipt whose name makes
    // no folder path gets the general text, since only a save lets the user choose another name at
    // once.
    if (failure != plat::WriteFailure::kNone)
        TellArrivalFailed(kind, NotStoredText(kNotStoredText, failure));
    else if (placed.noPath && kind == 0)
        TellArrivalFailed(kind, kNoFolderPathText);
    else
        TellArrivalFailed(kind, kNotInTreeText);
    return false;
}

void CLeftRuleView::TellArrivalFailed(int kind, const std::wstring& text) {
    static const wchar_t* const kCaptions[] = {L"保存规则", L"导入规则", L"接收规则"};
    static const wchar_t* const kLeads[] = {L"", L"导入失败：", L"接收失败："};
    // A kind outside 0 to 2 is shown as a save: kind 7 gives index 0, with that caption and an
    // empty lead.
    const size_t at = kind >= 0 && kind <= 2 ? static_cast<size_t>(kind) : 0;
    plat::MessageBox(kLeads[at] + text, kCaptions[at], plat::MB_OK | plat::MB_ICONERROR);
}

// Runs the same placement decision as PlaceRule without storing or changing anything, then spells
// out the resulting path.
std::wstring CLeftRuleView::ExportName(const std::wstring& ruleName) const {
    rule_placement::Origin origin;
    QTreeWidgetItem* shown = ShownOrigin(&origin);
    // Where a save under this name would put the rule (the key of no stored rule: a save that
    // changed the rule).
    const rule_placement::Placement placement = rule_placement::Place(
        ruleName, std::string(), shown ? &origin : nullptr, false, m_tmpltNames, kNameFolders);
    // Stays empty for the template folder, so such a rule is exported under its item name without
    // groups.
    std::vector<std::wstring> folders;
    switch (placement.action) {
        case rule_placement::Action::kNone:
        case rule_placement::Action::kUpdate:
            // A save would leave the rule in its item, so that item's present path is the answer.
            return m_Tree->GetFullRuleName(shown);
        case rule_placement::Action::kRefused:
            return ruleName;
        case rule_placement::Action::kAdd:
            break;
    }
    // A shown item in [一年级][上册] and the single group [我的练习] give three folders in front of the
    // name.
    if (placement.folder == rule_placement::Folder::kOrigin) {
        folders = CIconCtreeCtrl::FolderNames(shown);
        folders.insert(folders.end(), placement.groups.begin(), placement.groups.end());
    } else if (placement.folder == rule_placement::Folder::kNamed) {
        folders = placement.groups;
    }
    return rule_placement::JoinName(folders, placement.name);
}

void CLeftRuleView::Arrived(QTreeWidgetItem* item) {
    m_Tree->Select(item);
    m_Tree->SetCurRuleItem(item);
    ShowRule(item);
}

// Null items and folders are ignored, and nothing is shown without the load hook. The item is
// marked only after the head took the rule, so a refused load sets no new mark.
void CLeftRuleView::ShowRule(QTreeWidgetItem* item) {
    if (!item || CIconCtreeCtrl::IsFolder(item) || !hooks_.loadRuleHeadKey)
        return;
    const std::wstring name = rule_placement::HeadName(
        CIconCtreeCtrl::FolderNames(item), CIconCtreeCtrl::ItemName(item), kNameFolders);
    if (hooks_.loadRuleHeadKey(CIconCtreeCtrl::ItemKey(item), name) && OwnItem(item)) {
        // A persistent index follows the item when rows around it are inserted or removed, which a
        // stored row number would not.
        m_shown = QPersistentModelIndex(m_Tree->indexFromItem(item));
        m_shownName = hooks_.shownRuleName ? hooks_.shownRuleName() : name;
    }
}

void CLeftRuleView::ForgetShownItem() {
    m_shown = QPersistentModelIndex();
    m_shownName.clear();
}

QTreeWidgetItem* CLeftRuleView::ShownItem() const {
    QTreeWidgetItem* item = m_shown.isValid() ? m_Tree->itemFromIndex(m_shown) : nullptr;
    return item && !CIconCtreeCtrl::IsFolder(item) ? item : nullptr;
}

// A missing hook counts as consent. On refusal the highlight goes back to the shown item, or the
// selection is cleared when the shown rule belongs to none.
bool CLeftRuleView::MayLeaveShownRule() {
    if (!hooks_.leaveRule || hooks_.leaveRule())
        return true;
    if (QTreeWidgetItem* shown = ShownItem())
        m_Tree->setCurrentItem(shown);
    else
        m_Tree->clearSelection();
    return false;
}

void CLeftRuleView::StartCleanUp() {
    // Keys are copied into a list of their own because widget items may be used only on the
    // user-interface thread. The shared pointer keeps the list alive for as long as the worker
    // needs it.
    auto rules = std::make_shared<std::vector<RuleRefs>>();
    m_Tree->ForEachRuleItem([&](QTreeWidgetItem* item) {
        rules->push_back({CIconCtreeCtrl::ItemKey(item), CIconCtreeCtrl::SubKeys(item)});
    });
    // Local copies, so that the lambda captures no pointer to the view and can finish even after
    // the view is gone.
    CleanUpStores stores = hooks_.cleanUp;
    auto result = lastCleanUp_;
    cleanUp_.Start([rules, stores, result](const ThreadHelper::StopSignal& signal) {
        result->store(RunRuleCleanUp(*rules, stores, [&signal] { return signal.Requested(); }));
    });
}

// Rejects null, items taken out of the tree and items of another tree. The pointer is read for
// this, so it must refer to an item that still exists.
bool CLeftRuleView::OwnItem(QTreeWidgetItem* item) const {
    return item && item->treeWidget() == m_Tree;
}

intptr_t CLeftRuleView::f_MSG_IDLE() {
    return -1;
}

// A null key is ignored. The answer is 0 in every case; a failed save shows only in the
// diagnostic.
intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SAVE_TREE(const std::string* key) {
    if (key)
        SaveTreeByKey(*key);
    return 0;
}

bool CLeftRuleView::FolderIcon(int folderType, int* packed) {
    struct Pair {
        int type;
        int low;
        int high;
    };
    static constexpr Pair kIcons[] = {{1, 21, 21}, {2, 1, 1},   {3, 29, 28}, {5, 9, 9},
                                      {6, 27, 26}, {7, 23, 22}, {8, 25, 24}};
    // The first icon goes into the low 16 bits and the second above them: type 3 gives 29 | (28 <<
    // 16) = 1835037. Types not listed, such as 4, leave *packed unchanged.
    for (const Pair& pair : kIcons) {
        if (pair.type == folderType) {
            *packed = pair.low | (pair.high << 16);
            return true;
        }
    }
    Diagnostic("CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON", __LINE__, "!(1)");
    return false;
}

intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON(int* out, int folderType) {
    // Packed locally first, so a null out is accepted and *out keeps its value for a type without
    // icons.
    int packed = 0;
    if (FolderIcon(folderType, &packed) && out)
        *out = packed;
    return 0;
}

intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_OPEN_RULE(QTreeWidgetItem* item) {
    if (!OwnItem(item) || CIconCtreeCtrl::IsFolder(item))
        return 0;
    // Read before anything is stored, because StorePlaced below may leave the item with a new key
    // while the sample is looked up under the key it was opened with.
    const std::string key = CIconCtreeCtrl::ItemKey(item);
    ShowRule(item);
    // Opening stores the rule as shown: that changes the item at most (never adds one). When
    // that cannot be stored the item keeps the rule it had, without a word: nobody asked to
    // store anything.
    if (hooks_.currentRuleText) {
        const std::string text = hooks_.currentRuleText();
        // An empty text gives an empty Placed, whose null item skips the store.
        const Placed placed = text.empty() ? Placed() : PlaceRule(text, true, true, true);
        if (placed.item && StorePlaced(placed, nullptr))
            Arrived(placed.item);
    }
    // The stored sample is preferred; generating is the fallback when there is no sample key or
    // the sample cannot be added.
    const std::string sampleKey = GetRuleTTKey(key);
    if (sampleKey.empty() || !AddRefSample(sampleKey)) {
        if (hooks_.generate)
            hooks_.generate();
    }
    return 0;
}

intptr_t CLeftRuleView::f_MSG_NO_ACTION() {
    return 0;
}

// Shows the rule at once; the pending pick and the question about leaving the shown rule are
// handled in OnShowRule, the path of the user's clicks.
intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SHOW_RULE(QTreeWidgetItem* item) {
    if (OwnItem(item))
        ShowRule(item);
    return 0;
}

intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_ITEM_ICON(RuleItemData* record, int* out) {
    // The outcome travels through out, 0 for loaded and 1 for not; the return value is 0 either
    // way.
    const bool loaded = LoadRuleItemIcon(record);
    if (out)
        *out = loaded ? 0 : 1;
    return 0;
}

intptr_t CLeftRuleView::f_MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE(const std::string* mapKey,
                                                           BmpDcArray* pictures) {
    return hooks_.sampleImage ? hooks_.sampleImage(mapKey, pictures) : 0;
}

bool CLeftRuleView::OnTreeChanged(const std::string& treeKey, std::wstring* why) {
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    if (SaveTreeByKey(treeKey, &failure))
        return true;
    if (why)
        *why = WriteFailureText(failure);
    return false;
}

bool CLeftRuleView::GetFolderIcon(int folderType, int* packed) {
    return FolderIcon(folderType, packed);
}

// Both outputs are written only on success, so on false the caller's values are unchanged.
bool CLeftRuleView::GetRuleItemIcon(const std::string& key, int* icon, std::vector<int>* overlays) {
    RuleItemData record;
    record.key = key;
    if (!LoadRuleItemIcon(&record))
        return false;
    *icon = record.icon;
    *overlays = record.overlays;
    return true;
}

void CLeftRuleView::OnShowRule(QTreeWidgetItem* item) {
    // A pending pick takes the item before anything else, so the shown rule is neither left nor
    // replaced. An item that cannot be picked, such as a folder, cancels the pick.
    if (PickPending()) {
        AnswerPick(item);
    } else if (OwnItem(item) && MayLeaveShownRule()) {
        m_Tree->setCurrentItem(item);  // a save on the way selected the stored rule
        ShowRule(item);
    }
}

void CLeftRuleView::OnOpenRule(QTreeWidgetItem* item) {
    if (PickPending()) {
        AnswerPick(item);
    } else if (OwnItem(item) && MayLeaveShownRule()) {
        // Set again after the leave question, since a save made there may have moved the selection
        // to the stored rule.
        m_Tree->setCurrentItem(item);
        f_MSG_CLEFT_RULE_VIEW_OPEN_RULE(item);
    }
}

intptr_t CLeftRuleView::f_MSG_PICK_RULE_INSTANCE(unsigned int answerId) {
    // Tested before the pending pick is touched, so an unknown id does not cancel a request
    // already waiting.
    if (answerId != MSG_GRP_ADD_INSTANCE && answerId != MSG_PG_ADD_INSTANCE)
        return -1;
    // Has to come before m_pickAnswer is overwritten, or the earlier asker would get no answer.
    AnswerPick(nullptr);  // an earlier request is given up
    m_pickAnswer = answerId;
    return 0;
}

bool CLeftRuleView::AnswerPick(QTreeWidgetItem* item) {
    const unsigned int answer = m_pickAnswer;
    if (answer == 0)
        return false;
    // Cleared before the answer is sent, so that a receiver asking for another pick during the
    // send does not have its new request wiped out.
    m_pickAnswer = 0;
    const bool picked = OwnItem(item) && !CIconCtreeCtrl::IsFolder(item);
    // Held in a local because the message carries only a pointer into it; that pointer ends with
    // this call, so a receiver that needs the key later must copy it.
    const std::string key = picked ? CIconCtreeCtrl::ItemKey(item) : std::string();
    const char* sent = picked ? key.c_str() : nullptr;
    if (answer == MSG_GRP_ADD_INSTANCE)
        BusSend<MSG_GRP_ADD_INSTANCE>(GetTivolkPtr(), sent);
    else
        BusSend<MSG_PG_ADD_INSTANCE>(GetTivolkPtr(), sent);
    return true;
}

// The event type is tested before the cast to QKeyEvent, which is valid only for key events.
// Returning true consumes the Escape; without a pending pick it reaches the tree as usual.
bool CLeftRuleView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_Tree && event->type() == QEvent::KeyPress && PickPending() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        AnswerPick(nullptr);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

QImage CLeftRuleView::GetRuleSample(const std::string& key) {
    iTivolkProxy* bus = GetTivolkPtr();
    if (!bus || key.empty())
        return {};
    BmpDcArray pictures;
    // Both pictures start at 1 x 1, which lets the width test below recognise a question picture
    // that was never drawn.
    for (int side = 0; side < 2; ++side)
        pictures.Add(new BmpDc(this, 0, 0, 1, 1));
    // Only the answer 1 counts as drawn, so the 0 given for a missing hook also ends in an empty
    // image.
    if (BusDispatch<MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE>(bus, &key, &pictures) != 1)
        return {};
    const QImage* question = pictures.At(0)->GetImage();
    // A picture the sample did not grow is no sample.
    if (!question || question->width() <= 1)
        return {};
    return *question;
}
