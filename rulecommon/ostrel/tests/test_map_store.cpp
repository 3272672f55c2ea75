/*
 * Runs db_map against a database file in a temporary folder, covering saves, reads, loading,
 * purging, batches and threads. A text is enciphered first and the digest of the enciphered bytes
 * becomes its key, so the tests can recompute keys and inspect rows through connections of their
 * own. The use count ties the operations together: LoadAll enters rows at 0, saves and reads raise
 * the count, and Purge deletes entries still at 0. The recording service of the fixture supplies
 * the digest and collects the diagnostics, so it is bound before each test body makes a store.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "platform/nelvar/Nelvar.h"
#include "rulecommon/ostrel/db_map.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RefusedWrites.h"
#include "testsupport/TempDir.h"

namespace fs = std::filesystem;

namespace {

class MapStoreTest : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    // The binding was given the address of a fixture member, so it is cleared before that member
    // is destroyed.
    void TearDown() override { SetTivolkPtr(nullptr); }

    std::string Connection(const fs::path& file) const { return "SQLITE:" + file.string(); }
    std::string Connection() const { return Connection(dir_.path() / "data.db"); }

    // Data.db with the table made, through a connection of its own.
    std::unique_ptr<nelvar::idb> Db() const {
        std::string error;
        auto db = tablestore::OpenTable(Connection(), tablestore::kMapTable, &error);
        // An ASSERT can't be used in a function that returns a value, so a failed open is only
        // recorded here and the callers test the pointer again.
        EXPECT_TRUE(db) << error;
        return db;
    }
    // Runs a statement on data.db.
    void Exec(const std::string& sql, std::initializer_list<nelvar::Param> params = {}) const {
        auto db = Db();
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->Exec(sql, params)) << db->LastError();
    }
    // The rows of the table, key -> value bytes.
    std::map<std::string, std::string> Rows() const {
        std::map<std::string, std::string> rows;
        auto db = Db();
        EXPECT_TRUE(db && db->Prepare("SELECT key, value FROM map"));
        while (db && db->Step() == nelvar::StepResult::kRow)
            rows[*db->Column("key")] = *db->Column("value");
        return rows;
    }
    // Works in place on its own copy of the bytes. The zero padding of the last block stays in the
    // result, so callers compare against the padded text.
    static std::string Decipher(std::string bytes) {
        Blowfish cipher;
        cipher.SetKey(kMapTableKey);
        auto* data = reinterpret_cast<unsigned char*>(bytes.data());
        cipher.Decrypt(static_cast<int>(bytes.size()), data, data);
        return bytes;
    }

    RecordingTivolk service_;  // its check digest keys the rows
    TempDir dir_{"varnel_map_"};
};

TEST_F(MapStoreTest, TextsAreStoredEncipheredUnderTheDigestOfTheirBytes) {
    db_map store(Connection());
    // Seven bytes and kMaxText + 1 lie just outside the accepted lengths; the cases below take 8
    // and kMaxText themselves. A refused text gives an empty key and leaves no row.
    EXPECT_EQ(store.SaveMapData("1234567"), "");
    EXPECT_EQ(store.SaveMapData(std::string(db_map::kMaxText + 1, 'x')), "");
    EXPECT_TRUE(Rows().empty());

    struct Case {
        std::string text;
        size_t stored;
    };
    // Blowfish works on blocks of 8 bytes, so 9 characters take two blocks: 16 bytes are stored,
    // the last 7 of them zero before enciphering. The last case expects no padding, which holds
    // only while kMaxText is a multiple of 8.
    for (const Case& c : {Case{"abcdefgh", 8}, Case{"abcdefghi", 16},
                          Case{std::string(db_map::kMaxText, 'x'), db_map::kMaxText}}) {
        const std::string key = store.SaveMapData(c.text);
        ASSERT_EQ(key.size(), 32u);
        const std::string row = Rows().at(key);
        ASSERT_EQ(row.size(), c.stored);
        EXPECT_EQ(key, RecordingTivolk::DigestOf(row));
        EXPECT_EQ(Decipher(row), c.text + std::string(c.stored - c.text.size(), '\0'));
        EXPECT_EQ(store.ReadMapData(key), c.text);
    }

    // The explicit length of 11 keeps the zero byte and what follows it in the string. Padding is
    // zero as well, so a read ends at the first zero byte and "defghij" is lost.
    const std::string zero("abc\0defghij", 11);
    EXPECT_EQ(store.ReadMapData(store.SaveMapData(zero)), "abc");  // cut at the zero byte
    EXPECT_TRUE(service_.Diagnostics().empty());
}

TEST_F(MapStoreTest, ARepeatedTextIsWrittenOnceAndCounted) {
    db_map store(Connection());
    const std::string text = "a rule core text";
    const std::string key = store.SaveMapData(text);
    EXPECT_EQ(store.UseCount(key), 1);
    Exec("DELETE FROM map");  // a second write would bring the row back

    // The entry in memory already counts as written, so this save only raises its use count from 1
    // to 2 and leaves the emptied table alone.
    EXPECT_EQ(store.SaveMapData(text), key);
    EXPECT_EQ(store.UseCount(key), 2);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(store.ReadMapData(key), text);
    EXPECT_EQ(store.UseCount(key), 3);
    store.CountTouchedKey(key);
    EXPECT_EQ(store.UseCount(key), 4);

    // An unknown key reads as an empty text, and neither reading nor counting it creates an entry.
    // The count of -1 means absent, as opposed to 0 for an entry loaded but not yet used.
    EXPECT_EQ(store.ReadMapData("0123456789ABCDEF0123456789ABCDEF"), "");
    store.CountTouchedKey("0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(store.UseCount("0123456789ABCDEF0123456789ABCDEF"), -1);
}

TEST_F(MapStoreTest, ReloadTakesCheckedRowsAndPurgeDropsTheUnread) {
    std::string read, unread, small;
    {
        // This store ends with the block, so the one below has to get its entries from the table.
        db_map first(Connection());
        read = first.SaveMapData("the text a rule reads");
        unread = first.SaveMapData("a text nobody reads any more");
    }
    const std::string eight = "12345678";  // enciphered bytes of any kind, checked alike
    small = RecordingTivolk::DigestOf(eight);
    const std::string twelve = "123456789012";
    const std::string wrongDigest(32, 'A');
    // Four rows go in behind the store's back. This one has a matching digest and a whole block;
    // the others have 12 bytes, which is no multiple of 8, a key that is not the digest of the
    // value, and a key of 5 characters.
    Exec("INSERT INTO map (key, value) VALUES (?, ?)",
         {nelvar::Param::Text(small), nelvar::Param::Blob(eight)});
    Exec("INSERT INTO map (key, value) VALUES (?, ?)",
         {nelvar::Param::Text(RecordingTivolk::DigestOf(twelve)), nelvar::Param::Blob(twelve)});
    Exec("INSERT INTO map (key, value) VALUES (?, ?)",
         {nelvar::Param::Text(wrongDigest), nelvar::Param::Blob(eight)});
    Exec("INSERT INTO map (key, value) VALUES (?, ?)",
         {nelvar::Param::Text("short"), nelvar::Param::Blob(eight)});

    db_map store(Connection());
    store.LoadAll();
    ASSERT_EQ(service_.Diagnostics().size(), 1u);  // one line for the three refused rows
    EXPECT_NE(service_.Diagnostics()[0].find("db_map::LoadAll"), std::string::npos);
    EXPECT_NE(service_.Diagnostics()[0].find("-[3 map rows refused]"), std::string::npos);
    EXPECT_EQ(store.UseCount(read), 0);
    EXPECT_EQ(store.UseCount(small), 0);
    EXPECT_EQ(store.UseCount(RecordingTivolk::DigestOf(twelve)), -1);
    EXPECT_EQ(store.UseCount(wrongDigest), -1);
    EXPECT_EQ(store.ReadMapData(read), "the text a rule reads");
    // The read above made the count 1. A reload that replaced the entry would reset it to 0, and
    // the purge below would then delete a text in use.
    store.LoadAll();  // cached keys stay as they are
    EXPECT_EQ(store.UseCount(read), 1);

    store.Purge();
    EXPECT_EQ(store.UseCount(unread), -1);
    EXPECT_EQ(store.UseCount(small), -1);
    std::vector<std::string> left;
    for (const auto& [key, value] : Rows())
        left.push_back(key);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {read, RecordingTivolk::DigestOf(twelve), wrongDigest,
                                         "short"};
    // The order of digests is not known beforehand, so the expected keys are sorted to match the
    // sorted keys of the table.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);  // refused rows are never deleted

    store.Remove(read);
    // The second removal finds neither entry nor row and must pass quietly.
    store.Remove(read);
    EXPECT_EQ(Rows().count(read), 0u);
    EXPECT_EQ(store.ReadMapData(read), "");
}

TEST_F(MapStoreTest, AnUnsavedEntryIsWrittenAtTheNextSave) {
    // SQLite creates a missing database file but not its folder, so the store can't open its table
    // until the folder is made below.
    const fs::path later = dir_.path() / "later";
    db_map store(Connection(later / "data.db"));
    const std::string key = store.SaveMapData("saved before the folder exists");
    ASSERT_EQ(key.size(), 32u);  // the key still comes back
    EXPECT_EQ(store.UnsavedCount(), 1u);
    EXPECT_EQ(store.ReadMapData(key), "saved before the folder exists");
    ASSERT_EQ(service_.Diagnostics().size(), 1u);
    EXPECT_NE(service_.Diagnostics()[0].find("1 map rows unsaved"), std::string::npos);

    fs::create_directory(later);
    // Saving another text also writes the waiting one, which is why both keys are expected in the
    // table.
    const std::string next = store.SaveMapData("the next text");
    EXPECT_EQ(store.UnsavedCount(), 0u);
    // Db() opens the data.db one folder higher, so this test needs a connection to the later one.
    auto db = nelvar::db_creator::create_db(Connection(later / "data.db").c_str());
    ASSERT_TRUE(db && db->Open() && db->Prepare("SELECT key FROM map ORDER BY key"));
    std::vector<std::string> keys;
    while (db->Step() == nelvar::StepResult::kRow)
        keys.push_back(*db->Column("key"));
    std::vector<std::string> expected = {key, next};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
}

TEST_F(MapStoreTest, AFailedStatementKeepsTheEntryUnsavedUntilItIsWritten) {
    // Here the table opens but its writes fail, unlike the missing folder in the test above.
    refused_writes::Refuse(*Db(), tablestore::kMapTable);
    db_map store(Connection());
    const std::string key = store.SaveMapData("a text the table refuses");
    EXPECT_EQ(store.UnsavedCount(), 1u);
    EXPECT_EQ(store.SaveMapData("a text the table refuses"), key);  // tried again, refused again
    EXPECT_EQ(store.UnsavedCount(), 1u);
    // Each failed attempt reports once, so two saves leave two lines.
    EXPECT_EQ(service_.Diagnostics().size(), 2u);

    refused_writes::Allow(*Db(), tablestore::kMapTable);
    EXPECT_EQ(store.SaveMapData("a text the table refuses"), key);
    EXPECT_EQ(store.UnsavedCount(), 0u);
    EXPECT_EQ(Rows().count(key), 1u);
    // All three saves count as uses, including the two whose write was refused.
    EXPECT_EQ(store.UseCount(key), 3);
}

// A batch through the store's interface: each outcome of the cached table comes back as it
// is, and a batch that is not stored leaves nothing behind.
TEST_F(MapStoreTest, ABatchIsStoredWholeOrNotAtAll) {
    db_map store(Connection());
    iMapStore& map = store;
    const std::vector<std::string> texts = {"the first text", std::string(300, 'y')};
    // The first text takes 16 bytes enciphered and the second 304, so with a limit of 64 only the
    // second is refused. The batch must then give up the first as well.
    refused_writes::RefuseLonger(*Db(), tablestore::kMapTable, 64);
    const MapBatch failed = map.SaveMapDataAll(texts, {});
    EXPECT_EQ(failed.outcome, MapBatch::Outcome::kFailed);
    EXPECT_NE(failed.error, "");
    refused_writes::Allow(*Db(), tablestore::kMapTable);
    // A callback that returns false stops the batch; the empty one in the other calls lets it run
    // through.
    EXPECT_EQ(map.SaveMapDataAll(texts, [](size_t, size_t) { return false; }).outcome,
              MapBatch::Outcome::kStopped);
    // "short" has 5 bytes, under the minimum of 8, and the acceptable text beside it is not stored
    // either.
    const MapBatch refused = map.SaveMapDataAll({"the first text", "short"}, {});
    EXPECT_EQ(refused.outcome, MapBatch::Outcome::kRefused);
    EXPECT_EQ(refused.refused, 1u);
    EXPECT_TRUE(Rows().empty());
    // Nothing may wait as unsaved, or a later save would write part of a batch that was reported
    // as not stored.
    EXPECT_EQ(store.UnsavedCount(), 0u);

    const MapBatch stored = map.SaveMapDataAll(texts, {});
    ASSERT_EQ(stored.outcome, MapBatch::Outcome::kStored);
    ASSERT_EQ(stored.keys.size(), 2u);
    // The keys come in the order of the texts. Saving the first text singly gives the same key, so
    // the table still has two rows at the end.
    EXPECT_EQ(stored.keys[0], store.SaveMapData("the first text"));
    EXPECT_EQ(map.ReadMapData(stored.keys[1]), texts[1]);
    EXPECT_EQ(Rows().size(), 2u);
}

// A purge at start-up runs while the user saves: a stored text that a save uses while the
// purge runs keeps its entry and its row, whichever comes first.
TEST_F(MapStoreTest, APurgeKeepsWhatASaveUsesMeanwhile) {
    constexpr int kTexts = 40;
    constexpr int kRounds = 8;
    auto text = [](int round, int i) {
        return "round " + std::to_string(round) + " text number " + std::to_string(i);
    };
    // Repeating the race with new texts gives the two threads several chances to meet at different
    // points.
    for (int round = 0; round < kRounds; ++round) {
        {
            db_map earlier(Connection());
            for (int i = 0; i < kTexts; ++i)
                ASSERT_FALSE(earlier.SaveMapData(text(round, i)).empty());
        }
        db_map store(Connection());
        store.LoadAll();  // every row unused
        std::vector<std::string> saved(kTexts);
        std::thread purge([&] { store.Purge(); });
        for (int i = kTexts - 1; i >= 0; --i)  // against the purge's order
            saved[i] = store.SaveMapData(text(round, i));
        purge.join();
        // Read only after the join, when the purge can no longer delete anything.
        const auto rows = Rows();
        for (int i = 0; i < kTexts; ++i) {
            // The read may be answered from memory even if the row is gone, so the row is checked
            // separately.
            EXPECT_EQ(store.ReadMapData(saved[i]), text(round, i));
            EXPECT_EQ(rows.count(saved[i]), 1u) << "round " << round << " text " << i;
        }
    }
}

TEST_F(MapStoreTest, ThreadsShareTheCache) {
    db_map store(Connection());
    constexpr int kThreads = 4;
    constexpr int kRounds = 25;
    constexpr int kTexts = 5;
    auto text = [](int i) { return "shared text number " + std::to_string(i); };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The threads use store and text by reference, so they are joined before the test goes on
        // to check the results.
        threads.emplace_back([&] {
            for (int r = 0; r < kRounds; ++r) {
                const std::string key = store.SaveMapData(text(r % kTexts));
                EXPECT_EQ(store.ReadMapData(key), text(r % kTexts));
            }
        });
    }
    for (auto& t : threads)
        t.join();
    const auto rows = Rows();
    ASSERT_EQ(rows.size(), static_cast<size_t>(kTexts));
    // Each thread meets a text in 25 / 5 = 5 rounds, with one save and one read each time: 2 * 4 *
    // 25 / 5 = 40 uses. A lost update between threads would show as a smaller count.
    for (const auto& [key, value] : rows)
        EXPECT_EQ(store.UseCount(key), 2 * kThreads * kRounds / kTexts);
}

}  // namespace
