// The one cached table store, run for the configuration of each cached table (map, sample):
// stored bytes and digests, rows from the file that fail their checks, failed writes and their
// retry, purging, and a purge that runs while saves use the entries. Each table of data.db is
// made by its store with the key that "REPLACE INTO" replaces on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/CachedTable.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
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

// A purge at start-up runs while the user saves: an entry that a save uses while the purge runs
// keeps its entry and its row, whichever comes first.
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
