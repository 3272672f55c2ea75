#pragma once
// The map store: texts of the table "map" of data.db (rule "CORE" and "RH" nodes), each kept
// enciphered with the map table's key under the check digest of its enciphered bytes, so equal
// texts share one row and a key names its text for good. The shell makes the one store of the
// process (db_map(DatabaseLocation())), fills it with LoadAll, hands it to the rule head
// (InitMapHelper) and, once every saved rule has been read, drops the rows nobody read (Purge).
//
// Cache and counts
// - Every row lives in an in-memory cache: key -> enciphered bytes and a use count. Reads are
//   served from the cache only. Every read and every save of a key counts one use; counts live
//   in memory only. Entries are never changed after they are added, except for their count and
//   their unsaved mark; only Remove (and Purge) drops them.
// - Enciphered bytes: the text followed by zero bytes up to a multiple of 8 (none when its length
//   already is one). Reading deciphers a copy and ends the text at its first zero byte.
// - A text of fewer than 8 or more than 0x100000 bytes is refused ("").
//
// Writing
// - A save writes a row only for a key it adds to the cache ("REPLACE INTO map"). When the row
//   cannot be written (the database does not open, or the statement fails), the key is still
//   returned (the text reads under it in this run) and the entry is marked unsaved, with a
//   diagnostic, and the save tells why its row is not written; every later save first writes
//   the entries still marked unsaved.
// - A batch (SaveMapDataAll) writes its rows in one transaction and keeps nothing of a batch
//   that fails or is stopped: no entry, no row, no unsaved mark (CachedTable::SaveAll).
//
// Loading (LoadAll) accepts a row only when its key has 32 characters and is not cached yet,
// its value has 8 to 0x100000 bytes, a multiple of 8, and the check digest of the value equals
// the key; other rows stay in the file untouched, with one diagnostic that counts them.
//
// The check digest is the service library's (iTivolkProxy::CheckDigest); without the service
// nothing can be keyed: saves give "" and LoadAll takes no row.
//
// The store is the one cached table of data.db (services/tablestore/CachedTable.h) configured
// with the table "map" (tablestore::kMapTable); its threads and locks are described there.
#include <string>

#include "foundation/bindings/ShellStores.h"
#include "rulecommon/ostrel/OstrelApi.h"
#include "services/tablestore/CachedTable.h"

class OSTREL_API db_map final : public iMapStore {
public:
    static constexpr size_t kKeyLength = tablestore::CachedTable::kKeyBytes;
    static constexpr size_t kMinText = tablestore::CachedTable::kMinValueBytes;
    static constexpr size_t kMaxText = tablestore::CachedTable::kMaxValueBytes;

    // connection: "SQLITE:" followed by the path of data.db (DatabaseLocation). The cache
    // starts empty.
    explicit db_map(std::string connection);
    ~db_map() override;
    db_map(const db_map&) = delete;
    db_map& operator=(const db_map&) = delete;

    // The text under the key, counting one use; "" (and no count) when it is not cached.
    std::string ReadMapData(const std::string& key) override;
    // Stores the text and returns its 32-character key; "" for a refused text. *unwritten
    // (when given): kNone once the key's row is in data.db, else why it is not.
    std::string SaveMapData(const std::string& text,
                            plat::WriteFailure* unwritten = nullptr) override;
    // One more use of the key when it is cached.
    void CountTouchedKey(const std::string& key) override;
    // The texts in one transaction, all or none.
    MapBatch SaveMapDataAll(const std::vector<std::string>& texts, const GoOn& goOn) override;

    // Caches the rows of the table that pass the checks above, with use count 0.
    void LoadAll();
    // Removes every entry whose use count is 0, with its row, in a few transactions; an entry
    // that a read or save uses while the purge runs is kept. stopRequested (asked between
    // statements) ends it early, leaving the rest for a later run (CachedTable::Purge).
    tablestore::CachedTable::Purged Purge(
        const tablestore::CachedTable::StopRequested& stopRequested = {});
    // Drops the key's entry and, when there was one, deletes its row.
    void Remove(const std::string& key);

    // The key's use count; -1 when it is not cached.
    int UseCount(const std::string& key) const;
    // How many entries wait to be written.
    size_t UnsavedCount() const;

private:
    tablestore::CachedTable table_;
};
