// Starts over a data.db that the start cannot read (a row that fails its check, a schema that
// is not the program's, a lost table, a link), or that is missing or empty: the user is told
// once, the file is kept as it was found beside data.db, what the backup holds is what the run
// begins with, and the backup made at exit is replaced only by the copy of a sound run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ShellServices.h"
#include "app/shell/tests/ShellTestKit.h"
#include "app/store/BackupNote.h"
#include "app/store/DatabaseCheck.h"
#include "platform/base/Utf8Codec.h"
#include "platform/nelvar/Nelvar.h"
#include "platform/runtime/MessageBox.h"
#include "services/tablestore/CachedTable.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "services/tablestore/WriteFailureText.h"
#include "testsupport/DamagedPage.h"
#include "testsupport/FullDisk.h"
#include "testsupport/LeftJournal.h"

namespace {

using namespace shelltest;
namespace fs = std::filesystem;

const std::string kTextbooks = "a textbook list of the user";
const std::string kRule = "a stored rule text of the user";

class DamagedDatabase : public RealBusTest {
protected:
    struct Run {
        bool backedUp = false;
        std::vector<plat::MessageBoxRecorder::Entry> boxes;
        std::string setting;  // APP\N as the start read it
    };

    fs::path Db() const { return dir / "data.db"; }
    fs::path Backup() const { return dir / "db.backup" / "data.db"; }
    fs::path Copy(int number) const { return dir / ("data.db.damaged-" + std::to_string(number)); }
    // data.db's folder from now on.
    void UseFolder(const fs::path& folder) {
        dir = folder;
        fs::create_directories(dir);
        db_global::SetDatabaseFolder(dir.string());
    }

    // One run of the shell: the start, what `during` does, the exit (on a full disk, where
    // nothing can be written, with `fullDiskAtExit`).
    Run RunOnce(const std::function<void()>& during = {}, bool fullDiskAtExit = false) {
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
        {
            std::optional<FullDisk> full;
            if (fullDiskAtExit)
                full.emplace();
            run.backedUp = services->Exit().backedUp;
        }
        services.reset();
        run.boxes = boxes.Entries();
        for (const plat::MessageBoxRecorder::Entry& box : run.boxes)
            ExpectSpeaksOnce(box.text);
        return run;
    }
    // A box of the start speaks Chinese and names each place once: each path in the data folder
    // (a copy kept), db.backup/data.db, db.backup, data.db-journal and data.db.
    void ExpectSpeaksOnce(std::wstring text) const {
        SCOPED_TRACE(WideToUtf8(text));
        const std::wstring folder = Utf8ToWide(dir.string()) + L"/";
        std::vector<std::wstring> paths;
        for (size_t at; (at = text.find(folder)) != std::wstring::npos;) {
            const size_t end = text.find(L'\n', at);  // a path is a line of its own
            const std::wstring path = text.substr(at, end - at);
            EXPECT_EQ(std::count(paths.begin(), paths.end(), path), 0) << WideToUtf8(path);
            paths.push_back(path);
            text.erase(at, path.size());
        }
        for (const wchar_t* place :
             {L"db.backup/data.db", L"data.db-journal", L"db.backup", L"data.db"}) {
            size_t named = 0;
            for (size_t at; (at = text.find(place)) != std::wstring::npos; ++named)
                text.erase(at, std::wcslen(place));
            EXPECT_LE(named, 1u) << WideToUtf8(place);
        }
        EXPECT_EQ(std::count_if(text.begin(), text.end(),
                                [](wchar_t c) {
                                    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
                                }),
                  0)
            << "words that are not Chinese";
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
    static bool Says(const Run& run, const std::wstring& text) {
        return run.boxes.size() == 1 && run.boxes[0].text.find(text) != std::wstring::npos;
    }
    // The backup's date as a message gives it.
    std::wstring BackupDate() const {
        struct stat info;
        struct tm local;
        char text[32];
        if (stat(Backup().c_str(), &info) != 0 || !localtime_r(&info.st_mtime, &local))
            return L"?";
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
        return Utf8ToWide(text);
    }
    // A first run that leaves the user's setting, a textbook list, a stored rule in a table
    // beside "global" and an empty table of samples in data.db, and a backup of them.
    void FirstRun() {
        ASSERT_TRUE(RunOnce([&] {
                        WriteSetting("7");
                        std::string error;
                        ASSERT_TRUE(tablestore::OpenTable("SQLITE:" + Db().string(),
                                                          tablestore::kSampleTable, &error))
                            << error;
                        tablestore::CachedTable map(tablestore::kMapTable,
                                                    "SQLITE:" + Db().string());
                        ASSERT_TRUE(map.Save("", kRule).written);
                        ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
                    }).backedUp);
        ASSERT_TRUE(ValueIn(Backup(), "ALLTEACHINGMATERIALS"));
    }
    // The rows of the table in the file.
    int64_t Rows(const fs::path& file, const char* table) const {
        return damaged_page::Number(file.string(),
                                    std::string("SELECT count(*) AS n FROM ") + table);
    }

    fs::path dir = temp.path();
};

// Sets or clears the file's immutable flag (root only); false when it cannot.
bool SetImmutable(const fs::path& file, bool immutable) {
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = false;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
        done = !immutable;  // a file system without the flags has none to clear
    } else {
        const int wanted = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = wanted == flags || ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0;
    }
    close(fd);
    return done;
}

// What a test does to make data.db not writable, and undoes: read-only permissions, and for a
// user whom they do not stop, the immutable flag. An immutable file's permissions cannot be
// changed, so the flag is set last and cleared first. False when a step fails.
bool SetWritable(const fs::path& file, bool writable) {
    const bool root = geteuid() == 0;
    if (writable)
        return (!root || SetImmutable(file, false)) && chmod(file.c_str(), 0644) == 0;
    return chmod(file.c_str(), 0444) == 0 && (!root || SetImmutable(file, true));
}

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

// A flipped byte in a stored row that nothing writes again, and objects that are not the
// program's: the first start tells, keeps the file as it was found, takes them out of data.db
// and puts the row back from the backup; the later starts find data.db sound, say nothing and
// back it up again.
TEST_F(DamagedDatabase, TheSameDamageIsToldOnceAndTheBackupGoesOn) {
    ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
    ASSERT_TRUE(RunOnce().backedUp);
    const std::optional<std::string> good = ValueIn(Db(), "ALLTEACHINGMATERIALS");
    ASSERT_TRUE(good);
    std::string flipped = *good;
    flipped[5] ^= 0x10;
    {
        auto db = Open(Db());
        ASSERT_TRUE(
            db->Exec("UPDATE global SET value = ? WHERE name = ?",
                     {nelvar::Param::Blob(flipped), nelvar::Param::Text("ALLTEACHINGMATERIALS")}));
        ASSERT_TRUE(db->Exec("CREATE INDEX by_value ON global(value)"));
        ASSERT_TRUE(
            db->Exec("CREATE TRIGGER gone AFTER INSERT ON global BEGIN DELETE FROM global; END"));
    }
    const std::string found = ReadWholeFile(Db());

    Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_TRUE(Says(
        run, DatabaseGuard::kTakenOutText + std::wstring(L"3") + DatabaseGuard::kTakenOutEndText));
    EXPECT_TRUE(Says(
        run, DatabaseGuard::kPutBackText + std::wstring(L"1") + DatabaseGuard::kPutBackEndText));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);
    EXPECT_EQ(ValueIn(Db(), "ALLTEACHINGMATERIALS"), good);
    EXPECT_EQ(log.CountContaining("data.db: table global: row \"ALLTEACHINGMATERIALS\": "
                                  "check digest"),
              1u);

    for (int start = 2; start <= 4; ++start) {
        run = RunOnce([&] { WriteSetting(std::to_string(start)); });
        EXPECT_TRUE(run.boxes.empty()) << start;
        EXPECT_TRUE(run.backedUp) << start;
        EXPECT_EQ(ValueIn(Backup(), "ALLLOCALDATA"), ValueIn(Db(), "ALLLOCALDATA")) << start;
    }
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
}

// A damaged settings row in a data.db that cannot be written: nothing can be taken out, so the
// damage stays; it is told once, with the failed mend, and kept once, not at every start, and
// the backup stays as it was.
TEST_F(DamagedDatabase, DamageInAFileThatCannotBeWrittenIsToldAndKeptOnce) {
    ASSERT_TRUE(RunOnce([&] { WriteSetting("5"); }).backedUp);
    const std::string backup = ReadWholeFile(Backup());
    PutRow("ALLLOCALDATA", "12345678", "not its digest");
    struct ReadOnly {
        fs::path file;
        bool made;
        ~ReadOnly() { EXPECT_TRUE(SetWritable(file, true)) << file; }
    } readOnly{Db(), SetWritable(Db(), false)};
    if (!readOnly.made)
        GTEST_SKIP() << "data.db cannot be made read-only here";
    std::vector<Run> runs;
    for (int start = 1; start <= 4; ++start)
        runs.push_back(RunOnce([&] { WriteSetting(std::to_string(start)); }));
    ExpectToldOnce(runs[0], Copy(1));
    EXPECT_TRUE(Says(runs[0], DatabaseGuard::kMendFailedText +
                                  WriteFailureReason(plat::WriteFailure::kNotWritable) +
                                  DatabaseGuard::kMendFailedEndText));
    EXPECT_TRUE(Says(runs[0], DatabaseGuard::kBackupKeptText));
    for (const Run& run : runs) {
        EXPECT_FALSE(run.backedUp);
        if (&run != &runs[0]) {
            EXPECT_TRUE(run.boxes.empty());
        }
    }
    EXPECT_FALSE(fs::exists(Copy(2)));
    EXPECT_EQ(ReadWholeFile(Backup()), backup);
}

// A data.db of which nothing reads (bytes that are no database at all) and no backup to begin
// on: the run would write into nothing. Once a copy holds the file, the start begins on a
// fresh one, says so once, and what the run saves is there at the next start and in the backup.
TEST_F(DamagedDatabase, AFileOfWhichNothingReadsIsKeptAndTheRunBeginsFresh) {
    const std::string garbage(4096, '\x5A');
    WriteWholeFile(Db(), garbage);
    WriteWholeFile(dir / "data.db-journal", std::string(512, '\x33'));

    const Run first = RunOnce([&] { WriteSetting("8"); });
    EXPECT_TRUE(Says(first, Utf8ToWide(Copy(1).string())));
    EXPECT_TRUE(Says(first, DatabaseGuard::kFreshText));
    EXPECT_EQ(ReadWholeFile(Copy(1)), garbage);
    EXPECT_TRUE(first.backedUp);

    const Run second = RunOnce();
    EXPECT_EQ(second.setting, "8");
    EXPECT_TRUE(second.boxes.empty());
    EXPECT_TRUE(second.backedUp);
    EXPECT_FALSE(fs::exists(Copy(2)));
}

// A data folder whose data.db cannot even be looked up (a loop of links on the way, a name too
// long) holds nothing the program could open: the start's check of the folder tells the user,
// so the check of data.db says nothing of damage it never saw, and the exit makes no backup.
TEST_F(DamagedDatabase, ADataDbWhoseNameCannotBeLookedUpIsNoDamage) {
    const fs::path base = dir;
    fs::create_directory_symlink("loop", base / "loop");
    const fs::path cases[] = {base / "loop" / "Varnel", base / std::string(300, 'n')};
    for (const fs::path& folder : cases) {
        SCOPED_TRACE(folder.string().substr(0, 80));
        dir = folder;
        db_global::SetDatabaseFolder(dir.string());
        const Run run = RunOnce();
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_FALSE(run.backedUp);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator()), 1);
}

// data.db missing, empty, or not a regular file (which is moved aside as it is, never followed):
// the run begins on a copy of the sound backup and says so once, with the backup's date; its
// exit backs up again. Nothing is written through a link out of the data folder, and a journal
// left at data.db's name is never played back into the copy.
TEST_F(DamagedDatabase, AMissingOrEmptyDataDbStartsFromTheBackup) {
    const fs::path outside = temp.path() / "outside";
    fs::create_directories(outside);
    struct Case {
        const char* name;
        std::function<void(const fs::path& db)> make;
        bool notAFile;
    };
    const Case cases[] = {
        {"missing", [](const fs::path& db) { fs::remove(db); }, false},
        {"missing, and the journal of a writer stopped on an earlier data.db",
         [&](const fs::path& db) {
             fs::remove(db);
             const fs::path earlier = db.string() + ".earlier";
             ASSERT_TRUE(Open(earlier)->Exec("CREATE TABLE other (x)"));
             LeaveJournal(earlier, db.string() + "-journal");
             fs::remove(earlier);
         },
         false},
        {"empty", [](const fs::path& db) { WriteWholeFile(db, ""); }, false},
        {"a database without tables",
         [&](const fs::path& db) {
             fs::remove(db);
             Open(db)->Exec("PRAGMA user_version = 1");
         },
         false},
        {"the program's tables without a row",
         [&](const fs::path& db) {
             auto file = Open(db);
             for (const char* table : {"global", "map", "sample"})
                 ASSERT_TRUE(file->Exec(std::string("DELETE FROM ") + table));
         },
         false},
        {"a dangling link",
         [&](const fs::path& db) {
             fs::remove(db);
             fs::create_symlink(outside / "made.db", db);
         },
         true},
        {"a link to /dev/zero",
         [](const fs::path& db) {
             fs::remove(db);
             fs::create_symlink("/dev/zero", db);
         },
         true},
        {"a link to a database outside",
         [&](const fs::path& db) {
             fs::rename(db, outside / "real.db");
             fs::create_symlink(outside / "real.db", db);
         },
         true},
        {"a folder",
         [](const fs::path& db) {
             fs::remove(db);
             fs::create_directory(db);
             WriteWholeFile(db / "inside", "kept");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(temp.path() / c.name);
        FirstRun();
        const std::optional<std::string> textbooks = ValueIn(Backup(), "ALLTEACHINGMATERIALS");
        c.make(Db());
        const std::string real =
            fs::exists(outside / "real.db") ? ReadWholeFile(outside / "real.db") : "";
        const std::wstring date = BackupDate();

        Run run = RunOnce();
        EXPECT_EQ(run.setting, "7");
        EXPECT_EQ(ValueIn(Db(), "ALLTEACHINGMATERIALS"), textbooks);
        ASSERT_EQ(run.boxes.size(), 1u);
        const std::wstring& text = run.boxes[0].text;
        EXPECT_NE(text.find(date + DatabaseGuard::kRestoredEndText), std::wstring::npos)
            << WideToUtf8(text);
        if (c.notAFile) {
            EXPECT_EQ(text.find(DatabaseGuard::kNotAFileText), 0u) << WideToUtf8(text);
            EXPECT_NE(text.find(DatabaseGuard::kMovedText + Utf8ToWide(Copy(1).string())),
                      std::wstring::npos)
                << WideToUtf8(text);
            EXPECT_NE(text.find(DatabaseGuard::kRestoredFromText), std::wstring::npos);
            EXPECT_TRUE(fs::is_symlink(Copy(1)) || fs::is_directory(Copy(1)));
        } else {
            EXPECT_EQ(text.find(DatabaseGuard::kRestoredText), 0u) << WideToUtf8(text);
            EXPECT_FALSE(fs::exists(Copy(1)));
        }
        EXPECT_TRUE(run.backedUp);
        EXPECT_FALSE(fs::exists(outside / "made.db"));
        if (!real.empty()) {
            EXPECT_EQ(ReadWholeFile(outside / "real.db"), real);
        }
        EXPECT_FALSE(fs::exists(Db().string() + ".part"));

        run = RunOnce([&] { WriteSetting("8"); });
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_TRUE(run.backedUp);
        EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), textbooks);
        fs::remove(outside / "real.db");
    }
}

// data.db missing and no copy of the sound backup can be written (here a folder holds the
// copy's temporary name; a full disk does the same): the backup itself becomes data.db, rather
// than a fresh file that the next start would find sound and back up in the backup's place.
TEST_F(DamagedDatabase, ABackupThatCannotBeCopiedBecomesDataDb) {
    FirstRun();
    const std::optional<std::string> textbooks = ValueIn(Backup(), "ALLTEACHINGMATERIALS");
    const std::wstring date = BackupDate();
    fs::remove(Db());
    fs::create_directories(Db().string() + ".part");
    WriteWholeFile(Db().string() + ".part/inside", "kept");

    Run run = RunOnce();
    EXPECT_EQ(run.setting, "7");
    EXPECT_EQ(ValueIn(Db(), "ALLTEACHINGMATERIALS"), textbooks);
    EXPECT_TRUE(Says(run, DatabaseGuard::kRestoredText + date + DatabaseGuard::kRestoredEndText));
    EXPECT_TRUE(run.backedUp);
    EXPECT_FALSE(fs::exists(Copy(1)));

    run = RunOnce([&] { WriteSetting("8"); });
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), textbooks);
    EXPECT_EQ(ReadWholeFile(Db().string() + ".part/inside"), "kept");
}

// An exit that cannot write its backup (db.backup a file, or a link to a folder elsewhere; a
// folder at db.backup/data.db) leaves nothing of its copy and writes nothing through the link.
// The next start says once why, later starts say nothing while the same failure goes on, and a
// backup made clears it: the next failure is said again.
TEST_F(DamagedDatabase, ABackupTheExitCannotWriteIsToldOnceAtTheNextStart) {
    const fs::path elsewhere = temp.path() / "elsewhere";
    fs::create_directories(elsewhere);
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        const wchar_t* why;
    };
    const Case cases[] = {
        {"db.backup is a file",
         [](const fs::path& folder) {
             fs::remove_all(folder);
             WriteWholeFile(folder, "a file of the user");
         },
         DatabaseGuard::kBackupNotAFolderText},
        {"db.backup is a link to a folder",
         [&](const fs::path& folder) {
             fs::remove_all(folder);
             fs::create_directory_symlink(elsewhere, folder);
         },
         DatabaseGuard::kBackupNotAFolderText},
        {"db.backup/data.db is a folder",
         [](const fs::path& folder) {
             fs::remove(folder / "data.db");
             fs::create_directories(folder / "data.db");
             WriteWholeFile(folder / "data.db" / "inside", "kept");
         },
         DatabaseGuard::kBackupNotAFileText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(temp.path() / c.name);
        FirstRun();
        const fs::path folder = dir / "db.backup";
        // No backup there that the program reads.
        const std::wstring told = DatabaseGuard::kBackupFailedText + std::wstring(c.why) +
                                  DatabaseGuard::kNoBackupText +
                                  DatabaseGuard::kBackupFailedEndText;
        const auto fails = [&](bool saysIt) {
            const Run run = RunOnce();
            EXPECT_FALSE(run.backedUp);
            if (!saysIt) {
                EXPECT_TRUE(run.boxes.empty());
                return;
            }
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].text, told) << WideToUtf8(run.boxes[0].text);
        };
        c.make(folder);
        fails(false);  // the failure comes at its exit
        fails(true);
        fails(false);
        if (fs::is_directory(fs::symlink_status(folder))) {
            EXPECT_EQ(ReadWholeFile(folder / "data.db" / "inside"), "kept");
            for (const char* left : {"data.db.part", "data.db.part-journal"})
                EXPECT_FALSE(fs::exists(folder / left)) << left;
        }
        fs::remove_all(folder);
        const Run made = RunOnce();
        EXPECT_TRUE(made.backedUp);
        EXPECT_TRUE(made.boxes.empty());
        c.make(folder);
        fails(false);
        fails(true);
        fs::remove_all(folder);
    }
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

// An exit on a full disk can write neither its backup nor the note of why: the next start still
// says once that the last run made no backup, with the backup's date and without a reason it
// does not know; while the failure goes on it says nothing more, and a backup made ends it.
TEST_F(DamagedDatabase, ABackupThatNothingCouldBeWrittenForIsToldAtTheNextStart) {
    FirstRun();
    const std::string backup = ReadWholeFile(Backup());
    const std::wstring told = DatabaseGuard::kBackupUnknownText +
                              std::wstring(DatabaseGuard::kBackupTimeText) + BackupDate() +
                              DatabaseGuard::kBackupTimeEndText;
    const fs::path note = dir / database_backup::kNoteName;

    Run run = RunOnce([&] { WriteSetting("8"); }, true);
    EXPECT_FALSE(run.backedUp);
    EXPECT_FALSE(fs::exists(note));
    EXPECT_EQ(ReadWholeFile(Backup()), backup);
    for (int start = 0; start < 3; ++start) {
        run = RunOnce({}, start < 2);
        EXPECT_EQ(run.backedUp, start == 2) << start;
        if (start == 0) {
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].text, told) << WideToUtf8(run.boxes[0].text);
        } else {
            EXPECT_TRUE(run.boxes.empty()) << start;
        }
    }
    EXPECT_EQ(run.setting, "8");
    EXPECT_TRUE(RunOnce({}, true).boxes.empty());
    run = RunOnce();
    ASSERT_EQ(run.boxes.size(), 1u) << "a failure after a backup was made is said again";
    EXPECT_EQ(run.boxes[0].text.find(DatabaseGuard::kBackupUnknownText), 0u);
}

// data.db missing, and at the backup's place what is not a folder (db.backup) or not a regular
// file (db.backup/data.db): the start says what stands there, never follows a link, keeps
// nothing as damaged and begins on a fresh file. Where the exit cannot replace it either (db.backup
// no folder), that was said: the next start says nothing.
TEST_F(DamagedDatabase, ABackupPlaceThatIsNoFolderOrFileIsToldAsWhatItIs) {
    const fs::path outside = temp.path() / "outside";
    const fs::path sound = temp.path() / "sound.db";  // a backup the first run made
    struct Case {
        const char* name;
        std::function<void(const fs::path& folder)> make;
        std::wstring told;
        bool backedUp;
    };
    const std::wstring noFolder = DatabaseGuard::kNoBackupFolderText;
    const std::wstring noFile = DatabaseGuard::kBackupNotAFileStartText;
    const Case cases[] = {
        {"db.backup a link to a missing folder",
         [&](const fs::path& folder) { fs::create_directory_symlink(outside / "missing", folder); },
         noFolder + DatabaseGuard::kLinkKind + DatabaseGuard::kNoBackupFolderEndText, false},
        {"db.backup a link to a folder with a sound backup",
         [&](const fs::path& folder) {
             fs::create_directories(outside);
             fs::copy_file(sound, outside / "data.db");
             fs::create_directory_symlink(outside, folder);
         },
         noFolder + DatabaseGuard::kLinkKind + DatabaseGuard::kNoBackupFolderEndText, false},
        {"db.backup a file",
         [&](const fs::path& folder) { WriteWholeFile(folder, "a file of the user"); },
         noFolder + DatabaseGuard::kFileKind + DatabaseGuard::kNoBackupFolderEndText, false},
        {"db.backup/data.db a link to a sound backup",
         [&](const fs::path& folder) {
             fs::create_directories(outside);
             fs::copy_file(sound, outside / "data.db");
             fs::create_directory(folder);
             fs::create_symlink(outside / "data.db", folder / "data.db");
         },
         noFile + DatabaseGuard::kLinkKind + DatabaseGuard::kBackupNotAFileEndText, true},
        {"db.backup/data.db a folder",
         [&](const fs::path& folder) {
             fs::create_directories(folder / "data.db");
             WriteWholeFile(folder / "data.db" / "inside", "kept");
         },
         noFile + DatabaseGuard::kFolderKind + DatabaseGuard::kBackupNotAFileEndText, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(temp.path() / c.name);
        FirstRun();
        const fs::path folder = dir / "db.backup";
        fs::copy_file(Backup(), sound, fs::copy_options::overwrite_existing);
        fs::remove_all(folder);
        fs::remove(Db());
        c.make(folder);
        const std::string outsideBackup =
            fs::exists(outside / "data.db") ? ReadWholeFile(outside / "data.db") : "";

        Run run = RunOnce([&] { WriteSetting("9"); });
        EXPECT_EQ(run.setting, "") << "a fresh file";
        ASSERT_EQ(run.boxes.size(), 1u);
        EXPECT_EQ(run.boxes[0].text, c.told + DatabaseGuard::kFreshText)
            << WideToUtf8(run.boxes[0].text);
        EXPECT_EQ(run.backedUp, c.backedUp);
        EXPECT_FALSE(fs::exists(Copy(1)));
        EXPECT_FALSE(fs::exists(outside / "missing"));
        if (!outsideBackup.empty()) {
            EXPECT_EQ(ReadWholeFile(outside / "data.db"), outsideBackup);
        }

        run = RunOnce();
        EXPECT_EQ(run.setting, "9");
        if (c.backedUp || fs::is_symlink(folder) || fs::is_regular_file(folder)) {
            EXPECT_TRUE(run.boxes.empty());
        } else {
            ASSERT_EQ(run.boxes.size(), 1u);
            EXPECT_EQ(run.boxes[0].text.find(DatabaseGuard::kBackupFailedText +
                                             std::wstring(DatabaseGuard::kBackupNotAFileText)),
                      0u);
        }
        fs::remove_all(outside);
    }
}

// What a copy killed on the way left (its part and the part's journal, in db.backup/ and beside
// data.db) is gone once the next start has begun.
TEST_F(DamagedDatabase, WhatAKilledCopyLeftIsRemovedAtTheNextStart) {
    FirstRun();
    const std::vector<fs::path> left = {Backup().string() + ".part",
                                        Backup().string() + ".part-journal",
                                        Db().string() + ".part", Db().string() + ".part-journal"};
    for (const fs::path& file : left)
        WriteWholeFile(file, std::string(4096, 'p'));
    const Run run = RunOnce([&] {
        for (const fs::path& file : left)
            EXPECT_FALSE(fs::exists(file)) << file;
    });
    EXPECT_TRUE(run.backedUp);
    EXPECT_TRUE(run.boxes.empty());
}

// A table of the program lost from a data.db that has others, while the backup holds rows of
// it: damage, told once; the file is kept as it was found, the table comes back from the backup,
// and the backup is replaced only after a start that finds data.db sound.
TEST_F(DamagedDatabase, ALostTableComesBackFromTheBackup) {
    FirstRun();
    const std::string backup = ReadWholeFile(Backup());
    const std::optional<std::string> textbooks = ValueIn(Backup(), "ALLTEACHINGMATERIALS");
    ASSERT_TRUE(Open(Db())->Exec("DROP TABLE global"));
    const std::string found = ReadWholeFile(Db());

    Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_TRUE(Says(run, DatabaseGuard::kPutBackText));
    EXPECT_EQ(run.setting, "7");
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(ReadWholeFile(Backup()), backup);
    EXPECT_EQ(log.CountContaining("table \"global\" is missing; the backup holds rows of it"), 1u);

    run = RunOnce();
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.backedUp);
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), textbooks);
    EXPECT_FALSE(fs::exists(Copy(2)));
}

// A damaged page of one table (the empty table of samples) in a data.db holding a row newer than
// the backup: every row that reads stays, the newer one among them, and only the damaged table
// comes from the backup, rather than the whole file giving way to it.
TEST_F(DamagedDatabase, ADamagedPageCostsNoMoreThanItHeld) {
    FirstRun();
    ASSERT_TRUE(db_global::SaveGlobalData("NEWER RULE", "saved since the last exit"));
    const int64_t rows = Rows(Db(), "global");
    damaged_page::Damage(Db().string(), damaged_page::RootPage(Db().string(), "sample"));
    const std::string found = ReadWholeFile(Db());

    Run run = RunOnce(
        [&] { EXPECT_EQ(db_global::ReadGlobalData("NEWER RULE"), "saved since the last exit"); });
    ExpectToldOnce(run, Copy(1));
    EXPECT_TRUE(Says(
        run, DatabaseGuard::kTakenOutText + std::wstring(L"1") + DatabaseGuard::kTakenOutEndText));
    EXPECT_FALSE(Says(run, DatabaseGuard::kRestoredFromText));
    EXPECT_EQ(run.setting, "7");
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_FALSE(run.backedUp);
    EXPECT_EQ(Rows(Db(), "global"), rows);
    EXPECT_EQ(Rows(Db(), "map"), 1);
    EXPECT_EQ(Rows(Db(), "sample"), 0);

    run = RunOnce();
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.backedUp);
    EXPECT_TRUE(ValueIn(Backup(), "NEWER RULE"));
    EXPECT_FALSE(fs::exists(Copy(2)));
}

// A rollback journal beside data.db left by a writer on another file, which plays back into
// data.db as damage: the copy kept is data.db as it was found, with that journal beside it.
TEST_F(DamagedDatabase, AJournalFoundBesideDataDbIsKeptWithItsCopy) {
    FirstRun();
    const fs::path earlier = dir / "earlier.db";
    ASSERT_TRUE(Open(earlier)->Exec("CREATE TABLE other (x)"));
    LeaveJournal(earlier, Db().string() + "-journal");
    fs::remove(earlier);
    const std::string found = ReadWholeFile(Db());
    const std::string journal = ReadWholeFile(Db().string() + "-journal");

    Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_EQ(ReadWholeFile(Copy(1)), found);
    EXPECT_EQ(ReadWholeFile(Copy(1).string() + "-journal"), journal);
    EXPECT_EQ(run.setting, "7");
    EXPECT_FALSE(run.backedUp);

    run = RunOnce();
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.backedUp);
    EXPECT_FALSE(fs::exists(Copy(2)));
}

// A rollback journal beside data.db, which SQLite plays back into it. One left by a writer of
// another copy of the database (two data folders put together) or of another database damages
// data.db as it is played back: a row saved since the last backup then reads only in data.db as
// found without that journal, and stays, beside every row that reads once it is played back; the
// start says so once, and the next exit backs it up. One left by data.db's own writer is played
// back as SQLite does: the stopped transaction is gone, data.db is sound, and nothing is said.
TEST_F(DamagedDatabase, AJournalPlayedBackCostsNoRowThatReadsWithoutIt) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& journal)> leave;
        const char* played;  // a finding in data.db once the journal is played back
    };
    const Case cases[] = {
        {"the journal of another copy, whose writer rewrote table global",
         [&](const fs::path& journal) { LeaveForeignJournal(Backup(), dir / "other.db", journal); },
         "table global cannot be read to the end"},
        {"the journal of another database",
         [&](const fs::path& journal) {
             const fs::path earlier = dir / "earlier.db";
             ASSERT_TRUE(Open(earlier)->Exec("CREATE TABLE other (x)"));
             LeaveJournal(earlier, journal);
             fs::remove(earlier);
         },
         "schema: \"table\" \"other\" is not the program's"},
        {"the journal of another database of smaller pages, after which nothing reads",
         [&](const fs::path& journal) {
             const fs::path earlier = dir / "earlier.db";
             auto db = Open(earlier);
             ASSERT_TRUE(db->Exec("PRAGMA page_size = 1024"));
             ASSERT_TRUE(db->Exec("CREATE TABLE other (x)"));
             db.reset();
             LeaveJournal(earlier, journal);
             fs::remove(earlier);
         },
         "integrity check"},
        {"the journal of another database whose schema spans pages, after which data.db does "
         "not open",
         [&](const fs::path& journal) {
             const fs::path earlier = dir / "earlier.db";
             auto db = Open(earlier);
             for (int i = 0; i < 60; ++i)
                 ASSERT_TRUE(db->Exec("CREATE TABLE other_table_of_a_long_name_" +
                                      std::to_string(i) + " (x, y, z)"));
             db.reset();
             LeaveJournal(earlier, journal);
             fs::remove(earlier);
         },
         "open the file: "},
        {"the journal of data.db's own writer, stopped",
         [&](const fs::path& journal) {
             const fs::path own = dir / "own.db";
             fs::copy_file(Db(), own);
             LeaveJournal(
                 own, journal,
                 {"DELETE FROM global", "INSERT INTO global VALUES('UNCOMMITTED', x'00', 'x')"},
                 Db());
             fs::remove(own);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolder(temp.path() / c.name);
        FirstRun();
        const std::string newer = "saved since the last exit";
        ASSERT_TRUE(db_global::SaveGlobalData("NEWER RULE", newer));
        const int64_t rows = Rows(Db(), "global");
        const std::optional<std::string> textbooks = ValueIn(Db(), "ALLTEACHINGMATERIALS");
        const fs::path journal = Db().string() + "-journal";
        c.leave(journal);
        const std::vector<std::string> played =
            database_check::Check(Db().string(), database_check::StoreTables());
        if (c.played) {
            ASSERT_NE(std::find_if(played.begin(), played.end(),
                                   [&](const std::string& finding) {
                                       return finding.starts_with(c.played);
                                   }),
                      played.end())
                << ::testing::PrintToString(played);
        } else {
            ASSERT_EQ(played, std::vector<std::string>{});
        }
        const std::string found = ReadWholeFile(Db());
        const std::string foundJournal = ReadWholeFile(journal);

        Run run = RunOnce([&] { EXPECT_EQ(db_global::ReadGlobalData("NEWER RULE"), newer); });
        EXPECT_EQ(run.setting, "7");
        EXPECT_EQ(Rows(Db(), "global"), rows);
        EXPECT_EQ(Rows(Db(), "map"), 1);
        EXPECT_EQ(ValueIn(Db(), "ALLTEACHINGMATERIALS"), textbooks);
        EXPECT_FALSE(ValueIn(Db(), "UNCOMMITTED"));
        if (!c.played) {
            EXPECT_TRUE(run.boxes.empty());
            EXPECT_TRUE(run.backedUp);
            EXPECT_FALSE(fs::exists(Copy(1)));
            continue;
        }
        ExpectToldOnce(run, Copy(1));
        EXPECT_TRUE(
            Says(run, DatabaseGuard::kPlayedBackText + std::wstring(DatabaseGuard::kAsFoundText)));
        EXPECT_EQ(ReadWholeFile(Copy(1)), found);
        EXPECT_EQ(ReadWholeFile(Copy(1).string() + "-journal"), foundJournal);
        EXPECT_FALSE(run.backedUp);

        run = RunOnce();
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_TRUE(run.backedUp);
        EXPECT_EQ(ValueIn(Backup(), "NEWER RULE"), ValueIn(Db(), "NEWER RULE"));
        EXPECT_EQ(Rows(Backup(), "global"), rows);
        EXPECT_FALSE(fs::exists(Copy(2)));
    }
}

// A table of the program made without row numbers, holding a row that does not read back: the
// start makes data.db anew, says what it took out and put back once, and the backups go on.
TEST_F(DamagedDatabase, ATableWithoutRowNumbersIsMendedAndTheBackupGoesOn) {
    FirstRun();
    const std::optional<std::string> good = ValueIn(Db(), "ALLTEACHINGMATERIALS");
    ASSERT_TRUE(good);
    std::string flipped = *good;
    flipped[5] ^= 0x10;
    {
        auto db = Open(Db());
        for (const char* statement :
             {"ALTER TABLE global RENAME TO old",
              "CREATE TABLE global (name TEXT PRIMARY KEY NOT NULL, value BLOB, crc TEXT) "
              "WITHOUT ROWID",
              "INSERT INTO global SELECT name, value, crc FROM old", "DROP TABLE old"})
            ASSERT_TRUE(db->Exec(statement)) << db->LastError();
        ASSERT_TRUE(
            db->Exec("UPDATE global SET value = ? WHERE name = ?",
                     {nelvar::Param::Blob(flipped), nelvar::Param::Text("ALLTEACHINGMATERIALS")}));
    }

    Run run = RunOnce();
    ExpectToldOnce(run, Copy(1));
    EXPECT_TRUE(Says(
        run, DatabaseGuard::kTakenOutText + std::wstring(L"1") + DatabaseGuard::kTakenOutEndText));
    EXPECT_TRUE(Says(
        run, DatabaseGuard::kPutBackText + std::wstring(L"1") + DatabaseGuard::kPutBackEndText));
    EXPECT_FALSE(Says(run, DatabaseGuard::kMendFailedText));
    EXPECT_EQ(ValueIn(Db(), "ALLTEACHINGMATERIALS"), good);
    for (int start = 2; start <= 3; ++start) {
        run = RunOnce([&] { WriteSetting(std::to_string(start)); });
        EXPECT_TRUE(run.boxes.empty()) << start;
        EXPECT_TRUE(run.backedUp) << start;
    }
    EXPECT_EQ(ValueIn(Backup(), "ALLTEACHINGMATERIALS"), good);
}

// A data.db whose tables hold no row, without a backup or with one that holds none: nothing is
// lost by beginning on it, and nothing is said.
TEST_F(DamagedDatabase, AnEmptyDataDbWithoutABackupOfRowsIsTheStart) {
    const char* const cases[] = {"no backup", "a backup without rows"};
    for (const char* name : cases) {
        SCOPED_TRACE(name);
        UseFolder(temp.path() / name);
        {
            auto db = Open(Db());
            for (const tablestore::Table* table :
                 {&tablestore::kGlobalTable, &tablestore::kMapTable})
                ASSERT_TRUE(db->Exec(table->create)) << db->LastError();
        }
        if (name == cases[1]) {
            fs::create_directories(Backup().parent_path());
            fs::copy_file(Db(), Backup());
        }
        const Run run = RunOnce([&] { WriteSetting("3"); });
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_TRUE(run.backedUp);
        EXPECT_FALSE(fs::exists(Copy(1)));
        EXPECT_EQ(RunOnce().setting, "3");
    }
}

// data.db missing and a backup that does not pass the check: the backup is kept as a damaged
// copy before the fresh run's exit replaces it, and the start says so.
TEST_F(DamagedDatabase, ADamagedBackupIsKeptBeforeAFreshStartReplacesIt) {
    FirstRun();
    {
        auto db = Open(Backup());
        ASSERT_TRUE(db->Exec("CREATE VIEW other AS SELECT 1"));
    }
    const std::string backup = ReadWholeFile(Backup());
    fs::remove(Db());

    const Run run = RunOnce();
    EXPECT_EQ(run.setting, "");
    ASSERT_TRUE(Says(run, DatabaseGuard::kBackupDamagedText));
    ExpectToldOnce(run, Copy(1));
    EXPECT_TRUE(Says(run, DatabaseGuard::kFreshText));
    EXPECT_EQ(ReadWholeFile(Copy(1)), backup);
    EXPECT_TRUE(run.backedUp);
    EXPECT_TRUE(RunOnce().boxes.empty());
}

// Random values in the stored rows, the settings among them: the file is kept once as it was
// found, the settings come back from the backup, and the backup stays as it was.
TEST_F(DamagedDatabase, RandomGlobalValuesKeepTheBackupAndTheFileAsFound) {
    ASSERT_TRUE(db_global::SaveGlobalData("ALLTEACHINGMATERIALS", kTextbooks));
    ASSERT_TRUE(RunOnce([&] { WriteSetting("5"); }).backedUp);
    const std::optional<std::string> settings = ValueIn(Backup(), "ALLLOCALDATA");
    ASSERT_TRUE(settings);
    PutRow("ALLLOCALDATA", std::string("\x91\x07\xC4\x00\x5E\xEE\x13\x42\x8A\x01\x77\x30", 12),
           "3F9C0D1E2A4B5C6D7E8F90A1B2C3D4E5");
    PutRow("ALLTEACHINGMATERIALS", std::string("\x00\xFF\x10\x20\x30\x40\x50\x60", 8), "x");
    const std::string found = ReadWholeFile(Db());

    // The rows are taken out of data.db and put back from the backup.
    const Run run = RunOnce();
    EXPECT_EQ(run.setting, "5");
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
