/*
 * Carries out toolbar commands and clock ticks on the rule that the view's head holds. A click
 * reaches RunCommand with its id and branches to Generate, SendRuleToUser, EditRuleSettings or a
 * hook. A tick reaches UpdateCommands, which gathers the inputs and lets commands_ decide; a new
 * decision comes back through ApplyCommands, and running_ carries it on to the head. The two paths
 * meet in generation_: a sheet that Generate clears is left there, and a later tick may put it
 * back.
 */
#include "app/program/RightRuleFrame.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QVBoxLayout>
#include <optional>

#include "app/library/RuleFiles.h"
#include "app/program/RightRuleView.h"
#include "app/program/RightSubjectFrame.h"
#include "app/program/ToolbarCommands.h"
#include "app/shell/GenerationRequest.h"
#include "app/shell/ServiceMessages.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/PageSettings.h"
#include "page/widgets/PageCtrl.h"
#include "platform/crindle/CRuleSetting.h"
#include "platform/crindle/CUsrIDDlg.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/ostrel/RuleHead.h"

// The callbacks look hooks_ up when they are called, so hooks set after construction count. While
// saveRule is empty the store callback gives false, which means not stored. ApplyCommands finds
// its actions in toolBar_, which is set in the body, so commands_ must not tick before the
// constructor is done.
CRightRuleFrame::CRightRuleFrame(GenerationRequest& generation, ServiceMessages& messages,
                                 CRightSubjectFrame& subject, std::function<void()> layoutToggle,
                                 QWidget* parent)
    : QWidget(parent),
      generation_(generation),
      messages_(messages),
      subject_(subject),
      layoutToggle_(std::move(layoutToggle)),
      leave_([this](const std::string& text) { return hooks_.saveRule && hooks_.saveRule(text); }),
      commands_(&DecideRuleCommands,
                [this](const RuleCommandStates& states) { ApplyCommands(states); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    AddCommand(ID_GENERATE, QStringLiteral("生成题目"), QStringLiteral("新生成题目"),
               "media-playback-start");
    const auto run = [this](int id) { RunCommand(id); };
    QAction* add = AddCommand(ID_ADD, QStringLiteral("增加题目"), QStringLiteral("生成题目并添加"),
                              "list-add");
    AddToolbarMenuCommand(*toolBar_, *add, ID_RULE_SETTING, QStringLiteral("规则设置"), "configure",
                          run);
    AddCommand(ID_STOP, QStringLiteral("停止生成"), QStringLiteral("停止生成题目"), "process-stop");
    AddCommand(ID_SAVE_RULE, QStringLiteral("保存规则"), QStringLiteral("保存或另存此出题规则"),
               "document-save");
    QAction* exportRule = AddCommand(ID_EXPORT_RULE, QStringLiteral("导出规则"),
                                     QStringLiteral("导出此出题规则"), "document-export");
    AddToolbarMenuCommand(*toolBar_, *exportRule, ID_IMPORT_RULE, QStringLiteral("导入规则"),
                          "document-import", run);
    // Offered only while Ctrl is held and the service is ready (checked as the menu opens).
    AddToolbarMenuCommand(*toolBar_, *exportRule, ID_SEND_RULE, QStringLiteral("发送规则"),
                          "mail-send", run)
        ->setVisible(false);
    connect(exportRule->menu(), &QMenu::aboutToShow, this, [this] { PrepareExportMenu(); });
    AddCommand(ID_LAYOUT, QStringLiteral("布局切换"), QStringLiteral("界面布局切换"),
               "view-split-left-right")
        ->setCheckable(true);
    layout->addWidget(toolBar_);
    view_ = new CRightRuleView([this] { Generate(true); },
                               [&messages] { return messages.ClientReady(); }, this);
    layout->addWidget(view_, 1);
    // The view keeps this same head until its destructor, so the captured pointer needs no renewal
    // when another rule is loaded.
    if (CRuleHead* head = view_->Head())
        connect(head, &CRuleHead::RuleLoaded, this, [this, head] { leave_.TakeBaseline(head); });
}

CRightRuleFrame::~CRightRuleFrame() = default;

CRuleHead* CRightRuleFrame::Head() const {
    return view_ ? view_->Head() : nullptr;
}

QAction* CRightRuleFrame::AddCommand(int command, const QString& text, const QString& tip,
                                     const char* icon) {
    return AddToolbarCommand(*toolBar_, command, text, tip, icon,
                             [this](int id) { RunCommand(id); });
}

QAction* CRightRuleFrame::Action(int command) const {
    return ToolbarCommand(*toolBar_, command);
}

void CRightRuleFrame::UpdateCommands() {
    // Before the commands are enabled again: a sheet that 32771 cleared for a run that is over
    // without a problem is shown again.
    if (std::optional<ClearedSheet> back =
            generation_.TakeBackClearedSheet([this] { return subject_.HoldsProblems(); }))
        subject_.RestoreSheet(*back);
    CRuleHead* head = Head();
    RuleCommandInputs inputs = generation_.ReadInputs(head);
    // A hook set or removed between two ticks shows up here as a changed input, so SetHooks need
    // not refresh the buttons itself.
    inputs.exporter = static_cast<bool>(hooks_.exportRule);
    inputs.importer = static_cast<bool>(hooks_.importRule);
    // Comes before the head is updated: it may call ApplyCommands, which changes running_, and the
    // head then gets this tick's value instead of the one before.
    commands_.Tick(inputs);
    // What the shown rule's own controls depend on only the rule knows: it is asked every tick.
    if (head) {
        head->UpdateUIByFrame();
        head->UpdateByRunning(running_);
    }
}

// Reached only through commands_, so between two decisions the buttons and running_ keep their
// last state.
void CRightRuleFrame::ApplyCommands(const RuleCommandStates& states) {
    Action(ID_GENERATE)->setEnabled(states.generate);
    Action(ID_ADD)->setEnabled(states.add);
    Action(ID_STOP)->setEnabled(states.stop);
    Action(ID_SAVE_RULE)->setEnabled(states.save);
    Action(ID_EXPORT_RULE)->setEnabled(states.exportRule);
    if (QAction* importRule = Action(ID_IMPORT_RULE))
        importRule->setEnabled(states.importRule);
    running_ = states.running;
}

bool CRightRuleFrame::Generate(bool fresh) {
    CRuleHead* head = Head();
    // A rule that cannot add to the sheet never reaches it through 32772, even before the
    // command's enabling has caught up with the rule shown.
    if (!fresh && head && head->CanRuleAdd() == 0)
        return false;
    // The rule is read and checked before the page is touched: a rule that cannot run leaves
    // the sheet on screen as it is, without asking to clear it.
    std::string request;
    // The request text is fixed here but sent only at the end, so it holds the rule as it stood
    // before the clearing question.
    if (!generation_.MakeRequest(head, request))
        return false;
    CPageCtrl* page = subject_.Page();
    // When the user keeps the sheet, cleared is empty. Say GetDataOSSize then gives 12: a rule
    // with CanRuleAdd 0 stops below, before settings or title change. For another rule the command
    // goes on, reloads the settings, replaces the title and sends the request with the old sheet
    // still there.
    if (fresh) {
        // The sheet that goes (after the clearing question) comes back when the run gives
        // nothing (UpdateCommands).
        std::optional<ClearedSheet> cleared = subject_.ClearSheet();
        // A rule that cannot add to a sheet (the section combiner) lays out a page of its own
        // over whatever is there: a sheet the user chose to keep stops it.
        if (!cleared && page && page->GetDataOSSize() > 0 && head && head->CanRuleAdd() == 0)
            return false;
        // Handed over before the request is sent, so generation_ holds the sheet whatever
        // SendRequest returns.
        if (cleared)
            generation_.KeepClearedSheet(std::move(*cleared));
        if (page)
            page->LoadSettingsData();
        if (head)
            subject_.SetTitle(head->GetRuleName());
    } else if (subject_.Title().empty() && head) {
        subject_.SetTitle(head->GetRuleName());
    }
    return generation_.SendRequest(request);
}

// Does not ask about unsaved changes: the caller has to get true from ConfirmLeave first. The view
// is laid out again even when loading fails, so the scroll ranges fit whatever the head then
// shows.
bool CRightRuleFrame::LoadRuleHeadKey(const std::string& key, const std::wstring& name) {
    CRuleHead* head = Head();
    if (!head)
        return false;
    const bool loaded = head->LoadRhKey(key, name);
    view_->Relayout();
    return loaded;
}

bool CRightRuleFrame::ConfirmLeave() {
    return leave_.MayLeave(Head());
}

void CRightRuleFrame::PrepareExportMenu() {
    if (QAction* sendRule = Action(ID_SEND_RULE))
        sendRule->setVisible(plat::IsKeyDown(plat::VK_CONTROL) && messages_.ClientReady());
}

bool CRightRuleFrame::SendRuleToUser() {
    CRuleHead* head = Head();
    if (!head || !messages_.ClientReady())
        return false;
    std::string exportText;
    std::wstring name;
    serialize_utf8 exported;
    // The export is built and parsed before the dialog opens, so a rule without a usable export
    // ends the command before the user types an id. The parsed tree is needed below, where it
    // becomes a child of HEAD.
    if (!RuleFiles::BuildRuleExport(*head, &exportText, &name, hooks_.exportName) ||
        !exported.load(exportText))
        return false;
    std::wstring id;
    {
        // Declared before the dialog and so destroyed after it; the block ends both before the
        // blank-id message or the final notice can appear.
        const ExchangeResourceHandle resources(L"Crindle.dll");
        CUsrIDDlg dialog;
        if (plat::RunModal(dialog) != plat::IDOK)
            return false;
        id = dialog.GetUsrID();
    }
    // An empty id and one made of blanks and tabs both give npos. Blanks around a real id are not
    // trimmed: " 42 " goes out as typed.
    if (id.find_first_not_of(L" \t") == std::wstring::npos) {
        plat::MessageBox(kNoUserIdText, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    serialize_utf8 body("HEAD");
    // The chain stops at its first failure, so nothing is sent without the id or the rule tree,
    // and the user gets the same notice as for a failed send.
    const bool sent = body.set_attr_w("UID", id) && body.add_child_copy(&exported) &&
                      messages_.SendRequest(ServiceMessages::kSendRule, body.generate(false));
    PostUserNotice(sent ? kRuleSentText : kRuleNotSentText);
    return sent;
}

// allowDup starts as false, which is what the dialog shows if ReadBool leaves it untouched. A
// Cancel returns before WriteBool, so the stored setting stays.
void CRightRuleFrame::EditRuleSettings() {
    bool allowDup = false;
    ReadBool(kDupSettingPath, allowDup);
    ExchangeResourceHandle resources(L"Crindle.dll");
    CRuleSetting dialog(this);
    dialog.Init(allowDup);
    if (plat::RunModal(dialog) != plat::IDOK)
        return;
    allowDup = dialog.AllowDup();
    WriteBool(kDupSettingPath, allowDup);
}

void CRightRuleFrame::RunCommand(int command) {
    switch (command) {
        case ID_GENERATE:
            Generate(true);
            break;
        case ID_ADD:
            Generate(false);
            break;
        case ID_STOP:
            generation_.StopGeneration();
            break;
        case ID_SAVE_RULE: {
            CRuleHead* head = Head();
            // A missing head and a rule that gives no text end alike, so the store is not handed
            // an empty rule from here.
            const std::string text = head ? head->GenerateStr() : std::string();
            if (text.empty())
                break;
            if (hooks_.saveRule)
                hooks_.saveRule(text);
            else
                plat::MessageBox(kNoRuleStoreText, L"", plat::MB_OK | plat::MB_ICONWARNING);
            break;
        }
        case ID_EXPORT_RULE:
            if (hooks_.exportRule)
                hooks_.exportRule();
            break;
        case ID_IMPORT_RULE:
            if (hooks_.importRule)
                hooks_.importRule();
            break;
        case ID_SEND_RULE:
            SendRuleToUser();
            break;
        case ID_LAYOUT:
            if (layoutToggle_)
                layoutToggle_();
            break;
        case ID_RULE_SETTING:
            EditRuleSettings();
            break;
        default:
            break;
    }
}
