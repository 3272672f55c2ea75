#pragma once
// The sample store: the samples of the rules (small problem sets, Sample text below) kept
// enciphered in the table "sample" of the local database, with an in-memory cache of every
// row and a use count per entry. The shell makes one store per process and keeps it until
// the process ends; it hands it to the page library (SetSampleStore) and to the rules (as
// iSampleStore). Rule engines save samples on their worker threads, the user-interface thread
// reads them.
//
// Sample text: a node tree "SAMPLE" with children "CELL_0" .. "CELL_11", each with the
// attributes "TM", "DA" (both the question) and "TPN" (the template name).
//
// Table sample (key, value, crc): key = a 32-byte sample key, value = the text followed by
// zero bytes up to a multiple of 8, enciphered with the value cipher under the sample table's
// key; crc = iTivolkProxy::CheckDigest of the enciphered bytes (32 characters).
//
// Cache: key -> entry (the enciphered bytes, the use count and the crc). Counts live in
// memory only. An entry whose row could not be written is marked unsaved: the next save writes
// it again.
//
// Rows read from the file are outside input: LoadAll takes a row only when its key and crc
// have 32 bytes, its value 8 to kMaxValueBytes bytes in whole blocks of 8, and the crc is the
// check digest of the value; sizes are checked before a value is copied.
//
// Failures: a database that cannot be opened or a statement that fails is reported (false
// and a diagnostic with the database's reason); the cache keeps its entry (marked unsaved).
//
// The store is the one cached table of data.db (services/tablestore/CachedTable.h) configured
// with the table "sample" (tablestore::kSampleTable); its threads and locks are described
// there: every operation may be called from any thread, and the file ends up with the cache's
// last value whatever the order of concurrent saves.
#include <string>

#include "foundation/bindings/ShellStores.h"
#include "page/paint/SorvaneApi.h"
#include "services/tablestore/CachedTable.h"

class SORVANE_API db_sample final : public iSampleStore {
public:
    static constexpr size_t kKeyBytes = tablestore::CachedTable::kKeyBytes;
    static constexpr size_t kMinValueBytes = tablestore::CachedTable::kMinValueBytes;
    static constexpr size_t kMaxValueBytes = tablestore::CachedTable::kMaxValueBytes;

    // A store of the database named by the connection string ("SQLITE:" followed by the
    // file's path; GetDbConnectString() names the program's data.db). The cache is empty;
    // nothing is opened yet.
    explicit db_sample(std::string connection);
    ~db_sample() override;
    db_sample(const db_sample&) = delete;
    db_sample& operator=(const db_sample&) = delete;

    // Fills the cache from the table: every acceptable row whose key is not cached yet
    // becomes an entry with use count 0; other rows are ignored and stay in the file.
    // Returns the number of entries added (0 when the database cannot be opened).
    int LoadAll();

    // Under the lock: one more use of the key's entry; false when the key is not cached.
    bool AddRefSample(const std::string& key) override;
    bool AddRef(const std::string& key) { return AddRefSample(key); }

    // Removes every entry whose use count is 0, with its row, in a few transactions; an entry
    // that a read or save uses while the purge runs is kept. stopRequested (asked between
    // statements) ends it early, leaving the rest for a later run (CachedTable::Purge).
    tablestore::CachedTable::Purged Purge(
        const tablestore::CachedTable::StopRequested& stopRequested = {});
    // Drops the key's entry and deletes its row. False when there was no entry, or when the
    // row could not be deleted (reported).
    bool Remove(const std::string& key);

    // The text stored under the key (one more use of it), or "" when the key is not cached.
    // Never touches the database.
    std::string ReadSampleData(const std::string& key);
    // Enciphers and stores the text under the key; one more use of the entry. The key must
    // have kKeyBytes bytes (no zero byte) and the text kMinValueBytes to kMaxValueBytes
    // bytes; otherwise false and nothing changes. The row is written when the entry is new,
    // its value changed or an earlier write of it failed (other samples whose writes failed
    // are written with it); true when no write was needed or the write succeeded.
    bool SaveSampleData(const std::string& key, const std::string& text);

    // The key's use count, or -1 when it is not cached.
    int UseCount(const std::string& key) const;
    // The number of cached entries.
    size_t Size() const;
    // The number of rows this store has written (for tests of needless writes).
    int RowsWritten() const { return table_.RowsWritten(); }

private:
    tablestore::CachedTable table_;
};

// The sample store of the page library (handed over by the page control's DbSamplePtr): the
// blocks' sample operations (CellDataOneSet::SampleSave_OS, SampleLoad_OS) use it. Null until
// set; the caller keeps the store alive while it is set.
SORVANE_API void SetSampleStore(db_sample* store);
SORVANE_API db_sample* GetSampleStore();
