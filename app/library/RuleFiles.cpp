#include "app/library/RuleFiles.h"

#include <QFileDialog>
#include <cerrno>
#include <set>
#include <vector>

#include "app/library/RulePlacement.h"
#include "app/shell/ReceivedRule.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/OwnBase64.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusSend.h"
#include "platform/base/RegularFile.h"
#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "platform/ui/FileDialogs.h"
#include "rulecommon/interface/iRule.h"

namespace {

const wchar_t* const kExportCaption = L"导出规则";
const wchar_t* const kImportCaption = L"导入规则";

std::wstring SubRuleName(size_t index) {
    return L"SubRule_" + std::to_wstring(index);
}

class DialogRuleFileChooser final : public iRuleFileChooser {
public:
    std::string ChooseSavePath(const std::wstring& proposedName) override {
        QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Rule Files(*.rule)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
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

std::unique_ptr<iRuleFileChooser> MakeDialogRuleFileChooser() {
    return std::make_unique<DialogRuleFileChooser>();
}

RuleFiles::RuleFiles(std::unique_ptr<iRuleFileChooser> chooser, AddToTree addToTree)
    : chooser_(std::move(chooser)), addToTree_(std::move(addToTree)) {}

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
        if (!named.empty() && named != head.RULE_NAME) {
            head.RULE_NAME = named;
            text = StoredRuleText(head);
            if (text.empty())
                return false;
        }
    }
    std::set<std::string> keys;
    ruleHead.TouchKey(head.COREMD6, keys);
    serialize_utf8 root("ExportRule");
    root.add_child("MainRule")->set_attr("data", OwnBase64Encode(text));
    size_t index = 0;
    for (const std::string& key : keys) {
        const std::string sub = ReadFromMap(key);
        if (sub.empty())
            continue;  // nothing stored under the key: no part to carry
        const std::string name = "SubRule_" + std::to_string(index++);
        root.add_child(name)->set_attr("data", OwnBase64Encode(sub));
    }
    *exportText = root.generate(true);
    *ruleName = head.RULE_NAME;
    return true;
}

bool RuleFiles::ImportExport(const std::string& exportText, std::string* mainRuleText,
                             std::wstring* failure) {
    if (failure)
        failure->clear();
    serialize_utf8 root;
    if (!root.load(exportText))
        return false;
    if (root.get_name() == "RULE") {
        // A received rule node: its export form.
        const std::string received = ReceivedRuleExport(root);
        if (received.empty() || !root.load(received))
            return false;
    }
    if (root.get_name() != "ExportRule")
        return false;
    const serialize_utf8* main = root.find_child("MainRule");
    if (!main)
        return false;
    const std::string mainText = OwnBase64Decode(main->get_attr("data"));
    RHData head;
    if (!LoadRuleHead(mainText, head)) {
        if (failure)
            *failure = L"主规则 (MainRule) 无法读取";
        return false;
    }
    if (!rule_placement::SplitName(head.RULE_NAME, nullptr)) {
        if (failure)
            *failure = L"主规则 (MainRule) 名称中的文件夹无法建立";
        return false;
    }
    // Every sub-rule is checked before one is stored.
    std::vector<std::string> subs;
    for (size_t i = 0;; ++i) {
        const serialize_utf8* node = root.find_child("SubRule_" + std::to_string(i));
        if (!node)
            break;
        std::string sub = OwnBase64Decode(node->get_attr("data"));
        if (sub.size() < kMinSubRule || sub.size() > kMaxSubRule) {
            if (failure)
                *failure = L"子规则 " + SubRuleName(i) + L" 无法读取";
            return false;
        }
        subs.push_back(std::move(sub));
    }
    for (size_t i = 0; i < subs.size(); ++i) {
        if (SaveToMap(subs[i]).empty()) {
            if (failure)
                *failure = L"子规则 " + SubRuleName(i) + L" 无法保存";
            return false;
        }
    }
    *mainRuleText = mainText;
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
    for (wchar_t& c : proposed) {
        if (c == L'/')
            c = L'_';
    }
    std::string path = chooser_ ? chooser_->ChooseSavePath(proposed) : std::string();
    if (path.empty())
        return false;
    if (path.size() < 5 || path.compare(path.size() - 5, 5, ".rule") != 0)
        path += ".rule";
    plat::PendingFile file(path);
    if (!file.Write(EncryptRuleText(exportText)) || !file.Commit()) {
        plat::MessageBox(L"无法写入文件：" + Utf8ToWide(path), kExportCaption, plat::MB_ICONERROR);
        return false;
    }
    const std::wstring notice = L"规则 " + name + L" 已导出到 " + Utf8ToWide(path);
    BusSend<MSG_NOTICE_TEXT>(GetTivolkPtr(), &notice);
    return true;
}

bool RuleFiles::ImportCommand() {
    const std::string path = chooser_ ? chooser_->ChooseOpenPath() : std::string();
    if (path.empty())
        return false;
    const std::wstring shown = Utf8ToWide(path);
    std::string bytes;
    const int error = plat::ReadRegularFile(path, kMaxFileBytes, bytes);
    const bool tooLarge = error == EFBIG;
    if (error != 0 && !tooLarge) {
        plat::MessageBox(L"无法打开文件：" + shown, kImportCaption, plat::MB_ICONERROR);
        return false;
    }
    const std::wstring damaged = L"无法读取规则文件，文件已损坏：" + shown;
    if (tooLarge || bytes.empty() || bytes.size() % Blowfish::kBlockSize != 0) {
        plat::MessageBox(damaged, kImportCaption, plat::MB_ICONERROR);
        return false;
    }
    std::string mainRule;
    std::wstring failure;
    if (!ImportExport(DecryptRuleText(bytes), &mainRule, &failure)) {
        plat::MessageBox(failure.empty() ? damaged : L"导入失败：" + failure + L"。\n" + shown,
                         kImportCaption, plat::MB_ICONERROR);
        return false;
    }
    if (!addToTree_) {
        plat::MessageBox(L"导入失败：规则无法加入规则树。", kImportCaption, plat::MB_ICONERROR);
        return false;
    }
    return addToTree_(mainRule, 1);  // which tells the user how the rule fared
}
