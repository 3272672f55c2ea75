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
// "接收成功！"); each is placed as app/library/RulePlacement.h decides, stored with its tree,
// then selected and shown in the rule head. The tree holds only what is stored: a rule whose
// rows in table "map" or whose tree could not be written is not hung in the tree (an item or
// folders placed for it go again, an updated item takes its old key back), the rule head keeps
// what it showed, and the user is told what was not kept and why (the kind's caption, the
// words of services/tablestore/WriteFailureText.h); no success is shown then. A save of the rule
// shown updates the rule item it was opened from where it stands (the item shown last: ShowRule
// marks it, ForgetShownItem forgets it when the head loads a rule from elsewhere); a rule opened
// and saved under another name is a new rule beside it. Other rules are placed by their names: a
// rule name begins with its folders in square brackets, from the rule head the grade and class
// the teacher chose ("[一年级][上册]Sums"), from a rule file or the service the whole path the rule
// was exported from ("[一年级][上册][我的练习]Sums", ExportName): the rule goes into the textbook's
// folders of those names (made where missing) under the rest of the name. The head is given an
// item's name after its first two folders, so that grade and class come back whenever it is shown;
// deeper folders stay the tree's, and an item's name never holds groups (items that earlier
// builds named so are placed by their groups when the tree loads). A rule without
// such groups named like a template rule goes to the template folder; there the built-in
// default rules are fixed, the teacher's rules (with their flag) are the teacher's to rename,
// move and delete like any other. A rule placed anew takes a name its folder does not hold
// ("Sums(2)"). Every change the user makes in the tree (a new folder, a rename, a move, a
// deletion, a folder opened) is stored at once with the trees it touched (the control undoes
// an edit whose tree was not stored and tells the user, with the reason this view gives);
// deleting a rule leaves its stored rows to the start-up clean-up, since equal texts and
// sub-rules share them.
//
// The tree shows the tiles of the project's icon strip (app/library/RuleIconStrip.h), given to
// it when the view is made. Resting on a rule item shows the rule's stored sample: the view asks
// for it on the bus (MSG_CLEFT_RULE_VIEW_SAMPLE_IMAGE, wparam const std::string* the rule's key
// in table map, lparam BmpDcArray* two pictures, question and answer, made for this view), whose
// handler hands the record to the sampleImage hook; the question picture is shown.
//
// After the tree is loaded the stored rows that no rule uses are deleted on the view's worker
// thread (app/library/RuleTreeCleanUp.h), over a list of the rules' keys taken on the
// user-interface thread. StopCleanUp (the main frame's exit, else the destructor) stops it
// cooperatively: the counting between rules, the deletion at its next statement, so the wait
// is one statement of deletions at most; a later start deletes what it left.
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
#include "platform/base/WriteFailure.h"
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
    // An arrived rule that has no place in the tree (after the lead of an import or a receipt).
    static constexpr const wchar_t* kNotInTreeText = L"规则无法加入规则树。";
    // An arrived rule whose rows or tree data.db did not take (then "，", the reason, "。").
    static constexpr const wchar_t* kNotStoredText = L"规则没有保存";

    explicit CLeftRuleView(RuleViewHooks hooks, QWidget* parent = nullptr);
    ~CLeftRuleView() override;

    // The icon strip of the tree (20 x 20 tiles, row by row): the strip the rules' icons index
    // (the project's strip unless replaced before OnInitialUpdate).
    void SetIcons(const QImage& strip) { m_Tree->SetIcons(strip); }
    // Icons, the textbooks, then the clean-up on the worker.
    void OnInitialUpdate();
    void LoadAllJiaoCai();
    // Stores the textbook tree of the key; false (with a diagnostic) when it was not stored,
    // with why in *failure (when given).
    bool SaveTreeByKey(const std::string& key, plat::WriteFailure* failure = nullptr);
    // Places a rule without origin (by its name) once its rows are stored; the caller stores the
    // tree. Null when it has no place or its rows were not stored (nothing placed then).
    QTreeWidgetItem* AddRuleItem(const std::string& ruleText, bool flag);
    // kind 0: a save of the shown rule (it updates the item the rule was opened from). True
    // once the rule and its tree are stored; the user is then told of an import or a receipt.
    // False, and the user is told why under the kind's caption ("保存规则", "导入规则",
    // "接收规则"; a lead "导入失败：" or "接收失败：" for kinds 1 and 2), when the rule has no
    // place (kNoFolderPathText for a save whose name makes no folder path, else kNotInTreeText) or
    // was not stored (kNotStoredText with the reason); the tree and the rule head stay as they
    // were.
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

    // Stops the clean-up (within the stop wait; it ends at its next rule or statement); true
    // when it is not running.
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
    // What placing a rule did to the tree, so that a store that fails can undo it.
    struct Placed {
        QTreeWidgetItem* item = nullptr;  // the rule's item; null when it has none
        QTreeWidgetItem* made = nullptr;  // what placing added (a folder holding the item, or
                                          // the item); null when nothing was added
        std::string oldKey;               // an updated item's key before; "" when none
        bool noPath = false;              // the name makes no folder path the tree may hold
        plat::WriteFailure failure = plat::WriteFailure::kNone;  // the rule's rows not written
    };

    // iIconTreeOwner
    bool OnTreeChanged(const std::string& treeKey, std::wstring* why) override;
    bool GetFolderIcon(int folderType, int* packed) override;
    bool GetRuleItemIcon(const std::string& key, int* icon, std::vector<int>* overlays) override;
    void OnShowRule(QTreeWidgetItem* item) override;
    void OnOpenRule(QTreeWidgetItem* item) override;
    QImage GetRuleSample(const std::string& key) override;

    void AddDefaultRules();
    // Places the rule as RulePlacement.h decides (the shown item as the origin when asked),
    // once its rows are stored in table "map"; the tree is not stored yet.
    Placed PlaceRule(const std::string& ruleText, bool flag, bool fromShown, bool opening);
    // Stores the tree that placing changed; on failure undoes the placing (why in *failure).
    bool StorePlaced(const Placed& placed, plat::WriteFailure* failure);
    // The shown item, described as the origin of a save; null when none.
    QTreeWidgetItem* ShownOrigin(rule_placement::Origin* origin) const;
    // The teacher's rule items of the tree that earlier builds stored under names with groups
    // go where the groups say, under the rest of their names (RulePlacement.h); true when one
    // moved or was renamed.
    bool PlaceStoredNames(const std::string& treeKey);
    // Select, mark as the current rule and show the rule of a placed rule whose tree is
    // stored.
    void Arrived(QTreeWidgetItem* item);
    // The box of an arrival that failed: its kind's caption and lead, then the text.
    static void TellArrivalFailed(int kind, const std::wstring& text);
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
