#pragma once
// The rule tree: the first tab of the left pane. The user's rules in textbook trees below the
// root folder "[运算规则集合]" (the control CIconCtreeCtrl of platform/crindle). The textbook
// list is stored in table "global" under "ALLTEACHINGMATERIALS" (JiaoCaiData's text), each
// textbook's tree under the textbook's key (the control's text). The built-in textbook has the
// key of twenty zeros and the type SHOW_JiaoCaiType; its template folder holds the default
// rule of every loaded rule.
//
// A rule item carries the key of its rule head in table "map". Rules arrive from the rule
// frame's save (kind 0), a rule file (kind 1, "导入成功！") and the service (kind 2,
// "接收成功！"); each is placed as app/library/RulePlacement.h decides, selected, stored with
// its tree and shown in the rule head. A save of the rule shown updates the rule item it was
// opened from where it stands (the item shown last: ShowRule marks it, ForgetShownItem forgets
// it when the head loads a rule from elsewhere); a rule opened and saved under another name is
// a new rule beside it. Other rules are placed by their names: a rule name begins with its
// folders in square brackets, from the rule head the grade and class the teacher chose
// ("[一年级][上册]Sums"), from a rule file or the service the whole path the rule was exported
// from ("[一年级][上册][我的练习]Sums", ExportName): the rule goes into the textbook's folders of
// those names (made where missing) under the rest of the name. The head is given an item's
// name after its first two folders, so that grade and class come back whenever it is shown;
// deeper folders stay the tree's, and an item's name never holds groups (items that earlier
// builds named so are placed by their groups when the tree loads). A rule without
// such groups named like a template rule goes to the template folder; there the built-in
// default rules are fixed, the teacher's rules (with their flag) are the teacher's to rename,
// move and delete like any other. A rule placed anew takes a name its folder does not hold
// ("Sums(2)"). Every change the user makes in the tree (a new folder, a rename, a move, a
// deletion, a folder opened) is stored at once with the trees it touched; deleting a rule
// leaves its stored rows to the start-up clean-up, since equal texts and sub-rules share them.
//
// The tree shows the tiles of the project's icon strip (app/library/RuleIconStrip.h), given to
// it when the view is made. Resting on a rule item shows the rule's stored sample: the view asks
// for it on the bus (MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE, wparam const std::string* the rule's key
// in table map, lparam BmpDcArray* two pictures, question and answer, made for this view), whose
// handler hands the record to the sampleImage hook; the question picture is shown.
//
// After the tree is loaded the stored rows that no rule uses are deleted on the view's worker
// thread (app/library/RuleTreeCleanUp.h), over a list of the rules' keys taken on the
// user-interface thread; the destructor stops it (cooperatively, within the stop wait).
//
// A combiner asks for a saved rule to be picked (MSG_PICK_RULE_INSTANCE, wparam the bus id of
// the answer: MSG_GRP_ADD_INSTANCE or MSG_PG_ADD_INSTANCE). While the pick is pending, the rule
// item the user clicks (or opens) is not shown: the view answers with the item's map key
// instead. Escape in the tree, or a new request, cancels the pending pick, which is answered
// too, with a null key, so the asking combiner always leaves its pick mode.
//
// Before a click (or "打开规则") replaces the rule the head shows, the leaveRule hook decides
// whether the shown rule may be left (the rule frame asks when it was changed); when it stays,
// the tree's current item goes back to the rule item last shown.
//
// What the view needs of the rest of the program is handed over as hooks (RuleViewHooks); a
// missing hook does nothing. Bus handlers run on the user-interface thread.
#include <QPersistentModelIndex>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/library/RuleTreeCleanUp.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/globalPtr.h"
#include "foundation/tasks/ThreadHelper.h"
#include "interfaces/BusPayload.h"
#include "platform/crindle/CIconCtreeCtrl.h"
#include "platform/crindle/JiaoCaiData.h"

class BmpDcArray;
class QTreeWidgetItem;
struct RuleItemData;
namespace rule_placement {
struct Origin;
}

// The rule tree's requests to open and to show a rule: the rule's item.
template <>
struct BusPayload<MSG_CLEFT_RULE_VIEW_OPEN_RULE> : BusArgs<QTreeWidgetItem*> {};
template <>
struct BusPayload<MSG_CLEFT_RULE_VIEW_SHOW_RULE> : BusArgs<QTreeWidgetItem*> {};

struct RuleViewHooks {
    // Loads a stored rule into the rule head (the rule frame's LoadRuleHeadKey: key, and the
    // item's name after its first two folders).
    std::function<bool(const std::string& key, const std::wstring& name)> loadRuleHeadKey;
    // The shown rule's text (the rule head's GenerateStr).
    std::function<std::string()> currentRuleText;
    // The shown rule's name as the rule head makes it (CRuleHead::ShownName); missing: the full
    // name the rule was shown with.
    std::function<std::wstring()> shownRuleName;
    // The rule frame's generate command.
    std::function<void()> generate;
    // Before a click replaces the shown rule: false keeps it (the rule frame's ConfirmLeave).
    std::function<bool()> leaveRule;
    // The sample picture of a rule under its map key (the problem-set frame's operation; the
    // payload of 0x8801E): 1 when drawn.
    std::function<intptr_t(const std::string* mapKey, BmpDcArray* pictures)> sampleImage;
    // Before the tree loads: the page control drops its blocks, reloads its settings and
    // registers every loaded rule's cell templates.
    std::function<void()> registerCellTemplates;
    // The clean-up's store operations (the stores hold every row of their tables already).
    CleanUpStores cleanUp;
};

class CLeftRuleView : public QWidget, public globalPtr<CLeftRuleView>, private iIconTreeOwner {
    Q_OBJECT

public:
    static constexpr const char* kMsgClassName = "CLeftRuleView";
    static constexpr const char* KEY_ALLJIAOCAI = "ALLTEACHINGMATERIALS";
    static constexpr const char* kBuiltInKey = "00000000000000000000";
    // The leading groups of a rule name that the rule head reads: grade and class.
    static constexpr size_t kNameFolders = 2;
    // A save whose name begins with groups that make no folder path (RulePlacement.h).
    static constexpr const wchar_t* kNoFolderPathText =
        L"规则名称开头方括号“[…]”中的文字不能用作文件夹名称，规则没有保存。请换一个名称。";

    explicit CLeftRuleView(RuleViewHooks hooks, QWidget* parent = nullptr);
    ~CLeftRuleView() override;

    // The icon strip of the tree (20 x 20 tiles, row by row): the strip the rules' icons index
    // (the project's strip unless replaced before OnInitialUpdate).
    void SetIcons(const QImage& strip) { m_Tree->SetIcons(strip); }
    // Icons, the textbooks, then the clean-up on the worker.
    void OnInitialUpdate();
    void LoadAllJiaoCai();
    bool SaveTreeByKey(const std::string& key);
    // Places a rule without origin (by its name); null when it has no place.
    QTreeWidgetItem* AddRuleItem(const std::string& ruleText, bool flag);
    // kind 0: a save of the shown rule (it updates the item the rule was opened from); a save
    // whose name makes no folder path is refused with kNoFolderPathText.
    bool OnRuleArrived(const std::string& ruleText, int kind);
    // The name a rule of this name carries out of the program (rule files, rules sent): the
    // whole folder path of where a save of the shown rule under it would put it, then its item
    // name ("[一年级][上册][我的练习]加法"); placed by that name, it lands there again.
    std::wstring ExportName(const std::wstring& ruleName) const;
    void ShowRule(QTreeWidgetItem* item);
    // The rule head loaded a rule by itself: the rule shown comes from no item until ShowRule
    // shows one again (which loads the head too: forget first, then mark).
    void ForgetShownItem();
    // The rule item the shown rule was opened from; null when none.
    QTreeWidgetItem* ShownItem() const;

    // Stops the clean-up (within the stop wait); true when it is not running.
    bool StopCleanUp();
    bool CleanUpDone() const { return cleanUp_.IsDone(); }
    CleanUpResult LastCleanUp() const { return lastCleanUp_->load(); }

    CIconCtreeCtrl& Tree() { return *m_Tree; }
    const std::vector<JiaoCaiData>& Textbooks() const { return m_allJiaoCai; }
    const std::set<std::wstring>& TemplateNames() const { return m_tmpltNames; }

    // Bus handlers, in slot order.
    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_CLEFT_RULE_VIEW_SAVE_TREE(const std::string* key);
    intptr_t f_MSG_CLEFT_RULE_VIEW_GET_FOLDER_ICON(int* out, int folderType);
    intptr_t f_MSG_CLEFT_RULE_VIEW_OPEN_RULE(QTreeWidgetItem* item);
    intptr_t f_MSG_NO_ACTION();
    intptr_t f_MSG_CLEFT_RULE_VIEW_SHOW_RULE(QTreeWidgetItem* item);
    intptr_t f_MSG_CLEFT_RULE_VIEW_ITEM_ICON(RuleItemData* record, int* out);
    intptr_t f_MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE(const std::string* mapKey, BmpDcArray* pictures);
    // A pick request: 0, or -1 for an answer id that is not a combiner's.
    intptr_t f_MSG_PICK_RULE_INSTANCE(unsigned int answerId);

    // The pending pick answered with the rule item's key, or cancelled for null; false when
    // no pick is pending.
    bool AnswerPick(QTreeWidgetItem* item);
    bool PickPending() const { return m_pickAnswer != 0; }

    // The packed icon pair of a folder type; false (with a diagnostic) for a type without one.
    static bool FolderIcon(int folderType, int* packed);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Escape in the tree cancels a pending pick.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // iIconTreeOwner
    void OnTreeChanged(const std::string& treeKey) override;
    bool GetFolderIcon(int folderType, int* packed) override;
    bool GetRuleItemIcon(const std::string& key, int* icon, std::vector<int>* overlays) override;
    void OnShowRule(QTreeWidgetItem* item) override;
    void OnOpenRule(QTreeWidgetItem* item) override;
    QImage GetRuleSample(const std::string& key) override;

    void AddDefaultRules();
    // Places the rule as RulePlacement.h decides (the shown item as the origin when asked);
    // the item that holds it, null when it has none (*noPath set when its name makes no folder
    // path the tree may hold).
    QTreeWidgetItem* PlaceRule(const std::string& ruleText, bool flag, bool fromShown, bool opening,
                               bool* noPath = nullptr);
    // The shown item, described as the origin of a save; null when none.
    QTreeWidgetItem* ShownOrigin(rule_placement::Origin* origin) const;
    // The teacher's rule items of the tree that earlier builds stored under names with groups
    // go where the groups say, under the rest of their names (RulePlacement.h); true when one
    // moved or was renamed.
    bool PlaceStoredNames(const std::string& treeKey);
    // Select, mark as the current rule, store the tree and show the rule (and the message of
    // an import or a receipt).
    bool Arrived(QTreeWidgetItem* item, int kind);
    // Trees stored before rules in the template folder kept their flag hold the teacher's
    // rules there without it: of the rules without the flag, the first of each name is the
    // default rule placed at start, every later one of that name the teacher's, which gets the
    // flag back.
    void OwnTemplateRules();
    void StartCleanUp();
    bool OwnItem(QTreeWidgetItem* item) const;
    // The leaveRule hook; when the shown rule stays, the rule item last shown is current again.
    bool MayLeaveShownRule();

    RuleViewHooks hooks_;
    unsigned int m_pickAnswer = 0;  // the answer id of the pending pick; 0 for none
    QPersistentModelIndex m_shown;  // the rule item last shown (invalid once it is removed)
    std::wstring m_shownName;       // the rule's name as the head made it then
    Msg<CLeftRuleView> msg_;
    CIconCtreeCtrl* m_Tree;
    std::set<std::wstring> m_tmpltNames;
    std::vector<JiaoCaiData> m_allJiaoCai;
    ThreadHelper cleanUp_;
    // Written by the worker; shared, so that an abandoned worker never writes into a gone view.
    std::shared_ptr<std::atomic<CleanUpResult>> lastCleanUp_ =
        std::make_shared<std::atomic<CleanUpResult>>(CleanUpResult::kStopped);
};
