// The check of a whole data.db file (its schema and every row, by each table's own row check),
// and the damaged copies kept beside data.db.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/store/DatabaseBackup.h"
#include "app/store/DatabaseCheck.h"
#include "app/store/tests/StoreTestBus.h"
#include "services/tablestore/CachedTable.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/db_global.h"
#include "testsupport/DamagedPage.h"
#include "testsupport/LeftJournal.h"

namespace {

namespace fs = std::filesystem;

using database_check::Check;

class DatabaseCheck : public StoreTest {
protected:
    std::string File() const { return DbFile().string(); }
    std::vector<std::string> Findings() const {
        return Check(File(), database_check::StoreTables());
    }
    void Exec(std::initializer_list<const char*> statements) const {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + File()).c_str());
        ASSERT_TRUE(db && db->Open());
        for (const char* statement : statements)
            ASSERT_TRUE(db->Exec(statement)) << statement << ": " << db->LastError();
    }
    // Rows of every store, as the stores write them.
    void StoreSoundRows() const {
        ASSERT_TRUE(db_global::SaveGlobalData("ALLLOCALDATA", "a settings tree"));
        ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", "a textbook list"));
        const std::string connection = "SQLITE:" + File();
        tablestore::CachedTable map(tablestore::kMapTable, connection);
        ASSERT_TRUE(map.Save("", "a stored rule text").written);
        tablestore::CachedTable sample(tablestore::kSampleTable, connection);
        ASSERT_TRUE(sample.Save(std::string(32, 'S'), "a stored sample").written);
    }
};

TEST_F(DatabaseCheck, AMissingFileAndOneTheStoresWroteAreSound) {
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(DbFile())) << "the check makes no file";
    StoreSoundRows();
    EXPECT_EQ(Findings(), std::vector<std::string>{});
}

// Every object of the schema that is not one of the program's tables in its shape is found;
// the rows of a table in another shape are not read.
TEST_F(DatabaseCheck, ASchemaThatIsNotTheProgramsIsFound) {
    const char* global = tablestore::kGlobalTable.create;
    struct Case {
        std::vector<const char*> statements;
        std::string finding;
    };
    const Case cases[] = {
        {{"CREATE TABLE global(x INTEGER)", "INSERT INTO global VALUES(1)"},
         "schema: table \"global\" is not the program's: columns \"x\"; 0 primary-key columns"},
        {{"CREATE VIEW map AS SELECT 'k' AS key, x'00' AS value"},
         "schema: \"view\" \"map\" is not the program's"},
        {{"CREATE TABLE sample(key TEXT, value BLOB, crc TEXT)",
          "INSERT INTO sample VALUES('short', 'not whole blocks', 'no digest')"},
         "schema: table \"sample\" is not the program's: columns \"key\", \"value\", \"crc\"; 0 "
         "primary-key columns"},
        {{"CREATE TABLE global(name TEXT, value BLOB, crc TEXT PRIMARY KEY)"},
         "schema: table \"global\" is not the program's: columns \"name\", \"value\", \"crc\"; 1 "
         "primary-key columns"},
        {{"CREATE TABLE global(name TEXT PRIMARY KEY, value BLOB, crc TEXT, x)"},
         "schema: table \"global\" is not the program's: columns \"name\", \"value\", \"crc\", "
         "\"x\"; 1 primary-key columns"},
        {{global, "CREATE TABLE other(a)"}, "schema: \"table\" \"other\" is not the program's"},
        {{global, "CREATE INDEX by_value ON global(value)"},
         "schema: \"index\" \"by_value\" is not the program's"},
        {{global, "CREATE TRIGGER gone AFTER INSERT ON global BEGIN DELETE FROM global; END"},
         "schema: \"trigger\" \"gone\" is not the program's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.finding);
        fs::remove(DbFile());
        for (const char* statement : c.statements)
            Exec({statement});
        EXPECT_EQ(Findings(), std::vector<std::string>{c.finding});
    }
}

// Each row is checked by its table's own row check and named by its key; a table given beside
// the stores' is checked by the check it brings.
TEST_F(DatabaseCheck, RowsThatDoNotReadBackAreNamedByTheirKeys) {
    StoreSoundRows();
    auto row = GetRow("ALLTEACHINGMATERIALS");
    ASSERT_TRUE(row);
    std::string flipped = row->value;
    flipped[3] ^= 0x01;
    PutRow("ALLTEACHINGMATERIALS", flipped, row->crc);
    PutRow(std::string("K\x01\xFF\"", 4), "12345678", "no digest");
    Exec({"REPLACE INTO map (key,value) VALUES('not the digest of its value', x'0001020304050607')",
          "CREATE TABLE extra(id INTEGER PRIMARY KEY, word TEXT)",
          "INSERT INTO extra VALUES(1, 'good')", "INSERT INTO extra VALUES(2, 'bad')"});
    for (int i = 0; i < 25; ++i) {
        auto db = Db();
        const std::string key = std::string(30, 'k') + char('a' + i / 10) + char('0' + i % 10);
        ASSERT_TRUE(db->Exec("REPLACE INTO sample (key,value,crc) VALUES(?, ?, ?)",
                             {nelvar::Param::Text(key), nelvar::Param::Blob("12345678"),
                              nelvar::Param::Text(std::string(32, 'C'))}));
    }
    std::vector<database_check::TableShape> tables = database_check::StoreTables();
    tables.push_back({"extra",
                      {"word", "ID"},
                      "id",
                      [](const nelvar::idb& row, std::string* why) {
                          *why = "not good";
                          return row.Column("word") == "good";
                      },
                      ""});
    const std::vector<std::string> findings = Check(File(), tables);
    std::vector<std::string> expected = {
        "table global: row \"ALLTEACHINGMATERIALS\": check digest",
        "table global: row \"K\\x01\\xFF\\x22\": check digest size",
        "table map: row \"not the digest of its value\": key size",
    };
    for (int i = 0; i < 20; ++i)
        expected.push_back("table sample: row \"" + std::string(30, 'k') + char('a' + i / 10) +
                           char('0' + i % 10) + "\": check digest");
    expected.push_back("table sample: 5 more rows do not read back");
    expected.push_back("table extra: row \"2\": not good");
    EXPECT_EQ(findings, expected);
}

TEST_F(DatabaseCheck, AFileThatIsNotADatabaseIsOneFindingWithoutItsPath) {
    WriteWholeFile(DbFile(), std::string(4096, 'j'));
    const std::vector<std::string> findings = Findings();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find("not a database"), std::string::npos) << findings[0];
    EXPECT_EQ(findings[0].find(File()), std::string::npos) << findings[0];
}

// What is at data.db's name and is not a regular file is one finding and never opened; a file
// that does not read as a database is told apart from one whose rows and objects were read.
TEST_F(DatabaseCheck, WhatIsAtTheNameIsToldApart) {
    using database_check::FileState;
    const auto inspect = [&] {
        return database_check::Inspect(File(), database_check::StoreTables());
    };
    EXPECT_EQ(inspect().state, FileState::kMissing);
    const fs::path outside = temp.path() / "outside.db";
    fs::create_symlink(outside, DbFile());
    database_check::Inspection found = inspect();
    EXPECT_EQ(found.state, FileState::kNotAFile);
    EXPECT_EQ(found.findings,
              std::vector<std::string>{"the file is not a regular file but a symbolic link"});
    EXPECT_FALSE(fs::exists(outside)) << "the link is not followed";
    fs::remove(DbFile());
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    EXPECT_EQ(inspect().findings,
              std::vector<std::string>{"the file is not a regular file but a pipe or socket"});
    fs::remove(DbFile());
    fs::create_directory(DbFile());
    EXPECT_EQ(inspect().state, FileState::kNotAFile);
    fs::remove(DbFile());

    WriteWholeFile(DbFile(), std::string(4096, 'j'));
    EXPECT_EQ(inspect().state, FileState::kUnreadable);
    fs::remove(DbFile());
    StoreSoundRows();
    Exec({"CREATE TABLE other(a)"});
    found = inspect();
    EXPECT_EQ(found.state, FileState::kReadable);
    ASSERT_EQ(found.tables.size(), 3u);
    EXPECT_EQ(found.tables[0].name, "global");
    EXPECT_TRUE(found.tables[0].shaped);
    EXPECT_EQ(found.tables[0].rows, 2u);
}

// The mend takes out of data.db, in one transaction, what the check finds: rows that do not read
// back, objects that are not the program's, a table in another shape. From a sound backup it puts
// back the rows under the keys taken out and the tables data.db lacks. Afterwards the check finds
// nothing, and every row that read before reads the same.
TEST_F(DatabaseCheck, TheMendTakesOutWhatTheCheckFindsAndPutsBackWhatTheBackupHolds) {
    StoreSoundRows();
    ASSERT_TRUE(db_global::SaveGlobalData("OTHER", "another setting"));
    const std::string backup = (temp.path() / "backup.db").string();
    ASSERT_TRUE(nelvar::Backup(File(), backup));
    auto row = GetRow("ALLTEACHINGMATERIALS");
    ASSERT_TRUE(row);
    std::string flipped = row->value;
    flipped[3] ^= 0x01;
    PutRow("ALLTEACHINGMATERIALS", flipped, row->crc);
    PutRow("NOT IN THE BACKUP", "12345678", "no digest");
    Exec({"DROP TABLE sample", "CREATE TABLE sample(key TEXT, value BLOB, crc TEXT)",
          "REPLACE INTO map (key,value) VALUES('not the digest', x'0001020304050607')",
          "CREATE INDEX by_value ON global(value)",
          "CREATE TRIGGER \"a \"\"quoted\"\" name\" AFTER INSERT ON global BEGIN SELECT 1; END",
          "CREATE VIEW seen AS SELECT * FROM global", "CREATE TABLE other(a)"});
    ASSERT_EQ(Findings().size(), 8u);

    // Without the backup: taken out only. 3 rows, 4 objects and the table in another shape.
    const std::string before = ReadWholeFile(DbFile());
    database_check::Mended mended = database_check::Mend(File(), database_check::StoreTables());
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_EQ(mended.rows, 3u);
    EXPECT_EQ(mended.objects, 5u);
    EXPECT_EQ(mended.putBack, 0u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(db_global::ReadGlobalData("ALLLOCALDATA"), "a settings tree");
    EXPECT_EQ(db_global::ReadGlobalData("ALLTEACHINGMATERIALS"), "");

    // With it: the textbook row under its key and the table "sample" come back; the rows the
    // backup does not hold stay out.
    WriteWholeFile(DbFile(), before);
    mended = database_check::Mend(File(), database_check::StoreTables(), backup);
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_EQ(mended.rows, 3u);
    EXPECT_EQ(mended.objects, 5u);
    EXPECT_EQ(mended.putBack, 2u);  // the textbooks and the sample
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(db_global::ReadGlobalData("ALLTEACHINGMATERIALS"), "a textbook list");
    EXPECT_EQ(db_global::ReadGlobalData("OTHER"), "another setting");
    EXPECT_FALSE(GetRow("NOT IN THE BACKUP"));
    tablestore::CachedTable sample(tablestore::kSampleTable, "SQLITE:" + File());
    sample.LoadAll();
    EXPECT_EQ(sample.Read(std::string(32, 'S')), "a stored sample");

    // What cannot be taken out in place (an object whose name is too long to be read): the
    // file is made anew without it, with the same rows.
    WriteWholeFile(DbFile(), before);
    const std::string longName = "CREATE TABLE \"" + std::string(2000, 'n') + "\"(a)";
    Exec({longName.c_str()});
    const std::string unmendable = ReadWholeFile(DbFile());
    mended = database_check::Mend(File(), database_check::StoreTables(), backup);
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_TRUE(mended.rebuilt);
    EXPECT_NE(mended.notInPlace.find("cannot be taken out"), std::string::npos)
        << mended.notInPlace;
    EXPECT_EQ(mended.rows, 3u);
    EXPECT_EQ(mended.objects, 6u);
    EXPECT_EQ(mended.putBack, 2u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(db_global::ReadGlobalData("ALLTEACHINGMATERIALS"), "a textbook list");
    EXPECT_EQ(db_global::ReadGlobalData("OTHER"), "another setting");
    EXPECT_FALSE(fs::exists(File() + ".part"));

    // Where no new file can be made either (a folder holds its name), the file stays as it was.
    WriteWholeFile(DbFile(), unmendable);
    fs::create_directory(File() + ".part");
    WriteWholeFile(File() + ".part/inside", "kept");
    mended = database_check::Mend(File(), database_check::StoreTables(), backup);
    EXPECT_FALSE(mended.done);
    EXPECT_NE(mended.error.find(".part"), std::string::npos) << mended.error;
    EXPECT_EQ(ReadWholeFile(DbFile()), unmendable);
    EXPECT_EQ(ReadWholeFile(File() + ".part/inside"), "kept");
}

// A damaged page (the check's integrity check fails) or a table without row numbers: the mend
// cannot work in place, and makes data.db anew from every row that still reads; from the
// backup comes only what did not: the rows of a table whose page did not read, the rows under
// the keys of rows that do not read back.
TEST_F(DatabaseCheck, TheMendMakesTheFileAnewFromEveryRowThatStillReads) {
    const auto rows = [&](const char* table) {
        return damaged_page::Number(File(), std::string("SELECT count(*) AS n FROM ") + table);
    };
    const std::string backup = (temp.path() / "backup.db").string();
    const auto backUp = [&] {
        fs::remove(backup);
        ASSERT_TRUE(nelvar::Backup(File(), backup));
    };

    // The root page of a table: the table gives nothing, every other row reads; the newer row,
    // which the backup lacks, stays, and the table comes back from the backup.
    StoreSoundRows();
    backUp();
    ASSERT_TRUE(db_global::SaveGlobalData("NEWER", "saved after the backup"));
    damaged_page::Damage(File(), damaged_page::RootPage(File(), "sample"));
    ASSERT_FALSE(Findings().empty());
    database_check::Mended mended =
        database_check::Mend(File(), database_check::StoreTables(), backup);
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_TRUE(mended.rebuilt);
    EXPECT_EQ(mended.tables, 1u);
    EXPECT_EQ(mended.rows + mended.objects, 0u);
    EXPECT_EQ(mended.putBack, 1u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(db_global::ReadGlobalData("NEWER"), "saved after the backup");
    EXPECT_EQ(db_global::ReadGlobalData("ALLLOCALDATA"), "a settings tree");
    EXPECT_EQ(rows("global"), 3);
    EXPECT_EQ(rows("map"), 1);
    EXPECT_EQ(rows("sample"), 1);

    // A page in the middle of a table, and no backup: the rows on each side of it read.
    fs::remove(DbFile());
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(
            db_global::SaveGlobalData("ROW " + std::to_string(100 + i), std::string(600, 'v')));
    auto db = Db();
    ASSERT_TRUE(
        db->Prepare("SELECT pageno, ncell FROM dbstat WHERE name = 'global' AND "
                    "pagetype = 'leaf' ORDER BY path"))
        << db->LastError();
    std::vector<std::pair<int64_t, int64_t>> leaves;
    while (db->Step() == nelvar::StepResult::kRow)
        leaves.emplace_back(std::stoll(*db->Column("pageno")), std::stoll(*db->Column("ncell")));
    db.reset();
    ASSERT_GE(leaves.size(), 3u);
    const auto [middle, lost] = leaves[leaves.size() / 2];
    damaged_page::Damage(File(), middle);
    mended = database_check::Mend(File(), database_check::StoreTables());
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_EQ(mended.tables, 1u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(rows("global"), 40 - lost);
    EXPECT_EQ(db_global::ReadGlobalData("ROW 100"), std::string(600, 'v'));
    EXPECT_EQ(db_global::ReadGlobalData("ROW 139"), std::string(600, 'v'));

    // A table without row numbers holding a row that does not read back: it is taken out, the
    // backup's row comes back, and the table has row numbers again.
    fs::remove(DbFile());
    StoreSoundRows();
    backUp();
    Exec({"ALTER TABLE global RENAME TO old",
          "CREATE TABLE global (name TEXT PRIMARY KEY NOT NULL, value BLOB, crc TEXT) WITHOUT "
          "ROWID",
          "INSERT INTO global SELECT name, value, crc FROM old", "DROP TABLE old"});
    auto row = GetRow("ALLTEACHINGMATERIALS");
    ASSERT_TRUE(row);
    std::string flipped = row->value;
    flipped[3] ^= 0x01;
    PutRow("ALLTEACHINGMATERIALS", flipped, row->crc);
    mended = database_check::Mend(File(), database_check::StoreTables(), backup);
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_TRUE(mended.rebuilt);
    EXPECT_NE(mended.notInPlace.find("_rowid_"), std::string::npos) << mended.notInPlace;
    EXPECT_EQ(mended.rows, 1u);
    EXPECT_EQ(mended.putBack, 1u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_EQ(db_global::ReadGlobalData("ALLTEACHINGMATERIALS"), "a textbook list");
    EXPECT_EQ(damaged_page::Number(File(), "SELECT count(*) AS n FROM global WHERE _rowid_ > 0"),
              2);
}

// A rollback journal beside data.db, which SQLite plays back into the file that opens under its
// name (here one left by a writer on another file): the check reads the file as the stores
// would once it is played back, yet changes neither; the damaged copy at start keeps both.
TEST_F(DatabaseCheck, AJournalBesideTheFileIsNotPlayedBackBeforeTheCopyKeepsIt) {
    StoreSoundRows();
    const fs::path journal = File() + "-journal";
    const fs::path earlier = temp.path() / "earlier.db";
    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + earlier.string()).c_str());
        ASSERT_TRUE(db && db->Open() && db->Exec("CREATE TABLE other (x)"));
    }
    LeaveJournal(earlier, journal);
    const std::string found = ReadWholeFile(DbFile());
    const std::string foundJournal = ReadWholeFile(journal);
    // What the stores would find: a copy of the two, opened.
    const fs::path played = temp.path() / "played";
    fs::create_directory(played);
    fs::copy_file(DbFile(), played / "data.db");
    fs::copy_file(journal, played / "data.db-journal");
    {
        auto db =
            nelvar::db_creator::create_db(("SQLITE:" + (played / "data.db").string()).c_str());
        ASSERT_TRUE(db && db->Open());
    }
    ASSERT_FALSE(fs::exists(played / "data.db-journal")) << "played back";
    const std::vector<std::string> expected =
        Check((played / "data.db").string(), database_check::StoreTables());
    ASSERT_FALSE(expected.empty());

    EXPECT_EQ(Findings(), expected);
    EXPECT_EQ(ReadWholeFile(DbFile()), found);
    EXPECT_EQ(ReadWholeFile(journal), foundJournal);
    for (const auto& entry : fs::directory_iterator(DbFile().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".inspect"), std::string::npos)
            << entry.path();

    const std::string copy = database_backup::KeepFoundCopy();
    ASSERT_EQ(copy, (DbFile().parent_path() / "data.db.damaged-1").string());
    EXPECT_EQ(ReadWholeFile(copy), found);
    EXPECT_EQ(ReadWholeFile(copy + "-journal"), foundJournal);
    EXPECT_EQ(ReadWholeFile(DbFile()), found);
    EXPECT_TRUE(database_backup::HoldsAsFound(copy));
    EXPECT_EQ(Check(copy, database_check::StoreTables()), expected) << "the two are data.db";
    EXPECT_EQ(ReadWholeFile(copy + "-journal"), foundJournal);
    EXPECT_EQ(database_backup::NewestDamagedCopy(), copy);

    Exec({"SELECT 1"});  // a store opens it: the journal is played back
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_FALSE(database_backup::HoldsAsFound(copy));
    EXPECT_EQ(Findings(), expected);
}

// A rollback journal of another copy of the file, whose writer stopped while it rewrote table
// "global", copied in beside the file: opening the file plays it back, and the table no longer
// reads to its end. The mend keeps, after every row that reads once it is played back, the rows
// of the file as found without that journal (one saved after the backup among them); the backup
// gives back only what neither holds.
TEST_F(DatabaseCheck, TheMendKeepsTheRowsOfTheFileAsFoundBeforeAJournalPlayedBack) {
    const auto rows = [&](const char* table) {
        return damaged_page::Number(File(), std::string("SELECT count(*) AS n FROM ") + table);
    };
    StoreSoundRows();
    const std::string backup = (temp.path() / "backup.db").string();
    ASSERT_TRUE(nelvar::Backup(File(), backup));
    ASSERT_TRUE(db_global::SaveGlobalData("NEWER", "saved after the backup"));
    const fs::path journal = File() + "-journal";
    LeaveForeignJournal(backup, temp.path() / "other.db", journal);
    const std::vector<std::string> played = Findings();
    ASSERT_NE(std::find_if(played.begin(), played.end(),
                           [](const std::string& finding) {
                               return finding.starts_with("table global cannot be read to the end");
                           }),
              played.end())
        << ::testing::PrintToString(played);

    const database_check::Mended mended =
        database_check::Mend(File(), database_check::StoreTables(), backup);
    ASSERT_TRUE(mended.done) << mended.error;
    EXPECT_TRUE(mended.playedBack);
    EXPECT_TRUE(mended.rebuilt);
    EXPECT_EQ(mended.tables, 1u);
    EXPECT_EQ(mended.asFound, 1u);  // the newer row: the others read once played back
    EXPECT_EQ(mended.putBack, 0u);
    EXPECT_EQ(Findings(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(journal));
    EXPECT_EQ(db_global::ReadGlobalData("NEWER"), "saved after the backup");
    EXPECT_EQ(db_global::ReadGlobalData("ALLLOCALDATA"), "a settings tree");
    EXPECT_EQ(db_global::ReadGlobalData("ALLTEACHINGMATERIALS"), "a textbook list");
    EXPECT_EQ(rows("global"), 3);
    EXPECT_EQ(rows("map"), 1);
    EXPECT_EQ(rows("sample"), 1);
    for (const auto& entry : fs::directory_iterator(DbFile().parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".inspect"), std::string::npos)
            << entry.path();
}

// Damaged copies are numbered above every entry of their name, made new, and never written
// through a name that is taken: not a link, not a folder.
TEST_F(DatabaseCheck, DamagedCopiesAreNumberedAndNeverOverwriteAnything) {
    const fs::path folder = DbFile().parent_path();
    EXPECT_EQ(database_backup::KeepDamagedCopy(), "") << "no data.db: no copy";
    EXPECT_FALSE(fs::exists(DbFile())) << "nor a data.db made";
    EXPECT_EQ(database_backup::NewestDamagedCopy(), "");
    WriteWholeFile(DbFile(), "first damage");
    EXPECT_EQ(database_backup::KeepDamagedCopy(), (folder / "data.db.damaged-1").string());
    WriteWholeFile(DbFile(), "second damage");
    EXPECT_EQ(database_backup::KeepDamagedCopy(), (folder / "data.db.damaged-2").string());
    EXPECT_EQ(ReadWholeFile(folder / "data.db.damaged-1"), "first damage");
    EXPECT_EQ(ReadWholeFile(folder / "data.db.damaged-2"), "second damage");

    const fs::path outside = temp.path() / "outside";
    WriteWholeFile(outside, "outside");
    fs::create_symlink(outside, folder / "data.db.damaged-3");
    fs::create_directory(folder / "data.db.damaged-5");
    for (const char* other : {"data.db.damaged-07", "data.db.damaged-x", "data.db.damaged-"})
        WriteWholeFile(folder / other, "not a copy");
    EXPECT_EQ(database_backup::NewestDamagedCopy(), (folder / "data.db.damaged-2").string());
    WriteWholeFile(DbFile(), "third damage");
    EXPECT_EQ(database_backup::KeepDamagedCopy(), (folder / "data.db.damaged-6").string());
    EXPECT_EQ(database_backup::NewestDamagedCopy(), (folder / "data.db.damaged-6").string());
    EXPECT_EQ(ReadWholeFile(folder / "data.db.damaged-6"), "third damage");
    EXPECT_EQ(ReadWholeFile(outside), "outside");
    EXPECT_EQ(ReadWholeFile(folder / "data.db.damaged-1"), "first damage");
}

}  // namespace
