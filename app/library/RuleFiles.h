#pragma once
// Rule files (".rule"): a rule with every stored sub-rule it refers to, packed into one export
// tree and enciphered (the format: foundation/records/RuleExport.h). The same export tree is
// what a rule sent to another user carries, and the importer also stores rules received from
// the service. The sub-rules are the texts of table "map" that the rule refers to (the rule's
// TouchKey on its head's COREMD6), in ascending key order; keys whose text is not stored are
// left out.
//
// The main rule's name is the rule's whole folder path and its name, as the rule tree gives it
// (CLeftRuleView::ExportName), so that the import puts it where it was.
//
// Import (ImportRuleExport) reads an export text, or a received rule node "RULE" (a rule text,
// or one holding an export; see app/shell/ReceivedRule.h). Every part is checked before
// anything is stored: the main rule's head must load with a name whose groups make a folder
// path (app/library/RulePlacement.h, SplitName), each sub-rule must decode to a text the map
// store takes (rule_export::kMinSubRule to kMaxSubRule bytes); sub-rules after a gap in the
// numbering are ignored. A sub-rule the store refuses ends the import with the part named.
// Each stored sub-rule lands under the key it had at export (the store keys a text by its
// bytes).
//
// Commands (user-interface thread): ExportCommand asks for a path (file chooser), appends
// ".rule" when the path does not end with it (case matters; a name so made that is taken is
// replaced only when the user says so, as the chooser asked only about the name chosen) and
// writes the file whole (platform/base/RegularFile.h, PendingFile): a path that names no file
// (ending in '/') or a file that cannot be written is reported with the path and the reason,
// and leaves what was there; ImportCommand asks for a file, reads at most
// rule_export::kMaxFileBytes, imports it and hands the main rule to the rule tree (import mode). A
// damaged file (not whole blocks, not an export) is reported as unreadable and changes nothing; a
// part that failed is named.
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
    // Where an imported main rule goes: the rule tree's OnRuleArrived(text, 1).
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
