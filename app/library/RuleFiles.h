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
// Bounds: what one import may hold (rule_export::kMaxSubRules, kMinSubRule to kMaxSubRule,
// kMaxCodedMainRule, kMaxFileBytes of foundation/records/RuleExport.h), near the most a teacher
// can build in the program, with a margin. Anything beyond them is refused at once, before it is
// decoded or stored (a sub-rule's text once it is decoded), and the refusal says which bound was
// passed: too many sub-rules, a sub-rule too large or too small (named), the main rule or its
// core too large, the file too large. The box names the file once.
//
// Import (Import, ImportFile, ImportExport) reads an export text, or a received rule node
// "RULE" (a rule text, or one holding an export; see app/shell/ReceivedRule.h). Every part is
// checked before anything is stored, and the first that fails ends the import with nothing
// stored: a file larger than kMaxFileBytes (before it is read); a file that is not whole blocks
// or not an export (unreadable); an export tree of more nodes than a main rule and
// kMaxSubRules sub-rules make (before a part is decoded); the main rule's head, which must
// load with a name whose groups make a folder path (app/library/RulePlacement.h, SplitName),
// and whose core must have kMinSubRule to kMaxSubRule bytes; each sub-rule, whose coded text
// must not be longer than a sub-rule of kMaxSubRule bytes needs (before it is decoded) and
// which must decode (else it cannot be read) to kMinSubRule to kMaxSubRule bytes.
// Sub-rules after a gap in the numbering are ignored. Then every sub-rule and the main rule's
// "CORE" text (what the rule tree stores of it, RuleCoreText) are stored in one transaction of
// the map store (SaveAllToMap): all of them or none. A write the store refuses ends the import
// with nothing stored and its reason; so does a stop. Each stored sub-rule lands under the key
// it had at export (the store keys a text by its bytes).
//
// Commands (user-interface thread): ExportCommand asks for a path (file chooser), appends
// ".rule" when the path does not end with it (case matters; a name so made that is taken is
// replaced only when the user says so, as the chooser asked only about the name chosen) and
// writes the file whole (platform/base/RegularFile.h, PendingFile): a path that names no file
// (ending in '/') or a file that cannot be written is reported with the path and the reason in
// the user's words (ErrnoReasonText), and leaves what was there; ImportCommand asks for a file
// and runs its import on the worker thread of the rule files (ThreadHelper): reading,
// deciphering, checks, decoding
// and the store's transaction run there while the window stays usable (ImportProgress tells
// how far it is). Once the store has answered, the result is shown on the user-interface
// thread: the main rule goes to the rule tree (import mode), which tells the user how the
// rule fared; a damaged file is reported as
// unreadable, a refused part is named, a refused write is told with what was not kept and
// why. One import runs at a time: the command meanwhile tells the user to wait. StopImport
// ends a running import at the program's close.
//
// Threads: the commands, BuildRuleExport (it asks the rule head), Importing, ImportProgress,
// StopImport and the result on the user-interface thread; Import, ImportFile and ImportExport
// on any thread (they use the map store, which locks itself).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/ReceivedRule.h"
#include "foundation/tasks/ThreadHelper.h"

class QObject;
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
    // What an import gives.
    struct Imported {
        enum class Outcome {
            kImported,    // every sub-rule is stored; mainRule is the rule for the tree
            kNotOpened,   // the file cannot be opened
            kUnreadable,  // not a rule file, or not an export: damaged
            kRefused,     // a part is refused at its check (failure names it)
            kNotStored,   // the store refused the write (failure: what was not kept, why)
            kStopped,     // a stop ended it
        };
        Outcome outcome = Outcome::kUnreadable;
        std::string mainRule;
        std::wstring failure;
    };
    // What an import asks and tells while it runs (any thread): whether to stop, and how far
    // it is (per mille). Either may be empty.
    struct ImportWatch {
        std::function<bool()> stopped;
        std::function<void(int perMille)> progress;
    };

    // Where an imported main rule goes: the rule tree's OnRuleArrived(text, 1), which tells the
    // user whether it was imported (and why not); true when it was.
    using AddToTree = std::function<bool(const std::string& ruleText, int kind)>;
    // The name an exported rule carries for the name the rule head gives it (the rule tree's
    // ExportName); missing: the head's name.
    using ExportName = std::function<std::wstring(const std::wstring& ruleName)>;

    RuleFiles(std::unique_ptr<iRuleFileChooser> chooser, AddToTree addToTree);
    ~RuleFiles();  // StopImport

    // The current rule's export text and name; false for an empty rule text, a head that does
    // not load or an empty rule name.
    static bool BuildRuleExport(iRule& ruleHead, std::string* exportText, std::wstring* ruleName,
                                const ExportName& exportName = {});
    // The import of an export text, and of a rule file (read, checked and deciphered first).
    static Imported Import(const std::string& exportText, const ImportWatch& watch = {});
    static Imported ImportFile(const std::string& path, const ImportWatch& watch = {});
    // Import of an export text: true with the main rule text, or false (the failed part in
    // *failure, when given; empty when the text is not an export).
    static bool ImportExport(const std::string& exportText, std::string* mainRuleText,
                             std::wstring* failure);

    // iRuleImporter (the received-rule handler).
    bool ImportRuleExport(const std::string& exportText, std::string* mainRuleText) override;

    // Command 32825 on the current rule; true when a file was written.
    bool ExportCommand(iRule& ruleHead, const ExportName& exportName = {});
    // Command 32826; true when a file was chosen and its import started.
    bool ImportCommand();
    // True from the start of an import until its result has been shown.
    bool Importing() const { return run_ != nullptr; }
    // The running import's progress (per mille); -1 when none runs.
    int ImportProgress() const;
    // The program's close: a running import is asked to stop and waited for at most the stop
    // wait (ThreadHelper::kStopWait); it rolls back what it began to store. An import whose
    // store had already committed goes to the rule tree as its end would. Later commands
    // start no import. False when the import did not end in time (it is abandoned).
    bool StopImport();

private:
    struct Run;
    class Receiver;

    // The end of the running import, once its worker has posted it (user-interface thread).
    void FinishImport();
    void ShowImported(const Imported& result, const std::string& path);

    std::unique_ptr<iRuleFileChooser> chooser_;
    AddToTree addToTree_;
    std::unique_ptr<QObject> receiver_;  // the worker's post of an import's end arrives here
    std::shared_ptr<Run> run_;           // the import from its start until it is shown
    ThreadHelper worker_;
};
