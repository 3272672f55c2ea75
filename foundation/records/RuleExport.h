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
#include <optional>
#include <string>
#include <vector>

class serialize_utf8;

namespace rule_export {

// A sub-rule text the map store takes has kMinSubRule to kMaxSubRule bytes.
inline constexpr size_t kMinSubRule = 8;
inline constexpr size_t kMaxSubRule = 0x100000;
// The largest rule file a reader takes.
inline constexpr size_t kMaxFileBytes = size_t{64} << 20;

struct Parts {
    std::string mainRule;               // the main rule text, as decoded (not checked further)
    std::vector<std::string> subRules;  // SubRule_0, SubRule_1, ... up to the first bad one
    // The number of the first sub-rule whose text has not kMinSubRule to kMaxSubRule bytes
    // (a refused base64 text decodes to none); empty when every one has.
    std::optional<size_t> badSubRule;
};

// The export tree's text (with noise) of the main rule and its sub-rules, in their order.
std::string Make(const std::string& mainRule, const std::vector<std::string>& subRules);

// The parts of an export tree; nullopt when the root is not "ExportRule" or has no "MainRule".
std::optional<Parts> Read(const serialize_utf8& root);

// The export text of a rule file's bytes; nullopt for an empty file, one that is not whole
// blocks of 8, or one of more than kMaxFileBytes. The text itself is not checked.
std::optional<std::string> FileText(const std::string& bytes);

}  // namespace rule_export
