#pragma once
// The map store of the targets whose rules read it (the group and section combiners), filled
// from their input (testsupport/StoredRuleInput.h): the texts go into the store under their
// keys; the "RULE" child is what the engine's Init gets. The seed maker writes such inputs
// from the texts the project's writers stored (StoredRuleInput).
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/bindings/ShellStores.h"
#include "foundation/tree/serialize_utf8.h"
#include "testsupport/FakeStores.h"
#include "testsupport/StoredRuleInput.h"

namespace fuzz {

// A map store filled from an input: key -> text, as given. What a writer saves is kept under
// the stand-in store's key of its text (FakeMapStore::HashKey), as the seed maker's store
// keyed it.
class InputMapStore final : public iMapStore {
public:
    std::string ReadMapData(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto it = texts_.find(key);
        return it == texts_.end() ? std::string() : it->second;
    }
    std::string SaveMapData(const std::string& text,
                            plat::WriteFailure* unwritten = nullptr) override {
        if (unwritten)
            *unwritten = plat::WriteFailure::kNone;
        if (text.size() < 8 || text.size() > 0x100000)
            return std::string();
        const std::string key = FakeMapStore::HashKey(text);
        std::lock_guard<std::mutex> lock(mutex_);
        texts_[key] = text;
        return key;
    }
    MapBatch SaveMapDataAll(const std::vector<std::string>& texts, const GoOn&) override {
        MapBatch batch;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].size() < 8 || texts[i].size() > 0x100000) {
                batch.refused = i;
                return batch;  // all or none
            }
        }
        for (const std::string& text : texts)
            batch.keys.push_back(SaveMapData(text));
        batch.outcome = MapBatch::Outcome::kStored;
        return batch;
    }
    void CountTouchedKey(const std::string&) override {}
    void Put(const std::string& key, const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        texts_[key] = text;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> texts_;
};

// The map store of the process while it lives.
class StoreScope {
public:
    StoreScope() { g_pDbMap.store(&store); }
    ~StoreScope() { g_pDbMap.store(nullptr); }
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;
    InputMapStore store;
};

// Reads the input into root and the stored texts into the store; the "RULE" node, or null
// when the input is not of the form.
inline serialize_utf8* ReadStoredRule(const std::string& bytes, serialize_utf8& root,
                                      InputMapStore& store) {
    std::map<std::string, std::string> stored;
    serialize_utf8* rule = ReadStoredRuleInput(bytes, root, stored);
    for (const auto& [key, text] : stored)
        store.Put(key, text);
    return rule;
}

}  // namespace fuzz
