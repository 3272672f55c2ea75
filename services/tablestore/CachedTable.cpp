/*
 * Holds the rows of one database table in memory, enciphered and with a use count each, and
 * carries changes to the file. Save puts a value in the cache and has StoreRows write every row
 * still marked in unsaved_, SaveAll writes a set of values in one transaction, and Purge deletes
 * the rows with no use in batches. mutex_ guards cache_, unsaved_ and purging_ and is not held
 * during database work; writeMutex_ lets one writer at a time at the file. Where both are needed,
 * writeMutex_ is taken first; the other order could deadlock.
 */
#include "services/tablestore/CachedTable.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "services/tablestore/TableValue.h"

namespace tablestore {

namespace {

constexpr const char* kSource = "tablestore/CachedTable";

// Save and SaveAll bound a value by the class constants, while AcceptableKey goes by the table's
// own limits, so the two sets of numbers must not drift apart.
static_assert(kMapTable.maxKeyBytes == CachedTable::kKeyBytes &&
                  kMapTable.maxValueBytes == CachedTable::kMaxValueBytes,
              "the cached tables share their sizes");

}  // namespace

// Opens nothing and loads nothing: the cache is empty until LoadAll or a save fills it, and each
// operation that needs the file opens its own connection.
CachedTable::CachedTable(const Table& table, std::string connection)
    : table_(table), connection_(std::move(connection)) {
    cipher_.SetKey(table_.cipherKey);
}

// Puts the table's owner before the operation, so tables that share this class can be told apart
// in the diagnostics.
void CachedTable::Report(const char* operation, int line, const std::string& condition) const {
    const std::string function = std::string(table_.owner) + "::" + operation;
    SendDiagnostic(kSource, function.c_str(), line, condition.c_str());
}

// Both limits are inclusive and count bytes. A zero byte inside the key refuses it even when the
// length fits.
bool CachedTable::AcceptableKey(const std::string& key) const {
    return key.size() >= table_.minKeyBytes && key.size() <= table_.maxKeyBytes &&
           key.find('\0') == std::string::npos;
}

// Returns how many entries were new to the cache. A table that cannot be opened or queried gives 0
// and leaves the cache as it was.
int CachedTable::LoadAll() {
    std::string error;
    std::unique_ptr<nelvar::idb> db = OpenTable(connection_, table_, &error);
    if (!db) {
        Report("LoadAll", __LINE__, error);
        return 0;
    }
    if (!db->Prepare(std::string("SELECT * FROM ") + table_.name)) {
        Report("LoadAll", __LINE__, db->LastError());
        return 0;
    }
    // Rows are checked and collected without the lock; the cache takes them at the end.
    std::vector<std::pair<std::string, Entry>> rows;
    size_t refused = 0;
    nelvar::StepResult step;
    while ((step = db->Step()) == nelvar::StepResult::kRow) {
        std::optional<StoredRow> row = CheckedRow(table_, *db);
        if (!row) {
            ++refused;
            continue;
        }
        // A loaded row starts with 0 uses, so a purge deletes it unless a Read, AddUse or save of
        // its key comes first.
        rows.emplace_back(std::move(row->key),
                          Entry{std::move(row->bytes), std::move(row->crc), 0});
    }
    // An error midway is reported, but the rows read up to then still go into the cache.
    if (step == nelvar::StepResult::kError)
        Report("LoadAll", __LINE__, db->LastError());
    db.reset();

    int added = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [key, entry] : rows) {
            // emplace leaves a cached key alone, so a value saved earlier is not replaced by the
            // one in the file and its use count stays. With 5 rows read and 2 of them cached
            // already, the result is 3.
            if (cache_.emplace(key, std::move(entry)).second)
                ++added;
        }
    }
    if (refused > 0) {
        Report("LoadAll", __LINE__, StrFormat("%zu %s rows refused", refused, table_.name));
    }
    return added;
}

// Counts a use and copies the enciphered bytes under the lock, then deciphers the copy without it,
// so other threads are not held up. A key that is not cached gives an empty string.
std::string CachedTable::Read(const std::string& key) {
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end())
            return std::string();
        ++it->second.uses;
        bytes = it->second.bytes;
    }
    // Entries hold whole blocks: LoadAll and Save take no other length.
    return Decipher(cipher_, bytes);
}

// The value is cached first and written second: when the write fails, the entry stays readable and
// its row waits in unsaved_ for a later save.
CachedTable::Saved CachedTable::Save(const std::string& key, const std::string& value) {
    // A table keyed by digest takes its key from the value, so the caller must pass an empty one.
    const bool keyOk = table_.key == RowKey::kDigest ? key.empty() : AcceptableKey(key);
    if (!keyOk || value.size() < kMinValueBytes || value.size() > kMaxValueBytes)
        return {std::string(), false, plat::WriteFailure::kRefused};
    std::string bytes = Encipher(cipher_, value);
    // The digest is taken of the enciphered bytes, not of the plain value. An empty result means
    // that it could not be made.
    std::string crc = CheckDigest(bytes);
    if (crc.empty()) {
        Report("Save", __LINE__, "no check digest");
        return {std::string(), false, plat::WriteFailure::kOther};
    }
    const std::string rowKey = table_.key == RowKey::kDigest ? crc : key;
    bool pending = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // One lookup either finds the entry or makes an empty one, which the branch below fills
        // before the lock is released. An entry with the same digest that no purge is deleting is
        // left as it is and only gains a use.
        auto [it, added] = cache_.try_emplace(rowKey);
        Entry& entry = it->second;
        // A row that a purge's open transaction deletes is written again once it has ended.
        if (added || entry.crc != crc || purging_.count(rowKey) != 0) {
            entry.bytes = std::move(bytes);
            entry.crc = std::move(crc);
            unsaved_.insert(rowKey);
        }
        ++entry.uses;
        // Looks at the whole set, not just this key, so saving an unchanged value also tries again
        // the rows that failed earlier.
        pending = !unsaved_.empty();
    }
    // mutex_ must be free here, since StoreRows locks it again after writeMutex_.
    const plat::WriteFailure failure = pending ? StoreRows(rowKey) : plat::WriteFailure::kNone;
    return {rowKey, failure == plat::WriteFailure::kNone, failure};
}

// Writes every waiting row, each with its own statement and no common transaction, so one failure
// does not undo the others. The result speaks for the given key alone: if A and B wait and only A
// fails during a save of B, A is reported and marked again and B's save gets kNone.
plat::WriteFailure CachedTable::StoreRows(const std::string& key) {
    struct Row {
        std::string key;
        std::string bytes;
        std::string crc;
    };
    // Held from taking the rows to marking the failed ones again. A save that arrives in between
    // waits here and then sees the outcome.
    std::lock_guard<std::mutex> writing(writeMutex_);
    std::vector<Row> rows;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const std::string& pending : unsaved_) {
            // at() throws for a missing key, so unsaved_ may hold only cached keys. Remove erases
            // from both, and a purge drops no entry whose key is in unsaved_.
            const Entry& entry = cache_.at(pending);
            // Copies the row, as another thread may change the entry once the lock is released.
            // Such a change marks the key again, and the next StoreRows writes it.
            rows.push_back({pending, entry.bytes, entry.crc});
        }
        unsaved_.clear();  // marked again below when a write fails
    }
    if (rows.empty())
        return plat::WriteFailure::kNone;  // written by another save meanwhile, or removed
    std::string error;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    // When this gives no connection, the loop below still runs: every row counts as failed, with
    // the error and failure set here.
    std::unique_ptr<nelvar::idb> db = OpenTable(connection_, table_, &error, &failure);
    // With a digest key the key is the check digest already, so those tables get no crc column.
    const std::string replace =
        table_.key == RowKey::kDigest
            ? std::string("REPLACE INTO ") + table_.name + " (key,value) VALUES(?, ?)"
            : std::string("REPLACE INTO ") + table_.name + " (key,value,crc) VALUES(?, ?, ?)";
    std::vector<const Row*> failed;
    plat::WriteFailure keyFailure = plat::WriteFailure::kNone;
    for (const Row& row : rows) {
        const bool done =
            db &&
            (table_.key == RowKey::kDigest
                 ? db->Exec(replace, {nelvar::Param::Text(row.key), nelvar::Param::Blob(row.bytes)})
                 : db->Exec(replace, {nelvar::Param::Text(row.key), nelvar::Param::Blob(row.bytes),
                                      nelvar::Param::Text(row.crc)}));
        if (done) {
            ++rowsWritten_;
            continue;
        }
        if (db) {
            error = db->LastError();
            failure = db->LastFailure();
        }
        failed.push_back(&row);
        if (row.key == key)
            keyFailure = failure;
    }
    if (failed.empty())
        return plat::WriteFailure::kNone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const Row* row : failed) {
            if (cache_.count(row->key))  // still cached: a later save writes it
                unsaved_.insert(row->key);
        }
    }
    Report("StoreRows", __LINE__,
           StrFormat("%zu %s rows unsaved: %s", failed.size(), table_.name, error.c_str()));
    return keyFailure;
}

// Writes all of the values or none, in one transaction. goOn is asked before each step and stops
// the work by returning false; then, as after a failure, the file keeps its former rows and keys
// is empty.
CachedTable::SavedAll CachedTable::SaveAll(
    const std::vector<std::pair<std::string, std::string>>& values, const GoOn& goOn) {
    using Outcome = SavedAll::Outcome;
    SavedAll result;
    // All values are checked before the first is enciphered. refused tells the index of the first
    // that does not pass.
    for (size_t i = 0; i < values.size(); ++i) {
        const auto& [key, value] = values[i];
        const bool keyOk = table_.key == RowKey::kDigest ? key.empty() : AcceptableKey(key);
        if (!keyOk || value.size() < kMinValueBytes || value.size() > kMaxValueBytes) {
            result.refused = i;
            return result;
        }
    }
    // Every value is enciphered before anything is written.
    const size_t steps = 2 * values.size();
    std::vector<Entry> entries;
    entries.reserve(values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        // Each value counts as two steps, one to encipher and one to write: 10 values make 20
        // steps, and this loop reports 0 to 9.
        if (goOn && !goOn(i, steps)) {
            result.outcome = Outcome::kStopped;
            result.keys.clear();
            return result;
        }
        std::string bytes = Encipher(cipher_, values[i].second);
        std::string crc = CheckDigest(bytes);
        if (crc.empty()) {
            Report("SaveAll", __LINE__, "no check digest");
            result.refused = i;
            result.keys.clear();
            return result;
        }
        result.keys.push_back(table_.key == RowKey::kDigest ? crc : values[i].first);
        entries.push_back(Entry{std::move(bytes), std::move(crc), 0});
    }

    // Taken only after the enciphering, so other writers are not held up by it, and kept to the
    // end, so the comparison with the cache, the transaction and the update of the cache see no
    // other writer's rows change.
    std::lock_guard<std::mutex> writing(writeMutex_);
    // The rows to write, in the order given: each key's last value, unless the file holds it
    // already.
    std::map<std::string, const Entry*> rows;
    for (size_t i = 0; i < entries.size(); ++i)
        rows[result.keys[i]] = &entries[i];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = rows.begin(); it != rows.end();) {
            const auto cached = cache_.find(it->first);
            // A row can be skipped only when the cached digest matches and the key is not waiting
            // to be written. purging_ needs no look here, unlike in Save: a purge sets and clears
            // its marks while it holds writeMutex_.
            const bool inFile = cached != cache_.end() && cached->second.crc == it->second->crc &&
                                unsaved_.count(it->first) == 0;
            it = inFile ? rows.erase(it) : std::next(it);
        }
    }
    std::vector<size_t> order;  // indexes of the values whose rows are written
    // The map is sorted by key, so the order given is recovered here. For the keys a, b, a only
    // the indexes 1 and 2 are kept, because rows[a] points at the third value.
    for (size_t i = 0; i < entries.size(); ++i) {
        const auto row = rows.find(result.keys[i]);
        if (row != rows.end() && row->second == &entries[i])
            order.push_back(i);
    }
    const size_t total = order.size();
    // Lets the progress go on without a gap at the end: with 10 values and 4 rows to write this is
    // 16, so the writes report 16 to 19 of 20.
    const size_t skipped = values.size() * 2 - total;  // the encipherings and the rows skipped
    if (total > 0) {
        std::string error;
        plat::WriteFailure failure = plat::WriteFailure::kNone;
        std::unique_ptr<nelvar::idb> db = OpenTable(connection_, table_, &error, &failure);
        // Closing the connection without COMMIT rolls everything back.
        bool stopped = false;
        // BEGIN IMMEDIATE asks for the write lock at once, so a file locked by another connection
        // shows here and not after some rows.
        bool done = db && db->Exec("BEGIN IMMEDIATE");
        const std::string replace =
            table_.key == RowKey::kDigest
                ? std::string("REPLACE INTO ") + table_.name + " (key,value) VALUES(?, ?)"
                : std::string("REPLACE INTO ") + table_.name + " (key,value,crc) VALUES(?, ?, ?)";
        for (size_t written = 0; done && written < total; ++written) {
            if (goOn && !goOn(skipped + written, steps)) {
                stopped = true;
                break;
            }
            const std::string& key = result.keys[order[written]];
            const Entry& row = entries[order[written]];
            done =
                table_.key == RowKey::kDigest
                    ? db->Exec(replace, {nelvar::Param::Text(key), nelvar::Param::Blob(row.bytes)})
                    : db->Exec(replace, {nelvar::Param::Text(key), nelvar::Param::Blob(row.bytes),
                                         nelvar::Param::Text(row.crc)});
        }
        // The last chance to stop, asked with all steps done, because a COMMIT cannot be taken
        // back.
        if (done && !stopped && goOn && !goOn(steps, steps))
            stopped = true;
        if (done && !stopped)
            done = db->Exec("COMMIT");
        if (!done || stopped) {
            if (db && !done) {
                // Read before the ROLLBACK, which is a statement of its own and could replace the
                // last error. Without a connection, the values set by OpenTable stand.
                error = db->LastError();
                failure = db->LastFailure();
            }
            if (db)
                db->Exec("ROLLBACK");
            db.reset();
            if (stopped) {
                result.outcome = Outcome::kStopped;
            } else {
                result.outcome = Outcome::kFailed;
                result.error = error;
                result.failure = failure;
                Report("SaveAll", __LINE__,
                       StrFormat("%zu %s rows not written: %s", total, table_.name, error.c_str()));
            }
            result.keys.clear();
            return result;
        }
        // Counted only after the COMMIT, so rows that were rolled back do not appear in the
        // number.
        rowsWritten_ += static_cast<int>(total);
    }

    // The file holds every value now: so does the cache.
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& key = result.keys[i];
        const auto wrote = rows.find(key);
        auto [it, added] = cache_.try_emplace(key);
        Entry& entry = it->second;
        if (added) {
            const Entry& source = wrote != rows.end() ? *wrote->second : entries[i];
            entry.bytes = source.bytes;
            entry.crc = source.crc;
        }
        // A save that changed the entry meanwhile keeps its value, and its row still waits.
        if (wrote != rows.end() && entry.crc == wrote->second->crc)
            unsaved_.erase(key);
        // Counts one use for each value given, so a key that appears twice gains two.
        ++entry.uses;
    }
    result.outcome = Outcome::kStored;
    return result;
}

// Counts a use without deciphering anything, which keeps the row from a later purge. False means
// that the key is not cached.
bool CachedTable::AddUse(const std::string& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    if (it == cache_.end())
        return false;
    ++it->second.uses;
    return true;
}

// Collects the keys with no use, then deletes them batch by batch over one connection. Each batch
// is a transaction of its own, so those finished before a stop or a failure stay deleted, and
// other writers can get in between two batches.
CachedTable::Purged CachedTable::Purge(const StopRequested& stopRequested) {
    Purged purged;
    std::vector<std::string> unused;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& [key, entry] : cache_) {
            if (entry.uses == 0)
                unused.push_back(key);
        }
    }
    if (unused.empty())
        return purged;
    std::string error;
    plat::WriteFailure failure = plat::WriteFailure::kNone;
    std::unique_ptr<nelvar::idb> db = OpenTable(connection_, table_, &error, &failure);
    if (!db) {
        purged.outcome = Purged::Outcome::kFailed;
        purged.error = error;
        purged.failure = failure;
        Report("Purge", __LINE__,
               StrFormat("%zu %s rows not deleted: %s", unused.size(), table_.name, error.c_str()));
        return purged;
    }
    for (size_t first = 0; first < unused.size(); first += kPurgeBatchRows) {
        if (stopRequested && stopRequested()) {
            purged.outcome = Purged::Outcome::kStopped;
            break;
        }
        const auto begin = unused.begin() + static_cast<std::ptrdiff_t>(first);
        // The last batch may be shorter: were kPurgeBatchRows 10, 25 keys would go as 10, 10 and
        // 5.
        const size_t count = std::min(kPurgeBatchRows, unused.size() - first);
        PurgeBatch(*db, std::vector<std::string>(begin, begin + static_cast<std::ptrdiff_t>(count)),
                   stopRequested, &purged);
        if (purged.outcome != Purged::Outcome::kDone)
            break;
    }
    return purged;
}

// Deletes one batch in three stages: it marks the rows still unused, deletes them without holding
// mutex_, and drops their entries after the COMMIT. Reads and saves can therefore use a marked
// entry meanwhile, which is why the uses are looked at twice.
void CachedTable::PurgeBatch(nelvar::idb& db, const std::vector<std::string>& keys,
                             const StopRequested& stopRequested, Purged* purged) {
    std::vector<std::string> doomed;  // the rows this transaction deletes
    bool rewrite = false;             // a row deleted here is used again: written anew below
    {
        std::lock_guard<std::mutex> writing(writeMutex_);
        bool done = db.Exec("BEGIN IMMEDIATE");
        if (done) {
            // What was used since the purge collected its keys stays.
            std::lock_guard<std::mutex> lock(mutex_);
            for (const std::string& key : keys) {
                const auto it = cache_.find(key);
                // Uses may have been added since Purge collected the keys, and the entry may be
                // gone. A row waiting to be written is left out as well.
                if (it != cache_.end() && it->second.uses == 0 && unsaved_.count(key) == 0) {
                    doomed.push_back(key);
                    // Tells Save that this row is about to go, so it marks the row for writing
                    // even when the value is unchanged.
                    purging_.insert(key);
                }
            }
        }
        // The first placeholder stands here already and the loop adds the others: three keys give
        // "IN (?,?,?)". When doomed is empty no statement is built, and the transaction commits
        // without a change.
        const std::string deleteSome =
            std::string("DELETE FROM ") + table_.name + " WHERE " + table_.keyColumn + " IN (?";
        bool stopped = false;
        for (size_t first = 0; done && first < doomed.size(); first += kPurgeStatementRows) {
            // Asked before each statement. A stop here undoes the whole batch, including the
            // statements already run.
            if (stopRequested && stopRequested()) {
                stopped = true;
                break;
            }
            const size_t count = std::min(kPurgeStatementRows, doomed.size() - first);
            std::string statement = deleteSome;
            std::vector<nelvar::Param> params;
            params.reserve(count);
            for (size_t i = 0; i < count; ++i) {
                if (i > 0)
                    statement += ",?";
                params.push_back(nelvar::Param::Text(doomed[first + i]));
            }
            statement += ")";
            done = db.Exec(statement, params);
        }
        if (done && !stopped)
            done = db.Exec("COMMIT");
        if (!done || stopped) {
            if (!done) {
                purged->outcome = Purged::Outcome::kFailed;
                // Taken before the ROLLBACK below, so the error is that of the statement that
                // failed.
                purged->error = db.LastError();
                purged->failure = db.LastFailure();
            } else {
                purged->outcome = Purged::Outcome::kStopped;
            }
            // Nothing of the transaction stays: no entry is dropped. A save of a key meanwhile
            // writes its row again, which the file holds already.
            db.Exec("ROLLBACK");
            std::lock_guard<std::mutex> lock(mutex_);
            for (const std::string& key : doomed)
                purging_.erase(key);
        } else {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const std::string& key : doomed) {
                purging_.erase(key);
                const auto it = cache_.find(key);
                if (it == cache_.end())
                    continue;  // only a purge or Remove drops an entry, both under writeMutex_
                // Only an entry that is still unused goes. If a Read came while the rows were
                // being deleted, uses is 1 and the entry stays, though its row has left the file.
                if (it->second.uses == 0 && unsaved_.count(key) == 0) {
                    cache_.erase(it);
                    ++purged->removed;
                } else {
                    // Used after the look above: its row must be in the file again.
                    unsaved_.insert(key);
                    // Only noted here: StoreRows locks writeMutex_ itself, and this block still
                    // holds it.
                    rewrite = true;
                }
            }
        }
    }
    if (purged->outcome == Purged::Outcome::kFailed) {
        // A transaction that did not begin had not looked at its rows yet: all of them count.
        const size_t kept = doomed.empty() ? keys.size() : doomed.size();
        Report("Purge", __LINE__,
               StrFormat("%zu %s rows not deleted: %s", kept, table_.name, purged->error.c_str()));
    }
    // Writes the rows used meanwhile (reported by StoreRows when that fails, and written by the
    // next save then).
    if (rewrite)
        StoreRows(std::string());
}

// True only when the entry was cached and the delete statement succeeded. False covers an unknown
// key, which is not reported, and a database failure, which is; in both cases the key is not in
// the cache afterwards.
bool CachedTable::Remove(const std::string& key) {
    // Held until the row is deleted, so no StoreRows that copied the row earlier can write it back
    // after the delete.
    std::lock_guard<std::mutex> writing(writeMutex_);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = cache_.find(key);
        if (it == cache_.end())
            return false;
        cache_.erase(it);
        // A key left in unsaved_ without its entry would make the next StoreRows throw.
        unsaved_.erase(key);
    }
    std::string error;
    std::unique_ptr<nelvar::idb> db = OpenTable(connection_, table_, &error);
    if (db) {
        if (db->Exec(std::string("DELETE FROM ") + table_.name + " WHERE key = ?",
                     {nelvar::Param::Text(key)}))
            return true;
        error = db->LastError();
    }
    Report("Remove", __LINE__, std::string(table_.name) + " row not deleted: " + error);
    return false;
}

// Gives -1 for a key that is not cached, which differs from 0, an entry that is cached but unused
// and so open to a purge.
int CachedTable::UseCount(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    return it != cache_.end() ? it->second.uses : -1;
}

size_t CachedTable::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cache_.size();
}

// Rows that StoreRows is writing at the moment are not counted, since it empties the set first and
// puts back only those that failed.
size_t CachedTable::UnsavedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unsaved_.size();
}

}  // namespace tablestore
