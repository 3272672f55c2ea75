/*
 * Exercises the database layer through its public interface on real files in a temporary folder.
 * Each test asks create_db for a connection, opens it, runs statements or a query, and checks both
 * the results and the reported failures; the copy tests do the same with Backup and
 * IntegrityCheck. Connections are dropped, often by closing a block, before a test changes the
 * file's bytes or permissions or replaces it by other means. Expected failures are provoked with
 * wrong file types, permissions, held locks, size limits and leftover files, and the test then
 * checks that earlier data is still there.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/nelvar/Nelvar.h"
#include "testsupport/FullDisk.h"
#include "testsupport/LeftJournal.h"
#include "testsupport/TempDir.h"

using nelvar::db_creator;
using nelvar::idb;
using nelvar::Param;
using nelvar::StepResult;

namespace {

// Tables shaped as the program's stores make theirs, each with the key that "REPLACE INTO"
// replaces on.
constexpr const char* kTables[] = {
    "CREATE TABLE IF NOT EXISTS global (name TEXT PRIMARY KEY NOT NULL, value BLOB, crc TEXT)",
    "CREATE TABLE IF NOT EXISTS map (key TEXT PRIMARY KEY NOT NULL, value BLOB)",
    "CREATE TABLE IF NOT EXISTS sample (key TEXT PRIMARY KEY NOT NULL, value BLOB, crc TEXT)",
    "CREATE TABLE IF NOT EXISTS subject (update_time INTEGER, "
    "subject_name TEXT PRIMARY KEY NOT NULL, value TEXT, crc TEXT)",
};

// The test framework builds a new fixture object for each test, so each one has its own folder and
// starts without a database file. A second connection made in the same test names the same file,
// which is how the lock tests get their contention.
class Nelvar : public ::testing::Test {
protected:
    std::string File() const { return (temp_.path() / "data.db").string(); }
    std::string Connection() const { return "SQLITE:" + File(); }

    // The database opened, with the tables above.
    std::unique_ptr<idb> OpenDb(int busyTimeoutMs = nelvar::kDefaultBusyTimeoutMs) {
        // The timeout is passed on as given: the lock tests use 0 to fail at once, 20 to fail soon
        // and 60000 to outlast the holder. The table statements use IF NOT EXISTS, so calling this
        // again on a filled file keeps its rows.
        auto db = db_creator::create_db(Connection().c_str(), busyTimeoutMs);
        // EXPECT is used because ASSERT returns without a value and so compiles only in a function
        // returning void. After a failed open the helper still returns its pointer, and callers
        // check it for null themselves.
        EXPECT_TRUE(db && db->Open()) << (db ? db->LastError() : "refused");
        for (const char* table : kTables) {
            EXPECT_TRUE(db && db->Exec(table)) << (db ? db->LastError() : "");
        }
        return db;
    }

    // The one value that a query gives, or "<none>".
    static std::string One(idb& db, const char* sql, std::initializer_list<Param> params,
                           const char* column) {
        // A refused query comes back as text starting with "<error", so a comparison with the
        // expected value fails and prints the reason. One test relies on that prefix to show that
        // a query was refused.
        if (!db.Prepare(sql, params)) {
            return "<error " + db.LastError() + ">";
        }
        if (db.Step() != StepResult::kRow) {
            return "<none>";
        }
        // The value is copied into a string before the next Step, because moving on ends the
        // current row. That second Step also checks that the query gave exactly one row.
        std::string value = db.Column(column).value_or("<no column>");
        EXPECT_EQ(db.Step(), StepResult::kDone);
        return value;
    }

    TempDir temp_{"nelvar-"};
};

// Shows that Open alone leaves the schema empty and that the tables come from the store's own
// statements. The block drops the first connection before the second one is made.
TEST_F(Nelvar, OpenMakesTheFileButNoTable) {
    {
        auto db = db_creator::create_db(Connection().c_str());
        ASSERT_TRUE(db && db->Open()) << db->LastError();
        EXPECT_TRUE(std::filesystem::is_regular_file(File()));
        EXPECT_EQ(One(*db, "SELECT count(*) AS n FROM sqlite_schema", {}, "n"), "0");
    }
    auto db = OpenDb();
    ASSERT_TRUE(db);
    struct Case {
        const char* table;
        const char* columns;
        const char* key;
    };
    const Case cases[] = {
        {"global", "name,value,crc,", "name"},
        {"map", "key,value,", "key"},
        {"sample", "key,value,crc,", "key"},
        {"subject", "update_time,subject_name,value,crc,", "subject_name"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db->Prepare("SELECT name, pk FROM pragma_table_info(?) ORDER BY cid",
                                {Param::Text(c.table)}))
            << db->LastError();
        std::string columns, key;
        while (db->Step() == StepResult::kRow) {
            columns += *db->Column("name") + ",";
            // SQLite gives 0 for a column outside the primary key and otherwise its position in
            // the key, counted from 1, so "1" picks the first key column. Asking for "PK" while
            // the query names it "pk" also checks that case is ignored.
            if (*db->Column("PK") == "1") {
                key += *db->Column("name");
            }
        }
        EXPECT_EQ(columns, c.columns) << c.table;
        EXPECT_EQ(key, c.key) << c.table;
    }
    // Opening again keeps what the file holds.
    ASSERT_TRUE(
        db->Exec("INSERT INTO map (key,value) VALUES(?, ?)", {Param::Text("k"), Param::Blob("v")}));
    // The first connection is closed before the second opens, so the row read below must come from
    // the file and not from anything the old object held.
    db.reset();
    db = OpenDb();
    EXPECT_EQ(One(*db, "SELECT value FROM map WHERE key = ?", {Param::Text("k")}, "value"), "v");
}

// Writes the same key twice in each table shape. This depends on the key column being the primary
// key: without a uniqueness rule REPLACE would simply add a second row.
TEST_F(Nelvar, ReplaceReplacesTheRowWithTheSameKey) {
    auto db = OpenDb();
    ASSERT_TRUE(db);
    struct Case {
        const char* replace;  // takes the key and the value
        const char* count;    // rows and the largest value
    };
    const Case cases[] = {
        {"REPLACE INTO global (name,value,crc) VALUES(?, ?, '') ",
         "SELECT count(*) AS n, max(value) AS v FROM global"},
        {"REPLACE INTO map (key,value) VALUES(?, ?) ",
         "SELECT count(*) AS n, max(value) AS v FROM map"},
        {"REPLACE INTO sample (key,value,crc) VALUES(?, ?, '') ",
         "SELECT count(*) AS n, max(value) AS v FROM sample"},
        {"REPLACE INTO subject (subject_name,value,update_time,crc) VALUES(?, ?, 1, '') ",
         "SELECT count(*) AS n, max(value) AS v FROM subject"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db->Exec(c.replace, {Param::Text("same"), Param::Blob("old")}))
            << db->LastError();
        ASSERT_TRUE(db->Exec(c.replace, {Param::Text("same"), Param::Blob("new")}))
            << db->LastError();
        // The two checks back each other up. If both rows had stayed, the count would be 2 and the
        // maximum would be "old", since "old" sorts after "new"; one row holding "new" is possible
        // only if the first was replaced.
        EXPECT_EQ(One(*db, c.count, {}, "n"), "1") << c.replace;
        EXPECT_EQ(One(*db, c.count, {}, "v"), "new") << c.replace;
    }
}

TEST_F(Nelvar, BoundValuesKeepEveryByte) {
    auto db = OpenDb();
    ASSERT_TRUE(db);
    // Holds the bytes 0 to 255 once each, so it includes the zero byte, quotes and sequences that
    // are not valid UTF-8. Such a value has to be bound as a blob to come back unchanged.
    std::string everyByte;
    for (int i = 0; i < 256; ++i) {
        everyByte += static_cast<char>(i);
    }
    struct Case {
        std::string key;
        std::string value;
    };
    // The first key and value would end the string literal and run a second statement if they were
    // pasted into the SQL. The zeros need an explicit length of 6, because a plain C string would
    // stop at the first one. The last case has a "?" inside its key and a value of 1 MiB.
    const Case cases[] = {
        {"it's'); DROP TABLE map; --", "'); DELETE FROM map; --"},
        {"zeros", std::string("\0a\0\0b\0", 6)},
        {"every byte", everyByte},
        {"empty", ""},
        {"\xE5\x98\xBF \"x\" ?", std::string(1 << 20, '\x9C')},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(db->Exec("REPLACE INTO map (key,value) VALUES(?, ?) ",
                             {Param::Text(c.key), Param::Blob(c.value)}))
            << db->LastError();
    }
    // Reading starts after the last write, so a value that damaged or replaced another case's row
    // would show here too.
    for (const Case& c : cases) {
        ASSERT_TRUE(db->Prepare("SELECT * FROM map WHERE key = ?", {Param::Text(c.key)}));
        ASSERT_EQ(db->Step(), StepResult::kRow) << c.key;
        // The size is asked for first, as a caller would do to refuse a large value before copying
        // it.
        EXPECT_EQ(db->ColumnBytes("value"), c.value.size()) << c.key;
        EXPECT_TRUE(db->Column("value") == c.value) << c.key;
        EXPECT_EQ(db->Column("KEY"), c.key);
        // The table map has no crc column, so the lookup gives nullopt, which differs from the
        // empty text that a NULL value gives.
        EXPECT_EQ(db->Column("crc"), std::nullopt);
        EXPECT_EQ(db->Step(), StepResult::kDone);
        // A finished query stays finished: stepping again must not start it over, and no row is
        // current afterwards, so Column gives nullopt.
        EXPECT_EQ(db->Step(), StepResult::kDone);
        EXPECT_EQ(db->Column("value"), std::nullopt);
    }
    // Five different keys give five rows, which also shows that the DROP TABLE and DELETE texts in
    // the first case were stored and not run.
    EXPECT_EQ(One(*db, "SELECT count(*) AS n FROM map", {}, "n"), "5");

    // Integers keep their sign and order; NULL reads as "".
    ASSERT_TRUE(db->Exec("INSERT INTO subject VALUES(?, 'a', NULL, ''), (?, 'b', NULL, '')",
                         {Param::Int(INT64_MAX), Param::Int(INT64_MIN)}));
    // The smallest integer was bound second but must come first here. Had the numbers been stored
    // as text or cut to 32 bits, the digits or the order would differ.
    ASSERT_TRUE(db->Prepare("SELECT * FROM subject ORDER BY update_time"));
    ASSERT_EQ(db->Step(), StepResult::kRow);
    EXPECT_EQ(db->Column("update_time"), "-9223372036854775808");
    EXPECT_EQ(db->Column("value"), "");
    EXPECT_EQ(db->ColumnBytes("value"), 0u);
    ASSERT_EQ(db->Step(), StepResult::kRow);
    EXPECT_EQ(db->Column("update_time"), "9223372036854775807");
}

// A row read from one file is written into another with every value of its own type, as many
// values as the table has: what the mend of data.db copies with.
TEST_F(Nelvar, ValuesCopyARowWithTheTypesOfItsValues) {
    auto from = OpenDb();
    ASSERT_TRUE(from->Exec("CREATE TABLE kinds (k, v)"));
    // The columns are declared without a type, so SQLite applies no conversion and keeps each
    // value's own type. The last row is the smallest 64-bit integer, which has no positive
    // counterpart.
    ASSERT_TRUE(
        from->Exec("INSERT INTO kinds VALUES (1, 'text'), (2, x'00FF00'), (3, 42), "
                   "(4, 0.1), (5, NULL), (6, ''), (7, x''), (8, -9223372036854775808)"));
    const std::string other = (temp_.path() / "other.db").string();
    auto to = db_creator::create_db(("SQLITE:" + other).c_str());
    ASSERT_TRUE(to && to->Open());
    ASSERT_TRUE(to->Exec("CREATE TABLE kinds (k, v)"));
    ASSERT_TRUE(from->Prepare("SELECT * FROM kinds"));
    int rows = 0;
    while (from->Step() == StepResult::kRow) {
        ++rows;
        // The values only view the current row of the source. They stay valid here because the
        // insert into the other file finishes before the source steps again; keeping them past the
        // next Step would leave them pointing at bytes that are gone.
        const std::vector<Param> values = {*from->Value("k"), *from->Value("V")};
        ASSERT_TRUE(to->Exec("INSERT INTO kinds VALUES (?, ?)", values)) << to->LastError();
    }
    EXPECT_EQ(rows, 8);
    EXPECT_FALSE(from->Value("k")) << "no row is current";
    // Attaching the source file lets SQLite itself compare the two tables in a single query,
    // without passing the values through Column, which would turn numbers into text.
    ASSERT_TRUE(to->Exec("ATTACH DATABASE ? AS source", {Param::Text(File())}));
    // IS is used in place of = because NULL = NULL gives NULL and would drop the NULL row from the
    // count. With typeof compared as well, a number that arrived as its decimal text would not
    // count, so 8 means that every row matched in type and value.
    EXPECT_EQ(One(*to,
                  "SELECT count(*) AS n FROM kinds JOIN source.kinds AS s ON s.k = kinds.k "
                  "WHERE typeof(s.v) = typeof(kinds.v) AND s.v IS kinds.v",
                  {}, "n"),
              "8");
    ASSERT_TRUE(from->Prepare("SELECT 1 AS one"));
    ASSERT_EQ(from->Step(), StepResult::kRow);
    EXPECT_FALSE(from->Value("two"));
    EXPECT_FALSE(to->Exec("SELECT ?, ?", std::vector<Param>{Param::Null()})) << "one value short";
}

TEST_F(Nelvar, RefusedStatementsAreReportedAndChangeNothing) {
    // This connection is deliberately left unopened: a statement on it must fail with a reason.
    auto closed = db_creator::create_db(Connection().c_str());
    ASSERT_TRUE(closed);
    EXPECT_FALSE(closed->Exec("DELETE FROM map"));
    EXPECT_FALSE(closed->LastError().empty());

    auto db = OpenDb();
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->Exec("REPLACE INTO map (key,value) VALUES('kept', x'01')"));
    const std::string zeroText("a\0b", 3);
    // The arrays behind these lists live as long as the cases array, because each list is
    // initialised in place as one of its members. A list copied out to longer-lived storage would
    // not keep its array alive, and zeroText must also outlast the cases since Param only views
    // it.
    struct Case {
        const char* sql;
        std::initializer_list<Param> params;
    };
    // In order: a text with a zero byte, one value too few, one too many, two statements in one
    // text, NULL in a NOT NULL key, an unknown table, a syntax error and a text with no statement.
    // The fourth must be refused as a whole, since running just its first half would delete the
    // row that the end of the test looks for.
    const Case cases[] = {
        {"REPLACE INTO map (key,value) VALUES(?, ?)", {Param::Text(zeroText), Param::Blob("v")}},
        {"REPLACE INTO map (key,value) VALUES(?, ?)", {Param::Text("one")}},
        {"REPLACE INTO map (key,value) VALUES('x', ?)", {Param::Blob("1"), Param::Blob("2")}},
        {"DELETE FROM map WHERE key = 'kept'; DROP TABLE map", {}},
        {"REPLACE INTO map (key,value) VALUES(NULL, x'00')", {}},
        {"REPLACE INTO maps (key,value) VALUES('x', x'00')", {}},
        {"DELETE FROM map WHERE", {}},
        {"  -- nothing\n ", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(db->Exec(c.sql, c.params)) << c.sql;
        EXPECT_FALSE(db->LastError().empty()) << c.sql;
        // Refused when prepared, or when run.
        const bool prepared = db->Prepare(c.sql, c.params);
        // Step must report an error in both situations. Most cases are refused by Prepare, leaving
        // no query to step; the NULL key can be prepared and breaks the constraint only when it
        // runs, so the result of Prepare is just shown in the message.
        EXPECT_EQ(db->Step(), StepResult::kError) << c.sql << prepared;
        EXPECT_FALSE(db->LastError().empty()) << c.sql;
    }
    EXPECT_EQ(One(*db, "SELECT group_concat(key) AS k FROM map", {}, "k"), "kept");
}

TEST_F(Nelvar, OnlySqliteConnectionStringsAreServed) {
    const std::string path = File();
    // The prefix has to match exactly: lower case, a leading space, another scheme and a bare path
    // are each refused with a null pointer.
    const std::string refused[] = {"",   "SQLITE:",        "sqlite:" + path, "MYSQL:" + path,
                                   path, " SQLITE:" + path};
    EXPECT_EQ(db_creator::create_db(nullptr), nullptr);
    for (const std::string& text : refused) {
        EXPECT_EQ(db_creator::create_db(text.c_str()), nullptr) << text;
    }
    EXPECT_NE(db_creator::create_db(("SQLITE:" + path).c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path));  // made by Open, not before
}

TEST_F(Nelvar, OpenFailsOnAFileItCannotUse) {
    const std::filesystem::path folder = temp_.path() / "folder";
    std::filesystem::create_directory(folder);
    const std::filesystem::path junk = temp_.path() / "junk.db";
    // The file needs some content for this case, because SQLite accepts a zero-length file as a
    // new, empty database. These bytes lack the header that SQLite expects.
    const std::string junkBytes(4096, 'j');
    WriteWholeFile(junk, junkBytes);
    const std::filesystem::path paths[] = {temp_.path() / "missing" / "data.db", folder, junk};
    for (const auto& path : paths) {
        auto db = db_creator::create_db(("SQLITE:" + path.string()).c_str());
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->Open()) << path;
        // The reason has to name the path, so that a user can tell which file could not be opened.
        EXPECT_NE(db->LastError().find(path.string()), std::string::npos) << db->LastError();
        EXPECT_FALSE(db->Exec("DELETE FROM map"));
    }
    // Open may create a missing file but not a missing folder, and a file it rejects must keep its
    // bytes.
    EXPECT_FALSE(std::filesystem::exists(temp_.path() / "missing"));
    EXPECT_EQ(ReadWholeFile(junk), junkBytes);
}

// What is at the file's name, or at the name of its journal, write-ahead log or shared memory,
// and is not a regular file is never opened: a link is not followed (a dangling one would have
// its target made, one to /dev/zero would take every write and keep none), a pipe is not read
// (the read would wait forever), a folder is refused at once. A regular file there is SQLite's.
TEST_F(Nelvar, NothingButARegularFileIsOpened) {
    namespace fs = std::filesystem;
    const fs::path outside = temp_.path() / "outside";
    fs::create_directory(outside);
    const fs::path regular = outside / "regular.db";
    {
        // The block closes this database before its bytes are read, and the bytes are compared
        // again at the end to show that nothing was written through a link.
        auto db = db_creator::create_db(("SQLITE:" + regular.string()).c_str());
        ASSERT_TRUE(db && db->Open() && db->Exec(kTables[1]));
    }
    const std::string before = ReadWholeFile(regular);
    const std::string copy = (temp_.path() / "copy.db").string();
    // Checks that Open, IntegrityCheck and Backup each refuse what is at the path, and that a
    // refused source leaves no copy. An ASSERT in here ends only this call, not the test that
    // makes it.
    const auto refused = [&](const std::string& what) {
        auto db = db_creator::create_db(Connection().c_str());
        ASSERT_TRUE(db);
        EXPECT_FALSE(db->Open()) << what;
        EXPECT_NE(db->LastError().find("not a regular file"), std::string::npos) << db->LastError();
        EXPECT_FALSE(db->Exec(kTables[1])) << what;
        std::string error;
        EXPECT_FALSE(nelvar::IntegrityCheck(File(), &error)) << what;
        EXPECT_FALSE(nelvar::Backup(File(), copy, &error)) << what;
        EXPECT_FALSE(fs::exists(copy)) << what;
    };
    fs::create_symlink(outside / "made.db", File());
    refused("a dangling link");
    // The link's target would exist now if Open had followed the link, because SQLite creates a
    // missing database file.
    EXPECT_FALSE(fs::exists(outside / "made.db"));
    fs::remove(File());
    fs::create_symlink(regular, File());
    refused("a link to a database");
    fs::remove(File());
    fs::create_symlink("/dev/zero", File());
    refused("a link to /dev/zero");
    fs::remove(File());
    ASSERT_EQ(mkfifo(File().c_str(), 0600), 0);
    refused("a pipe");
    fs::remove(File());
    // From here a real database stands at the main name, so a refusal can only come from what is
    // placed beside it.
    fs::copy_file(regular, File());
    fs::create_symlink(outside / "journal", File() + "-journal");
    refused("a journal that is a link");
    EXPECT_FALSE(fs::exists(outside / "journal"));
    fs::remove(File() + "-journal");
    for (const std::string suffix : {"-wal", "-shm"}) {
        // Each suffix is tried with a folder, then a link, then a regular file. Every one is
        // removed before the next, since a leftover would make the following check pass or fail
        // for the wrong reason.
        fs::create_directory(File() + suffix);
        refused("a folder at " + suffix);
        fs::remove(File() + suffix);
        fs::create_symlink(outside / "companion", File() + suffix);
        refused("a link at " + suffix);
        EXPECT_FALSE(fs::exists(outside / "companion")) << suffix;
        fs::remove(File() + suffix);
        WriteWholeFile(File() + suffix, "");
        auto db = db_creator::create_db(Connection().c_str());
        EXPECT_TRUE(db && db->Open() && db->Exec(kTables[1])) << suffix;
        fs::remove(File() + suffix);
    }
    EXPECT_EQ(ReadWholeFile(regular), before);
}

// Each way of blocking a write must give a failed Exec of the expected kind and leave the old
// value in the file. The row is written beforehand, in a block that closes its connection.
TEST_F(Nelvar, AFailedWriteIsReported) {
    const char* replace = "REPLACE INTO sample (key,value,crc) VALUES(?, ?, ?) ";
    {
        auto db = OpenDb();
        ASSERT_TRUE(db &&
                    db->Exec(replace, {Param::Text("k"), Param::Blob("old"), Param::Text("c")}));
    }
    const std::filesystem::path journal = File() + "-journal";
    struct Case {
        const char* what;
        bool needsUser;  // the file system does not hold root back
        bool afterOpen;  // blocked once the file is open
        std::function<void()> block, unblock;
        plat::WriteFailure kind;
    };
    // The folder at the journal's name has to appear after opening, because Open itself refuses
    // such a folder. The permission cases must come before opening, because a descriptor that is
    // already open for writing keeps that right when the file's mode changes.
    const Case cases[] = {
        {"journal cannot be made", false, true, [&] { std::filesystem::create_directory(journal); },
         [&] { std::filesystem::remove(journal); }, plat::WriteFailure::kIoError},
        {"read-only file", true, false, [&] { chmod(File().c_str(), 0444); },
         [&] { chmod(File().c_str(), 0644); }, plat::WriteFailure::kNotWritable},
        {"read-only folder", true, false, [&] { chmod(temp_.path().c_str(), 0555); },
         [&] { chmod(temp_.path().c_str(), 0755); }, plat::WriteFailure::kNotWritable},
    };
    for (const Case& c : cases) {
        if (c.needsUser && geteuid() == 0) {
            continue;  // root writes anyway
        }
        if (!c.afterOpen) {
            c.block();
        }
        {
            // OpenDb succeeds even on a read-only file: its tables already exist, so the CREATE
            // TABLE IF NOT EXISTS statements have nothing to write.
            auto db = OpenDb();
            ASSERT_TRUE(db) << c.what;
            EXPECT_EQ(One(*db, "SELECT value FROM sample", {}, "value"), "old") << c.what;
            if (c.afterOpen) {
                c.block();
            }
            EXPECT_FALSE(
                db->Exec(replace, {Param::Text("k"), Param::Blob("new"), Param::Text("c")}))
                << c.what;
            EXPECT_FALSE(db->LastError().empty()) << c.what;
            EXPECT_EQ(db->LastFailure(), c.kind) << c.what << ": " << db->LastError();
        }
        c.unblock();
        // The value is read through a new connection once the block is lifted, so the check sees
        // what the file holds and not what the failed writer had in memory.
        auto db = OpenDb();
        EXPECT_EQ(One(*db, "SELECT value FROM sample", {}, "value"), "old") << c.what;
    }
}

// The kind of a failed write, for the words the user is shown: SQLite's answer decides it (each
// case makes SQLite give that answer on this connection, root or not); a success forgets it.
TEST_F(Nelvar, AFailedWriteTellsItsKind) {
    using plat::WriteFailure;
    auto holder = OpenDb();
    ASSERT_TRUE(holder);
    // At 256 KiB the value cannot fit in the pages the small database already has, so writing it
    // must make the file grow. The two disk-full cases depend on that.
    const std::string big(256 * 1024, 'x');
    struct Case {
        const char* what;
        const char* before;  // run on the writing connection first ("" for nothing)
        const char* write;
        WriteFailure kind;
        bool locked = false;  // another connection holds the write lock meanwhile
        bool full = false;    // no file may grow meanwhile
    };
    // SQLite does not lower max_page_count below the present size, so asking for 1 freezes the
    // file at its current number of pages. The last case has two placeholders for the single value
    // bound below, so it is refused before SQLite runs it and gives kOther.
    const Case cases[] = {
        {"no page may be added", "PRAGMA max_page_count = 1",
         "REPLACE INTO map (key,value) VALUES('k', ?)", WriteFailure::kDiskFull},
        {"no file may grow", "", "REPLACE INTO map (key,value) VALUES('k', ?)",
         WriteFailure::kDiskFull, false, true},
        {"the connection may only read", "PRAGMA query_only = 1",
         "REPLACE INTO map (key,value) VALUES('k', ?)", WriteFailure::kNotWritable},
        {"a row the table refuses", "", "REPLACE INTO map (key,value) VALUES(NULL, ?)",
         WriteFailure::kRefused},
        {"a lock held past the wait", "", "REPLACE INTO map (key,value) VALUES('k', ?)",
         WriteFailure::kLocked, true},
        {"a statement this layer refuses", "", "REPLACE INTO map (key,value) VALUES(?, ?)",
         WriteFailure::kOther},
    };
    for (const Case& c : cases) {
        // A timeout of 0 makes the locked case fail at once instead of waiting for a holder that
        // releases its lock only later in this same thread.
        auto db = OpenDb(0);
        ASSERT_TRUE(db);
        if (*c.before) {
            ASSERT_TRUE(db->Exec(c.before)) << db->LastError();
        }
        if (c.locked) {
            // BEGIN IMMEDIATE takes the write lock right away, where a plain BEGIN would wait for
            // the first statement that needs it and leave the other connection free to write.
            ASSERT_TRUE(holder->Exec("BEGIN IMMEDIATE"));
        }
        // The object exists only around the one write, and is reset before the checks so that they
        // do not run under the same restriction.
        std::optional<FullDisk> full;
        if (c.full)
            full.emplace();
        const bool written = db->Exec(c.write, {Param::Blob(big)});
        full.reset();
        EXPECT_FALSE(written) << c.what;
        EXPECT_EQ(db->LastFailure(), c.kind) << c.what << ": " << db->LastError();
        if (c.locked) {
            ASSERT_TRUE(holder->Exec("ROLLBACK"));
        }
        // One successful operation must clear the failure, or a caller could show the user an old
        // reason for a later event.
        EXPECT_TRUE(db->Prepare("SELECT key FROM map")) << c.what;
        EXPECT_EQ(db->LastFailure(), WriteFailure::kNone) << c.what;
    }
    EXPECT_EQ(One(*holder, "SELECT count(*) AS n FROM map", {}, "n"), "0");

    // A file that is no database, or no regular file at all, is a damaged one.
    holder.reset();
    WriteWholeFile(File(), std::string(4096, 'x'));
    auto damaged = db_creator::create_db(Connection().c_str());
    EXPECT_FALSE(damaged->Open());
    EXPECT_EQ(damaged->LastFailure(), WriteFailure::kDamaged) << damaged->LastError();
    std::filesystem::remove(File());
    std::filesystem::create_directory(File());
    EXPECT_FALSE(damaged->Open());
    EXPECT_EQ(damaged->LastFailure(), WriteFailure::kDamaged) << damaged->LastError();
}

TEST_F(Nelvar, ABusyWriterWaitsForTheLockUpToItsTimeout) {
    auto holder = OpenDb();
    // The holder keeps the write lock until its COMMIT further down. Other connections can still
    // read meanwhile, so the two OpenDb calls below succeed although the lock is held.
    ASSERT_TRUE(holder && holder->Exec("BEGIN IMMEDIATE"));
    ASSERT_TRUE(holder->Exec("REPLACE INTO map (key,value) VALUES('h', x'01')"));

    // A short timeout runs out while the lock is held: reported, nothing written.
    auto impatient = OpenDb(20);
    ASSERT_TRUE(impatient);
    EXPECT_FALSE(impatient->Exec("REPLACE INTO map (key,value) VALUES('i', x'02')"));
    EXPECT_NE(impatient->LastError().find("locked"), std::string::npos) << impatient->LastError();

    // A long one waits until the holder commits, then writes.
    auto patient = OpenDb(60000);
    ASSERT_TRUE(patient);
    std::promise<void> starting;
    // The other thread is the sole user of patient until get returns, as one idb may serve one
    // thread at a time. The future is declared after patient and is therefore destroyed first, and
    // its destructor waits for the thread, so the thread cannot outlive the connection it uses.
    auto written = std::async(std::launch::async, [&] {
        starting.set_value();
        return patient->Exec("REPLACE INTO map (key,value) VALUES('p', x'03')");
    });
    starting.get_future().wait();
    // The pause makes it likely, not certain, that the writer meets the lock. If it starts late it
    // finds the lock free and the test still passes, so a slow machine causes no false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it meet the lock
    ASSERT_TRUE(holder->Exec("COMMIT")) << holder->LastError();
    EXPECT_TRUE(written.get()) << patient->LastError();
    // The sorted keys must read "hp": h from the holder, p from the writer that waited, and no i
    // from the one that gave up.
    EXPECT_EQ(
        One(*holder, "SELECT group_concat(key, '') AS k FROM (SELECT key FROM map ORDER BY key)",
            {}, "k"),
        "hp");
}

// Needs the sqlite3 command on the machine. It confirms that the file is an ordinary SQLite
// database that a separate program can check and read.
TEST_F(Nelvar, TheSqliteToolReadsTheFile) {
    {
        auto db = OpenDb();
        ASSERT_TRUE(db &&
                    db->Exec("REPLACE INTO sample (key,value,crc) VALUES(?, ?, ?) ",
                             {Param::Text("0123456789ABCDEF0123456789ABCDEF"),
                              Param::Blob(std::string("\x01\x00\xFF", 3)), Param::Text("CRC")}));
    }
    // The path stands in single quotes for the shell, and 2>&1 sends the tool's error messages
    // into the same output, so a failure shows its reason in the test's message.
    const std::string command = "sqlite3 -batch '" + File() +
                                "' 'PRAGMA integrity_check' "
                                "'SELECT key, hex(value), crc FROM sample' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char piece[256];
    // fgets returns at most 255 characters at a time, so a longer line arrives in pieces that are
    // joined again here.
    while (fgets(piece, sizeof piece, pipe)) {
        output += piece;
    }
    EXPECT_EQ(pclose(pipe), 0) << output;
    // The tool prints one row to a line with "|" between the columns. The blob bytes 01 00 FF
    // appear as 0100FF, which shows that the zero byte did not cut the value short.
    EXPECT_EQ(output, "ok\n0123456789ABCDEF0123456789ABCDEF|0100FF|CRC\n");
}

// A file made elsewhere may carry triggers and views of its own: none of them runs in place of
// or after a statement of ours, so a write that reports success is in the table and a read
// gives the table's rows, never rows a view makes up.
TEST_F(Nelvar, NothingTheFileHoldsRunsWithOurStatements) {
    // The returned connection is dropped at the end of this statement, leaving a closed file with
    // the usual tables for the script to change.
    OpenDb();
    const std::filesystem::path script = temp_.path() / "foreign.sql";
    // The first trigger would empty map after each insert. The sample table is replaced by a view
    // with a made-up row, and its INSTEAD OF trigger would accept an insert and store nothing.
    WriteWholeFile(script,
                   "CREATE TRIGGER gone AFTER INSERT ON map BEGIN DELETE FROM map; END;\n"
                   "DROP TABLE sample;\n"
                   "CREATE VIEW sample AS SELECT 'made up' AS key, x'00' AS value, 'c' AS crc;\n"
                   "CREATE TRIGGER swallow INSTEAD OF INSERT ON sample BEGIN SELECT 1; END;\n");
    const std::string command = "sqlite3 -batch '" + File() + "' < '" + script.string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    auto db = db_creator::create_db(Connection().c_str());
    ASSERT_TRUE(db && db->Open()) << (db ? db->LastError() : "refused");
    ASSERT_TRUE(db->Exec("REPLACE INTO map (key,value) VALUES('kept', x'01')")) << db->LastError();
    // If the trigger had run, map would be empty and group_concat would give NULL, which reads as
    // an empty text instead of "kept".
    EXPECT_EQ(One(*db, "SELECT group_concat(key) AS k FROM map", {}, "k"), "kept");

    // The write to the view has to fail openly; with the trigger active it would report success
    // although no row was stored.
    EXPECT_FALSE(db->Exec("REPLACE INTO sample (key,value,crc) VALUES('k', x'01', 'c')", {}));
    EXPECT_FALSE(db->LastError().empty());
    // rfind with position 0 tests whether the text starts with "<error", the form that One gives
    // when Prepare refuses the query.
    EXPECT_EQ(One(*db, "SELECT key FROM sample", {}, "key").rfind("<error", 0), 0u);
}

// A backup copy holds every committed row and replaces the earlier copy only when it is whole;
// a source that is missing or no database leaves the earlier copy as it was.
TEST_F(Nelvar, BackupReplacesTheCopyOnlyWithAVerifiedOne) {
    const std::string copy = (temp_.path() / "copy.db").string();
    {
        auto db = OpenDb();
        ASSERT_TRUE(db && db->Exec("REPLACE INTO map (key,value) VALUES(?, ?)",
                                   {Param::Text("K1"), Param::Blob("first")}));
        // A reader holds the file open while the copy is taken.
        ASSERT_TRUE(db->Prepare("SELECT key FROM map"));
        // Stopping on a row keeps the read unfinished, so the backup has to work beside another
        // connection's shared lock.
        ASSERT_EQ(db->Step(), StepResult::kRow);
        std::string error;
        ASSERT_TRUE(nelvar::Backup(File(), copy, &error)) << error;
    }
    // Opens the given file on a new connection each time, so every check sees what is on disk at
    // that moment. The refusing check below also uses it on the unfinished copy.
    auto read = [&](const std::string& file) {
        auto db = db_creator::create_db(("SQLITE:" + file).c_str());
        EXPECT_TRUE(db && db->Open());
        return One(*db, "SELECT value FROM map WHERE key = ?", {Param::Text("K1")}, "value");
    };
    EXPECT_EQ(read(copy), "first");
    EXPECT_TRUE(nelvar::IntegrityCheck(copy));
    EXPECT_FALSE(std::filesystem::exists(copy + ".part"));

    // Failed sources: the copy keeps the earlier rows, no part is left behind.
    const std::string garbage = (temp_.path() / "garbage.db").string();
    {
        std::ofstream out(garbage, std::ios::binary);
        out << std::string(4096, 'x');
    }
    // The leftover is made once, so the first failing source is the one that has to remove it. The
    // later sources show that a failed attempt leaves no new one.
    const std::string leftPart = copy + ".part";
    {
        std::ofstream out(leftPart, std::ios::binary);
        out << "left by an earlier attempt";
    }
    for (const std::string& source :
         {(temp_.path() / "missing.db").string(), garbage, std::string()}) {
        std::string error;
        EXPECT_FALSE(nelvar::Backup(source, copy, &error)) << source;
        EXPECT_FALSE(error.empty()) << source;
        EXPECT_EQ(read(copy), "first") << source;
        EXPECT_FALSE(std::filesystem::exists(leftPart)) << source;
    }
    EXPECT_FALSE(nelvar::Backup(File(), (temp_.path() / "no-folder" / "copy.db").string()));
    std::string error;
    EXPECT_FALSE(nelvar::IntegrityCheck(garbage, &error));
    EXPECT_FALSE(error.empty());

    // A later backup overwrites the one copy, once its check accepts the whole new copy; a
    // copy it refuses leaves the earlier one.
    {
        auto db = OpenDb();
        ASSERT_TRUE(db && db->Exec("REPLACE INTO map (key,value) VALUES(?, ?)",
                                   {Param::Text("K1"), Param::Blob("second")}));
    }
    std::string seen;
    // Reading the file inside the check shows that it is already a complete database with the new
    // row, while the copy's own name still holds the earlier one.
    const auto checkRefusing = [&](const std::string& file, std::string* why) {
        seen = read(file);
        *why = "not good enough";
        return false;
    };
    EXPECT_FALSE(nelvar::Backup(File(), copy, &error, checkRefusing));
    EXPECT_EQ(seen, "second");
    // The reason given by the check has to reach the caller's error text.
    EXPECT_NE(error.find("not good enough"), std::string::npos) << error;
    EXPECT_EQ(read(copy), "first");
    EXPECT_FALSE(std::filesystem::exists(leftPart));
    ASSERT_TRUE(nelvar::Backup(File(), copy, nullptr,
                               [](const std::string&, std::string*) { return true; }));
    EXPECT_EQ(read(copy), "second");
    ASSERT_TRUE(nelvar::Backup(File(), copy));
}

// A copy beyond the process's file size limit (here 40 KiB, set in a child that ignores
// SIGXFSZ as the program does) fails with the errno the system gave, and leaves neither its
// part nor a journal of it, nor those an earlier copy killed on the way left; the copy it would
// have replaced stays.
TEST_F(Nelvar, ACopyBeyondTheFileSizeLimitFailsAndLeavesNothing) {
    namespace fs = std::filesystem;
    const std::string copy = (temp_.path() / "copy.db").string();
    {
        auto db = OpenDb();
        ASSERT_TRUE(db && db->Exec("REPLACE INTO map (key,value) VALUES('small', 'x')"));
    }
    ASSERT_TRUE(nelvar::Backup(File(), copy));
    const std::string earlier = ReadWholeFile(copy);
    {
        auto db = OpenDb();
        // Fifty values of 4000 bytes make about 200,000 bytes, well beyond the limit of 40,960 set
        // below, so the copy must fail partway through writing.
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(db && db->Exec("REPLACE INTO map (key,value) VALUES(?, zeroblob(4000))",
                                       {Param::Text("K" + std::to_string(i))}));
        }
    }
    // As a copy killed on the way leaves them.
    WriteWholeFile(copy + ".part", std::string(8192, 'p'));
    WriteWholeFile(copy + ".part-journal", std::string(512, 'j'));

    // The limit applies to a whole process, and a lowered hard limit cannot be raised again
    // without privilege, so it is set in a child and the test process stays unrestricted.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Once it is
        // ignored, the write fails with EFBIG and Backup can report it and clean up.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40 * 1024, 40 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(120);
        nelvar::CopyFailure failure;
        const bool made = nelvar::Backup(File(), copy, nullptr, {}, &failure);
        // The child has no other way to report, so the exit status carries the result: 121 if the
        // copy was made, 122 if it failed in another part, otherwise the system's errno. _exit
        // leaves at once, without running the parent's test teardown a second time in the child.
        _exit(made                                               ? 121
              : failure.part != nelvar::CopyFailure::Part::kCopy ? 122
                                                                 : failure.systemError);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), EFBIG);
    for (const char* left : {".part", ".part-journal"})
        EXPECT_FALSE(fs::exists(copy + left)) << left;
    EXPECT_EQ(ReadWholeFile(copy), earlier);
    std::string error;
    // The parent has no such limit, so the same copy now succeeds, which shows that the failed
    // attempt left nothing in the way.
    EXPECT_TRUE(nelvar::Backup(File(), copy, &error)) << error;
}

// A journal left at the copy's name belongs to the file the copy replaces, which a writer
// stopped in the middle of a transaction: it is never played back into the copy.
TEST_F(Nelvar, AJournalLeftAtTheCopysNameIsNotPlayedBackIntoIt) {
    {
        auto db = OpenDb();
        for (int i = 0; i < 50; ++i) {
            std::string key = "K";
            key += std::to_string(i);
            ASSERT_TRUE(db && db->Exec("REPLACE INTO map (key,value) VALUES(?, zeroblob(900))",
                                       {Param::Text(key)}));
        }
    }
    const std::string copy = (temp_.path() / "copy.db").string();
    const std::string earlier = (temp_.path() / "earlier.db").string();
    {
        auto db = db_creator::create_db(("SQLITE:" + earlier).c_str());
        ASSERT_TRUE(db && db->Open() && db->Exec("CREATE TABLE other (x)"));
    }
    // The journal is put at the copy's name before the file it belongs to is moved there, so the
    // two look like the remains of an interrupted writer. The journal describes pages of the
    // database with the table other, not of the new copy.
    LeaveJournal(earlier, copy + "-journal");
    std::filesystem::rename(earlier, copy);

    std::string error;
    ASSERT_TRUE(nelvar::Backup(File(), copy, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(copy + "-journal"));
    // Opening the copy is the moment when SQLite would play back a journal found beside it. The 50
    // rows and the passing integrity check show that the new pages were not overwritten with old
    // ones.
    auto db = db_creator::create_db(("SQLITE:" + copy).c_str());
    ASSERT_TRUE(db && db->Open());
    EXPECT_EQ(One(*db, "SELECT count(*) AS n FROM map", {}, "n"), "50");
    EXPECT_TRUE(nelvar::IntegrityCheck(copy, &error)) << error;
}

}  // namespace
