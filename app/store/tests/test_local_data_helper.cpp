// The local settings service: values by path, the delayed save of the whole tree, loading,
// flushing and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "app/store/DatabaseBackup.h"
#include "app/store/LocalDataHelper.h"
#include "app/store/tests/StoreTestBus.h"
#include "foundation/tree/serialize_utf8.h"
#include "services/tablestore/db_global.h"

namespace {

const std::wstring kWide = L"\u6570\u5B66 ok";
const std::string kWideUtf8 = "\xE6\x95\xB0\xE5\xAD\xA6 ok";

namespace fs = std::filesystem;

// Test notation: '<' stands for the opening byte 0xFE and '>' for the closing byte 0xFF.
std::string F(std::string text) {
    for (char& c : text) {
        if (c == '<')
            c = '\xFE';
        if (c == '>')
            c = '\xFF';
    }
    return text;
}

// A settings tree kept under fuzz/regressions/settings_tree/.
std::string KeptSettingsTree(const char* name) {
    std::ifstream in(fs::path(VARNEL_SOURCE_DIR) / "fuzz" / "regressions" / "settings_tree" / name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stored bytes of the row of table "global" under the name in the database file; nullopt
// when there is none.
std::optional<std::string> ValueIn(const std::string& file, const std::string& name) {
    std::string error;
    auto db = tablestore::OpenTable("SQLITE:" + file, tablestore::kGlobalTable, &error);
    if (!db ||
        !db->Prepare("SELECT value FROM global WHERE name = ?", {nelvar::Param::Text(name)}) ||
        db->Step() != nelvar::StepResult::kRow)
        return std::nullopt;
    return db->Column("value");
}

class Settings : public StoreTest {
protected:
    template <class T>
    T Read(unsigned int id, const char* path, T value) {
        bus.Dispatch(id, reinterpret_cast<uintptr_t>(path), reinterpret_cast<intptr_t>(&value));
        return value;
    }
    std::string Str(const char* path) { return Read(MSG_LOCAL_READ_STR, path, std::string("?")); }
    std::wstring WStr(const char* path) {
        return Read(MSG_LOCAL_READ_WSTR, path, std::wstring(L"?"));
    }
    int Int(const char* path) { return Read(MSG_LOCAL_READ_INT, path, -99); }
    bool Bool(const char* path) { return Read(MSG_LOCAL_READ_BOOL, path, true); }

    void Write(unsigned int id, const char* path, const void* value) {
        EXPECT_EQ(
            bus.Dispatch(id, reinterpret_cast<uintptr_t>(path), reinterpret_cast<intptr_t>(value)),
            0);
    }
    void WriteStr(const char* path, const std::string& value) {
        Write(MSG_LOCAL_WRITE_STR, path, &value);
    }
    void WriteInt(const char* path, int value) { Write(MSG_LOCAL_WRITE_INT, path, &value); }

    // The tree as table "global" holds it; nullopt when there is none.
    std::optional<std::string> Stored() {
        const std::string text = db_global::ReadGlobalData(LocalDataHelper::kRootName);
        if (text.empty())
            return std::nullopt;
        serialize_utf8 tree;
        EXPECT_TRUE(tree.load(text));
        return tree.generate();
    }

    // Every delayed post so far is a save, 500 ms later.
    void ExpectDelayedSaves(size_t count) {
        const auto posts = bus.DelayedPosts();
        EXPECT_EQ(posts.size(), count);
        for (const auto& post : posts) {
            EXPECT_EQ(post.id, MSG_LOCAL_SAVE);
            EXPECT_EQ(post.delayMs, 500u);
        }
    }
};

TEST_F(Settings, FirstStartStoresTheEmptyTreeAfterTheDelay) {
    LocalDataHelper helper;
    ExpectDelayedSaves(1);
    EXPECT_FALSE(Stored());
    EXPECT_EQ(bus.RunDelayed(), 1u);
    EXPECT_EQ(Stored(), serialize_utf8("ALLLOCALDATA").generate());
}

TEST_F(Settings, ReadingCreatesTheBranchWhichTheNextSaveStores) {
    LocalDataHelper helper;
    EXPECT_EQ(Str("APP\\VERSION"), "");
    ExpectDelayedSaves(1);  // only the first start's: reads schedule nothing
    bus.RunDelayed();
    serialize_utf8 expected("ALLLOCALDATA");
    expected.add_child("APP");
    EXPECT_EQ(Stored(), expected.generate());
}

// Each kind of value written by path reads back in every form, and the delayed save writes
// the whole tree.
TEST_F(Settings, ValuesByPathReadBackInEveryFormAndAreSavedWhole) {
    LocalDataHelper helper;
    bus.RunDelayed();
    const int five = 5;
    const unsigned char falseByte = 0;
    const unsigned char otherTrueByte = 2;
    const std::string minusThree = "-3";
    Write(MSG_LOCAL_WRITE_INT, "X\\Y\\N", &five);
    Write(MSG_LOCAL_WRITE_BOOL, "X\\Y\\F", &falseByte);
    Write(MSG_LOCAL_WRITE_BOOL, "T", &otherTrueByte);   // an item of the root
    Write(MSG_LOCAL_WRITE_STR, "A\\B\\", &minusThree);  // the empty key of B
    Write(MSG_LOCAL_WRITE_WSTR, "W\\Text", &kWide);
    ExpectDelayedSaves(5);

    struct Case {
        const char* path;
        std::string text;
        int number;
        bool truth;
    };
    const Case cases[] = {
        {"X\\Y\\N", "5", 5, true},
        {"X\\Y\\F", "0", 0, false},
        {"T", "1", 1, true},
        {"A\\B\\", "-3", -3, false},
        {"W\\Text", kWideUtf8, 0, false},
        {"X\\Y\\MISSING", "", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(Str(c.path), c.text);
        EXPECT_EQ(Int(c.path), c.number);
        EXPECT_EQ(Bool(c.path), c.truth);
    }
    EXPECT_EQ(WStr("W\\Text"), kWide);
    EXPECT_EQ(WStr("X\\Y\\N"), L"5");

    EXPECT_EQ(Stored(), serialize_utf8("ALLLOCALDATA").generate());  // not before the delay
    bus.RunDelayed();
    serialize_utf8 expected("ALLLOCALDATA");
    expected.set_attr("T", "1");
    serialize_utf8* y = expected.add_child("X")->add_child("Y");
    y->set_attr("N", "5");
    y->set_attr("F", "0");
    expected.add_child("A")->add_child("B")->set_attr("", "-3");
    expected.add_child("W")->set_attr("Text", kWideUtf8);
    EXPECT_EQ(Stored(), expected.generate());
}

TEST_F(Settings, WritesThatTheTreeCannotHoldChangeNothingOrRemoveTheItem) {
    LocalDataHelper helper;
    bus.RunDelayed();
    WriteStr("K\\V", "old");
    WriteStr("K\\V", "bad\xFF");  // the old item goes, nothing takes its place
    EXPECT_EQ(Str("K\\V"), "");
    WriteStr("\xFE\\V", "x");  // a component that cannot name a node
    EXPECT_EQ(Str("\xFE\\V"), "");
    WriteStr("K\\K", "x");  // would rename the node K
    Write(MSG_LOCAL_WRITE_STR, "K\\N", nullptr);
    const std::string x = "x";
    Write(MSG_LOCAL_WRITE_STR, nullptr, &x);
    bus.Dispatch(MSG_LOCAL_READ_STR, reinterpret_cast<uintptr_t>("K\\V"), 0);
    bus.RunDelayed();
    serialize_utf8 expected("ALLLOCALDATA");
    expected.add_child("K");
    EXPECT_EQ(Stored(), expected.generate());
}

// Changes whose delayed save has not run yet are written when the service ends.
TEST_F(Settings, ChangesMadeJustBeforeTheEndAreKeptAndLoadAtTheNextStart) {
    {
        LocalDataHelper helper;
        bus.RunDelayed();
        WriteStr("APP\\VERSION", "1.0.0.1");
        WriteInt("N", -7);
    }                  // the save posted 500 ms later never runs
    bus.RunDelayed();  // (no subscriber any more)
    LocalDataHelper again;
    ExpectDelayedSaves(0);  // a stored tree: nothing to store at start
    EXPECT_EQ(Str("APP\\VERSION"), "1.0.0.1");
    EXPECT_EQ(Int("N"), -7);
}

TEST_F(Settings, AFailedSaveIsReportedAndKeptForTheNextFlush) {
    LocalDataHelper helper;
    bus.RunDelayed();
    BlockWrites();
    WriteStr("A\\B", "value");
    bus.RunDelayed();
    EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::LocalDataHelper::Save:"), 1u);
    EXPECT_FALSE(helper.Flush());
    UnblockWrites();
    EXPECT_TRUE(helper.Flush());
    EXPECT_TRUE(helper.Flush());  // nothing left pending
    serialize_utf8 expected("ALLLOCALDATA");
    expected.add_child("A")->set_attr("B", "value");
    EXPECT_EQ(Stored(), expected.generate());
}

// A stored tree that cannot be parsed is set aside: data.db is kept as a damaged copy first,
// and the empty tree that replaces it is saved at once.
TEST_F(Settings, AStoredTreeThatCannotBeParsedIsSetAsideAndReplaced) {
    ASSERT_TRUE(db_global::SaveGlobalData("ALLLOCALDATA", "not a node tree"));
    const auto storedRow = GetRow("ALLLOCALDATA");
    ASSERT_TRUE(storedRow);
    LocalDataHelper helper;
    const auto texts = bus.Diagnostics();
    ASSERT_EQ(texts.size(), 2u);
    int line = 0;
    char tail[64] = {};
    ASSERT_EQ(std::sscanf(texts[0].c_str(), "[DbHelper::LocalDataHelper::Load:%d]-[%63[^\n]", &line,
                          tail),
              2)
        << texts[0];
    EXPECT_GT(line, 0);
    EXPECT_STREQ(tail, "m_map->load(str.c_str())]");
    EXPECT_NE(texts[1].find("damaged settings set aside (the settings tree does not parse); "
                            "data.db kept as a damaged copy"),
              std::string::npos)
        << texts[1];
    EXPECT_EQ(ValueIn(database_backup::NewestDamagedCopy(), "ALLLOCALDATA"), storedRow->value);
    ExpectDelayedSaves(1);
    EXPECT_EQ(Str("A"), "");
    WriteInt("A", 1);
    bus.RunDelayed();
    serialize_utf8 expected("ALLLOCALDATA");
    expected.set_attr("A", "1");
    EXPECT_EQ(Stored(), expected.generate());
}

// A stored tree that reads but is not the writer's form of itself cannot hold writes (they read
// back, then are gone after a save and a new start): it is set aside, data.db kept whole as a
// damaged copy beside it, with one diagnostic, and the settings start from an empty tree that is
// saved at once. The writer's own form loads as it stands.
TEST_F(Settings, AStoredTreeThatCannotHoldWritesIsSetAsideAndReplaced) {
    const std::string kept = KeptSettingsTree("child-before-name-pair.tree");
    ASSERT_FALSE(kept.empty());
    serialize_utf8 own("ALLLOCALDATA");
    own.add_child("APP")->set_attr("VERSION", "1.0.0.1");
    struct Case {
        const char* what;
        std::string text;
        bool damaged;
    };
    const Case cases[] = {
        {"the writer's form", own.generate(), false},
        {"nodes beginning with a child (kept input)", kept, true},
        {"a nameless node", F("<<ALLLOCALDATA><><<<APP><>>>>"), true},
        {"another root", F("<<OTHER><><<APP><>>>"), true},
        {"blanks before a name", F("< <ALLLOCALDATA><><<APP><>>>"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus.ClearDiagnostics();
        bus.RunDelayed();
        const std::string before = database_backup::NewestDamagedCopy();
        ASSERT_TRUE(db_global::SaveGlobalData("ALLLOCALDATA", c.text));
        const auto storedRow = GetRow("ALLLOCALDATA");
        ASSERT_TRUE(storedRow);
        {
            LocalDataHelper helper;
            EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::LocalDataHelper::Load:"),
                      c.damaged ? 1u : 0u);
            EXPECT_EQ(database_backup::NewestDamagedCopy() != before, c.damaged);
            EXPECT_EQ(Str("APP\\VERSION"), c.damaged ? "" : "1.0.0.1");
            ExpectDelayedSaves(c.damaged ? 1 : 0);
            WriteStr("APP\\MODE", "2");
        }
        serialize_utf8 expected("ALLLOCALDATA");
        serialize_utf8* app = expected.add_child("APP");
        if (!c.damaged)
            app->set_attr("VERSION", "1.0.0.1");
        app->set_attr("MODE", "2");
        EXPECT_EQ(Stored(), expected.generate());
        LocalDataHelper again;
        EXPECT_EQ(Str("APP\\MODE"), "2");
        // The copy holds the damaged tree's row as it was stored.
        if (c.damaged) {
            EXPECT_EQ(ValueIn(database_backup::NewestDamagedCopy(), "ALLLOCALDATA"),
                      storedRow->value);
        }
    }
}

// Keys and node names that the stored text would not give back are refused: nothing changes.
TEST_F(Settings, KeysTheStoredTextWouldNotGiveBackAreRefused) {
    LocalDataHelper helper;
    bus.RunDelayed();
    WriteStr("K\\V", "old");
    bus.RunDelayed();
    for (const char* path : {"K\\ V", "K\\\tV", "K\\_@!", " K\\V", "\nK\\V", "_@!\\V", " V"}) {
        SCOPED_TRACE(path);
        WriteStr(path, "x");
        EXPECT_EQ(Str(path), "");
    }
    ExpectDelayedSaves(0);
    serialize_utf8 expected("ALLLOCALDATA");
    expected.add_child("K")->set_attr("V", "old");
    EXPECT_EQ(Stored(), expected.generate());
}

// A stored row that fails its check is damaged too: it is set aside, data.db kept first, as the
// helper's owner keeps it; when no copy could be kept, the row stays until the first write.
TEST_F(Settings, ACorruptStoredRowIsSetAsideAtStart) {
    const std::string cut(12, 'c');
    PutRow("ALLLOCALDATA", cut, RecordingTivolk::DigestOf(cut));
    {
        std::vector<std::string> told;
        LocalDataHelper helper([&](const std::string& why) {
            told.push_back(why);
            return false;
        });
        EXPECT_EQ(told, std::vector<std::string>{"the settings row does not read back"});
        EXPECT_EQ(bus.DiagnosticsWith("no copy of data.db could be kept"), 1u);
        ExpectDelayedSaves(0);
        EXPECT_EQ(GetRow("ALLLOCALDATA")->value, cut);
    }
    EXPECT_EQ(database_backup::NewestDamagedCopy(), "");
    bus.ClearDiagnostics();

    LocalDataHelper helper;
    EXPECT_EQ(bus.DiagnosticsWith("[DbHelper::db_global::ReadGlobalData:"), 1u);
    EXPECT_EQ(bus.DiagnosticsWith("data.db kept as a damaged copy"), 1u);
    EXPECT_EQ(database_backup::NewestDamagedCopy(),
              (DbFile().parent_path() / "data.db.damaged-1").string());
    EXPECT_EQ(ValueIn(database_backup::NewestDamagedCopy(), "ALLLOCALDATA"), cut);
    ExpectDelayedSaves(1);
    bus.RunDelayed();
    EXPECT_EQ(Stored(), serialize_utf8("ALLLOCALDATA").generate());
}

}  // namespace

// A table that cannot be read at start is not taken for a missing tree: nothing is saved over
// the stored settings, and once the table reads again the writes made meanwhile join them.
TEST_F(Settings, AnUnreadableTableAtStartIsNeverOverwritten) {
    {
        LocalDataHelper first;
        WriteStr("APP\\VERSION", "1.0.0.1");
    }
    bus.RunDelayed();  // (no subscriber any more)
    namespace fs = std::filesystem;
    const fs::path aside = DbFile().string() + ".aside";
    fs::rename(DbFile(), aside);
    fs::create_directory(DbFile());  // a folder where the file should be: unreadable
    {
        LocalDataHelper helper;
        ExpectDelayedSaves(0);
        WriteStr("APP\\MODE", "2");
        bus.RunDelayed();
        EXPECT_FALSE(helper.Flush());
        EXPECT_GE(bus.DiagnosticsWith("[DbHelper::LocalDataHelper::Save:"), 1u);
        fs::remove(DbFile());
        fs::rename(aside, DbFile());
        EXPECT_TRUE(helper.Flush());
    }
    serialize_utf8 expected("ALLLOCALDATA");
    serialize_utf8* app = expected.add_child("APP");
    app->set_attr("VERSION", "1.0.0.1");
    app->set_attr("MODE", "2");
    EXPECT_EQ(Stored(), expected.generate());
}
