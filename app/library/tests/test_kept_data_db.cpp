// The inputs of the fuzz target data_db kept under fuzz/regressions/data_db/ (hostile data.db
// files that the program once ran on without a word, and whose backup they then replaced), as
// the program's writers make them, replayed into data.db: the check of data.db at start, with
// every table of the program (the problem sets' among them), finds each damage; the mend takes
// it out, leaving a file the check finds sound in which every setting reads as before; and a
// setting that reads from such a file is written back as it reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/library/SubjectTable.h"
#include "app/store/DatabaseCheck.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "fuzz/DataDbRecords.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/db_global.h"
#include "testsupport/FolderBus.h"
#include "testsupport/GlobalTableTest.h"
#include "testsupport/KeptInputs.h"
#include "testsupport/TempDir.h"

namespace {

using KeptDataDb = GlobalTableTest<FolderBus>;

TEST_F(KeptDataDb, TheCheckAtStartFindsEachKeptDamage) {
    Blowfish key;
    ASSERT_TRUE(key.SetKey(kGlobalTableKey));
    const std::string textbooks = tablestore::Encipher(key, "a textbook list of the user");
    std::string flipped = textbooks;
    flipped[5] ^= 0x10;
    struct Case {
        const char* name;
        std::string made;
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"flipped-byte-in-a-global-row.bin",
         fuzz::DbRecord(0, 0, "ALLTEACHINGMATERIALS", flipped, tablestore::CheckDigest(textbooks)),
         {"table global: row \"ALLTEACHINGMATERIALS\": check digest"}},
        {"random-global-values.bin",
         fuzz::DbRecord(0, 0, "ALLLOCALDATA",
                        std::string("\x91\x07\xC4\x00\x5E\xEE\x13\x42\x8A\x01\x77\x30\x00\x19\xD2"
                                    "\x6B",
                                    16),
                        "3F9C0D1E2A4B5C6D7E8F90A1B2C3D4E5") +
             fuzz::DbRecord(0, 0, "ALLTEACHINGMATERIALS", "\xFF\x10\x20\x30\x40\x50\x60", "x"),
         {"table global: row \"ALLLOCALDATA\": check digest",
          "table global: row \"ALLTEACHINGMATERIALS\": value size"}},
        {"foreign-schema.bin",
         fuzz::DbRecord(3, 0, "", "") + fuzz::DbRecord(3, 1, "", "") +
             fuzz::DbRecord(0, 3, "ALLLOCALDATA", "a settings tree"),
         {"schema: \"view\" \"map\" is not the program's",
          "schema: table \"global\" is not the program's: columns \"x\"; 0 primary-key columns"}},
        {"trigger-empties-global.bin",
         fuzz::DbRecord(0, 3, "ALLLOCALDATA", "a settings tree") + fuzz::DbRecord(3, 5, "", ""),
         {"schema: \"trigger\" \"global_gone\" is not the program's"}},
        {"rows-and-objects-to-take-out.bin",
         fuzz::DbRecord(0, 3, "ALLLOCALDATA", "a settings tree") +
             fuzz::DbRecord(0, 1, "ALLTEACHINGMATERIALS", "a textbook list", "not its digest") +
             fuzz::DbRecord(1, 1, "", "a stored rule text", "not the digest") +
             fuzz::DbRecord(2, 4, "a set", "not enciphered", "x") + fuzz::DbRecord(3, 3, "", "") +
             fuzz::DbRecord(3, 4, "", "") + fuzz::DbRecord(3, 5, "", ""),
         {"schema: \"table\" \"other\" is not the program's",
          "schema: \"index\" \"global_value\" is not the program's",
          "schema: \"trigger\" \"global_gone\" is not the program's",
          "table global: row \"ALLTEACHINGMATERIALS\": check digest size",
          "table map: row \"not the digest\": key size",
          "table subject: row \"gcqf0V3Z\": DecryptValue: not an own base64 text"}},
    };
    std::vector<database_check::TableShape> tables = database_check::StoreTables();
    tables.push_back(subject_table::Shape());
    EXPECT_EQ(KeptInputs("data_db").size(), std::size(cases));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectKeptInput("data_db", c.name, c.made);
        std::filesystem::remove(DbFile());
        const std::string kept = KeptInputs("data_db")[c.name];
        fuzz::Input input(reinterpret_cast<const uint8_t*>(kept.data()), kept.size());
        std::vector<std::string> names;
        fuzz::PutDbRecords(DbFile().parent_path(), input, &names);
        EXPECT_EQ(database_check::Check(DbFile().string(), tables), c.findings);
        std::vector<std::pair<std::string, std::string>> settings;
        for (const std::string& name : names)
            settings.emplace_back(name, db_global::ReadGlobalData(name));
        const std::string found = ReadWholeFile(DbFile());
        const database_check::Mended mended = database_check::Mend(DbFile().string(), tables);
        EXPECT_TRUE(mended.done) << mended.error;
        EXPECT_EQ(database_check::Check(DbFile().string(), tables), std::vector<std::string>{});
        for (const auto& [name, value] : settings)
            EXPECT_EQ(db_global::ReadGlobalData(name), value) << name;
        WriteWholeFile(DbFile(), found);
        // Whatever the file holds besides, a setting that reads is written back as it reads.
        for (const std::string& name : names) {
            const std::string value = db_global::ReadGlobalData(name);
            if (value.empty())
                continue;
            EXPECT_TRUE(db_global::SaveGlobalData(name, value)) << name;
            EXPECT_EQ(db_global::ReadGlobalData(name), value) << name;
        }
    }
}

}  // namespace
