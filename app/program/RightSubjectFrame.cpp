/*
 * Puts the toolbar over the page view and turns button presses and bus messages into calls on the
 * page. A press arrives in RunCommand by its id, which calls the page or one of the saving,
 * exporting, printing and settings methods. Enabling runs the other way: UpdateCommands gathers
 * facts from the page, and commands_ passes the resulting states to ApplyCommands. The checked
 * state of the answers action is the record of what the page shows, so code that sets it must call
 * ApplyShowSwitch next. SaveSet and OpenStoredSet tell leave_ which sheet text counts as kept, and
 * ConfirmLeave compares against it.
 */
#include "app/program/RightSubjectFrame.h"

#include <QAction>
#include <QInputDialog>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/program/ExportSetDlg.h"
#include "app/program/PageSettingsDlg.h"
#include "app/program/RightSubjectView.h"
#include "app/program/ToolbarCommands.h"
#include "app/shell/ProblemSetText.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleText.h"
#include "interfaces/BusSend.h"
#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/PageSettings.h"
#include "page/model/SubjectRecords.h"
#include "page/widgets/PageCtrl.h"
#include "platform/crindle/CPrintSettings.h"
#include "platform/crindle/ExchangeResourceHandle.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "services/tablestore/WriteFailureText.h"
#include "services/tablestore/db_global.h"

namespace {

// The text names what the next press brings: while the questions are shown the button offers the
// answers, and the other way round.
const QString kShowAnswers = QStringLiteral("显示答案");
const QString kShowQuestions = QStringLiteral("显示题目");
// The dialogs of the control library are made while its resources are current.
constexpr const wchar_t* kCrindleModule = L"Crindle.dll";

}  // namespace

// Both callbacks capture this and run only after construction: leave_ calls SaveSet when the user
// chooses to save before leaving, and commands_ calls ApplyCommands with the button states.
CRightSubjectFrame::CRightSubjectFrame(std::function<bool(const std::string&)> loadRule,
                                       QWidget* parent)
    : QWidget(parent),
      leave_([this] { return SaveSet(); }),
      commands_(&DecidePageCommands,
                [this](const PageCommandStates& states) { ApplyCommands(states); }) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toolBar_ = new QToolBar(this);
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Used by the drop-down items alone; the buttons get the same call through AddCommand.
    const auto run = [this](int id) { RunCommand(id); };
    AddCommand(ID_REVERSE_SELECT, QStringLiteral("反向选择"), QStringLiteral("反向选择题目"),
               "edit-select-invert");
    AddCommand(ID_DELETE_ITEMS, QStringLiteral("删除题目"), QStringLiteral("删除选择的题目"),
               "edit-delete");
    AddCommand(ID_RAND_ORDER, QStringLiteral("随机排序"), QStringLiteral("题目重新随机排序"),
               "media-playlist-shuffle");
    // Checkable, because the checked state itself means "answers shown"; it starts unchecked, that
    // is, with the questions.
    AddCommand(ID_SHOW_ANSWERS, kShowAnswers, QStringLiteral("显示题目，显示答案"), "view-visible")
        ->setCheckable(true);
    AddCommand(ID_FULL_SCREEN, QStringLiteral("全屏显示"), QStringLiteral("全屏显示"),
               "view-fullscreen");
    AddCommand(ID_SAVE_SET, QStringLiteral("保存题目"), QStringLiteral("保存或另存此题目集"),
               "document-save");
    QAction* exportSet = AddCommand(ID_EXPORT_SET, QStringLiteral("导出题目"),
                                    QStringLiteral("导出此题目集"), "document-export");
    // The owner action must already be on the bar, since the menu is attached to the button the
    // bar made for it.
    AddToolbarMenuCommand(*toolBar_, *exportSet, ID_EXPORT_SETTINGS, QStringLiteral("导出设置"),
                          "configure", run);
    QAction* printSet = AddCommand(ID_PRINT_SET, QStringLiteral("打印输出"),
                                   QStringLiteral("打印此题目集"), "document-print");
    // Replaces the tool tip that AddToolbarCommand took from the button text.
    printSet->setToolTip(QStringLiteral("打印题目"));
    AddToolbarMenuCommand(*toolBar_, *printSet, ID_PRINT_SETTINGS, QStringLiteral("打印设置"),
                          "document-print-preview", run);
    AddCommand(ID_PAGE_SETTINGS, QStringLiteral("页面设置"), QStringLiteral("题目设置"),
               "document-properties")
        ->setToolTip(QStringLiteral("题目设置"));
    layout->addWidget(toolBar_);
    view_ = new CRightSubjectView(std::move(loadRule), this);
    layout->addWidget(view_, 1);

    // Subscribed after the view exists, because the handlers reach the page through it.
    msg_.Subscribe<MSG_IDLE, &CRightSubjectFrame::f_MSG_IDLE>(this);
    msg_.Subscribe<MSG_SUBJECTS_READY, &CRightSubjectFrame::f_MSG_SUBJECTS_READY>(this);
    msg_.Subscribe<MSG_LOAD_SUBJECTS, &CRightSubjectFrame::f_MSG_LOAD_SUBJECTS>(this);
    msg_.Subscribe<MSG_SUBRULE_SUBJECTS_READY, &CRightSubjectFrame::f_MSG_SUBRULE_SUBJECTS_READY>(
        this);
    // Comes last: ApplyCommands uses the looked-up actions without a null check, so each button it
    // names must have been added.
    UpdateCommands(false);
}

// Unsubscribes first, while the toolbar and the view still stand; as child widgets they are
// deleted later, by the QWidget destructor, and no message may reach the frame by then.
CRightSubjectFrame::~CRightSubjectFrame() {
    msg_.UnsubscribeAll();
}

CPageCtrl* CRightSubjectFrame::Page() const {
    return view_ ? view_->Page() : nullptr;
}

QAction* CRightSubjectFrame::AddCommand(int command, const QString& text, const QString& tip,
                                        const char* icon) {
    return AddToolbarCommand(*toolBar_, command, text, tip, icon,
                             [this](int id) { RunCommand(id); });
}

QAction* CRightSubjectFrame::Action(int command) const {
    return ToolbarCommand(*toolBar_, command);
}

// Without a page only generationRuns is filled in, and the other inputs keep the defaults of
// PageCommandInputs.
void CRightSubjectFrame::UpdateCommands(bool generationRuns) {
    PageCommandInputs inputs;
    inputs.generationRuns = generationRuns;
    if (CPageCtrl* page = Page()) {
        inputs.page = true;
        inputs.canReverse = page->CanReverseSelect() != 0;
        inputs.selected = page->GetSelectedSize() > 0;
        inputs.data = page->GetDataOSSize() > 0;
    }
    commands_.Tick(inputs);
}

// The three settings commands are not touched here, so their actions stay enabled whatever the
// page holds.
void CRightSubjectFrame::ApplyCommands(const PageCommandStates& states) {
    Action(ID_REVERSE_SELECT)->setEnabled(states.reverseSelect);
    Action(ID_DELETE_ITEMS)->setEnabled(states.deleteItems);
    Action(ID_RAND_ORDER)->setEnabled(states.randOrder);
    Action(ID_SHOW_ANSWERS)->setEnabled(states.showAnswers);
    Action(ID_FULL_SCREEN)->setEnabled(states.fullScreen);
    Action(ID_SAVE_SET)->setEnabled(states.saveSet);
    Action(ID_EXPORT_SET)->setEnabled(states.exportSet);
    Action(ID_PRINT_SET)->setEnabled(states.printSet);
}

// The page check here covers the helpers below, several of which use Page() without testing it
// again. An unknown id does nothing.
void CRightSubjectFrame::RunCommand(int command) {
    CPageCtrl* page = Page();
    if (!page)
        return;
    switch (command) {
        case ID_REVERSE_SELECT:
            page->ReverseSelect();
            break;
        case ID_DELETE_ITEMS:
            page->DeleteSelectItems();
            break;
        case ID_RAND_ORDER:
            page->RandOrder();
            break;
        // Qt toggles a checkable action before it emits triggered, so the state read by
        // ApplyShowSwitch is already the new one.
        case ID_SHOW_ANSWERS:
            ApplyShowSwitch();
            break;
        case ID_FULL_SCREEN:
            page->SetFullScreen();
            break;
        case ID_SAVE_SET:
            SaveSet();
            break;
        case ID_EXPORT_SET:
            ExportSet();
            break;
        case ID_EXPORT_SETTINGS:
            ExportSettings();
            break;
        case ID_PRINT_SET:
            PrintSet();
            break;
        case ID_PRINT_SETTINGS:
            PrintSettings();
            break;
        case ID_PAGE_SETTINGS:
            PageSettings();
            break;
        default:
            break;
    }
}

// Pushes the checked state to the button text and the page. Checked gives the text "显示题目" and
// ShowTimu(0); unchecked gives "显示答案" and ShowTimu(1).
void CRightSubjectFrame::ApplyShowSwitch() {
    QAction* show = Action(ID_SHOW_ANSWERS);
    const bool answers = show->isChecked();
    show->setText(answers ? kShowQuestions : kShowAnswers);
    Page()->ShowTimu(answers ? 0 : 1);
}

// Brings the switch in line with an arriving set. The two values are opposites, so equal numbers
// mean disagreement: a set with 1 (questions) against a checked button (answers, 1) unchecks it,
// while 1 against an unchecked button (0) returns at once.
void CRightSubjectFrame::FollowSet(const CellDataOneSet& set) {
    QAction* show = Action(ID_SHOW_ANSWERS);
    const int questions = set.GetShowTimu_OS();
    if (questions != (show->isChecked() ? 1 : 0))
        return;
    // setChecked emits toggled but not triggered, so RunCommand does not run and the switch has to
    // be applied by hand.
    show->setChecked(questions == 0);
    ApplyShowSwitch();
}

void CRightSubjectFrame::SendPageUpdated() {
    if (iTivolkProxy* bus = GetTivolkPtr()) {
        BusDispatch<MSG_PAGE_UPDATED>(bus);
        BusDispatch<MSG_PAGE_UPDATED_2>(bus);
    }
}

// Asks for a name, builds the stored text and lets the save hook store it. The result is true only
// for kStored; a cancelled dialog, a blank name, a missing hook, a declined overwrite and a
// failure all give false, and leave_ then keeps its earlier kept text.
bool CRightSubjectFrame::SaveSet() {
    QInputDialog dialog;
    dialog.setWindowTitle(QStringLiteral("保存题目"));
    dialog.setLabelText(QStringLiteral("名字："));
    dialog.setTextValue(QString::fromStdWString(title_));
    if (plat::RunModal(dialog) != plat::IDOK)
        return false;
    // Trimmed before the test, so a name of blanks alone counts as empty.
    const std::wstring name = dialog.textValue().trimmed().toStdWString();
    if (name.empty()) {
        plat::MessageBox(kEmptyNameText, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    const std::string text = problemset::StoredSetText(Page()->Generate_str(), name);
    const std::string sheet = SheetText();  // what the set holds, should it be stored
    if (!saveHook_) {
        plat::MessageBox(kNoListText, L"", plat::MB_OK | plat::MB_ICONWARNING);
        return false;
    }
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    // An empty text never reaches the hook. It counts as kFailed with failure still kNone, which
    // selects the plain kSaveFailedText below.
    const SaveResult result = text.empty() ? SaveResult::kFailed : saveHook_(text, name, &failure);
    if (result == SaveResult::kFailed)
        plat::MessageBox(failure == plat::WriteFailure::kNone
                             ? std::wstring(kSaveFailedText)
                             : NotStoredText(kNotStoredText, failure),
                         L"保存题目", plat::MB_OK | plat::MB_ICONERROR);
    // kDeclined ends here without a message, as the user has just made that choice.
    if (result != SaveResult::kStored)
        return false;
    // Records the text taken before the hook ran, so the kept state is that of the set handed
    // over.
    leave_.Kept(sheet);
    return true;
}

std::string CRightSubjectFrame::SheetText() const {
    CPageCtrl* page = Page();
    return page ? page->GetPageData().GetAllSet().GenerateDataText() : std::string();
}

// An empty sheet text stands for a page without data blocks, or for no page.
bool CRightSubjectFrame::ConfirmLeave() {
    return leave_.MayLeave(SheetText());
}

void CRightSubjectFrame::ExportSet() {
    Page()->ExportToFile(problemset::LoadExportSettings(), title_);
}

void CRightSubjectFrame::ExportSettings() {
    // Declared before the dialog, so the resources are current while it is built and are released
    // only after it is destroyed. The other settings dialogs keep the same order.
    const ExchangeResourceHandle resources(kCrindleModule);
    CExportSet dialog;
    dialog.Init(problemset::LoadExportSettings());
    if (plat::RunModal(dialog) != plat::IDOK)
        return;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    if (!problemset::SaveExportSettings(dialog.Generate(), &failure))
        plat::MessageBox(NotStoredText(L"导出设置没有保存", failure), L"导出设置",
                         plat::MB_OK | plat::MB_ICONERROR);
}

// The page gets the stored print settings as text and returns the settings to keep. They are
// written only when they differ, so an unchanged print run does not touch the store and cannot
// raise the error message.
void CRightSubjectFrame::PrintSet() {
    const std::string stored = db_global::ReadGlobalData(problemset::kPrintSettingsName);
    const std::string result = Page()->Print(stored);
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    if (result != stored &&
        !db_global::SaveGlobalData(problemset::kPrintSettingsName, result, &failure))
        plat::MessageBox(NotStoredText(L"打印设置没有保存", failure), L"打印输出",
                         plat::MB_OK | plat::MB_ICONERROR);
}

void CRightSubjectFrame::PrintSettings() {
    const ExchangeResourceHandle resources(kCrindleModule);
    CPrintSettings dialog;
    dialog.Init(ReadPrintMode(kPrintSettingsPath, kPrintModeGroup));
    if (plat::RunModal(dialog) != plat::IDOK)
        return;
    int mode = dialog.Generate();
    WritePrintMode(kPrintSettingsPath, kPrintModeGroup, mode);
}

// The dialog starts from the stored settings, not from the page's current ones. After OK they are
// saved first and then reloaded by the page, since LoadSettingsData takes no argument and reads
// what was stored.
void CRightSubjectFrame::PageSettings() {
    const ExchangeResourceHandle resources(kCrindleModule);
    CPageSettings dialog;
    PageSettingsData settings;
    settings.LoadPageSettings(PageData::kSettingsPath);
    dialog.Init(settings);
    if (plat::RunModal(dialog) != plat::IDOK)
        return;
    settings = dialog.Generate();
    settings.SavePageSettings(PageData::kSettingsPath);
    Page()->LoadSettingsData();
}

// Goes from the harmless step to the destructive one: parse the text, ask the user, then load. The
// title, the switch and the kept text change only after the load succeeded.
bool CRightSubjectFrame::OpenStoredSet(const std::string& storedText) {
    std::string pageText;
    std::wstring name;
    if (!problemset::ReadStoredSet(storedText, &pageText, &name))
        return false;
    // The sheet on the page goes only with the user's consent, as when it is cleared.
    if (!Page()->ConfirmClear())
        return false;
    std::vector<CellDataOneSet*> blocks;
    if (!Page()->Load_str(pageText, blocks))
        return false;
    title_ = name;
    // The button keeps its state across the load, and the new page is made to follow it.
    ApplyShowSwitch();
    // Taken after the switch was applied, so that whatever the switch alters in the blocks is not
    // later seen as an unsaved change.
    leave_.Kept(SheetText());
    return true;
}

// Whether something went is judged by counting before and after. With two blocks held and "No"
// answered, the page still has blocks afterwards and the result is nullopt; with "Yes" none are
// left and the copy is returned.
std::optional<ClearedSheet> CRightSubjectFrame::ClearSheet() {
    CPageCtrl* page = Page();
    if (!page)
        return std::nullopt;
    const bool held = page->GetDataOSSize() > 0;
    ClearedSheet sheet;
    // Copied before DeleteAllOS, because the page can no longer give its text once the blocks are
    // gone.
    if (held)
        sheet = {page->Generate_str(), title_, Action(ID_SHOW_ANSWERS)->isChecked()};
    page->DeleteAllOS();
    if (!held || page->GetDataOSSize() > 0)
        return std::nullopt;
    return sheet;
}

// If the page does not take the text, the title and the switch stay as they are. leave_ is not
// told, so restoring a sheet does not mark it as kept.
void CRightSubjectFrame::RestoreSheet(const ClearedSheet& sheet) {
    std::vector<CellDataOneSet*> blocks;
    if (!Page() || !Page()->Load_str(sheet.pageText, blocks))
        return;
    title_ = sheet.title;
    Action(ID_SHOW_ANSWERS)->setChecked(sheet.showAnswers);
    ApplyShowSwitch();
}

// Looks into the blocks, as a block may exist without cells: a page with one empty block has data
// for UpdateCommands but holds no problems here.
bool CRightSubjectFrame::HoldsProblems() const {
    CPageCtrl* page = Page();
    if (!page)
        return false;
    for (CellDataOneSet* block : page->GetPageData().GetAllSet().GetDataBlocks())
        if (block->GetDataSize_OS() > 0)
            return true;
    return false;
}

intptr_t CRightSubjectFrame::f_MSG_IDLE() {
    return -1;
}

// A null set or a missing page changes nothing and sends nothing. An empty set adds no cells, yet
// the switch still follows it and the updates are still sent.
intptr_t CRightSubjectFrame::f_MSG_SUBJECTS_READY(CellDataOneSet* set) {
    CPageCtrl* page = Page();
    if (!set || !page)
        return 0;
    if (set->GetDataSize_OS() > 0)
        page->AddNewSubjects(set, page->GetActiveOS());
    // Follows after the cells were added, so a change of the switch reaches the new cells too.
    FollowSet(*set);
    SendPageUpdated();
    return 0;
}

// The record may come in either parameter, and wparam wins when both are given. The answer 0 means
// only that a record was there; whether the page took the text stands in record->loaded, which is
// false when the text, the block list or the page is missing.
intptr_t CRightSubjectFrame::f_MSG_LOAD_SUBJECTS(LoadSubjectsRecord* inWParam,
                                                 LoadSubjectsRecord* inLParam) {
    LoadSubjectsRecord* record = inWParam ? inWParam : inLParam;
    if (!record)
        return -1;
    record->loaded = record->text && record->blocks && Page() &&
                     Page()->Load_str(*record->text, *record->blocks);
    return 0;
}

// done is set even when there was no set or no page, so it reports that the message was handled,
// not that cells were added.
intptr_t CRightSubjectFrame::f_MSG_SUBRULE_SUBJECTS_READY(SubRuleSubjectsRecord* inWParam,
                                                          SubRuleSubjectsRecord* inLParam) {
    SubRuleSubjectsRecord* record = inWParam ? inWParam : inLParam;
    if (!record)
        return -1;
    if (record->set && Page())
        Page()->AddNewSubjects(record->set, record->target);
    record->done = true;
    SendPageUpdated();
    return 0;
}

// A static-like lookup that needs no frame: it uses the page published by the result view. On
// false the pictures are left untouched.
bool GetRuleSampleImage(const std::string& mapKey, BmpDcArray& pictures) {
    CPageCtrl* page = CPageCtrl::GetShellPageCtrl();
    const std::string sampleKey = GetRuleTTKey(mapKey);
    if (!page || sampleKey.empty())
        return false;
    page->GetSampleImage(sampleKey, pictures);
    return true;
}
