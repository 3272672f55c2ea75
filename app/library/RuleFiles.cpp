/*
 * Packs a rule and its stored sub-rules into a ".rule" file, and brings such a file back into the
 * map store and the rule tree. Export runs on the calling thread from BuildRuleExport to the
 * finished file. An import goes from ImportCommand to a worker thread, through ImportFile and
 * Import; the worker leaves the result in the shared Run and posts an event, and FinishImport
 * shows it on the user-interface thread. Run's mutex covers that hand-over, and a non-null run_
 * marks an import as running. Import stores nothing until the parts have passed their checks.
 */
#include "app/library/RuleFiles.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFileDialog>
#include <QObject>
#include <atomic>
#include <cerrno>
#include <exception>
#include <mutex>
#include <set>
#include <vector>

#include "app/library/RulePlacement.h"
#include "app/shell/ReceivedRule.h"
#include "foundation/bindings/LogBinding.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleExport.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/ui/FileDialogs.h"
#include "rulecommon/interface/iRule.h"
#include "services/tablestore/WriteFailureText.h"

namespace {

const wchar_t* const kExportCaption = L"导出规则";
const wchar_t* const kImportCaption = L"导入规则";

// The import's share of its progress (per mille) once the file is deciphered, and once every
// part is decoded; the store's transaction takes the rest.
constexpr int kDecipheredShare = 100;
constexpr int kDecodedShare = 400;

// QObject::event passes types from QEvent::User upward to customEvent, which Receiver overrides.
const QEvent::Type kImportEnded = QEvent::User;

std::wstring SubRuleName(size_t index) {
    return L"SubRule_" + std::to_wstring(index);
}

// A bound of whole megabytes, as the refusals name it ("1 MB").
std::wstring Megabytes(size_t bytes) {
    return std::to_wstring(bytes >> 20) + L" MB";
}

// The smallest text a part may hold ("8 字节").
std::wstring SmallestPart() {
    return std::to_wstring(rule_export::kMinSubRule) + L" 字节";
}

RuleFiles::Imported Refused(std::wstring failure) {
    RuleFiles::Imported result;
    result.outcome = RuleFiles::Imported::Outcome::kRefused;
    result.failure = std::move(failure);
    return result;
}

RuleFiles::Imported Ended(RuleFiles::Imported::Outcome outcome) {
    RuleFiles::Imported result;
    result.outcome = outcome;
    return result;
}

void Tell(const RuleFiles::ImportWatch& watch, int perMille) {
    if (watch.progress)
        watch.progress(perMille);
}

bool Stopped(const RuleFiles::ImportWatch& watch) {
    return watch.stopped && watch.stopped();
}

class DialogRuleFileChooser final : public iRuleFileChooser {
public:
    std::string ChooseSavePath(const std::wstring& proposedName) override {
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Rule Files(*.rule)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Qt adds this suffix only to a name typed without one: "a.txt" comes back as it is, and
        // ExportCommand makes "a.txt.rule" of it.
        dialog.setDefaultSuffix(QStringLiteral("rule"));
        return Run(dialog, QString::fromStdWString(proposedName));
    }
    std::string ChooseOpenPath() override {
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Rule Files(*.rule)"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return Run(dialog, QString());
    }

private:
    // Opens where the program's file dialogs open and keeps the chosen file's folder.
    static std::string Run(QFileDialog& dialog, const QString& proposedName) {
        if (plat::RunFileDialog(dialog, proposedName) != plat::IDOK ||
            dialog.selectedFiles().isEmpty())
            return std::string();
        return dialog.selectedFiles().first().toStdString();
    }
};

}  // namespace

// The running import as its worker and the user-interface thread share it. The worker posts
// the end under the lock, and the user-interface thread takes the lock before it reads what
// the post carries: the hand-over is one a thread checker can see (Qt's queue locks are not).
struct RuleFiles::Run {
    // Set before the worker starts and not changed afterwards, so both threads read it without the
    // lock.
    std::string path;
    // Atomic, so that ImportProgress can read it without the lock while the worker writes it.
    std::atomic<int> progress{0};
    std::mutex mutex;
    QObject* receiver = nullptr;  // cleared once nobody is to hear the end
    bool ended = false;
    Imported result;
};

// Lives on the user-interface thread; the worker's post of an import's end (the only event it
// gets) calls its owner, which takes the run's lock before it reads anything: nothing of the
// event is read here.
class RuleFiles::Receiver final : public QObject {
public:
    explicit Receiver(RuleFiles* owner) : owner_(owner) {}

protected:
    void customEvent(QEvent*) override { owner_->FinishImport(); }

private:
    RuleFiles* owner_;
};

std::unique_ptr<iRuleFileChooser> MakeDialogRuleFileChooser() {
    return std::make_unique<DialogRuleFileChooser>();
}

RuleFiles::RuleFiles(std::unique_ptr<iRuleFileChooser> chooser, AddToTree addToTree)
    : chooser_(std::move(chooser)),
      addToTree_(std::move(addToTree)),
      receiver_(std::make_unique<Receiver>(this)) {}

// Runs while receiver_ and the other members still exist, so that a worker left behind cannot post
// to a destroyed receiver.
RuleFiles::~RuleFiles() {
    StopImport();
}

bool RuleFiles::BuildRuleExport(iRule& ruleHead, std::string* exportText, std::wstring* ruleName,
                                const ExportName& exportName) {
    std::string text = ruleHead.GenerateStr();
    if (text.empty())
        return false;
    RHData head;
    if (!LoadRuleHead(text, head) || head.RULE_NAME.empty())
        return false;
    if (exportName) {
        const std::wstring named = exportName(head.RULE_NAME);
        // Only a real change of name rebuilds the text from the head; otherwise it goes out as
        // GenerateStr gave it.
        if (!named.empty() && named != head.RULE_NAME) {
            head.RULE_NAME = named;
            text = StoredRuleText(head);
            if (text.empty())
                return false;
        }
    }
    // A std::set, so a sub-rule referred to twice is carried once, and the parts follow the order
    // of their keys.
    std::set<std::string> keys;
    ruleHead.TouchKey(head.COREMD6, keys);
    std::vector<std::string> subs;
    for (const std::string& key : keys) {
        std::string sub = ReadFromMap(key);
        if (!sub.empty())  // nothing stored under the key: no part to carry
            subs.push_back(std::move(sub));
    }
    *exportText = rule_export::Make(text, subs);
    *ruleName = head.RULE_NAME;
    return !exportText->empty();
}

RuleFiles::Imported RuleFiles::ImportFile(const std::string& path, const ImportWatch& watch) {
    using Outcome = Imported::Outcome;
    std::string bytes;
    const int error = plat::ReadRegularFile(path, rule_export::kMaxFileBytes, bytes);
    // EFBIG is the one read error with a wording of its own; the others count as a file that
    // cannot be opened.
    if (error == EFBIG) {
        return Refused(L"规则文件大于 " + Megabytes(rule_export::kMaxFileBytes) +
                       L"，超出一个规则所能包含的内容");
    }
    if (error != 0)
        return Ended(Outcome::kNotOpened);
    std::optional<std::string> text = rule_export::FileText(bytes, watch.stopped);
    // Asked before the text is looked at: a stop during deciphering may leave no text, which must
    // not be reported as a damaged file.
    if (Stopped(watch))
        return Ended(Outcome::kStopped);
    if (!text)
        return Ended(Outcome::kUnreadable);
    // Swapping with an empty string releases the buffer; clear() may keep it for the rest of the
    // import.
    std::string().swap(bytes);
    Tell(watch, kDecipheredShare);
    return Import(*text, watch);
}

RuleFiles::Imported RuleFiles::Import(const std::string& exportText, const ImportWatch& watch) {
    using Outcome = Imported::Outcome;
    const Imported tooMany = Refused(L"子规则多于 " + std::to_wstring(rule_export::kMaxSubRules) +
                                     L" 个，超出一个规则所能包含的数量");
    bool overBound = false;
    serialize_utf8 root;
    // overBound splits a failed load in two: a tree beyond the bound is refused with the number
    // allowed, anything else is unreadable.
    if (!rule_export::LoadTree(exportText, root, &overBound))
        return overBound ? tooMany : Ended(Outcome::kUnreadable);
    if (root.get_name() == "RULE") {
        // A received rule node: its export form.
        const std::string received = ReceivedRuleExport(root);
        if (received.empty())
            return Ended(Outcome::kUnreadable);
        if (!rule_export::LoadTree(received, root, &overBound))
            return overBound ? tooMany : Ended(Outcome::kUnreadable);
    }
    // Every size is checked before a part is decoded.
    std::optional<rule_export::Parts> parts =
        rule_export::Read(root, [&watch](size_t done, size_t count) {
            // Decoding moves the progress from 100 to 400: with 5 of 20 parts done it is 100 + 300
            // * 5 / 20 = 175.
            Tell(watch, kDecipheredShare +
                            static_cast<int>((kDecodedShare - kDecipheredShare) * done / count));
            return !Stopped(watch);
        });
    if (!parts)
        return Ended(Outcome::kUnreadable);
    if (parts->mainTooLarge)
        return Refused(L"主规则 (MainRule) 大于 " + Megabytes(2 * rule_export::kMaxSubRule));
    RHData head;
    if (!LoadRuleHead(parts->mainRule, head))
        return Refused(L"主规则 (MainRule) 无法读取");
    // Only the answer counts here, so no output is passed; a name whose folders cannot be made is
    // refused before anything is stored.
    if (!rule_placement::SplitName(head.RULE_NAME, nullptr))
        return Refused(L"主规则 (MainRule) 名称中的文件夹无法建立");
    // Its core is stored as a sub-rule is, within the same bounds.
    const std::string mainCore = RuleCoreText(parts->mainRule);
    if (mainCore.empty())
        return Refused(L"主规则 (MainRule) 无法读取");
    if (mainCore.size() < rule_export::kMinSubRule)
        return Refused(L"主规则 (MainRule) 的设置小于 " + SmallestPart());
    if (mainCore.size() > rule_export::kMaxSubRule)
        return Refused(L"主规则 (MainRule) 的设置大于 " + Megabytes(rule_export::kMaxSubRule));
    // Stands after the main rule's checks and before those of the sub-rules: a faulty main rule is
    // named even when a stop was asked, while a stopped decoding ends here without a verdict on
    // the sub-rules.
    if (parts->stopped)
        return Ended(Outcome::kStopped);
    if (parts->badSubRule) {
        const std::wstring name = L"子规则 " + SubRuleName(*parts->badSubRule);
        switch (parts->badSubRuleFault) {
            case rule_export::PartFault::kTooLarge:
                return Refused(name + L" 大于 " + Megabytes(rule_export::kMaxSubRule));
            case rule_export::PartFault::kTooSmall:
                return Refused(name + L" 小于 " + SmallestPart());
            case rule_export::PartFault::kNone:
            case rule_export::PartFault::kUnreadable:
                break;
        }
        return Refused(name + L" 无法读取");
    }
    // Taken before the core joins the list, so it is also the core's index: with 3 sub-rules,
    // texts 0 to 2 are the sub-rules and text 3 is the core. A refused index of 3 therefore names
    // the main rule.
    const size_t count = parts->subRules.size();
    std::vector<std::string> texts = std::move(parts->subRules);
    // The main rule's core, as the rule tree stores it, goes with them.
    texts.push_back(mainCore);

    // The total includes the core. Storing moves the progress from 400 to 1000: 1 of 4 texts done
    // gives 400 + 600 * 1 / 4 = 550.
    const MapBatch stored = SaveAllToMap(texts, [&watch](size_t done, size_t total) {
        if (total > 0)
            Tell(watch, kDecodedShare + static_cast<int>((1000 - kDecodedShare) * done / total));
        return !Stopped(watch);
    });
    switch (stored.outcome) {
        case MapBatch::Outcome::kStored: {
            Imported result = Ended(Outcome::kImported);
            result.mainRule = std::move(parts->mainRule);
            return result;
        }
        case MapBatch::Outcome::kStopped:
            return Ended(Outcome::kStopped);
        case MapBatch::Outcome::kRefused:
            return Refused(stored.refused < count
                               ? L"子规则 " + SubRuleName(stored.refused) + L" 无法保存"
                               : std::wstring(L"主规则 (MainRule) 无法保存"));
        case MapBatch::Outcome::kFailed:
            break;
    }
    Imported result = Ended(Outcome::kNotStored);
    result.failure = L"规则 " + head.RULE_NAME +
                     (count == 0 ? std::wstring(L" 没有保存，")
                                 : L" 及其 " + std::to_wstring(count) + L" 个子规则都没有保存，") +
                     WriteFailureText(stored.failure);
    return result;
}

bool RuleFiles::ImportExport(const std::string& exportText, std::string* mainRuleText,
                             std::wstring* failure) {
    Imported result = Import(exportText);
    if (failure)
        *failure = std::move(result.failure);
    if (result.outcome != Imported::Outcome::kImported)
        return false;
    *mainRuleText = std::move(result.mainRule);
    return true;
}

bool RuleFiles::ImportRuleExport(const std::string& exportText, std::string* mainRuleText) {
    return ImportExport(exportText, mainRuleText, nullptr);
}

bool RuleFiles::ExportCommand(iRule& ruleHead, const ExportName& exportName) {
    std::string exportText;
    std::wstring name;
    if (!BuildRuleExport(ruleHead, &exportText, &name, exportName))
        return false;
    std::wstring proposed = name;
    // The rule's name is a folder path, and a '/' in a file name would be taken for a folder, so
    // "A/B" is proposed as "A_B".
    for (wchar_t& c : proposed) {
        if (c == L'/')
            c = L'_';
    }
    std::string path = chooser_ ? chooser_->ChooseSavePath(proposed) : std::string();
    if (path.empty())
        return false;
    // The file once, and why in the user's words (a folder at its name, or the system's reason).
    const auto refuse = [&path](int error) {
        plat::MessageBox(L"无法写入文件：" + Utf8ToWide(path) + L"\n" +
                             (error == EISDIR ? std::wstring(L"这是一个文件夹，不是文件")
                                              : ErrnoReasonText(error)) +
                             L"。",
                         kExportCaption, plat::MB_ICONERROR);
        return false;
    };
    // A folder's path names no file: ".rule" would make a hidden file in it.
    if (path.back() == '/')
        return refuse(EISDIR);
    // The length is tested first, as size() - 5 would wrap around on a shorter path and compare
    // would throw. The case counts: "a.RULE" becomes "a.RULE.rule".
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".rule") != 0) {
        path += ".rule";
        // The file dialog asked before replacing the name chosen, not this one.
        struct stat existing {};
        // lstat and not stat: a symbolic link counts as a taken name even when its target does not
        // exist.
        if (::lstat(path.c_str(), &existing) == 0 &&
            plat::MessageBox(L"文件已存在：" + Utf8ToWide(path) + L"\n是否确认覆盖？",
                             kExportCaption, plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
            return false;
    }
    plat::PendingFile file(path);
    // Commit runs only after a successful Write; whichever fails, the reason is read from
    // file.Error().
    if (!file.Write(EncryptRuleText(exportText)) || !file.Commit())
        return refuse(file.Error());
    const std::wstring notice = L"规则 " + name + L" 已导出到 " + Utf8ToWide(path);
    BusSend<MSG_NOTICE_TEXT>(GetTivolkPtr(), &notice);
    return true;
}

bool RuleFiles::ImportCommand() {
    // Also true between the worker's end and the handling of its post, so a second import cannot
    // displace a result not yet taken.
    if (Importing()) {
        plat::MessageBox(L"正在导入规则，请等导入结束后再导入。", kImportCaption,
                         plat::MB_OK | plat::MB_ICONINFORMATION);
        return false;
    }
    const std::string path = chooser_ ? chooser_->ChooseOpenPath() : std::string();
    if (path.empty())
        return false;
    // Shared with the worker's lambda: if StopImport gives up waiting, the worker can still finish
    // on a live Run after run_ has let go of it.
    auto run = std::make_shared<Run>();
    run->path = path;
    run->receiver = receiver_.get();
    const bool started = worker_.Start([run](const ThreadHelper::StopSignal& signal) {
        ImportWatch watch;
        // Both lambdas capture by reference, which holds because ImportFile is done with them
        // before it returns.
        watch.stopped = [&signal] { return signal.Requested(); };
        watch.progress = [&run](int perMille) { run->progress.store(perMille); };
        Imported result;
        // A standard exception becomes an ordinary refusal, so that the end is still posted and
        // FinishImport can release run_.
        try {
            result = ImportFile(run->path, watch);
        } catch (const std::exception& e) {
            LogError("The import of a rule file failed: %s", e.what());
            result = Refused(L"规则文件无法处理");
        }
        // The receiver is tested and posted to under one lock, so StopImport cannot clear it in
        // between. Qt takes ownership of the posted event.
        std::lock_guard<std::mutex> lock(run->mutex);
        run->result = std::move(result);
        run->ended = true;
        if (run->receiver)
            QCoreApplication::postEvent(run->receiver, new QEvent(kImportEnded));
    });
    if (!started) {
        plat::MessageBox(L"导入失败：导入无法开始。", kImportCaption, plat::MB_ICONERROR);
        return false;
    }
    // Set only after a successful start. Should the worker have ended already, its event still
    // waits for this thread's event loop, and FinishImport then finds run_ set.
    run_ = std::move(run);
    return true;
}

int RuleFiles::ImportProgress() const {
    return run_ ? run_->progress.load() : -1;
}

// Reached from the posted event and from StopImport; whichever comes second finds run_ empty and
// returns.
void RuleFiles::FinishImport() {
    if (!run_)
        return;  // shown already (a close took it first)
    Imported result;
    {
        std::lock_guard<std::mutex> lock(run_->mutex);
        if (!run_->ended)
            return;
        result = std::move(run_->result);
    }
    // A copy, as reset() may destroy the Run. The lock's block has ended by now, so the mutex is
    // not destroyed while held.
    const std::string path = run_->path;
    // Released before anything is shown: if the end event is delivered while a message box is
    // open, it finds no run and shows nothing twice.
    run_.reset();
    ShowImported(result, path);
}

void RuleFiles::ShowImported(const Imported& result, const std::string& path) {
    using Outcome = Imported::Outcome;
    const std::wstring shown = Utf8ToWide(path);
    switch (result.outcome) {
        case Outcome::kImported:
            if (!addToTree_)
                plat::MessageBox(L"导入失败：规则无法加入规则树。", kImportCaption,
                                 plat::MB_ICONERROR);
            else
                addToTree_(result.mainRule, 1);  // which tells the user how the rule fared
            return;
        case Outcome::kStopped:
            return;
        case Outcome::kNotOpened:
            plat::MessageBox(L"无法打开文件：" + shown, kImportCaption, plat::MB_ICONERROR);
            return;
        case Outcome::kUnreadable:
            plat::MessageBox(L"无法读取规则文件，文件已损坏：" + shown, kImportCaption,
                             plat::MB_ICONERROR);
            return;
        case Outcome::kRefused:
        case Outcome::kNotStored:
            plat::MessageBox(L"导入失败：" + result.failure + L"。\n" + shown, kImportCaption,
                             plat::MB_ICONERROR);
            return;
    }
}

bool RuleFiles::StopImport() {
    // The worker has ended, so its result is taken here directly instead of waiting for the posted
    // event, which may not be delivered any more at the close. An import that had already
    // committed still reaches the tree this way.
    if (worker_.Stop()) {
        FinishImport();
        return true;
    }
    if (run_) {
        // Abandoned: its end is told to nobody.
        std::lock_guard<std::mutex> lock(run_->mutex);
        // The lock waits for a post in progress; afterwards the worker finds null and posts
        // nothing. An event queued before that finds run_ empty.
        run_->receiver = nullptr;
    }
    run_.reset();
    return false;
}
