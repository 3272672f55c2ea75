/*
 * Splits rule texts into a head and a core, stores both, and joins them again. On the way in,
 * SplitRuleTree stores the core and puts its key into the head's COREMD6, and SaveRuleTreeToMap
 * then stores the head; on the way out, StoredRuleText reads the core by that key and joins it to
 * the head. The map and sample stores are global pointers loaded anew in each call that needs
 * them, so a missing store becomes an empty result or a failure. Enciphering and deciphering rule
 * text work on the bytes alone and use no store.
 */
#include "foundation/records/RuleText.h"

#include <algorithm>
#include <cstdint>

#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/tree/serialize_utf8.h"

namespace {

constexpr size_t kKeyLength = 32;

// The head and core nodes of a rule tree: root "RULE", its first child "RH", a child "CORE".
bool RuleParts(serialize_utf8* root, serialize_utf8** head, serialize_utf8** core) {
    if (!root || root->get_name() != "RULE")
        return false;
    *head = root->find_child("RH");
    *core = root->find_child("CORE");
    return *head && *core;
}

// Loads a head; a broken fraction in a text from outside fails the load instead of throwing.
bool LoadHead(RHData& head, serialize_utf8* node, long id) {
    try {
        return head.Load(node, id);
    } catch (int) {
        return false;
    }
}

bool SplitRuleTree(serialize_utf8* root, RHData& head, plat::WriteFailure* unwritten = nullptr) {
    serialize_utf8* rh = nullptr;
    serialize_utf8* core = nullptr;
    if (!RuleParts(root, &rh, &core))
        return false;
    // The core is stored before the head is read, so a false from LoadHead below can come after
    // the core already went to the store. The length check also catches the empty key of a save
    // that failed.
    const std::string coreKey = SaveNodeToMap(core, unwritten);
    if (coreKey.size() != kKeyLength)
        return false;
    if (!LoadHead(head, rh, 0))
        return false;
    // Set after the load, so nothing the load does to the head can replace the key just obtained.
    head.COREMD6 = coreKey;
    return true;
}

}  // namespace

bool ReadStoredHead(const std::string& key, RHData& head) {
    serialize_utf8 node;
    if (!node.load(ReadFromMap(key)))
        return false;
    return LoadHead(head, &node, 0);
}

std::string SaveToMap(const std::string& text, plat::WriteFailure* unwritten) {
    // Starts as kOther so that a missing store, which leaves it untouched, is reported as a
    // failure and not as a written row.
    plat::WriteFailure failure = plat::WriteFailure::kOther;
    iMapStore* store = g_pDbMap.load();
    std::string key = store ? store->SaveMapData(text, &failure) : std::string();
    // An empty key together with kNone would tell the caller that the row was written; kRefused
    // keeps the two results consistent.
    if (key.empty() && failure == plat::WriteFailure::kNone)
        failure = plat::WriteFailure::kRefused;
    // Reported with a usable key too: a caller that needs the row on disk has to look at the
    // reason, not just at whether the key is empty.
    if (unwritten)
        *unwritten = failure;
    return key;
}

std::string SaveNodeToMap(const serialize_utf8* node, plat::WriteFailure* unwritten) {
    if (!node) {
        if (unwritten)
            *unwritten = plat::WriteFailure::kOther;
        return std::string();
    }
    return SaveToMap(node->generate(false), unwritten);
}

MapBatch SaveAllToMap(const std::vector<std::string>& texts, const iMapStore::GoOn& goOn) {
    if (iMapStore* store = g_pDbMap.load())
        return store->SaveMapDataAll(texts, goOn);
    MapBatch none;
    none.outcome = MapBatch::Outcome::kFailed;
    none.error = "no map store";
    none.failure = plat::WriteFailure::kOther;
    return none;
}

std::string ReadFromMap(const std::string& key) {
    iMapStore* store = g_pDbMap.load();
    return store ? store->ReadMapData(key) : std::string();
}

void CountTouchedKey(const std::string& key) {
    if (iMapStore* store = g_pDbMap.load())
        store->CountTouchedKey(key);
}

std::string SaveRHToMap(const RHData& head, plat::WriteFailure* unwritten) {
    serialize_utf8 node("RH");
    try {
        head.Generate(&node);
    } catch (int) {
        if (unwritten)
            *unwritten = plat::WriteFailure::kOther;
        return std::string();
    }
    return SaveNodeToMap(&node, unwritten);
}

bool LoadRuleHead(const std::string& ruleText, RHData& head) {
    serialize_utf8 root;
    serialize_utf8* rh = nullptr;
    serialize_utf8* core = nullptr;
    // The parts are looked up only after a successful load, and both pointers are used only while
    // the local root is alive.
    if (!root.load(ruleText) || !RuleParts(&root, &rh, &core))
        return false;
    return LoadHead(head, rh, 0);
}

std::wstring GetRuleNameOfText(const std::string& ruleText) {
    RHData head;
    return LoadRuleHead(ruleText, head) ? head.RULE_NAME : std::wstring();
}

bool SplitRuleText(const std::string& ruleText, RHData& head) {
    serialize_utf8 root;
    // No reason is asked for here, so true means that the core got a key of the right length, not
    // that its row was written.
    return root.load(ruleText) && SplitRuleTree(&root, head);
}

std::string RuleCoreText(const std::string& ruleText) {
    serialize_utf8 root;
    serialize_utf8* rh = nullptr;
    serialize_utf8* core = nullptr;
    if (!root.load(ruleText) || !RuleParts(&root, &rh, &core))
        return std::string();
    return core->generate(false);  // as SaveNodeToMap stores it
}

std::vector<std::wstring> TakeNameGroups(std::wstring& name, size_t most) {
    std::vector<std::wstring> groups;
    while (groups.size() < most && !name.empty() && name[0] == L'[') {
        // The search starts behind the opening bracket. Without a closing one the loop ends and
        // the name keeps its rest: "[1][b" gives {"1"} and leaves "[b".
        const size_t close = name.find(L']', 1);
        if (close == std::wstring::npos)
            break;
        // For "[12]A" close is 3: two characters from index 1 give "12", and erasing four leaves
        // "A". "[]A" gives an empty group, which still counts towards the limit.
        groups.push_back(name.substr(1, close - 1));
        name.erase(0, close + 1);
    }
    return groups;
}

std::wstring StripNameGroups(std::wstring name) {
    // SIZE_MAX stands for no limit; the loop still ends, as each pass removes at least the two
    // brackets.
    TakeNameGroups(name, SIZE_MAX);
    return name;
}

std::string SaveRuleTreeToMap(serialize_utf8* ruleNode, plat::WriteFailure* unwritten) {
    // kNone until a row is not written: then why.
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    // Every exit after this point goes through here. It reads failure at the moment of the call,
    // so a key whose row was not written is dropped and its reason handed on.
    const auto done = [&](std::string key) {
        if (unwritten)
            *unwritten = failure;
        return failure == plat::WriteFailure::kNone ? std::move(key) : std::string();
    };
    RHData head;
    // Both checks are needed: the split can succeed with a core whose row was not written.
    // Stopping here keeps a head from being stored that refers to such a core.
    if (!SplitRuleTree(ruleNode, head, &failure) || failure != plat::WriteFailure::kNone)
        return done(std::string());
    // Must come before Generate, so that the stored text and its key belong to the name without
    // groups.
    head.RULE_NAME = StripNameGroups(head.RULE_NAME);
    serialize_utf8 node("RH");
    try {
        head.Generate(&node);
    } catch (int) {
        return done(std::string());  // a head that cannot be written: no rule
    }
    std::string key = SaveNodeToMap(&node, &failure);
    return done(std::move(key));
}

std::string GetRuleTTKey(const std::string& headKey) {
    RHData head;
    return ReadStoredHead(headKey, head) ? head.GetTTKey() : std::string();
}

bool AddRefSample(const std::string& key) {
    iSampleStore* store = g_pDbSample.load();
    return store ? store->AddRefSample(key) : false;
}

std::string EncryptRuleText(const std::string& text) {
    std::string buffer = BlowfishPad(text);
    // Guarantees at least one block to encipher, even when padding yields nothing.
    if (buffer.empty())
        buffer.assign(Blowfish::kBlockSize, '\0');
    Blowfish cipher;
    cipher.SetKey(kRuleFileKey);
    auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
    cipher.Encrypt(static_cast<int>(buffer.size()), bytes, bytes);
    return buffer;
}

std::string DecryptRuleText(const std::string& buffer) {
    // The empty function tests false in the loop, so this form cannot be stopped.
    return DecryptRuleText(buffer, {});
}

std::string DecryptRuleText(const std::string& buffer, const std::function<bool()>& stopped) {
    std::string plain = buffer;
    Blowfish cipher;
    cipher.SetKey(kRuleFileKey);
    auto* bytes = reinterpret_cast<unsigned char*>(plain.data());
    // Each Decrypt call gets one piece, so a piece must not end inside a block.
    static_assert(kRuleTextPiece % Blowfish::kBlockSize == 0, "pieces of whole blocks");
    for (size_t at = 0; at < plain.size(); at += kRuleTextPiece) {
        if (stopped && stopped())
            return std::string();
        // The last piece may be shorter: 2500000 bytes are done as 1048576, 1048576 and 402848,
        // with stopped asked three times.
        const size_t length = std::min(kRuleTextPiece, plain.size() - at);
        cipher.Decrypt(static_cast<int>(length), bytes + at, bytes + at);
    }
    return BlowfishUnpad(bytes, plain.size());
}

std::string StoredRuleText(const serialize_utf8& rh, const RHData& head) {
    serialize_utf8 core;
    // The name check keeps a stored text of another kind, reached through a wrong key, from ending
    // up as the rule's core.
    if (!core.load(ReadFromMap(head.COREMD6)) || core.get_name() != "CORE")
        return std::string();
    serialize_utf8 root("RULE");
    // A head the text form cannot hold whole gives no text rather than a rule without it.
    if (!root.add_child_copy(&rh) || !root.add_child_copy(&core))
        return std::string();
    return root.generate(false);
}

std::string StoredRuleText(const RHData& head) {
    serialize_utf8 rh("RH");
    try {
        head.Generate(&rh);
    } catch (int) {
        return std::string();
    }
    return StoredRuleText(rh, head);
}
