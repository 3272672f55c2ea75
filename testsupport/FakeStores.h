#pragma once
// In-memory stand-ins for the shell's map store and sample store.
#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/ShellStores.h"

// The map store as the rules and the library see it: every read and save counts a use, Purge
// drops the unused entries as a new start of the program does. Like the program's store it
// refuses texts of fewer than 8 or more than 0x100000 bytes, every save while refuseSaves is
// set and the save of a text refusesWrite refuses. While unwritten is other than kNone, a save
// keeps the text (it reads in this run) but answers that its row could not be written, as the
// program's store does when data.db refuses the write; Unwritten() then counts the text among
// those a new start would not find. Keys come from the key function (by default a hash of the
// text). A batch is stored whole or not at all: it fails, as a write the database refuses, when
// refuseSaves is set, refusesWrite refuses one of its texts or unwritten is other than kNone;
// onBatch runs first on the batch's thread, with the batch's goOn.
class FakeMapStore final : public iMapStore {
public:
    struct Entry {
        std::string text;
        int uses = 0;
        bool unwritten = false;  // saved while writes failed
    };
    using KeyOf = std::function<std::string(const std::string& text)>;

    explicit FakeMapStore(KeyOf keyOf = HashKey) : keyOf_(std::move(keyOf)) {}

    std::string ReadMapData(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(key);
        if (it == entries_.end())
            return std::string();
        ++it->second.uses;
        return it->second.text;
    }
    std::string SaveMapData(const std::string& text,
                            plat::WriteFailure* failure = nullptr) override {
        if (failure)
            *failure = plat::WriteFailure::kNone;
        if (text.size() < 8 || text.size() > 0x100000 || refuseSaves ||
            (refusesWrite && refusesWrite(text))) {
            if (failure)
                *failure = plat::WriteFailure::kRefused;
            return std::string();
        }
        const std::string key = keyOf_(text);
        std::lock_guard<std::mutex> lock(mutex_);
        Entry& entry = entries_[key];
        const bool stored = !entry.text.empty() && !entry.unwritten;
        entry.text = text;
        ++entry.uses;
        if (!stored && unwritten != plat::WriteFailure::kNone) {
            entry.unwritten = true;
            if (failure)
                *failure = unwritten;
        } else {
            entry.unwritten = false;
        }
        return key;
    }
    MapBatch SaveMapDataAll(const std::vector<std::string>& texts, const GoOn& goOn) override {
        if (onBatch)
            onBatch(goOn);
        MapBatch batch;
        for (size_t i = 0; i < texts.size(); ++i) {
            if (texts[i].size() < 8 || texts[i].size() > 0x100000) {
                batch.refused = i;
                return batch;
            }
        }
        for (size_t i = 0; i <= texts.size(); ++i) {
            if (goOn && !goOn(i, texts.size())) {
                batch.outcome = MapBatch::Outcome::kStopped;
                return batch;
            }
            if (i < texts.size() && (refuseSaves || (refusesWrite && refusesWrite(texts[i])))) {
                batch.outcome = MapBatch::Outcome::kFailed;
                batch.failure = plat::WriteFailure::kRefused;
                batch.error = "the test refuses the write";
                return batch;
            }
            if (i == texts.size() && unwritten != plat::WriteFailure::kNone) {
                batch.outcome = MapBatch::Outcome::kFailed;
                batch.failure = unwritten;
                batch.error = "the test's data.db takes nothing";
                return batch;
            }
        }
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& text : texts) {
            batch.keys.push_back(keyOf_(text));
            Entry& entry = entries_[batch.keys.back()];
            entry.text = text;
            ++entry.uses;
        }
        batch.outcome = MapBatch::Outcome::kStored;
        return batch;
    }
    void CountTouchedKey(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = entries_.find(key);
        if (it != entries_.end())
            ++it->second.uses;
    }

    // As after a new start: every count 0.
    void ResetCounts() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [key, entry] : entries_)
            entry.uses = 0;
    }
    void Purge() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.uses == 0 ? entries_.erase(it) : std::next(it);
    }
    bool Has(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_.count(key) != 0;
    }
    std::map<std::string, Entry> Entries() {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }

    // The keys of the texts saved while writes failed and not saved again since.
    std::set<std::string> Unwritten() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::set<std::string> keys;
        for (const auto& [key, entry] : entries_)
            if (entry.unwritten)
                keys.insert(key);
        return keys;
    }

    bool refuseSaves = false;
    std::function<bool(const std::string& text)> refusesWrite;
    std::function<void(const GoOn& goOn)> onBatch;
    std::atomic<plat::WriteFailure> unwritten{plat::WriteFailure::kNone};

    static std::string HashKey(const std::string& text) {
        char key[33];
        std::snprintf(key, sizeof key, "%016zX%016zX", std::hash<std::string>{}(text), text.size());
        return key;
    }

private:
    KeyOf keyOf_;
    std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

class FakeSampleStore final : public iSampleStore {
public:
    bool AddRefSample(const std::string& key) override {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = uses_.find(key);
        if (it == uses_.end())
            return false;
        ++it->second;
        return true;
    }
    void Add(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        uses_[key] = 0;
    }
    int Uses(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        return uses_.at(key);
    }
    bool Has(const std::string& key) {
        std::lock_guard<std::mutex> lock(mutex_);
        return uses_.count(key) != 0;
    }
    // Drops the samples nothing used since they were added, as the program's store does.
    void Purge() {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = uses_.begin(); it != uses_.end();)
            it = it->second == 0 ? uses_.erase(it) : std::next(it);
    }

private:
    std::mutex mutex_;
    std::map<std::string, int> uses_;
};
