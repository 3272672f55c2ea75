#pragma once
// Functions on rule texts ("RULE" with the children "RH" and "CORE") and the shell's stores
// (ShellStores.h). Every function that needs a store gives "" or false without it. Texts from
// outside never make these functions throw: a head that cannot be read is a failure.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/bindings/ShellStores.h"
#include "foundation/records/RHData.h"

class serialize_utf8;

// The map store: the key of the stored text ("" without a store, or for a text the store
// refuses). A null node gives "". The key is given also when the text's row could not be
// written to data.db (the text reads under it in this run): *unwritten (when given) tells
// whether the row is in data.db (kNone) and else why not.
std::string SaveToMap(const std::string& text, plat::WriteFailure* unwritten = nullptr);
// Its text without noise.
std::string SaveNodeToMap(const serialize_utf8* node, plat::WriteFailure* unwritten = nullptr);
std::string ReadFromMap(const std::string& key);  // "" when missing
// Every text in one transaction, all or none (iMapStore::SaveMapDataAll); without a store
// kFailed, with nothing stored.
MapBatch SaveAllToMap(const std::vector<std::string>& texts, const iMapStore::GoOn& goOn = {});
void CountTouchedKey(const std::string& key);  // one more use of a stored key

// Writes the head as node "RH" and stores its text; returns the key (as SaveToMap, with
// kOther in *unwritten for a head that cannot be written as a node).
std::string SaveRHToMap(const RHData& head, plat::WriteFailure* unwritten = nullptr);

// A rule text's head (root "RULE", a first child "RH" and a child "CORE"), loaded for any id.
bool LoadRuleHead(const std::string& ruleText, RHData& head);
// The head's RULE_NAME; empty when the text does not load.
std::wstring GetRuleNameOfText(const std::string& ruleText);

// As LoadRuleHead, and the "CORE" node is stored: the head's COREMD6 becomes its key (which
// must have 32 characters).
bool SplitRuleText(const std::string& ruleText, RHData& head);
// The text that SplitRuleText and SaveRuleTreeToMap store for the rule's "CORE"; "" when the
// text is not a rule text.
std::string RuleCoreText(const std::string& ruleText);

// SplitRuleText on a tree already read; the rule name loses its leading groups in square
// brackets and the head is stored. Returns the head's key once the rows of the core and the
// head are in data.db; "" on failure: *unwritten (when given) is why a row was not written
// (also a text the store refuses), kNone for a tree that is no rule. A key whose row is not in
// data.db must never be kept anywhere that outlives the run.
std::string SaveRuleTreeToMap(serialize_utf8* ruleNode, plat::WriteFailure* unwritten = nullptr);

// The name without leading groups: while it begins with "[" and holds a "]" after its first
// character, it becomes the text after that "]" ("[2][a]Sums" -> "Sums", "[2] Sums" -> " Sums").
std::wstring StripNameGroups(std::wstring name);
// Takes up to `most` leading groups off the name as StripNameGroups counts them and returns
// what stood inside their brackets, in order: "[2][a]Sums" gives {"2", "a"} and leaves "Sums".
std::vector<std::wstring> TakeNameGroups(std::wstring& name, size_t most);

// The sample key of the head stored under the key; "" on any failure.
std::string GetRuleTTKey(const std::string& headKey);

// Raises the use count of a stored sample; false when missing or without a sample store.
bool AddRefSample(const std::string& key);

// The head stored under a map key, loaded for any id; false when missing or unreadable.
bool ReadStoredHead(const std::string& key, RHData& head);

// The rule text of a stored rule instance: "RULE" with a copy of the head node and of the
// "CORE" stored in the map store under the record's COREMD6; "" when that core is missing or
// is not a "CORE", or a copy is refused.
std::string StoredRuleText(const serialize_utf8& rh, const RHData& head);
// The same with the head node written from the record; "" when it cannot be written.
std::string StoredRuleText(const RHData& head);

// Rule files: the text with zero bytes added up to a multiple of 8 (at least 8 bytes),
// enciphered with the rule file key; and back, up to the first zero byte. A buffer whose
// length is not a multiple of 8 throws "Length must be 8 times".
std::string EncryptRuleText(const std::string& text);
std::string DecryptRuleText(const std::string& buffer);
// The same deciphered in pieces of kRuleTextPiece bytes, asking stopped() before each; "" when
// it said stop.
inline constexpr size_t kRuleTextPiece = size_t{1} << 20;
std::string DecryptRuleText(const std::string& buffer, const std::function<bool()>& stopped);
