#pragma once
// The rollback journal that a writer stopped in the middle of a transaction leaves beside its
// database: synced, so SQLite plays it back into whatever file it next opens under that
// database's name. A test that includes this links nelvar (platform/nelvar).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/nelvar/Nelvar.h"

// Writes at `journal` the journal of a transaction on the database `file` (one the test may
// write) that runs `statements` and then grows the file, and leaves `file` as it was. With
// `stopped`, the bytes of `file` as the stopped writer left them (the pages it had written
// before it stopped) are copied there at the same moment: a copy of `file` with `journal` beside
// it is then a database whose writer stopped.
inline void LeaveJournal(const std::filesystem::path& file, const std::filesystem::path& journal,
                         std::initializer_list<const char*> statements = {},
                         const std::filesystem::path& stopped = {}) {
    auto db = nelvar::db_creator::create_db(("SQLITE:" + file.string()).c_str());
    ASSERT_TRUE(db && db->Open()) << file;
    // A page cache far too small for the transaction: SQLite syncs the journal, and so makes it
    // one to play back, before it writes the first changed page into the file.
    ASSERT_TRUE(db->Exec("PRAGMA cache_size = 10")) << db->LastError();
    ASSERT_TRUE(db->Exec("BEGIN")) << db->LastError();
    for (const char* statement : statements)
        ASSERT_TRUE(db->Exec(statement)) << statement << ": " << db->LastError();
    ASSERT_TRUE(db->Exec("CREATE TABLE IF NOT EXISTS filler (x BLOB)")) << db->LastError();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(db->Exec("INSERT INTO filler VALUES (zeroblob(2000))")) << db->LastError();
    std::filesystem::copy_file(file.string() + "-journal", journal,
                               std::filesystem::copy_options::overwrite_existing);
    if (!stopped.empty())
        std::filesystem::copy_file(file, stopped,
                                   std::filesystem::copy_options::overwrite_existing);
    ASSERT_TRUE(db->Exec("ROLLBACK")) << db->LastError();
    // Synced: it begins with the journal's magic (an unsynced one begins with zeros and is
    // never played back).
    std::ifstream in(journal, std::ios::binary);
    std::string magic(8, '\0');
    in.read(magic.data(), 8);
    ASSERT_EQ(magic, std::string("\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8)) << journal;
}

// Writes at `journal` the journal of another copy of the database `backup`: a copy of it (made
// at `other`, removed again) that grew table global by 40 rows, whose writer then stopped while
// it rewrote every row of the table. Played back into a database that is not that copy, the
// journal leaves table global unreadable to its end.
inline void LeaveForeignJournal(const std::filesystem::path& backup,
                                const std::filesystem::path& other,
                                const std::filesystem::path& journal) {
    std::filesystem::copy_file(backup, other);
    {
        auto db = nelvar::db_creator::create_db(("SQLITE:" + other.string()).c_str());
        ASSERT_TRUE(db && db->Open()) << other;
        for (int i = 0; i < 40; ++i)
            ASSERT_TRUE(db->Exec("INSERT INTO global VALUES(?, randomblob(600), 'x')",
                                 {nelvar::Param::Text("OTHER " + std::to_string(i))}))
                << db->LastError();
    }
    LeaveJournal(other, journal, {"UPDATE global SET value = value || zeroblob(300)"});
    std::filesystem::remove(other);
}
