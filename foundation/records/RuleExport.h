#pragma once
// Rule exports: a rule with every stored sub-rule it refers to, packed into one export tree;
// rule files (".rule") hold it enciphered. 导出规则 writes them and 导入规则 reads them
// (app/library/RuleFiles.h), a rule sent to another user carries the same tree
// (app/shell/ReceivedRule.h), and rule_gen runs a rule file with its sub-rules.
//
// Export tree (node tree text, written with the noise item):
//   "ExportRule"                       the root
//     "MainRule"   "data" = own base64 of the main rule text ("RULE" with "RH" and "CORE")
//     "SubRule_0", "SubRule_1", ...    "data" = own base64 of one stored sub-rule text
// The sub-rules are the texts of table "map" that the rule refers to; each lands in a map
// store under the key it had at export, since the store keys a text by its bytes. Sub-rules
// after a gap in the numbering are ignored.
//
// File: the export tree's text followed by zero bytes up to the next multiple of 8, enciphered
// with the rule file key (EncryptRuleText); no header. Reading deciphers the whole file and
// ends the text at its first zero byte.
//
// Nothing here touches a store or a file; a tree or file from outside never makes these
// functions throw.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class serialize_utf8;

namespace rule_export {

// What one export may hold, near the most a teacher can build in the program, with a margin;
// readers refuse anything beyond it before they decode or store a part.
// - Sub-rules: the largest rule a teacher can build is a sheet of sections (rules/harvo): 100
//   sections of 12 rule instances each (as many as a group of rules/jelmin holds), each
//   instance a stored head and its stored core, and the sheet's own core: 2,401 sub-rules.
inline constexpr size_t kMaxSubRules = 3000;
// - A sub-rule is a text of the map store, which takes 8 bytes to 1 MB. The largest texts reach
//   its limit: a unit conversion rule (rules/brennic) of 20 rows over series of five units holds
//   66 KB, over 80 units 1 MB; a full sheet's core holds 200 KB.
inline constexpr size_t kMinSubRule = 8;
inline constexpr size_t kMaxSubRule = 0x100000;
// - A file holds its texts coded in base64: 64 MB hold 48 MB of texts, a full sheet whose
//   2,401 sub-rules hold 20 KB each on average.
inline constexpr size_t kMaxFileBytes = size_t{64} << 20;
// The nodes of the largest export tree: the root, the main rule and every sub-rule.
inline constexpr size_t kMaxExportNodes = kMaxSubRules + 2;
// The longest coded text of a sub-rule: kMaxSubRule bytes in base64.
inline constexpr size_t kMaxCodedSubRule = (kMaxSubRule + 2) / 3 * 4;
// - The main rule is a head and a core (a text of the map store): its coded text may be as long
//   as two sub-rules of the largest size.
inline constexpr size_t kMaxCodedMainRule = 2 * kMaxCodedSubRule;

// Why a part cannot be taken: the bound it passed, or that it does not read.
enum class PartFault {
    kNone,
    kTooLarge,    // more bytes than its bound, or a coded text longer than that bound takes
    kTooSmall,    // a text of fewer than kMinSubRule bytes (a sub-rule)
    kUnreadable,  // no coded text, or one the system's base64 refuses (it decodes to nothing)
};

struct Parts {
    // The main rule text, as decoded (not checked further); "" when it has no text or one
    // longer than a head and a core of the largest size take (mainTooLarge).
    std::string mainRule;
    bool mainTooLarge = false;  // its coded text is longer than kMaxCodedMainRule: nothing read
    std::vector<std::string> subRules;  // SubRule_0, SubRule_1, ... up to the first bad one
    // The number of the first sub-rule that cannot be taken, and why; empty when every one can.
    // Every coded text is measured before one is decoded: the first longer than
    // kMaxCodedSubRule is the bad one (kTooLarge); else the first whose text does not decode
    // (kUnreadable) or has not kMinSubRule to kMaxSubRule bytes (kTooSmall, kTooLarge).
    std::optional<size_t> badSubRule;
    PartFault badSubRuleFault = PartFault::kNone;
    bool stopped = false;  // goOn asked to stop: the parts are not whole
};

// Asked before each sub-rule is decoded (done: the sub-rules decoded, of count); false stops
// the reading.
using GoOn = std::function<bool(size_t done, size_t count)>;

// The export tree's text (with noise) of the main rule and its sub-rules, in their order; ""
// when a text cannot be held by the tree.
std::string Make(const std::string& mainRule, const std::vector<std::string>& subRules);

// Loads an export text into root with at most kMaxExportNodes nodes; false for a text that is
// no node tree, or (with *tooMany set) one of more nodes.
bool LoadTree(const std::string& text, serialize_utf8& root, bool* tooMany = nullptr);

// The sub-rule nodes of an export tree in their numbering ("SubRule_0", "SubRule_1", ... as
// std::to_string writes the number), up to the first number missing; of two children of one
// name the first counts. Linear in the number of children.
std::vector<const serialize_utf8*> SubRuleNodes(const serialize_utf8& root);

// A node's coded "data" text, without a copy; null when it has none.
const std::string* CodedData(const serialize_utf8& node);

// The parts of an export tree; nullopt when the root is not "ExportRule" or has no "MainRule".
std::optional<Parts> Read(const serialize_utf8& root, const GoOn& goOn = {});

// The export text of a rule file's bytes; nullopt for an empty file, one that is not whole
// blocks of 8, one of more than kMaxFileBytes, or when stopped (asked while deciphering) says
// so. The text itself is not checked.
std::optional<std::string> FileText(const std::string& bytes,
                                    const std::function<bool()>& stopped = {});

}  // namespace rule_export
