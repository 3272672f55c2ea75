// Starts over a data.db that the start cannot read (a row that fails its check, a schema that
// is not the program's): the user is told once, the file is kept as it was found beside data.db,
// and the backup made at exit is replaced only by the copy of a sound run.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ShellServices.h"
#include "app/shell/tests/ShellTestKit.h"
#include "platform/base/Utf8Codec.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/MessageBox.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

const std::string kTextbooks = "a textbook list of the user";

class DamagedDatabase : public RealBusTest {
protected:
    struct Run {
        bool backedUp = false;
        std::vector<plat::MessageBoxRecorder::Entry> boxes;
        std::string setting;  // APP\N as the start read it
    };

    fs::path Db() const { return temp.path() / "data.db"; }
    fs::path Backup() const { return temp.path() / "db.backup" / "data.db"; }
    fs::path Copy(int number) const {
        return temp.path() / ("data.db.damaged-" + std::to_string(number));
    }

    // One run of the shell: the start, what `during` does, the exit.
    Run RunOnce(const std::function<void()>& during = {}) {
        plat::MessageBoxRecorder boxes;
        ShellServices::Options options;
        options.client.heartbeat = std::chrono::hours(1);
        options.core.postDone = [](std::chrono::milliseconds) {};
        auto services = std::make_unique<ShellServices>(options);
        Run run;
        const std::string path = "APP\\N";
        bus->Dispatch(MSG_LOCAL_READ_STR, reinterpret_cast<uintptr_t>(path.c_str()),
                      reinterpret_cast<intptr_t>(&run.setting));
        if (during)
            during();
        run.backedUp = services->Exit().backedUp;
        services.reset();
        run.boxes = boxes.Entries();
        return run;
    }
    void WriteSetting(const std::string& value) {
        const std::string path = "APP\\N";
        bus->Dispatch(MSG_LOCAL_WRITE_STR, reinterpret_cast<uintptr_t>(path.c_str()),
                      reinterpret_cast<intptr_t>(&value));
    }

    std::unique_ptr<nelvar::idb> Open(const fs::path& file) const {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + file.string()).c_str());
        EXPECT_TRUE(db && db->Open()) << file;
        return db;
    }
    // The stored bytes of the row of table "global" in the file; nullopt when there is none.
    std::optional<std::string> ValueIn(const fs::path& file, const std::string& name) const {
        auto db = Open(file);
        if (!db->Prepare("SELECT value FROM global WHERE name = ?", {nelvar::Param::Text(name)}) ||
            db->Step() != nelvar::StepResult::kRow)
            return std::nullopt;
        return db->Column("value");
    }
    void PutRow(const std::string& name, const std::string& value, const std::string& crc) {
        ASSERT_TRUE(Open(Db())->Exec(
            "REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
            {nelvar::Param::Text(name), nelvar::Param::Blob(value), nelvar::Param::Text(crc)}));
    }

    // The one message of a start that found damage names the copy kept.
    void ExpectToldOnce(const Run& run, const fs::path& copy) {
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_NE(run.boxes[0].text.find(Utf8ToWide(copy.string())), std::wstring::npos)
            << WideToUtf8(run.boxes[0].text);
        EXPECT_NE(run.boxes[0].text.find(L"db.backup/data.db"), std::wstring::npos);
    }
};

TEST_F(DamagedDatabase, AGoodStartRefreshesTheBackupAndTellsNothing) {
    Run run = RunOnce([&] { WriteSetting("1"); });
    EXPECT_TRUE(run.backedUp);
    const std::optional<std::string> first = ValueIn(Backup(), "ALLLOCALDATA");
    ASSERT_TRUE(first);
    EXPECT_EQ(first, ValueIn(Db(), "ALLLOCALDATA"));

    run = RunOnce([&] { WriteSetting("2"); });
    EXPECT_EQ(run.setting, "1");
    EXPECT_TRUE(run.backedUp);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(ValueIn(Backup(), "ALLLOCALDATA"), ValueIn(Db(), "ALLLOCALDATA"));
    EXPECT_NE(ValueIn(Backup(), "ALLLOCALDATA"), first);
    EXPECT_FALSE(fs::exists(Copy(1)));
    EXPECT_EQ(log.CountContaining("data.db: "), 0u);
}

// One flipped byte in a stored row: the row stays as it is (nobody writes it), so every start
// tells of it, and the backup keeps the good row until the row is written again. The same damage
// found again is kept once.
TEST_F(DamagedDatabase, AFlippedByteInAGlobalRowKeepsTheBackupUntilTheRowIsWrittenAgain) {
    ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
    ASSERT_TRUE(RunOnce().backedUp);
    const std::optional<std::string> good = ValueIn(Db(), "ALLTEACHINGMATERIALS");
    ASSERT_TRUE(good);
    std::string flipped = *good;
    flipped[5] ^= 0x10;
    ASSERT_TRUE(Open(Db())->Exec(
        "UPDATE global SET value = ? WHERE name = ?",
        {nelvar::Param::Blob(flipped), nelvar::Param::Text("ALLTEACHINGMATERIALS")}));
    const std::string found = ReadWholeFile(Db());

    Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);
    EXPECT_EQ(log.CountContaining("data.db: table global: row \"ALLTEACHINGMATERIALS\": "
                                  "check digest"),
              1u);

    run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);

    ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
    run = RunOnce();
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);
}

// Random values in the stored rows, the settings among them: the settings start empty, the file
// is kept once as it was found, and the backup keeps the user's settings.
TEST_F(DamagedDatabase, RandomGlobalValuesKeepTheBackupAndTheFileAsFound) {
    ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
    ASSERT_TRUE(RunOnce([&] { WriteSetting("5"); }).backedUp);
    const std::optional<std::string> settings = ValueIn(Backup(), "ALLLOCALDATA");
    ASSERT_TRUE(settings);
    PutRow("ALLLOCALDATA", std::string("\x91\x07\xC4\x00\x5E\xEE\x13\x42\x8A\x01\x77\x30", 12),
           "3F9C0D1E2A4B5C6D7E8F90A1B2C3D4E5");
    PutRow("ALLTEACHINGMATERIALS", std::string("\x00\xFF\x10\x20\x30\x40\x50\x60", 8), "x");
    const std::string found = ReadWholeFile(Db());

    const Run run = RunOnce();
    EXPECT_EQ(run.setting, "");
    ExpectToldOnce(run, Copy(1));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLLOCALDATA"), settings);
}

// A file of another schema: the program runs on it (and its stores add their tables), but it is
// kept as it was found and never becomes the backup.
TEST_F(DamagedDatabase, AForeignSchemaIsToldAndNeverBecomesTheBackup) {
    ASSERT_TRUE(RunOnce([&] { WriteSetting("5"); }).backedUp);
    const std::string backup = ReadWholeFile(Backup());
    fs::remove(Db());
    {
        auto db = Open(Db());
        for (const char* statement :
             {"CREATE TABLE global(x INTEGER)", "INSERT INTO global VALUES(7)",
              "CREATE VIEW map AS SELECT 'k' AS key, x'00' AS value"})
            ASSERT_TRUE(db->Exec(statement)) << db->LastError();
    }
    const std::string found = ReadWholeFile(Db());

    const Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ReadWholeFile(Backup()), backup);
}

// A start that found nothing, but a copy at exit whose rows do not all read back: the copy is
// refused and the backup stays.
TEST_F(DamagedDatabase, ACopyWhoseRowsDoNotReadBackNeverBecomesTheBackup) {
    ASSERT_TRUE(RunOnce().backedUp);
    const std::string backup = ReadWholeFile(Backup());
    const Run run = RunOnce([&] { PutRow("LATE", "12345678", "not its digest"); });
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ReadWholeFile(Backup()), backup);
    EXPECT_FALSE(fs::exists(Backup().string() + ".part"));
}

}  // namespace
