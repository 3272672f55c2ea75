#pragma once
// Rule files (".rule"): a rule with every stored sub-rule it refers to, packed into one export
// tree and enciphered. The same export tree is what a rule sent to another user carries, and
// the importer also stores rules received from the service.
//
// Export tree (node tree text, written with the noise item):
//   "ExportRule"                       the root
//     "MainRule"   "data" = own base64 of the main rule text ("RULE" with "RH" and "CORE")
//     "SubRule_0", "SubRule_1", ...    "data" = own base64 of one stored sub-rule text
// The sub-rules are the texts of table "map" that the rule refers to (the rule's TouchKey on
// its head's COREMD6), in ascending key order; keys whose text is not stored are left out.
//
// File: the export tree's text followed by zero bytes up to the next multiple of 8, enciphered
// with the rule file key (EncryptRuleText); no header. Reading deciphers the whole file and
// ends the text at its first zero byte.
//
// The main rule's name is the rule's whole folder path and its name, as the rule tree gives it
// (CLeftRuleView::ExportName), so that the import puts it where it was.
//
// Import (ImportRuleExport) reads an export text, or a received rule node "RULE" (a rule text,
// or one holding an export; see app/shell/ReceivedRule.h). Every part is checked before
// anything is stored: the main rule's head must load with a name whose groups make a folder
// path (app/library/RulePlacement.h, SplitName), each sub-rule must decode to a text the
// map store takes (kMinSubRule to kMaxSubRule bytes); sub-rules after a gap in the numbering
// are ignored. A sub-rule the store refuses ends the import with the part named. Each stored
// sub-rule lands under the key it had at export (the store keys a text by its bytes).
//
// Commands (user-interface thread): ExportCommand asks for a path (file chooser), appends
// ".rule" when the path does not end with it (case matters) and writes the file whole (a file
// that cannot be written is reported); ImportCommand asks for a file, reads at most
// kMaxFileBytes, imports it and hands the main rule to the rule tree (import mode), which
// tells the user how the rule fared. A damaged file (not whole blocks, not an export) is
// reported as unreadable and changes nothing; a part that failed is named.
#include <functional>
#include <memory>
#include <string>

#include "app/shell/ReceivedRule.h"

class iRule;

// The file dialogs of the rule file commands; the program's runs QFileDialog through the
// platform's modal runner, tests answer with paths of their own. "" is a cancel.
class iRuleFileChooser {
public:
    virtual ~iRuleFileChooser() = default;
    virtual std::string ChooseSavePath(const std::wstring& proposedName) = 0;
    virtual std::string ChooseOpenPath() = 0;
};

// The chooser with the file dialogs ("Rule Files(*.rule)").
std::unique_ptr<iRuleFileChooser> MakeDialogRuleFileChooser();

class RuleFiles final : public iRuleImporter {
public:
    static constexpr size_t kMinSubRule = 8;
    static constexpr size_t kMaxSubRule = 0x100000;
    static constexpr size_t kMaxFileBytes = size_t{64} << 20;

    // Where an imported main rule goes: the rule tree's OnRuleArrived(text, 1), which tells the
    // user whether it was imported (and why not); true when it was.
    using AddToTree = std::function<bool(const std::string& ruleText, int kind)>;
    // The name an exported rule carries for the name the rule head gives it (the rule tree's
    // ExportName); missing: the head's name.
    using ExportName = std::function<std::wstring(const std::wstring& ruleName)>;

    RuleFiles(std::unique_ptr<iRuleFileChooser> chooser, AddToTree addToTree);

    // The current rule's export text and name; false for an empty rule text, a head that does
    // not load or an empty rule name.
    static bool BuildRuleExport(iRule& ruleHead, std::string* exportText, std::wstring* ruleName,
                                const ExportName& exportName = {});
    // Stores the sub-rules and gives the main rule text; false (with the failed part in
    // *failure, when given) when the text is not an export or a part could not be stored.
    static bool ImportExport(const std::string& exportText, std::string* mainRuleText,
                             std::wstring* failure);

    // iRuleImporter (the received-rule handler).
    bool ImportRuleExport(const std::string& exportText, std::string* mainRuleText) override;

    // Command 32825 on the current rule; true when a file was written.
    bool ExportCommand(iRule& ruleHead, const ExportName& exportName = {});
    // Command 32826; true when a rule was imported and added to the tree.
    bool ImportCommand();

private:
    std::unique_ptr<iRuleFileChooser> chooser_;
    AddToTree addToTree_;
};
