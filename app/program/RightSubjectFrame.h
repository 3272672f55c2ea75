#pragma once
// The problem-set frame: the result toolbar over the result view (the page), the title of the
// set the page shows, and the receiver of the problem sets that engines and combiners send.
//
// Toolbar (command ids as the system has them; enabling by UpdateCommands):
//   32775 "反向选择"  page can reverse its selection      32776 "删除题目" something selected
//   32777 "随机排序"  data block, no generation runs      32778 "显示答案"/"显示题目" data block
//   32822 "全屏显示"  no generation runs                  32779 "保存题目" data block
//   32780 "导出题目"  data block, no generation runs; its menu "导出设置" (32797)
//   32781 "打印输出"  data block, no generation runs; its menu "打印设置" (32837)
//   32824 "页面设置"  always
// The buttons change only when what they depend on changed (app/shell/CommandEnabling.h).
// The settings dialogs: 32797 edits the stored export options; 32837 the print mode that
// printing reads (page/PageSettings.h); 32824 the page settings under the page's base path,
// which the page reloads after an OK. Cancel changes nothing.
// Bus (UI thread; subscribed while the frame lives):
//   MSG_IDLE                    nothing; -1
//   MSG_SUBJECTS_READY          wparam CellDataOneSet*: a set of at least one cell goes onto
//                               the page (AddNewSubjects into the active block); the questions/
//                               answers switch follows the set; then MSG_PAGE_UPDATED and
//                               MSG_PAGE_UPDATED_2 are sent; 0
//   MSG_LOAD_SUBJECTS           LoadSubjectsRecord* (wparam or lparam): the page loads it; 0,
//                               -1 without a record
//   MSG_SUBRULE_SUBJECTS_READY  SubRuleSubjectsRecord* (wparam or lparam): the cells go into
//                               the target block, done := true, then the two page-updated
//                               messages; 0, -1 without a record
// Saving hands the stored-set text (app/shell/ProblemSetText.h) to the save hook (the main
// frame connects it to the problem-set list); without a hook nothing is saved and the user is
// told so; a set the hook could not store is told as kNotStoredText with data.db's reason
// (services/tablestore/WriteFailureText.h), or kSaveFailedText when there is none.
// Leaving the sheet (app/shell/LeaveSheet.h): before the window closes, ConfirmLeave asks about
// a sheet whose data blocks changed since it was last kept; the sheet counts as kept when the
// save hook answered kStored, and when a saved set was opened onto the page.
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "app/shell/CommandEnabling.h"
#include "app/shell/GenerationRequest.h"
#include "app/shell/LeaveSheet.h"
#include "foundation/bindings/Msg.h"
#include "platform/base/WriteFailure.h"

class BmpDcArray;
class CPageCtrl;
class CRightSubjectView;
class CellDataOneSet;
class QAction;
class QToolBar;
struct LoadSubjectsRecord;
struct SubRuleSubjectsRecord;

class CRightSubjectFrame final : public QWidget {
public:
    static constexpr const char* kMsgClassName = "CRightSubjectFrame";

    enum Command : int {
        ID_REVERSE_SELECT = 32775,
        ID_DELETE_ITEMS = 32776,
        ID_RAND_ORDER = 32777,
        ID_SHOW_ANSWERS = 32778,
        ID_SAVE_SET = 32779,
        ID_EXPORT_SET = 32780,
        ID_PRINT_SET = 32781,
        ID_EXPORT_SETTINGS = 32797,
        ID_FULL_SCREEN = 32822,
        ID_PAGE_SETTINGS = 32824,
        ID_PRINT_SETTINGS = 32837,
    };

    static constexpr const wchar_t* kEmptyNameText = L"名字不能为空！";
    static constexpr const wchar_t* kSaveFailedText = L"保存失败！";
    // A set data.db did not take (then "，", the reason, "。").
    static constexpr const wchar_t* kNotStoredText = L"题目没有保存";
    static constexpr const wchar_t* kNoListText = L"题目保存列表还不能使用，题目没有保存。";

    // What the save hook made of a set.
    enum class SaveResult {
        kStored,    // the set is stored under its name
        kDeclined,  // the user declined (an existing set of the name is kept): nothing stored
        kFailed,    // the store failed: nothing stored (the frame tells why)
    };
    // Stores a set (the stored-set text and its name); on kFailed *failure is data.db's answer
    // (kNone when it was not data.db that failed).
    using SaveHook = std::function<SaveResult(
        const std::string& storedText, const std::wstring& name, plat::WriteFailure* failure)>;

    // loadRule: how MSG_LOAD_RULE_STR reaches the rule head (see CRightSubjectView).
    CRightSubjectFrame(std::function<bool(const std::string&)> loadRule, QWidget* parent = nullptr);
    ~CRightSubjectFrame() override;

    CRightSubjectView* View() const { return view_; }
    CPageCtrl* Page() const;
    QAction* Action(int command) const;
    QToolBar* ToolBar() const { return toolBar_; }

    const std::wstring& Title() const { return title_; }
    void SetTitle(std::wstring title) { title_ = std::move(title); }
    void SetSaveHook(SaveHook hook) { saveHook_ = std::move(hook); }

    // Enables the commands; generationRuns: the core queue is busy.
    void UpdateCommands(bool generationRuns);
    // Runs a command as its button does.
    void RunCommand(int command);

    // Opens a stored set (the problem-set list's text) into the page; true when the page now
    // shows it, with its name as the title. A page that holds a data block is replaced only
    // after the clearing question (CPageCtrl::ConfirmClear) was answered Yes; No, or a text
    // that is no stored set (which asks nothing), leaves the page, the title and the
    // questions/answers switch as they were.
    bool OpenStoredSet(const std::string& storedText);

    // Clears the page for a new run (CPageCtrl::DeleteAllOS, which asks when it holds a data
    // block); what went (page text, title, switch), or nothing when nothing went (an empty
    // page, or No).
    std::optional<ClearedSheet> ClearSheet();
    // Shows a sheet that ClearSheet took again, with its title and the questions/answers
    // switch as they were.
    void RestoreSheet(const ClearedSheet& sheet);
    // Whether a cell stands in a data block of the page.
    bool HoldsProblems() const;
    // Before the window closes: true when the sheet may go (LeaveSheet::MayLeave; Yes runs
    // "保存题目" with its naming).
    bool ConfirmLeave();

    intptr_t f_MSG_IDLE();
    intptr_t f_MSG_SUBJECTS_READY(CellDataOneSet* set);
    intptr_t f_MSG_LOAD_SUBJECTS(LoadSubjectsRecord* inWParam, LoadSubjectsRecord* inLParam);
    intptr_t f_MSG_SUBRULE_SUBJECTS_READY(SubRuleSubjectsRecord* inWParam,
                                          SubRuleSubjectsRecord* inLParam);

private:
    QAction* AddCommand(int command, const QString& text, const QString& tip, const char* icon);
    void ApplyCommands(const PageCommandStates& states);
    void ApplyShowSwitch();  // the page and the button text follow the pressed state
    void FollowSet(const CellDataOneSet& set);
    void SendPageUpdated();
    // "保存题目": true when the sheet was stored under the name the user gave.
    bool SaveSet();
    // The page's data blocks as LeaveSheet compares them (empty without a data block).
    std::string SheetText() const;
    void ExportSet();
    void ExportSettings();
    void PrintSet();
    void PrintSettings();
    void PageSettings();

    CRightSubjectView* view_;
    QToolBar* toolBar_;
    std::wstring title_;
    SaveHook saveHook_;
    LeaveSheet leave_;
    CommandRefresh<PageCommandInputs, PageCommandStates> commands_;
    Msg<CRightSubjectFrame> msg_;
};

// The sample picture of a rule (the rule tree shows it): the rule's key in table map gives its
// sample key, whose stored sample the shell's page draws into the pictures (question,
// answer; the array holds the two pictures already). False when there is no page or the key
// names no rule head.
bool GetRuleSampleImage(const std::string& mapKey, BmpDcArray& pictures);
