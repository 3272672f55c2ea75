// A hostile data.db through the stores and the check of a whole file: rows of the tables
// "global", "map" and "subject" and schema objects as an attacker may write them
// (fuzz/DataDbRecords.h), read by the settings table, the map store, the problem-set table, the
// settings tree and the check of data.db at start (app/store/DatabaseCheck.h). (The table
// "sample" is the page library's: sample_text.)
//
// Round trip: what a store reads, written back through the same store, reads the same.
// The check: a byte copy of the file shows the same findings; and a file it finds sound stays
// sound once the stores have written their round trips into it (what the program writes, the
// check accepts).
// The mend: a file the check finds wanting, once mended, is one it finds sound, and every
// setting that read before reads the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "app/store/DatabaseCheck.h"
#include "app/store/LocalDataHelper.h"
#include "fuzz/DataDbRecords.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/Input.h"
#include "fuzz/Scratch.h"
#include "platform/nelvar/Nelvar.h"
#include "rulecommon/ostrel/db_map.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"
#include "services/tablestore/db_global.h"

namespace {

const ValueCipher& Cipher() {
    static const ValueCipher cipher;
    return cipher;
}

std::string Connection(const std::filesystem::path& folder) {
    return "SQLITE:" + (folder / "data.db").string();
}

// Every table of data.db, as the start checks it.
const std::vector<database_check::TableShape>& Tables() {
    static const std::vector<database_check::TableShape> tables = [] {
        std::vector<database_check::TableShape> all = database_check::StoreTables();
        all.push_back(subject_table::Shape());
        return all;
    }();
    return tables;
}

// What the check of data.db at start finds in the file.
std::vector<std::string> Findings(const std::filesystem::path& file) {
    return database_check::Check(file.string(), Tables());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    const std::filesystem::path folder = fuzz::FreshFolder("data_db");
    db_global::SetDatabaseFolder(folder.string());

    fuzz::Input input(data, size);
    std::vector<std::string> names;
    fuzz::PutDbRecords(folder, input, &names);

    // The check of the whole file: a byte copy is told of as the file is.
    const std::vector<std::string> findings = Findings(folder / "data.db");
    if (std::filesystem::exists(folder / "data.db")) {
        std::filesystem::copy_file(folder / "data.db", folder / "copy.db");
        if (Findings(folder / "copy.db") != findings)
            fuzz::Fault("data_db", "a byte copy of data.db is checked otherwise");
    }

    // The settings table.
    for (const std::string& name : names) {
        const std::string value = db_global::ReadGlobalData(name);
        if (!value.empty() && db_global::SaveGlobalData(name, value) &&
            db_global::ReadGlobalData(name) != value)
            fuzz::Fault("data_db", "a setting written back reads otherwise");
    }

    // The map store: every text it takes, saved again, reads back under the key it gets.
    {
        auto db = tablestore::OpenTable(Connection(folder), tablestore::kMapTable, nullptr);
        std::vector<std::string> keys;
        if (db && db->Prepare("SELECT key FROM map"))
            while (db->Step() == nelvar::StepResult::kRow)
                keys.push_back(db->Column("key").value_or(""));
        db.reset();
        db_map store(Connection(folder));
        store.LoadAll();
        for (const std::string& key : keys) {
            const std::string text = store.ReadMapData(key);
            if (text.empty())
                continue;
            const std::string saved = store.SaveMapData(text);
            if (!saved.empty() && store.ReadMapData(saved) != text)
                fuzz::Fault("data_db", "a stored rule text saved again reads otherwise");
        }
    }

    // The problem-set table.
    std::vector<SubjectRow> rows;
    subject_table::LoadRows(Cipher(), &rows);
    for (const SubjectRow& row : rows) {
        if (!subject_table::SaveRow(Cipher(), row.updateTime, row.name, row.text))
            continue;
        std::vector<SubjectRow> again;
        subject_table::LoadRows(Cipher(), &again);
        bool found = false;
        for (const SubjectRow& read : again)
            found = found || (read.name == row.name && read.text == row.text);
        if (!found)
            fuzz::Fault("data_db", "a problem set saved again is not read back");
    }

    // The settings tree, read and written back whole.
    { LocalDataHelper settings; }

    const std::vector<std::string> after = Findings(folder / "data.db");
    if (findings.empty() && !after.empty())
        fuzz::Fault("data_db",
                    "the stores' own writes made a sound data.db unsound: " + after.front());

    // The mend, of a file whose rows and objects the check read.
    if (!after.empty() && database_check::Inspect((folder / "data.db").string(), Tables()).state ==
                              database_check::FileState::kReadable) {
        std::vector<std::pair<std::string, std::string>> settings;
        for (const std::string& name : names)
            settings.emplace_back(name, db_global::ReadGlobalData(name));
        const database_check::Mended mended =
            database_check::Mend((folder / "data.db").string(), Tables());
        const std::vector<std::string> mendedFindings = Findings(folder / "data.db");
        if (mended.done && !mendedFindings.empty())
            fuzz::Fault("data_db", "a mended data.db is not sound: " + mendedFindings.front());
        for (const auto& [name, value] : settings) {
            if (mended.done && db_global::ReadGlobalData(name) != value)
                fuzz::Fault("data_db", "a setting reads otherwise once data.db is mended");
        }
    }
    return 0;
}
