/*
 * Keeps encrypted samples in a memory cache backed by the database table "sample". LoadAll fills
 * the cache from rows that pass size and digest checks; reads decrypt a copy, and saves encrypt,
 * update the cache and then write the row. The cache and the set of unsaved keys are shared under
 * mutex_, while writeMutex_ puts row writes and deletions in sequence. Where both are needed,
 * writeMutex_ is taken first, and mutex_ is released during database work so that readers need not
 * wait for it.
 */
#include "page/db_sample.h"

#include <cstring>
#include <utility>
#include <vector>

#include "foundation/CipherKeys.h"
#include "foundation/MsgCenter/Msg.h"
#include "foundation/TivolkBinding.h"
#include "platform/nelvar/Nelvar.h"

namespace {

constexpr const char* kFile = "page/db_sample";

// Not owned: SetSampleStore only records the pointer, and the store's destructor clears it.
std::atomic<db_sample*> g_store{nullptr};

// The check digest of the bytes (32 characters); "" without the service library.
std::string CheckDigestOf(const std::string& bytes) {
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return std::string();
    // 32 digest characters plus the terminator, which is set again after the call so that the
    // string conversion stops inside the array.
    char digest[33] = {};
    service->CheckDigest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                         digest);
    digest[32] = '\0';
    return std::string(digest);
}

bool AcceptableKey(const std::string& key) {
    return key.size() == db_sample::kKeyBytes && key.find('\0') == std::string::npos;
}

void Report(const char* function, int line, const std::string& why) {
    SendDiagnostic(kFile, function, line, why.c_str());
}

}  // namespace

db_sample::db_sample(std::string connection) : connection_(std::move(connection)) {
    cipher_.SetKey(kSampleTableKey);
}

db_sample::~db_sample() {
    // A failed exchange overwrites its expected value, hence the local copy. The global pointer is
    // cleared only if it still names this object, so a store registered later stays in place.
    db_sample* self = this;
    g_store.compare_exchange_strong(self, nullptr);
}

int db_sample::LoadAll() {
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(connection_.c_str());
    if (!db || !db->Open()) {
        Report("db_sample::LoadAll", __LINE__, db ? db->LastError() : "no database");
        return 0;
    }
    if (!db->Prepare("SELECT * FROM sample")) {
        Report("db_sample::LoadAll", __LINE__, db->LastError());
        return 0;
    }
    // Rows are checked and collected without the lock; the cache takes them at the end.
    std::vector<std::pair<std::string, ByteBuffer>> rows;
    nelvar::StepResult step;
    while ((step = db->Step()) == nelvar::StepResult::kRow) {
        const std::optional<size_t> keyBytes = db->ColumnBytes("key");
        const std::optional<size_t> crcBytes = db->ColumnBytes("crc");
        const std::optional<size_t> valueBytes = db->ColumnBytes("value");
        // Sizes are checked before the columns are fetched, so an oversized value is skipped
        // without being copied out. A missing size compares unequal to kKeyBytes and rejects the
        // row too.
        if (keyBytes != kKeyBytes || crcBytes != kKeyBytes || !valueBytes ||
            *valueBytes < kMinValueBytes || *valueBytes > kMaxValueBytes ||
            *valueBytes % Blowfish::kBlockSize != 0)
            continue;
        std::optional<std::string> key = db->Column("key");
        std::optional<std::string> crc = db->Column("crc");
        std::optional<std::string> value = db->Column("value");
        // The digest covers the encrypted bytes as stored, so a damaged row is dropped without
        // decrypting it.
        if (!key || !crc || !value || value->size() != *valueBytes || !AcceptableKey(*key) ||
            CheckDigestOf(*value) != *crc)
            continue;
        ByteBuffer entry;
        entry.Assign(static_cast<int>(value->size()),
                     reinterpret_cast<const unsigned char*>(value->data()));
        entry.SetDigestText(*crc);
        rows.emplace_back(std::move(*key), std::move(entry));
    }
    // An error ends the loop, but rows collected before it still go into the cache.
    if (step == nelvar::StepResult::kError)
        Report("db_sample::LoadAll", __LINE__, db->LastError());
    db.reset();

    int added = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& [key, entry] : rows) {
        // emplace leaves an existing entry alone, so its use count and unsaved text survive a
        // reload. Only new keys count: three rows with one already cached return 2.
        if (cache_.emplace(key, std::move(entry)).second)
            ++added;
    }
    return added;
}

bool db_sample::AddRefSample(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end())
        return false;
    it->second.SetCounter(it->second.Counter() + 1);
    return true;
}

void db_sample::Purge() {
    // Keys are gathered first because RemoveEntry locks mutex_ itself and erases from the map
    // being walked here.
    std::vector<std::string> unused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, entry] : cache_) {
            if (entry.Counter() == 0)
                unused.push_back(key);
        }
    }
    for (const std::string& key : unused)
        RemoveEntry(key, true);
}

bool db_sample::Remove(const std::string& key) {
    return RemoveEntry(key, false);
}

bool db_sample::RemoveEntry(const std::string& key, bool onlyUnused) {
    // Held from the cache erase to the end of the row deletion. A concurrent StoreRow either
    // finishes first and has its row deleted, or finds the entry gone and writes nothing.
    std::lock_guard<std::mutex> writing(writeMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        // Purge's check is repeated here because the entry may have come into use after the key
        // was gathered.
        if (it == cache_.end() || (onlyUnused && it->second.Counter() != 0))
            return false;
        cache_.erase(it);
        unsaved_.erase(key);
    }
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(connection_.c_str());
    if (!db || !db->Open() ||
        !db->Exec("DELETE FROM sample WHERE key = ?", {nelvar::Param::Text(key)})) {
        Report("db_sample::Remove", __LINE__, db ? db->LastError() : "no database");
        // The cache entry is already gone at this point; false here reports that the row was not
        // deleted.
        return false;
    }
    return true;
}

// Counts as a use of the sample. The encrypted bytes are copied under the lock and decrypted after
// it is released, so the cached entry stays encrypted. An unknown key gives an empty string.
std::string db_sample::ReadSampleData(const std::string& key) {
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end())
            return std::string();
        ByteBuffer& entry = it->second;
        entry.SetCounter(entry.Counter() + 1);
        if (entry.Length() > 0)
            bytes.assign(reinterpret_cast<const char*>(entry.Data()),
                         static_cast<size_t>(entry.Length()));
    }
    // Entries hold whole blocks: LoadAll and SaveSampleData take no other length.
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    cipher_.Decrypt(static_cast<int>(bytes.size()), data, data);
    return BlowfishUnpad(data, bytes.size());
}

bool db_sample::SaveSampleData(const std::string& key, const std::string& text) {
    if (!AcceptableKey(key) || text.size() < kMinValueBytes || text.size() > kMaxValueBytes)
        return false;
    std::string bytes = BlowfishPad(text);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    cipher_.Encrypt(static_cast<int>(bytes.size()), data, data);
    const std::string crc = CheckDigestOf(bytes);
    if (crc.size() != kKeyBytes) {
        Report("db_sample::SaveSampleData", __LINE__, "no check digest");
        return false;
    }
    bool write = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto [it, added] = cache_.try_emplace(key);
        ByteBuffer& entry = it->second;
        // An equal digest means the cached bytes are already these, so they are neither replaced
        // nor marked unsaved.
        if (added || entry.GetDigestText() != crc) {
            // The count is carried over the replacement: an entry used twice has a count of 3
            // after being saved with new text.
            const int uses = entry.Counter();
            entry.Assign(static_cast<int>(bytes.size()), data);
            entry.SetCounter(uses);
            entry.SetDigestText(crc);
            unsaved_.insert(key);
        }
        entry.SetCounter(entry.Counter() + 1);
        // The mark may also stem from an earlier write that failed, so saving the same text again
        // retries the row.
        write = unsaved_.count(key) != 0;
    }
    return write ? StoreRow(key) : true;
}

bool db_sample::StoreRow(const std::string& key) {
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::string bytes;
    std::string crc;
    {
        // Takes a snapshot of bytes and digest, so the entry may change while the database is
        // being written.
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end() || unsaved_.count(key) == 0)
            return true;  // removed meanwhile, or written by another save
        const ByteBuffer& entry = it->second;
        bytes.assign(reinterpret_cast<const char*>(entry.Data()),
                     static_cast<size_t>(entry.Length()));
        crc = entry.GetDigestText();
    }
    std::unique_ptr<nelvar::idb> db = nelvar::db_creator::create_db(connection_.c_str());
    if (!db || !db->Open() ||
        !db->Exec(
            "REPLACE INTO sample (key,value,crc) VALUES(?, ?, ?)",
            {nelvar::Param::Text(key), nelvar::Param::Blob(bytes), nelvar::Param::Text(crc)})) {
        Report("db_sample::StoreRow", __LINE__, db ? db->LastError() : "no database");
        return false;
    }
    ++rowsWritten_;
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    // If another save replaced the entry during the write, the digests differ and the mark stays,
    // so that save still writes its own row.
    if (it != cache_.end() && it->second.GetDigestText() == crc)
        unsaved_.erase(key);
    return true;
}

int db_sample::UseCount(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    // -1 tells a key that is not cached from one with no uses.
    return it == cache_.end() ? -1 : it->second.Counter();
}

size_t db_sample::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

void SetSampleStore(db_sample* store) {
    g_store.store(store);
}

db_sample* GetSampleStore() {
    return g_store.load();
}
