// The sample store on a temporary data.db with the real service library (its check digest):
// saving and reading, refusals, one write for an unchanged sample, rows from the file that
// are refused, purging, failed writes, the blocks' sample save and load, and concurrent
// saves and reads.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/db_sample.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/InputState.h"
#include "services/tablestore/TableValue.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/RunCommand.h"
#include "testsupport/TempDir.h"

namespace {

// A 32-character key: the prefix filled up with '0'.
std::string Key(const std::string& prefix) {
    // Resizing pads or cuts to exactly 32 characters, so Key("K1") is "K1" and thirty zeros.
    // Prefixes that differ only in trailing zeros give the same key: "K1" and "K10" would collide,
    // so the tests use names of equal length or distinct letters.
    std::string key = prefix;
    key.resize(32, '0');
    return key;
}

class SampleStoreTest : public ::testing::Test {
protected:
    // The program directory is set before GetTivolkPtr, because the library is looked for there. A
    // failed load leaves service null, and SetUp reports it.
    SampleStoreTest() {
        SetProgramDir(VARNEL_BIN_DIR);
        SetTivolkPtr(nullptr);
        service = GetTivolkPtr();
        if (service)
            service->Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics);
    }
    // The store pointer goes first: the tests hand over a store that is local to the test body and
    // already destroyed by now. The recorder is unsubscribed while it still exists, as members are
    // destroyed after this body, and before the service is released.
    ~SampleStoreTest() override {
        SetSampleStore(nullptr);
        if (service)
            service->Unsubscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics);
        ReleaseTivolkPtr();
        SetProgramDir("");
    }
    // A fatal assertion cannot be used in a constructor. Failing here skips the test body, which
    // would call through the null service.
    void SetUp() override { ASSERT_NE(service, nullptr) << "libTivolk.so in " VARNEL_BIN_DIR; }

    std::string CheckDigest(const std::string& bytes) {
        // The digest is 32 characters; the 33rd byte leaves room for a terminator and is not
        // returned.
        char out[33] = {};
        service->CheckDigest(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                             out);
        return std::string(out, 32);
    }

    // What the sqlite3 tool prints for a query on the file.
    std::string Sql(const std::string& query) {
        // The query stands in double quotes for the shell so that it can hold SQL's single quotes;
        // it must not hold double quotes itself. The tool is a separate process and sees only what
        // has reached the file. Its output ends with a newline, hence expected values such as
        // "5\n".
        return RunCommand("sqlite3 -readonly '" + path.string() + "' \"" + query + "\"");
    }

    // Writes a row as it stands, bypassing every check of the store.
    void InsertRow(const std::string& key, const std::string* value, const std::string& crc) {
        // The function returns void because ASSERT_TRUE needs that. A failed assertion leaves only
        // this helper, and the calling test goes on.
        std::string error;
        auto db = tablestore::OpenTable(connection, tablestore::kSampleTable, &error);
        ASSERT_TRUE(db) << error;
        if (value) {
            ASSERT_TRUE(db->Exec(
                "INSERT INTO sample (key,value,crc) VALUES(?, ?, ?)",
                {nelvar::Param::Text(key), nelvar::Param::Blob(*value), nelvar::Param::Text(crc)}))
                << db->LastError();
        } else {
            // A null value pointer leaves the column out of the INSERT, which is how a row without
            // a value is made.
            ASSERT_TRUE(db->Exec("INSERT INTO sample (key,crc) VALUES(?, ?)",
                                 {nelvar::Param::Text(key), nelvar::Param::Text(crc)}));
        }
    }

    // The enciphered row value of a text (as another store saved it).
    std::string Enciphered(const std::string& text) {
        // The text goes through a real store in a directory of its own, and the raw column is read
        // back over a second connection. The test's own data.db stays untouched. The row's key
        // there does not matter: LoadAllTakesOnlySoundRows puts the same bytes under another key
        // and expects them to decipher.
        TempDir other("sample_cipher_");
        db_sample store("SQLITE:" + (other.path() / "data.db").string());
        EXPECT_TRUE(store.SaveSampleData(Key("E"), text));
        auto db = nelvar::db_creator::create_db(
            ("SQLITE:" + (other.path() / "data.db").string()).c_str());
        EXPECT_TRUE(db && db->Open() && db->Prepare("SELECT value FROM sample") &&
                    db->Step() == nelvar::StepResult::kRow);
        return db->Column("value").value_or("");
    }

    iTivolkProxy* service = nullptr;
    DiagnosticRecorder diagnostics;
    // The order of declaration matters: path is built from dir, and connection from path, and
    // members are initialised in that order.
    TempDir dir{"sample_store_"};
    std::filesystem::path path = dir.path() / "data.db";
    std::string connection = "SQLITE:" + path.string();
};

TEST_F(SampleStoreTest, SavesAndReadsBackWhatItAccepts) {
    db_sample store(connection);
    struct Case {
        size_t textBytes;
        size_t storedBytes;
    };
    int n = 0;
    // Stored sizes are rounded up to whole blocks of 8 bytes: 9 becomes 16, while 8, 16 and 1000
    // (125 blocks) stay as they are, so a full last block gets no extra one. The first and last
    // cases are the smallest and largest texts accepted.
    for (const Case& c :
         std::vector<Case>{{8, 8}, {9, 16}, {16, 16}, {1000, 1000}, {1048576, 1048576}}) {
        std::string text(c.textBytes, 'x');
        // Each text gets its own first letter and each key its own number, K0 to K4, so a mixed-up
        // row would show in the comparison.
        text[0] = static_cast<char>('a' + n);
        const std::string key = Key('K' + std::to_string(n++));
        ASSERT_TRUE(store.SaveSampleData(key, text)) << c.textBytes;
        EXPECT_EQ(store.ReadSampleData(key), text) << c.textBytes;
        EXPECT_EQ(Sql("SELECT length(value) FROM sample WHERE key = '" + key + "'"),
                  std::to_string(c.storedBytes) + "\n");
    }
    // The row as the sqlite3 tool reads it: the key, the enciphered blob and its check digest.
    const std::string key = Key("K1");
    // K1 is the second case, the 9-byte text "bxxxxxxxx", stored in 16 bytes.
    const std::string hex = Sql("SELECT hex(value) FROM sample WHERE key = '" + key + "'");
    // 16 bytes make 32 hex digits, and the tool's newline makes 33.
    ASSERT_EQ(hex.size(), 33u);
    std::string blob;
    for (size_t i = 0; i < 32; i += 2)
        blob.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    EXPECT_NE(blob.substr(0, 9), "bxxxxxxxx") << "enciphered";
    // The digest covers the enciphered bytes, not the plain text, so a row can be checked without
    // deciphering it.
    EXPECT_EQ(Sql("SELECT crc FROM sample WHERE key = '" + key + "'"), CheckDigest(blob) + "\n");
    EXPECT_EQ(store.RowsWritten(), 5);

    // Refused: nothing is cached or written.
    struct Refusal {
        const char* what;
        std::string key;
        size_t textBytes;
    };
    // Each case breaks one rule only. The key with a zero byte is 16 + 1 + 15 = 32 bytes long, so
    // its length cannot be what refuses it, and the bad texts come with a good key, one byte
    // outside the limits or empty.
    for (const Refusal& r : std::vector<Refusal>{
             {"key of 31", std::string(31, 'k'), 100},
             {"key of 33", std::string(33, 'k'), 100},
             {"key holding a zero byte", std::string(16, 'k') + '\0' + std::string(15, 'k'), 100},
             {"text of 7", Key("R"), 7},
             {"text of 1048577", Key("R"), 1048577},
             {"empty text", Key("R"), 0}}) {
        EXPECT_FALSE(store.SaveSampleData(r.key, std::string(r.textBytes, 'y'))) << r.what;
        // A use count of -1 means that the key is not in the cache, as opposed to 0 for a cached
        // sample without uses.
        EXPECT_EQ(store.UseCount(r.key), -1) << r.what;
    }
    EXPECT_EQ(store.Size(), 5u);
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), "5\n");
    // A missing key reads as an empty string. That cannot be mistaken for a sample, since an empty
    // text is refused on saving.
    EXPECT_EQ(store.ReadSampleData(Key("missing")), "");
}

TEST_F(SampleStoreTest, AnUnchangedSampleIsWrittenOnce) {
    db_sample store(connection);
    const std::string key = Key("S");
    ASSERT_TRUE(store.SaveSampleData(key, "first sample text"));
    ASSERT_TRUE(store.SaveSampleData(key, "first sample text"));
    EXPECT_EQ(store.RowsWritten(), 1);
    // Uses and writes are counted apart: the second save adds a use but no row write. The third
    // save below brings 3 uses and 2 writes, and the read after it a fourth use.
    EXPECT_EQ(store.UseCount(key), 2);
    const std::string firstCrc = Sql("SELECT crc FROM sample");

    ASSERT_TRUE(store.SaveSampleData(key, "second sample text"));
    EXPECT_EQ(store.RowsWritten(), 2);
    EXPECT_EQ(store.UseCount(key), 3);
    EXPECT_EQ(store.ReadSampleData(key), "second sample text");
    EXPECT_EQ(store.UseCount(key), 4) << "a read counts a use";
    EXPECT_NE(Sql("SELECT crc FROM sample"), firstCrc);
    // The changed text replaces the row of its key instead of adding another.
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), "1\n");

    db_sample reloaded(connection);
    EXPECT_EQ(reloaded.LoadAll(), 1);
    // Use counts live in the cache, not in the file: a loaded sample starts at 0 whatever an
    // earlier store had counted.
    EXPECT_EQ(reloaded.UseCount(key), 0);
    EXPECT_EQ(reloaded.ReadSampleData(key), "second sample text");
}

// Rows are outside input: only rows with 32-byte key and crc, 8 to 1048576 bytes of value in
// whole blocks and a matching check digest are taken; the others stay in the file.
TEST_F(SampleStoreTest, LoadAllTakesOnlySoundRows) {
    // The text has 14 characters and is stored in 16 bytes, so the cuts to 12 and 7 bytes below
    // both shorten it.
    const std::string sound = Enciphered("a sound sample");
    const std::string odd = sound.substr(0, 12);
    const std::string shortValue = sound.substr(0, 7);
    // This is one block of 8 above the limit of 1048576. Being whole blocks, with a matching
    // digest, it can fail only by its size.
    const std::string huge(1048584, 'h');
    // The same digest in lower case must not match: the comparison heeds case.
    std::string lower = CheckDigest(sound);
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    InsertRow(Key("A"), &sound, CheckDigest(sound));
    InsertRow(Key("B"), &sound, CheckDigest(sound));
    InsertRow(std::string(31, 'C'), &sound, CheckDigest(sound));
    InsertRow(Key("D"), &sound, CheckDigest(odd));
    InsertRow(Key("E"), &sound, lower);
    InsertRow(Key("F"), &odd, CheckDigest(odd));
    InsertRow(Key("G"), &shortValue, CheckDigest(shortValue));
    InsertRow(Key("H"), &huge, CheckDigest(huge));
    InsertRow(Key("I"), nullptr, CheckDigest(""));
    InsertRow(Key("J"), &sound, CheckDigest(sound) + "0");

    db_sample store(connection);
    // B is saved before LoadAll, so the cache already holds a newer text than the row inserted
    // above. Loading must not put the old text back.
    ASSERT_TRUE(store.SaveSampleData(Key("B"), "the store's own text"));
    EXPECT_EQ(store.LoadAll(), 1) << "A only; B is cached already";
    EXPECT_EQ(store.ReadSampleData(Key("A")), "a sound sample");
    EXPECT_EQ(store.ReadSampleData(Key("B")), "the store's own text");
    for (const char* refused : {"D", "E", "F", "G", "H", "I", "J"})
        EXPECT_EQ(store.UseCount(Key(refused)), -1) << refused;
    // This also covers row C, which the loop above leaves out because its 31-character key is not
    // one that Key can make.
    EXPECT_EQ(store.Size(), 2u);
    // Ten rows were inserted, and the save of B reused its row, so the count stays at ten.
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), "10\n") << "refused rows stay";

    // A file that is not a database gives nothing.
    WriteWholeFile(path, std::string(4096, 'z'));
    db_sample broken(connection);
    EXPECT_EQ(broken.LoadAll(), 0);
    EXPECT_FALSE(diagnostics.texts.empty());
}

TEST_F(SampleStoreTest, PurgeRemovesWhatNobodyUsed) {
    {
        db_sample writer(connection);
        for (const char* k : {"P", "Q", "R", "S"})
            ASSERT_TRUE(writer.SaveSampleData(Key(k), std::string("sample ") + k));
    }
    // A fresh store is needed because the saves counted as uses in the writer. After LoadAll all
    // four samples have 0 uses.
    db_sample store(connection);
    ASSERT_EQ(store.LoadAll(), 4);
    // P, Q and R each get a use in a different way: AddRef, AddRefSample and a read. S gets none
    // and is the one Purge must drop, from the cache and from the file.
    EXPECT_TRUE(store.AddRef(Key("P")));
    EXPECT_TRUE(store.AddRefSample(Key("Q")));
    EXPECT_FALSE(store.AddRef(Key("missing")));
    EXPECT_EQ(store.ReadSampleData(Key("R")), "sample R");
    store.Purge();
    EXPECT_EQ(store.Size(), 3u);
    EXPECT_EQ(store.UseCount(Key("S")), -1);
    EXPECT_EQ(Sql("SELECT substr(key,1,1) FROM sample ORDER BY key"), "P\nQ\nR\n");
    EXPECT_TRUE(store.Remove(Key("P")));
    // The second removal finds nothing, which shows that the first took the key out of the cache
    // as well.
    EXPECT_FALSE(store.Remove(Key("P")));
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), "2\n");
}

// A write that the database refuses is reported, never called a success; the cache keeps the
// sample, and the next save of it writes the row.
TEST_F(SampleStoreTest, AFailedWriteIsReportedAndRetried) {
    // A directory in the place of the file makes opening fail.
    std::filesystem::create_directory(path);  // data.db cannot be opened
    db_sample store(connection);
    const std::string key = Key("W");
    EXPECT_FALSE(store.SaveSampleData(key, "a sample to keep"));
    ASSERT_EQ(diagnostics.texts.size(), 1u);
    EXPECT_NE(diagnostics.texts[0].find("db_sample::StoreRow"), std::string::npos);
    EXPECT_EQ(store.ReadSampleData(key), "a sample to keep");
    EXPECT_EQ(store.RowsWritten(), 0);

    // With the empty directory gone, the database can be created at this path. The text saved next
    // is the one already cached, so the store must remember that its row was never written and not
    // skip it as unchanged.
    std::filesystem::remove(path);
    EXPECT_TRUE(store.SaveSampleData(key, "a sample to keep"));
    EXPECT_EQ(store.RowsWritten(), 1) << "the unchanged sample is written after the failure";
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), "1\n");
    EXPECT_TRUE(store.SaveSampleData(key, "a sample to keep"));
    EXPECT_EQ(store.RowsWritten(), 1);
}

class BlockSampleTest : public SampleStoreTest {
protected:
    static void Fill(CellDataOneSet& block, int count, const std::string& prefix) {
        block.ClearAll_OS();
        for (int i = 0; i < count; ++i) {
            CellBaseData cell;
            const std::wstring n = std::to_wstring(i + 1);
            // The prefix is widened character by character, which is right for plain ASCII only.
            // Cells are numbered from 1, so the first has the text "q1" and the answer "answer1".
            cell.SetText(std::wstring(prefix.begin(), prefix.end()) + n, L"answer" + n);
            cell.SetCellTmpltName(L"Fixed");
            block.PushData_OS(cell);
        }
    }
    static std::vector<std::string> Questions(const std::string& text) {
        serialize_utf8 tree;
        EXPECT_TRUE(tree.load(text));
        EXPECT_EQ(tree.get_name(), "SAMPLE");
        std::vector<std::string> out;
        // The number of texts gathered so far is the index expected in the child's name, so this
        // checks that the names run from CELL_0 without gaps.
        for (serialize_utf8* child : tree.children()) {
            EXPECT_EQ(child->get_name(), "CELL_" + std::to_string(out.size()));
            EXPECT_EQ(child->get_attr("DA"), child->get_attr("TM")) << "a sample has no answers";
            EXPECT_EQ(child->get_attr("TPN"), "Fixed");
            out.push_back(child->get_attr("TM"));
        }
        return out;
    }
};

TEST_F(BlockSampleTest, BlocksSaveTheirFirstTwelveCells) {
    db_sample store(connection);
    const std::string key = Key("T");
    CellDataOneSet block;
    // 20 cells are more than a sample takes, so q13 to q20 must be missing from it.
    Fill(block, 20, "q");
    EXPECT_FALSE(block.SampleSave_OS(key)) << "no store handed over";

    SetSampleStore(&store);
    ASSERT_TRUE(block.SampleSave_OS(key));
    const std::vector<std::string> first = Questions(store.ReadSampleData(key));
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(first.front(), "q1");
    EXPECT_EQ(first.back(), "q12");

    ASSERT_TRUE(block.SampleSave_OS(key));
    EXPECT_EQ(store.RowsWritten(), 1);
    EXPECT_EQ(store.UseCount(key), 3) << "two saves and a read";

    // The block now has other cells, but its key is already stored. Without Ctrl the save keeps
    // the old twelve cells and only adds a use.
    Fill(block, 3, "new");
    ASSERT_TRUE(block.SampleSave_OS(key));
    EXPECT_EQ(store.RowsWritten(), 1) << "a stored sample only counts a use";
    EXPECT_EQ(Questions(store.ReadSampleData(key)).size(), 12u);

    plat::InputStateStub keys;
    keys.Press(plat::VK_CONTROL);
    ASSERT_TRUE(block.SampleSave_OS(key));
    EXPECT_EQ(store.RowsWritten(), 2) << "Ctrl rewrites the sample";
    EXPECT_EQ(Questions(store.ReadSampleData(key)),
              (std::vector<std::string>{"new1", "new2", "new3"}));
    // Ctrl makes the block hand its text over again, but the store finds it unchanged and writes
    // no row.
    ASSERT_TRUE(block.SampleSave_OS(key));
    EXPECT_EQ(store.RowsWritten(), 2) << "unchanged, even with Ctrl";
}

TEST_F(BlockSampleTest, BlocksLoadSamplesInAColumn) {
    db_sample store(connection);
    SetSampleStore(&store);
    CellDataOneSet source;
    Fill(source, 3, "q");
    ASSERT_TRUE(source.SampleSave_OS(Key("three")));

    CellDataOneSet block;
    // The five old cells must be gone after the load, which leaves exactly the three of the
    // sample.
    Fill(block, 5, "old");
    ASSERT_TRUE(block.SampleLoad_OS(Key("three")));
    EXPECT_EQ(block.GetTitleShown_OS(), 0);
    EXPECT_EQ(block.GetDataRes_OS()->GetFontSize(), 3);
    EXPECT_EQ(block.GetDataRes_OS()->GetTextAlignment(), 9);
    ASSERT_EQ(block.GetDataSize_OS(), 3);
    // Sets are compared, so the test does not depend on which question lands in which place of the
    // column.
    std::set<std::wstring> texts;
    std::set<int> tops;
    for (int i = 0; i < 3; ++i) {
        CRect rect;
        ASSERT_TRUE(block.GetPlane_OS().RectOf(block.GetCell_OS(i), rect));
        EXPECT_EQ(rect.left, 10);
        EXPECT_EQ(rect.right, 70);
        EXPECT_EQ(rect.Height(), 30);
        tops.insert(rect.top);
        texts.insert(block.GetCell_OS(i)->GetDaan(0));
    }
    // Each cell is 30 high and the next starts 2 below it: 10, 10 + 32 = 42, 42 + 32 = 74.
    EXPECT_EQ(tops, (std::set<int>{10, 42, 74}));
    EXPECT_EQ(texts, (std::set<std::wstring>{L"q1", L"q2", L"q3"})) << "questions as answers";

    // A stored sample of more cells than a sample holds stops at twelve; other trees and
    // missing keys load nothing.
    serialize_utf8 big("SAMPLE");
    for (int i = 0; i < 40; ++i)
        big.add_child("CELL_" + std::to_string(i))->set_attr("TM", "x");
    ASSERT_TRUE(store.SaveSampleData(Key("big"), big.generate(false)));
    ASSERT_TRUE(block.SampleLoad_OS(Key("big")));
    EXPECT_EQ(block.GetDataSize_OS(), 12);
    // The root name differs by one letter from "SAMPLE". The store takes any text of a fitting
    // size, so it is the block that must refuse this tree.
    serialize_utf8 other("SAMPLES");
    other.add_child("CELL_0")->set_attr("TM", "x");
    ASSERT_TRUE(store.SaveSampleData(Key("other"), other.generate(false)));
    EXPECT_FALSE(block.SampleLoad_OS(Key("other")));
    EXPECT_FALSE(block.SampleLoad_OS(Key("missing")));
    // The block held twelve cells before the two refused loads; it ends up empty rather than
    // keeping them.
    EXPECT_EQ(block.GetDataSize_OS(), 0);
    SetSampleStore(nullptr);
    EXPECT_FALSE(block.SampleLoad_OS(Key("three")));
}

// Engines save on worker threads while the user-interface thread reads: every save counts,
// each sample is written once, and the file ends with the cache's last value.
TEST_F(SampleStoreTest, ConcurrentSavesAndReads) {
    db_sample store(connection);
    constexpr int kWriters = 4, kKeysEach = 10, kRounds = 3;
    const std::string shared = Key("shared");
    // Saved before any thread starts, so the reader never meets a missing key. This is the 1 in
    // the use count expected below.
    ASSERT_TRUE(store.SaveSampleData(shared, "shared sample 0"));
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
        threads.emplace_back([&store, &shared, w] {
            for (int round = 0; round < kRounds; ++round) {
                for (int k = 0; k < kKeysEach; ++k) {
                    const std::string name = 'w' + std::to_string(w) + "k" + std::to_string(k);
                    EXPECT_TRUE(store.SaveSampleData(Key(name), "sample of " + name));
                }
                // The writers save different texts under one key, so the row is rewritten again
                // and again and the last value depends on timing. The checks therefore compare the
                // file with the cache, not with a fixed text.
                EXPECT_TRUE(store.SaveSampleData(shared, "shared sample " + std::to_string(w)));
            }
        });
    }
    std::atomic<bool> done{false};
    int reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            const std::string text = store.ReadSampleData(shared);
            EXPECT_EQ(text.rfind("shared sample ", 0), 0u) << text;
            ++reads;
        }
    });
    // The writers are joined before the flag is set, so the reader runs beside them to the end.
    // Once the reader is joined too, the plain int reads can be used here.
    for (std::thread& t : threads)
        t.join();
    done = true;
    reader.join();

    EXPECT_EQ(store.Size(), static_cast<size_t>(kWriters * kKeysEach + 1));
    EXPECT_EQ(store.UseCount(Key("w2k7")), kRounds);
    // The first save, 4 × 3 = 12 saves by the writers and every read add up to 13 + reads; a lost
    // update would make the count smaller.
    EXPECT_EQ(store.UseCount(shared), 1 + kWriters * kRounds + reads);
    EXPECT_EQ(Sql("SELECT count(*) FROM sample"), std::to_string(kWriters * kKeysEach + 1) + "\n");

    // A second store sees only the file: 4 × 10 + 1 = 41 rows, with the shared row holding the
    // value that the first store's cache ended with.
    db_sample reloaded(connection);
    EXPECT_EQ(reloaded.LoadAll(), kWriters * kKeysEach + 1);
    EXPECT_EQ(reloaded.ReadSampleData(shared), store.ReadSampleData(shared));
    EXPECT_EQ(reloaded.ReadSampleData(Key("w3k9")), "sample of w3k9");
    EXPECT_TRUE(diagnostics.texts.empty());
}

}  // namespace
