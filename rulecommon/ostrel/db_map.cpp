#include "rulecommon/ostrel/db_map.h"

#include <utility>
#include <vector>

#include "foundation/CipherKeys.h"
#include "foundation/MsgCenter/Msg.h"
#include "foundation/TivolkBinding.h"
#include "platform/nelvar/Nelvar.h"

namespace {

constexpr const char* kSource = "rulecommon/db_map.cpp";

std::unique_ptr<nelvar::idb> OpenDatabase(const std::string& connection, std::string& error) {
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(connection.c_str());
    if (!db) {
        error = "no database: " + connection;
    } else if (!db->Open()) {
        error = db->LastError();
        db.reset();
    }
    return db;
}

}  // namespace

db_map::db_map(std::string connection) : connection_(std::move(connection)) {
    cipher_.SetKey(kMapTableKey);
}

db_map::~db_map() = default;

std::string db_map::Digest(const std::string& bytes) const {
    iTivolkProxy* tivolk = GetTivolkPtr();
    if (!tivolk)
        return std::string();
    char digest[33] = {};
    tivolk->CheckDigest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return std::string(digest);
}

std::string db_map::ReadMapData(const std::string& key) {
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end())
            return std::string();
        ++it->second.uses;
        bytes = it->second.bytes;
    }
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    cipher_.Decrypt(static_cast<int>(bytes.size()), data, data);
    return BlowfishUnpad(data, bytes.size());
}

std::string db_map::SaveMapData(const std::string& text) {
    if (text.size() < kMinText || text.size() > kMaxText)
        return std::string();
    std::string bytes = BlowfishPad(text);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    cipher_.Encrypt(static_cast<int>(bytes.size()), data, data);
    const std::string key = Digest(bytes);
    if (key.size() != kKeyLength)
        return std::string();

    std::vector<Row> rows;  // this save's new row and every row still unsaved
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, added] = cache_.try_emplace(key);
        if (added) {
            it->second.bytes = std::move(bytes);
            unsaved_.insert(key);
        }
        ++it->second.uses;
        for (const std::string& pending : unsaved_)
            rows.push_back({pending, cache_.at(pending).bytes});
        unsaved_.clear();  // marked again below when a write fails
    }
    if (!rows.empty())
        WriteRows(rows);
    return key;
}

void db_map::WriteRows(const std::vector<Row>& rows) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::string error;
    std::unique_ptr<nelvar::idb> db = OpenDatabase(connection_, error);
    std::vector<const Row*> failed;
    for (const Row& row : rows) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (!cache_.count(row.key))
                continue;  // removed meanwhile: its row is deleted, not written
        }
        if (db && db->Exec("REPLACE INTO map (key,value) VALUES(?, ?)",
                           {nelvar::Param::Text(row.key), nelvar::Param::Blob(row.bytes)})) {
            continue;
        }
        if (db)
            error = db->LastError();
        failed.push_back(&row);
    }
    if (failed.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Row* row : failed) {
            if (cache_.count(row->key))  // not removed meanwhile
                unsaved_.insert(row->key);
        }
    }
    const std::string condition =
        StrFormat("%zu map rows unsaved: %s", failed.size(), error.c_str());
    SendDiagnostic(kSource, "db_map::SaveMapData", __LINE__, condition.c_str());
}

void db_map::CountTouchedKey(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end())
        ++it->second.uses;
}

void db_map::LoadAll() {
    std::string error;
    std::unique_ptr<nelvar::idb> db = OpenDatabase(connection_, error);
    if (!db || !db->Prepare("SELECT key, value FROM map"))
        return;
    std::vector<Row> rows;
    size_t refused = 0;
    while (db->Step() == nelvar::StepResult::kRow) {
        const std::optional<std::string> key = db->Column("key");
        const std::optional<size_t> size = db->ColumnBytes("value");
        bool good = key && key->size() == kKeyLength && size && *size >= kMinText &&
                    *size <= kMaxText && *size % Blowfish::kBlockSize == 0;
        std::optional<std::string> value;
        if (good) {
            value = db->Column("value");
            good = value && Digest(*value) == *key;
        }
        if (good) {
            rows.push_back({*key, std::move(*value)});
        } else {
            ++refused;
        }
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Row& row : rows) {
            auto [it, added] = cache_.try_emplace(row.key);
            if (added)
                it->second.bytes = std::move(row.bytes);
        }
    }
    if (refused > 0) {
        const std::string condition = StrFormat("%zu map rows refused", refused);
        SendDiagnostic(kSource, "db_map::LoadAll", __LINE__, condition.c_str());
    }
}

void db_map::Purge() {
    std::vector<std::string> unused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, entry] : cache_) {
            if (entry.uses == 0)
                unused.push_back(key);
        }
    }
    for (const std::string& key : unused)
        RemoveEntry(key, true);
}

void db_map::Remove(const std::string& key) {
    RemoveEntry(key, false);
}

void db_map::RemoveEntry(const std::string& key, bool onlyUnused) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end() || (onlyUnused && it->second.uses != 0))
            return;
        cache_.erase(it);
        unsaved_.erase(key);
    }
    std::string error;
    std::unique_ptr<nelvar::idb> db = OpenDatabase(connection_, error);
    if (db) {
        if (db->Exec("DELETE FROM map WHERE key = ?", {nelvar::Param::Text(key)}))
            return;
        error = db->LastError();
    }
    const std::string condition = "map row not deleted: " + error;
    SendDiagnostic(kSource, "db_map::Remove", __LINE__, condition.c_str());
}

int db_map::UseCount(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    return it != cache_.end() ? it->second.uses : -1;
}

size_t db_map::UnsavedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsaved_.size();
}
