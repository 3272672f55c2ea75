#pragma once
// A cached table of data.db (map or sample, services/tablestore/Tables.h): every row lives in
// an in-memory cache, key -> enciphered bytes, check digest and use count, and is read from
// there only. The stores db_map (rule library) and db_sample (page library) are this class
// configured with their table.
//
// Values: kMinValueBytes to kMaxValueBytes bytes, stored as TableValue.h says. A table of
// given keys takes keys of the table's key size (kKeyBytes for map and sample) holding no zero
// byte; a table keyed by digest names each row by its check digest, so equal values share one
// row.
//
// Use counts live in memory only: every read, save and AddUse of a key counts one use. Purge
// drops the entries nobody used, with their rows, in a few transactions of data.db.
//
// Writing: a save that adds an entry, or changes its value, marks it unsaved; a save writes
// every entry still marked (the ones of earlier failed writes too) and clears the marks of
// the rows written. A row that cannot be written (the database does not open, the statement
// fails) stays marked, with a diagnostic; the cache keeps the value, and the save tells that
// its row is not written and why (Saved).
//
// Loading (LoadAll) takes a row only when it passes the table's row check (CheckedRow of
// TableValue.h: its key, crc and value have the sizes above, its value is whole blocks of 8,
// and its check digest matches, the key or the crc; sizes are checked before a value is
// copied). Other rows stay in the file untouched, and one diagnostic counts them.
//
// Threads: every operation may run on any thread. The cache, the counts and the unsaved marks
// are guarded by one lock, under which no database work runs. Writes and deletions of rows are
// ordered by a second lock, taken first, and take what the cache holds at that moment: a row
// that a purge deletes is never one that a save used meanwhile, a saved row is never deleted
// after it was written, and the file ends with the cache's last value of a key. Each
// operation on the database uses a connection of its own.
//
// Purging: the entries unused when the purge begins are deleted in transactions of at most
// kPurgeBatchRows rows, each holding the write lock, which the purge lets go between them.
// Inside each transaction the counts are looked at again under the cache's lock, and only the
// rows still unused are deleted; the cache drops an entry only once the transaction that
// deleted its row is committed. A key used after that look and before the commit (a read, a
// save, AddUse) keeps its entry, and its row is written again as soon as the commit is done
// (a save of it waits for that commit and writes the row itself), so a row in use never stays
// deleted. A failed transaction is rolled back: the file and the cache keep its rows.
//
// Writing many values at once (SaveAll): one transaction of data.db holds every row a batch
// writes, so the file holds all of them or none; the cache takes the batch's entries only once
// the transaction is committed. The transaction holds the write lock: another save meanwhile
// changes the cache at once and writes its row when the batch is done.
//
// Diagnostics name the store's class (Table::owner) and its operation: LoadAll, StoreRows
// (writing), SaveAll, Purge, Remove.
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/codec/Blowfish.h"
#include "platform/base/WriteFailure.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/Tables.h"

namespace tablestore {

class CachedTable {
public:
    // The sizes of the map and sample tables (Tables.h).
    static constexpr size_t kKeyBytes = kSampleTable.maxKeyBytes;
    static constexpr size_t kMinValueBytes = tablestore::kMinValueBytes;
    static constexpr size_t kMaxValueBytes = kSampleTable.maxValueBytes;

    // What a save gives: the row's key ("" when the save was refused) and whether the row is
    // in the file once the save returns (no write needed, or the write succeeded); when it is
    // not, why: the database's answer to the write (kRefused for a key or value refused before
    // any write, kOther without a check digest).
    struct Saved {
        std::string key;
        bool written = false;
        plat::WriteFailure failure = plat::WriteFailure::kNone;
    };

    // A store of the table in the database of the connection ("SQLITE:" + the path of
    // data.db). The cache starts empty; nothing is opened yet.
    CachedTable(const Table& table, std::string connection);
    CachedTable(const CachedTable&) = delete;
    CachedTable& operator=(const CachedTable&) = delete;

    const Table& table() const { return table_; }

    // Caches the rows that pass their checks and are not cached yet, with use count 0; returns
    // how many it added (0 when the database cannot be read, with a diagnostic).
    int LoadAll();

    // The value under the key, counting one use; "" (and no count) when it is not cached.
    std::string Read(const std::string& key);
    // Stores the value under the key (a table keyed by digest takes an empty key and names the
    // row by its digest) and counts one use. Refused, with nothing changed: a key or value of
    // the wrong size, or no check digest.
    Saved Save(const std::string& key, const std::string& value);
    // One more use of the key; false when it is not cached.
    bool AddUse(const std::string& key);

    // What SaveAll gives.
    struct SavedAll {
        enum class Outcome {
            kStored,   // every value is in the file
            kRefused,  // a key or value Save would refuse (refused: its index): nothing tried
            kFailed,   // the database refused a write or the commit (error, failure: why)
            kStopped,  // goOn asked to stop
        };
        Outcome outcome = Outcome::kRefused;
        std::vector<std::string> keys;  // kStored: the key of each value, in the order given
        size_t refused = 0;
        std::string error;
        plat::WriteFailure failure = plat::WriteFailure::kNone;
    };
    // Asked before each step of a batch and before its commit; false stops the batch. A batch
    // of n values takes 2n steps: n encipherings, then n rows (the row of a value the file
    // holds already is skipped: its step counts as done). done: steps done; total: 2n. It
    // runs under the write lock from the first row on: it must not use the store.
    using GoOn = std::function<bool(size_t done, size_t total)>;
    // Stores every value (key, value; the key empty for a table keyed by digest) in one
    // transaction: all of them or none. Every key and value is checked and enciphered as Save
    // does before anything is written; rows are written in the order given. A value the file
    // already holds (cached with the same bytes and not waiting to be written) is not written
    // again; a key given twice keeps its last value. Stored: the cache holds every value, each
    // counted one use as a save counts it, and none of them waits to be written. Any other outcome
    // changes neither the cache nor the file (a failure is reported). Rows of earlier failed saves
    // that still wait are no part of the batch.
    SavedAll SaveAll(const std::vector<std::pair<std::string, std::string>>& values,
                     const GoOn& goOn = {});

    // What Purge gives.
    struct Purged {
        enum class Outcome {
            kDone,     // every entry unused when the purge began and unused since is gone
            kStopped,  // stopRequested asked to stop: the rest stays, entry and row
            kFailed,   // the database refused a transaction (error, failure: why)
        };
        Outcome outcome = Outcome::kDone;
        size_t removed = 0;  // entries dropped, each with its row
        std::string error;
        plat::WriteFailure failure = plat::WriteFailure::kNone;
    };
    // Asked before each transaction of a purge and before each of its statements; true stops
    // the purge. It runs under the write lock: it must not write (Save, SaveAll, Purge,
    // Remove) on its own thread.
    using StopRequested = std::function<bool()>;
    // Rows a purge deletes in one transaction at most (a stop waits for no more than one
    // statement of them), and in one statement at most.
    static constexpr size_t kPurgeBatchRows = 1000;
    static constexpr size_t kPurgeStatementRows = 100;
    // Removes every entry whose use count is 0, with its row, in transactions of at most
    // kPurgeBatchRows rows over one connection. An entry that a read, save or AddUse uses while
    // the purge runs is kept, with its row. A stop rolls back the transaction it finds open
    // (the transactions committed before stay done); a failed transaction is rolled back,
    // reported, and ends the purge. Either way the entries not removed keep their rows, and a
    // purge of a later run (whose counts begin at 0) removes them.
    Purged Purge(const StopRequested& stopRequested = {});
    // Drops the key's entry and deletes its row. False when there was no entry, or when the
    // row could not be deleted (reported).
    bool Remove(const std::string& key);

    // The key's use count; -1 when it is not cached.
    int UseCount(const std::string& key) const;
    // The number of cached entries.
    size_t Size() const;
    // How many entries wait to be written.
    size_t UnsavedCount() const;
    // The number of rows this store has written.
    int RowsWritten() const { return rowsWritten_.load(); }

private:
    struct Entry {
        std::string bytes;  // enciphered
        std::string crc;    // their check digest
        int uses = 0;
    };

    // Writes every entry marked unsaved; kNone when the key's row is in the file afterwards,
    // else why it is not.
    plat::WriteFailure StoreRows(const std::string& key);
    // One transaction of Purge over the connection: deletes the rows of the keys still unused,
    // drops their entries once it is committed; adds what it dropped to *purged, or tells
    // why it ended (stopped, failed).
    void PurgeBatch(nelvar::idb& db, const std::vector<std::string>& keys,
                    const StopRequested& stopRequested, Purged* purged);
    // The key is one that a row may have.
    bool AcceptableKey(const std::string& key) const;
    void Report(const char* operation, int line, const std::string& condition) const;

    const Table table_;
    const std::string connection_;
    Blowfish cipher_;  // keyed once, then only read
    mutable std::mutex mutex_;
    std::mutex writeMutex_;  // orders the writes and deletions of rows; taken before mutex_
    std::map<std::string, Entry> cache_;
    std::set<std::string> unsaved_;  // cached keys whose rows are not written yet
    // Cached keys whose rows the open transaction of a purge deletes: a save of one writes its
    // row again once that transaction has ended.
    std::set<std::string> purging_;
    std::atomic<int> rowsWritten_{0};
};

}  // namespace tablestore
