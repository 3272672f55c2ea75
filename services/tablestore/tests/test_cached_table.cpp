// The one cached table store, run for the configuration of each cached table (map, sample):
// stored bytes and digests, rows from the file that fail their checks, failed writes and their
// retry, purging (in a few transactions, stopped, refused), and a purge that runs while reads,
// saves and AddUse use the entries. Each table of data.db is made by its store with the key that
// "REPLACE INTO" replaces on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/CachedTable.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "testsupport/FullDisk.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RefusedWrites.h"
#include "testsupport/StubTivolk.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;
using tablestore::CachedTable;
using tablestore::RowKey;
using tablestore::Table;

namespace tablestore {

void PrintTo(const Table& table, std::ostream* out) {
    *out << table.name;
}

}  // namespace tablestore

namespace {

class CachedTableTest : public ::testing::TestWithParam<Table> {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override { SetTivolkPtr(nullptr); }

    const Table& table() const { return GetParam(); }
    bool digestKeyed() const { return table().key == RowKey::kDigest; }
    std::string Connection() const { return "SQLITE:" + (dir_.path() / "data.db").string(); }

    // The key a save gives for the value: the caller's for a table of given keys.
    std::string KeyFor(const std::string& name) const {
        std::string key = name;
        key.resize(CachedTable::kKeyBytes, '_');
        return key;
    }
    CachedTable::Saved Save(CachedTable& store, const std::string& name, const std::string& value) {
        return store.Save(digestKeyed() ? std::string() : KeyFor(name), value);
    }

    std::unique_ptr<nelvar::idb> Db() const {
        std::string error;
        auto db = tablestore::OpenTable(Connection(), table(), &error);
        EXPECT_TRUE(db) << error;
        return db;
    }
    void Exec(const std::string& sql, std::initializer_list<nelvar::Param> params = {}) const {
        auto db = Db();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Exec(sql, params)) << db->LastError();
    }
    // Writes a row as it stands: its key, value and check text (the key of a digest-keyed
    // table).
    void PutRow(const std::string& key, const std::string& value, const std::string& crc) const {
        if (digestKeyed()) {
            Exec(std::string("INSERT INTO ") + table().name + " (key, value) VALUES (?, ?)",
                 {nelvar::Param::Text(key), nelvar::Param::Blob(value)});
        } else {
            Exec(std::string("INSERT INTO ") + table().name + " (key, value, crc) VALUES (?, ?, ?)",
                 {nelvar::Param::Text(key), nelvar::Param::Blob(value), nelvar::Param::Text(crc)});
        }
    }
    struct Row {
        std::string value;
        std::string crc;
    };
    std::map<std::string, Row> Rows() const {
        std::map<std::string, Row> rows;
        auto db = Db();
        EXPECT_TRUE(db && db->Prepare(std::string("SELECT * FROM ") + table().name));
        while (db && db->Step() == nelvar::StepResult::kRow) {
            rows[*db->Column("key")] = {*db->Column("value"),
                                        digestKeyed() ? *db->Column("key") : *db->Column("crc")};
        }
        return rows;
    }
    Blowfish Cipher() const {
        Blowfish cipher;
        cipher.SetKey(table().cipherKey);
        return cipher;
    }
    // The file change counter of data.db (bytes 24 to 27 of its header, big-endian), which
    // SQLite counts up once for each transaction that changes the file.
    uint32_t ChangeCounter() const {
        const std::string header = ReadWholeFile(dir_.path() / "data.db").substr(0, 100);
        EXPECT_EQ(header.size(), 100u);
        uint32_t counter = 0;
        for (size_t i = 24; i < 28 && i < header.size(); ++i)
            counter = counter << 8 | static_cast<unsigned char>(header[i]);
        return counter;
    }
    // A file of n rows nobody uses in the next run, their values made by value(i); the keys.
    template <class Value>
    std::vector<std::string> Stored(int n, const Value& value) {
        CachedTable writer(table(), Connection());
        std::vector<std::pair<std::string, std::string>> values;
        for (int i = 0; i < n; ++i)
            values.push_back({digestKeyed() ? "" : KeyFor('U' + std::to_string(i)), value(i)});
        const CachedTable::SavedAll saved = writer.SaveAll(values);
        EXPECT_EQ(saved.outcome, CachedTable::SavedAll::Outcome::kStored);
        return saved.keys;
    }
    // The keys of the file's rows.
    std::set<std::string> RowKeys() const {
        std::set<std::string> keys;
        for (const auto& [key, row] : Rows())
            keys.insert(key);
        return keys;
    }
    size_t DiagnosticsWith(const std::string& part) {
        size_t n = 0;
        for (const std::string& text : service_.Diagnostics())
            n += text.find(part) != std::string::npos;
        return n;
    }

    RecordingTivolk service_;  // its check digest keys and checks the rows
    TempDir dir_{"varnel_table_"};
};

TEST_P(CachedTableTest, ValuesAreStoredEncipheredWithTheirDigest) {
    CachedTable store(table(), Connection());
    struct Case {
        std::string value;
        size_t stored;
    };
    const Case cases[] = {
        {"abcdefgh", 8},
        {"abcdefghi", 16},
        {std::string(CachedTable::kMaxValueBytes, 'x'), CachedTable::kMaxValueBytes}};
    int n = 0;
    for (const Case& c : cases) {
        const CachedTable::Saved saved = Save(store, 'K' + std::to_string(n++), c.value);
        ASSERT_TRUE(saved.written);
        ASSERT_EQ(saved.key.size(), CachedTable::kKeyBytes);
        const Row row = Rows().at(saved.key);
        ASSERT_EQ(row.value.size(), c.stored);
        EXPECT_EQ(row.crc, RecordingTivolk::DigestOf(row.value));
        EXPECT_EQ(row.value, tablestore::Encipher(Cipher(), c.value));
        EXPECT_EQ(tablestore::Decipher(Cipher(), row.value), c.value);
        EXPECT_EQ(store.Read(saved.key), c.value);
    }
    EXPECT_EQ(store.Read(Save(store, "Z", std::string("abc\0defghij", 11)).key), "abc");

    // Refused: nothing is cached or written.
    EXPECT_EQ(Save(store, "R", "1234567").key, "");
    EXPECT_EQ(Save(store, "R", std::string(CachedTable::kMaxValueBytes + 1, 'y')).key, "");
    const std::string badKeys[] = {std::string(31, 'k'), std::string(33, 'k'),
                                   std::string(16, 'k') + '\0' + std::string(15, 'k')};
    for (const std::string& key : badKeys) {
        EXPECT_EQ(store.Save(key, "a good value").key, "") << key.size();
    }
    if (digestKeyed()) {
        EXPECT_EQ(store.Save(KeyFor("G"), "a good value").key, "") << "the digest names the row";
    } else {
        EXPECT_EQ(store.Save("", "a good value").key, "") << "the caller names the row";
    }
    EXPECT_EQ(store.Size(), 4u);
    EXPECT_EQ(Rows().size(), 4u);
    EXPECT_EQ(store.RowsWritten(), 4);
    EXPECT_TRUE(service_.Diagnostics().empty());

    // Without a check digest nothing is stored.
    StubTivolk none;
    SetTivolkPtr(&none);
    EXPECT_EQ(Save(store, "N", "no digest to check it by").key, "");
    SetTivolkPtr(&service_);
    EXPECT_EQ(store.Size(), 4u);
}

// Rows are outside input: only rows with a key (and crc) of 32 bytes, 8 to 0x100000 bytes of
// value in whole blocks and a matching check digest are cached; the others stay in the file.
TEST_P(CachedTableTest, LoadAllTakesOnlyRowsThatPassTheirChecks) {
    const std::string sound = tablestore::Encipher(Cipher(), "a sound value");
    const std::string digest = RecordingTivolk::DigestOf(sound);
    const std::string key = digestKeyed() ? digest : KeyFor("A");
    const std::string odd = sound.substr(0, 12);
    const std::string huge(CachedTable::kMaxValueBytes + 8, 'h');
    std::string lower = digest;
    std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
    PutRow(key, sound, digest);
    struct Refused {
        std::string key;
        std::string value;
        std::string crc;
    };
    std::vector<Refused> refused = {
        {std::string(31, 'C'), sound, digest},
        {RecordingTivolk::DigestOf(odd), odd, RecordingTivolk::DigestOf(odd)},
        {RecordingTivolk::DigestOf("1234567"), "1234567", RecordingTivolk::DigestOf("1234567")},
        {RecordingTivolk::DigestOf(huge), huge, RecordingTivolk::DigestOf(huge)},
        {digestKeyed() ? lower : KeyFor("E"), sound, lower},
        {digestKeyed() ? std::string(32, 'A') : KeyFor("F"), sound, std::string(32, 'A')}};
    if (!digestKeyed())
        refused.push_back({KeyFor("J"), sound, digest + "0"});
    for (const Refused& r : refused)
        PutRow(r.key, r.value, r.crc);

    CachedTable store(table(), Connection());
    EXPECT_EQ(store.LoadAll(), 1);
    EXPECT_EQ(store.Read(key), "a sound value");
    for (const Refused& r : refused)
        EXPECT_EQ(store.UseCount(r.key), -1) << r.key;
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::LoadAll"), 1u);
    EXPECT_EQ(DiagnosticsWith("-[" + std::to_string(refused.size()) + " " + table().name +
                              " rows refused]"),
              1u);
    EXPECT_EQ(store.LoadAll(), 0) << "cached keys stay as they are";
    EXPECT_EQ(store.UseCount(key), 1);

    store.Purge();
    EXPECT_EQ(Rows().size(), refused.size() + 1) << "refused rows are never deleted";

    // A file that is not a database gives nothing and is left alone.
    service_.ClearDiagnostics();
    const std::string junk(4096, 'j');
    WriteWholeFile(dir_.path() / "data.db", junk);
    CachedTable broken(table(), Connection());
    EXPECT_EQ(broken.LoadAll(), 0);
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::LoadAll"), 1u);
    EXPECT_EQ(ReadWholeFile(dir_.path() / "data.db"), junk);
}

// A row that cannot be written is reported, never called written, and the save tells why; the
// cache keeps the value and the next save writes it.
TEST_P(CachedTableTest, AFailedWriteStaysUnsavedUntilASaveWritesIt) {
    const fs::path later = dir_.path() / "later";
    CachedTable store(table(), "SQLITE:" + (later / "data.db").string());
    const CachedTable::Saved first = Save(store, "W", "saved before the folder exists");
    ASSERT_EQ(first.key.size(), CachedTable::kKeyBytes) << "the key still comes back";
    EXPECT_FALSE(first.written);
    EXPECT_EQ(first.failure, plat::WriteFailure::kNotWritable);
    EXPECT_EQ(store.UnsavedCount(), 1u);
    EXPECT_EQ(store.Read(first.key), "saved before the folder exists");
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::StoreRows"), 1u);
    EXPECT_EQ(DiagnosticsWith(std::string("1 ") + table().name + " rows unsaved"), 1u);

    fs::create_directory(later);
    const CachedTable::Saved next = Save(store, "X", "the next value");
    EXPECT_TRUE(next.written);
    EXPECT_EQ(next.failure, plat::WriteFailure::kNone);
    EXPECT_EQ(store.UnsavedCount(), 0u);
    EXPECT_EQ(store.RowsWritten(), 2);

    // A statement the table refuses: the same, and a repeated save tries again.
    refused_writes::Refuse(*Db(), table());
    CachedTable refusing(table(), Connection());
    const CachedTable::Saved refused = Save(refusing, "Y", "a value the table refuses");
    EXPECT_FALSE(refused.written);
    EXPECT_EQ(refused.failure, plat::WriteFailure::kRefused);
    const CachedTable::Saved again = Save(refusing, "Y", "a value the table refuses");
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.failure, plat::WriteFailure::kRefused) << "still unwritten, still told";
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::StoreRows"), 3u);
    refused_writes::Allow(*Db(), table());
    EXPECT_TRUE(Save(refusing, "Y", "a value the table refuses").written);
    EXPECT_EQ(refusing.UnsavedCount(), 0u);
    EXPECT_EQ(refusing.UseCount(refused.key), 3);
    EXPECT_EQ(Rows().count(refused.key), 1u);
    EXPECT_EQ(refusing.RowsWritten(), 1);
}

// A batch is one transaction: the file and the cache take all of its values or none, whether
// the database refuses its last row, the batch is stopped between rows or before the commit,
// or a value is refused before anything is written.
TEST_P(CachedTableTest, ABatchIsStoredWholeOrNotAtAll) {
    using Outcome = CachedTable::SavedAll::Outcome;
    const std::string longValue(200, 'L');  // stored as 200 bytes, the others as at most 32
    const auto batch = [&](const std::string& tag) {
        std::vector<std::pair<std::string, std::string>> values;
        for (const char* name : {"A", "B", "C"})
            values.push_back({digestKeyed() ? "" : KeyFor(tag + name), tag + " value " + name});
        values.push_back({digestKeyed() ? "" : KeyFor(tag + "D"), tag + longValue});
        return values;
    };
    CachedTable store(table(), Connection());
    const std::string kept = Save(store, "K", "kept before the batches").key;
    ASSERT_FALSE(kept.empty());
    const auto unchanged = [&](size_t cached) {
        EXPECT_EQ(Rows().size(), 1u);
        EXPECT_EQ(store.Size(), cached);
        EXPECT_EQ(store.UnsavedCount(), 0u);
        EXPECT_EQ(store.RowsWritten(), 1);
    };

    // The database refuses the last row: the rows before it are rolled back.
    refused_writes::RefuseLonger(*Db(), table(), 64);
    const CachedTable::SavedAll failed = store.SaveAll(batch("x"));
    EXPECT_EQ(failed.outcome, Outcome::kFailed);
    EXPECT_NE(failed.error, "");
    EXPECT_TRUE(failed.keys.empty());
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::SaveAll"), 1u);
    unchanged(1);
    refused_writes::Allow(*Db(), table());

    // Stopped while the values are enciphered, between rows or before the commit: nothing
    // either. Four values take eight steps.
    for (size_t stopAt : {size_t{0}, size_t{2}, size_t{5}, size_t{8}}) {
        SCOPED_TRACE(stopAt);
        std::vector<size_t> asked;
        const auto stopped = store.SaveAll(batch("y"), [&](size_t done, size_t total) {
            EXPECT_EQ(total, 8u);
            asked.push_back(done);
            return done < stopAt;
        });
        EXPECT_EQ(stopped.outcome, Outcome::kStopped);
        EXPECT_EQ(asked.back(), stopAt);
        unchanged(1);
    }

    // A value that Save refuses: nothing is tried.
    auto refused = batch("z");
    refused[2].second = "short";
    bool asked = false;
    const auto refusal = store.SaveAll(refused, [&](size_t, size_t) { return asked = true; });
    EXPECT_EQ(refusal.outcome, Outcome::kRefused);
    EXPECT_EQ(refusal.refused, 2u);
    EXPECT_FALSE(asked);
    unchanged(1);

    // Stored: every row, once (the value the file holds already is not written again), and the
    // cache holds what the file holds, each value counted as a save counts it.
    auto values = batch("w");
    values.push_back({digestKeyed() ? "" : KeyFor("K"), "kept before the batches"});
    values.push_back(values[0]);
    std::vector<size_t> progress;
    const auto stored = store.SaveAll(values, [&](size_t done, size_t total) {
        EXPECT_EQ(total, 12u);
        progress.push_back(done);
        return true;
    });
    ASSERT_EQ(stored.outcome, Outcome::kStored);
    // Six encipherings, four rows (the two other values need none), the commit.
    EXPECT_EQ(progress, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12}));
    ASSERT_EQ(stored.keys.size(), values.size());
    EXPECT_EQ(stored.keys[4], kept);
    EXPECT_EQ(stored.keys[5], stored.keys[0]);
    const auto rows = Rows();
    EXPECT_EQ(rows.size(), 5u);
    EXPECT_EQ(store.Size(), 5u);
    EXPECT_EQ(store.RowsWritten(), 5);
    EXPECT_EQ(store.UnsavedCount(), 0u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(store.Read(stored.keys[i]), values[i].second);
        EXPECT_EQ(tablestore::Decipher(Cipher(), rows.at(stored.keys[i]).value), values[i].second);
    }
    EXPECT_EQ(store.UseCount(stored.keys[0]), 3) << "two saves and the read";
    EXPECT_EQ(store.UseCount(kept), 2);
    // A later store of the same file reads them back.
    CachedTable again(table(), Connection());
    EXPECT_EQ(again.LoadAll(), 5);
}

TEST_P(CachedTableTest, PurgeDropsWhatNobodyUsed) {
    std::map<std::string, std::string> keys;  // name -> key
    {
        CachedTable writer(table(), Connection());
        for (const char* name : {"P", "Q", "R", "S"})
            keys[name] = Save(writer, name, std::string("the value of ") + name).key;
    }
    CachedTable store(table(), Connection());
    ASSERT_EQ(store.LoadAll(), 4);
    EXPECT_TRUE(store.AddUse(keys["P"]));
    EXPECT_FALSE(store.AddUse(KeyFor("missing")));
    EXPECT_EQ(store.Read(keys["Q"]), "the value of Q");
    EXPECT_EQ(Save(store, "R", "the value of R").key, keys["R"]);
    EXPECT_EQ(store.RowsWritten(), 0) << "an unchanged value is not written again";
    store.Purge();
    EXPECT_EQ(store.UseCount(keys["S"]), -1);
    auto rows = Rows();
    EXPECT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.count(keys["S"]), 0u);

    EXPECT_TRUE(store.Remove(keys["P"]));
    EXPECT_FALSE(store.Remove(keys["P"]));
    EXPECT_EQ(Rows().count(keys["P"]), 0u);
    EXPECT_EQ(store.Read(keys["P"]), "");
    EXPECT_TRUE(service_.Diagnostics().empty());
}

// The rows an imported rule file left behind are thousands: a purge deletes them in a few
// transactions (each one a round of the disk's syncs), not one each, and over one connection.
TEST_P(CachedTableTest, APurgeDeletesManyRowsInAFewTransactions) {
    constexpr int kRows = 2500;
    constexpr int kUsed = 7;
    const auto value = [](int i) { return "a sub-rule nobody names, number " + std::to_string(i); };
    const std::vector<std::string> keys = Stored(kRows, value);
    ASSERT_EQ(keys.size(), size_t{kRows});
    CachedTable store(table(), Connection());
    ASSERT_EQ(store.LoadAll(), kRows);
    std::set<std::string> used;
    for (int i = 0; i < kUsed; ++i) {
        const int at = i * (kRows / kUsed);
        EXPECT_EQ(store.Read(keys[at]), value(at));
        used.insert(keys[at]);
    }

    const uint32_t before = ChangeCounter();
    const CachedTable::Purged purged = store.Purge();
    const uint32_t transactions = ChangeCounter() - before;
    EXPECT_EQ(purged.outcome, CachedTable::Purged::Outcome::kDone);
    EXPECT_EQ(purged.removed, size_t{kRows - kUsed});
    EXPECT_GE(transactions, 1u);
    EXPECT_LE(transactions,
              (kRows + CachedTable::kPurgeBatchRows - 1) / CachedTable::kPurgeBatchRows);
    EXPECT_EQ(RowKeys(), used);
    EXPECT_EQ(store.Size(), used.size());
    EXPECT_TRUE(service_.Diagnostics().empty());

    // Nothing left to delete: no transaction changes the file.
    EXPECT_EQ(store.Purge().removed, 0u);
    EXPECT_EQ(ChangeCounter() - before, transactions);
}

// A stop (the program closing) ends the purge at its next statement: the transactions committed
// before stay deleted, the open one is rolled back, rows in use are never touched, and the
// cache holds exactly what the file holds. A later purge deletes the rest.
TEST_P(CachedTableTest, AStoppedPurgeLeavesTheRestForALaterOne) {
    constexpr size_t kRows = CachedTable::kPurgeBatchRows + CachedTable::kPurgeBatchRows / 2;
    // The stop is asked before each transaction and before each of its statements.
    constexpr size_t kAskedPerBatch =
        1 + CachedTable::kPurgeBatchRows / CachedTable::kPurgeStatementRows;
    const auto value = [](int i) { return "left by a rule file, number " + std::to_string(i); };
    const std::vector<std::string> keys = Stored(static_cast<int>(kRows), value);
    struct Case {
        size_t stopAt;  // the stop asked for the stopAt-th time answers true
        size_t removed;
    };
    const Case cases[] = {
        {1, 0},               // before the first transaction
        {2, 0},               // before its first statement
        {kAskedPerBatch, 0},  // before its last statement: rolled back
        {kAskedPerBatch + 1, CachedTable::kPurgeBatchRows},  // between the transactions
        {kAskedPerBatch + 3, CachedTable::kPurgeBatchRows},  // inside the second
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stopAt);
        CachedTable store(table(), Connection());
        ASSERT_EQ(store.LoadAll(), static_cast<int>(kRows));
        const std::string usedKey = keys[CachedTable::kPurgeBatchRows / 2];
        EXPECT_TRUE(store.AddUse(usedKey));
        size_t asked = 0;
        const CachedTable::Purged stopped = store.Purge([&] { return ++asked == c.stopAt; });
        EXPECT_EQ(stopped.outcome, CachedTable::Purged::Outcome::kStopped);
        EXPECT_EQ(asked, c.stopAt) << "nothing asked after the stop";
        EXPECT_EQ(stopped.removed, c.removed);
        std::set<std::string> cached;
        for (const std::string& key : keys) {
            if (store.UseCount(key) >= 0)
                cached.insert(key);
        }
        EXPECT_EQ(cached.size(), kRows - c.removed);
        EXPECT_EQ(RowKeys(), cached) << "the cache holds what the file holds";
        EXPECT_EQ(cached.count(usedKey), 1u);

        // The next run's purge (its own counts) ends the work.
        CachedTable later(table(), Connection());
        ASSERT_EQ(later.LoadAll(), static_cast<int>(kRows - c.removed));
        EXPECT_TRUE(later.AddUse(usedKey));
        const CachedTable::Purged rest = later.Purge([] { return false; });
        EXPECT_EQ(rest.outcome, CachedTable::Purged::Outcome::kDone);
        EXPECT_EQ(rest.removed, kRows - c.removed - 1);
        EXPECT_EQ(RowKeys(), std::set<std::string>{usedKey});
        ASSERT_EQ(Stored(static_cast<int>(kRows), value), keys);  // the file as it was
    }
    EXPECT_TRUE(service_.Diagnostics().empty());
}

// A purge that data.db refuses (a full disk) deletes nothing: the file and the cache keep every
// row, the failure is told and reported, and a later purge deletes the rows.
TEST_P(CachedTableTest, ARefusedPurgeKeepsTheFileAndTheCacheAsTheyWere) {
    constexpr int kRows = 40;
    const auto value = [](int i) { return "kept through a full disk " + std::to_string(i); };
    const std::vector<std::string> keys = Stored(kRows, value);
    CachedTable store(table(), Connection());
    ASSERT_EQ(store.LoadAll(), kRows);
    CachedTable::Purged refused;
    {
        FullDisk full;
        refused = store.Purge();
    }
    EXPECT_EQ(refused.outcome, CachedTable::Purged::Outcome::kFailed);
    EXPECT_EQ(refused.failure, plat::WriteFailure::kDiskFull) << refused.error;
    EXPECT_NE(refused.error, "");
    EXPECT_EQ(refused.removed, 0u);
    EXPECT_EQ(store.Size(), size_t{kRows});
    EXPECT_EQ(RowKeys().size(), size_t{kRows});
    for (int i = 0; i < kRows; ++i)
        EXPECT_EQ(store.UseCount(keys[i]), 0) << i;
    EXPECT_EQ(DiagnosticsWith(std::string(table().owner) + "::Purge"), 1u);
    EXPECT_EQ(DiagnosticsWith(std::to_string(kRows) + " " + table().name + " rows not deleted"),
              1u);

    EXPECT_EQ(store.Purge().removed, size_t{kRows});
    EXPECT_EQ(store.Size(), 0u);
    EXPECT_TRUE(RowKeys().empty());
}

// A key used inside the purge's transaction, after its counts were looked at and before the
// commit (a read, AddUse, or a save on another thread), keeps its entry and its row: the row
// is written again once the transaction is committed, and a save waits for that and tells the
// truth about its row. The stop question before the first statement is that moment.
TEST_P(CachedTableTest, AKeyUsedInsideThePurgesTransactionKeepsItsRow) {
    constexpr int kRows = 12;
    const auto value = [](int i) { return "used at the last moment " + std::to_string(i); };
    const std::vector<std::string> keys = Stored(kRows, value);
    CachedTable store(table(), Connection());
    ASSERT_EQ(store.LoadAll(), kRows);
    std::thread saving;
    CachedTable::Saved saved;
    int asked = 0;
    const CachedTable::Purged purged = store.Purge([&] {
        if (++asked != 2)  // the first question comes before the transaction
            return false;
        EXPECT_EQ(store.Read(keys[1]), value(1));
        EXPECT_TRUE(store.AddUse(keys[2]));
        saving = std::thread([&] { saved = Save(store, 'U' + std::to_string(3), value(3)); });
        // The save has counted its use; its write waits for the purge's transaction.
        while (store.UseCount(keys[3]) == 0)
            std::this_thread::yield();
        return false;
    });
    saving.join();
    EXPECT_EQ(purged.outcome, CachedTable::Purged::Outcome::kDone);
    EXPECT_EQ(purged.removed, size_t{kRows - 3});
    EXPECT_EQ(saved.key, keys[3]);
    EXPECT_TRUE(saved.written);
    const std::set<std::string> kept{keys[1], keys[2], keys[3]};
    EXPECT_EQ(RowKeys(), kept);
    EXPECT_EQ(store.Size(), kept.size());
    EXPECT_EQ(store.UnsavedCount(), 0u);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(store.Read(keys[i]), value(i));
    CachedTable next(table(), Connection());
    EXPECT_EQ(next.LoadAll(), 3);
    EXPECT_TRUE(service_.Diagnostics().empty());
}

// A purge at start-up runs while the user saves and reads: an entry that a save, a read or AddUse
// uses while the purge runs keeps its entry and its row, whichever comes first.
TEST_P(CachedTableTest, APurgeKeepsWhatASaveUsesMeanwhile) {
    constexpr int kValues = 30;
    constexpr int kRounds = 4;
    auto value = [](int round, int i) {
        return "round " + std::to_string(round) + " value number " + std::to_string(i);
    };
    for (int round = 0; round < kRounds; ++round) {
        {
            CachedTable earlier(table(), Connection());
            for (int i = 0; i < kValues; ++i)
                ASSERT_TRUE(Save(earlier, 'V' + std::to_string(i), value(round, i)).written);
        }
        CachedTable store(table(), Connection());
        store.LoadAll();  // every entry unused
        std::vector<std::string> saved(kValues);
        std::thread purge([&] { store.Purge(); });
        for (int i = kValues - 1; i >= 0; --i)  // against the purge's order
            saved[i] = Save(store, 'V' + std::to_string(i), value(round, i)).key;
        purge.join();
        const auto rows = Rows();
        for (int i = 0; i < kValues; ++i) {
            EXPECT_EQ(store.Read(saved[i]), value(round, i));
            EXPECT_EQ(rows.count(saved[i]), 1u) << "round " << round << " value " << i;
        }
    }

    // The same with reads and AddUse: a key they found (still cached) keeps its row.
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> keys;
        {
            CachedTable earlier(table(), Connection());
            for (int i = 0; i < kValues; ++i)
                keys.push_back(Save(earlier, 'W' + std::to_string(i), value(round, i)).key);
        }
        CachedTable store(table(), Connection());
        store.LoadAll();
        std::vector<bool> found(kValues);
        std::thread purge([&] { store.Purge(); });
        for (int i = kValues - 1; i >= 0; --i)
            found[i] = i % 2 == 0 ? store.Read(keys[i]) == value(round, i) : store.AddUse(keys[i]);
        purge.join();
        const auto rows = Rows();
        for (int i = 0; i < kValues; ++i) {
            EXPECT_EQ(rows.count(keys[i]), found[i] ? 1u : 0u) << "round " << round << " " << i;
            EXPECT_EQ(store.UseCount(keys[i]) >= 0, found[i]) << "round " << round << " " << i;
        }
    }
}

std::string TableName(const ::testing::TestParamInfo<Table>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, CachedTableTest,
                         ::testing::Values(tablestore::kMapTable, tablestore::kSampleTable),
                         TableName);

// Every table of data.db is made by its store with the columns and the key that "REPLACE INTO"
// replaces on; a file that has the table keeps its rows.
TEST(Tables, EachStoreMakesItsTableWithItsKey) {
    TempDir dir("varnel_tables_");
    const std::string connection = "SQLITE:" + (dir.path() / "data.db").string();
    struct Case {
        Table table;
        const char* columns;
        const char* key;
    };
    const Case cases[] = {
        {tablestore::kGlobalTable, "name,value,crc,", "name"},
        {tablestore::kMapTable, "key,value,", "key"},
        {tablestore::kSampleTable, "key,value,crc,", "key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table.name);
        std::string error;
        auto db = tablestore::OpenTable(connection, c.table, &error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->Prepare("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid",
                                {nelvar::Param::Text(c.table.name)}));
        std::string columns, key;
        while (db->Step() == nelvar::StepResult::kRow) {
            columns += *db->Column("name") + ",";
            if (*db->Column("pk") == "1")
                key += *db->Column("name");
        }
        EXPECT_EQ(columns, c.columns);
        EXPECT_EQ(key, c.key);
        const std::string replace = std::string("REPLACE INTO ") + c.table.name + " (" + c.key +
                                    ", value) VALUES ('same', ?)";
        ASSERT_TRUE(db->Exec(replace, {nelvar::Param::Blob("old")}));
        db.reset();
        db = tablestore::OpenTable(connection, c.table, &error);
        ASSERT_TRUE(db) << error;
        ASSERT_TRUE(db->Exec(replace, {nelvar::Param::Blob("new")}));
        ASSERT_TRUE(
            db->Prepare(std::string("SELECT count(*) AS n, max(value) AS v FROM ") + c.table.name));
        ASSERT_EQ(db->Step(), nelvar::StepResult::kRow);
        EXPECT_EQ(db->Column("n"), "1");
        EXPECT_EQ(db->Column("v"), "new");
    }
}

}  // namespace
