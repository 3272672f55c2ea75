#pragma once
// The rule frame: the generation toolbar over the rule view.
//   32771 "生成题目"  reads the rule (its check may refuse: then nothing else happens),
//                     clears the page, reloads its settings, titles the set with the rule's
//                     name and requests a generation          (rule can start one, allowed);
//                     the sheet it cleared comes back, with its title and switch, when the
//                     run ends without a problem (GenerationRequest, on the tick); for a
//                     rule that cannot add (its run lays out a page of its own) a No to the
//                     clearing question ends the command: nothing is requested
//   32772 "增加题目"  the same without clearing the page; the title is set only when empty;
//                     never for a rule that cannot add (CanRuleAdd 0: the section combiner);
//                     its menu: 32836 "规则设置" (always enabled), the rule settings dialog,
//                     which edits the shell's setting kDupSettingPath
//   32773 "停止生成"  stops the running engine                (rule can stop, core busy)
//   32774 "保存规则"  hands the rule text to the rule store hook
//   32825 "导出规则"  rule export hook; its menu: 32826 "导入规则" (import hook) and
//                     32827 "发送规则" (SendRuleToUser), offered only while the Ctrl key is
//                     held down and the service is connected and ready
//   32832 "布局切换"  switches the main frame's layout
// Generation is allowed when the service is connected and ready, no request is pending and
// the core queue is idle (GenerationRequest). UpdateCommands (the main frame's 100 ms tick)
// changes the buttons only when what they depend on changed (app/shell/CommandEnabling.h); the
// shown rule's own controls follow on every tick (UpdateUIByFrame, UpdateByRunning). Hooks are set
// by whoever keeps rules (the rule tree, rule files); a command whose hook is missing is disabled,
// except "保存规则", which tells the user that nothing was stored.
//
// Leaving the shown rule (app/shell/LeaveRule.h): whatever is about to replace the shown rule,
// or to close the window, calls ConfirmLeave first; a rule changed since it was loaded asks
// whether to store it ("保存规则"'s store), to drop the changes, or to stay. Every rule the head
// loads is the new baseline.
#include <QWidget>
#include <functional>
#include <string>

#include "app/shell/CommandEnabling.h"
#include "app/shell/LeaveRule.h"

class CRightRuleView;
class CRightSubjectFrame;
class CRuleHead;
class GenerationRequest;
class QAction;
class QToolBar;
class ServiceMessages;

struct RuleFrameHooks {
    // Stores the current rule; false when it was not stored.
    std::function<bool(const std::string& ruleText)> saveRule;
    std::function<void()> exportRule;
    std::function<void()> importRule;
    // The name a rule sent to another user carries (RuleFiles::ExportName).
    std::function<std::wstring(const std::wstring& ruleName)> exportName;
};

class CRightRuleFrame final : public QWidget {
public:
    enum Command : int {
        ID_GENERATE = 32771,
        ID_ADD = 32772,
        ID_STOP = 32773,
        ID_SAVE_RULE = 32774,
        ID_EXPORT_RULE = 32825,
        ID_IMPORT_RULE = 32826,
        ID_SEND_RULE = 32827,
        ID_LAYOUT = 32832,
        ID_RULE_SETTING = 32836,
    };
    // The setting the rule engines ask the shell for on the bus (MSG_LOCAL_READ_BOOL): true
    // lets repeats fill the wanted count when too few different problems were found.
    static constexpr const char* kDupSettingPath = "RuleSettingData\\Gen\\Dup";
    static constexpr const wchar_t* kNoRuleStoreText = L"出题规则列表还不能使用，规则没有保存。";
    static constexpr const wchar_t* kRuleSentText = L"规则已发送。";
    static constexpr const wchar_t* kRuleNotSentText = L"规则发送失败。";
    static constexpr const wchar_t* kNoUserIdText = L"没有填写接收规则的用户 ID，规则没有发送。";

    // messages: the service's requests and whether it is connected and ready; subject: the
    // problem-set frame whose page and title the commands use; layoutToggle: the main frame's
    // layout switch.
    CRightRuleFrame(GenerationRequest& generation, ServiceMessages& messages,
                    CRightSubjectFrame& subject, std::function<void()> layoutToggle,
                    QWidget* parent = nullptr);
    ~CRightRuleFrame() override;

    CRightRuleView* View() const { return view_; }
    CRuleHead* Head() const;
    QAction* Action(int command) const;
    QToolBar* ToolBar() const { return toolBar_; }
    void SetHooks(RuleFrameHooks hooks) { hooks_ = std::move(hooks); }

    void UpdateCommands();
    void RunCommand(int command);
    // The commands 32771 and 32772 (true: the page is cleared first); the request's result.
    bool Generate(bool fresh);
    // Shows the rule stored under a rule-head key in table map with the given name (the rule
    // tree opens its rules so) and lays the view out again; false when it cannot be shown.
    bool LoadRuleHeadKey(const std::string& key, const std::wstring& name);
    // Before the menu of 32825 opens: 32827 is shown only while the Ctrl key is down and the
    // service is connected and ready.
    void PrepareExportMenu();
    // 32827: asks for the receiving user's id and sends the current rule's export tree to the
    // service as "HEAD" with "UID" = the id; the user is told whether the request went out.
    // Nothing is sent when the service is not ready, the rule cannot be exported, the user
    // cancels, or the id is blank (which the user is told). True when the request went out.
    bool SendRuleToUser();
    // Before the shown rule is replaced or the window closes: true when it may be (unchanged,
    // stored, or its changes dropped), false when it stays.
    bool ConfirmLeave();
    LeaveRule& Leaving() { return leave_; }

private:
    QAction* AddCommand(int command, const QString& text, const QString& tip, const char* icon);
    void ApplyCommands(const RuleCommandStates& states);
    // "规则设置": the dialog starts from the stored setting; its OK stores the new one.
    void EditRuleSettings();

    GenerationRequest& generation_;
    ServiceMessages& messages_;
    CRightSubjectFrame& subject_;
    std::function<void()> layoutToggle_;
    RuleFrameHooks hooks_;
    LeaveRule leave_;
    QToolBar* toolBar_;
    CRightRuleView* view_;
    CommandRefresh<RuleCommandInputs, RuleCommandStates> commands_;
    int running_ = 1;  // the shown rule's UpdateByRunning flag, as last decided
};
