// A hostile data.db through the stores: rows of the tables "global", "map" and "subject" as
// an attacker may write them, read by the settings table, the map store, the problem-set
// table and the settings tree. (The table "sample" is the page library's: sample_text.)
//
// Input: records, each a table byte (0 global, 1 map, 2 subject), a flags byte (bit 0: the
// value is stored as its store stores it, enciphered; bit 1: the check digest is right; bit
// 2: the subject's name is written as own base64), a short key (the setting's or problem
// set's name; "map" keys by digest), a long value and a short check text.
//
// Round trip: what a store reads, written back through the same store, reads the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "app/store/LocalDataHelper.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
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

std::string Enciphered(const char* keyText, const std::string& value) {
    Blowfish key;
    key.SetKey(keyText);
    return tablestore::Encipher(key, value);
}

std::string Connection(const std::filesystem::path& folder) {
    return "SQLITE:" + (folder / "data.db").string();
}

void PutRow(const std::filesystem::path& folder, fuzz::Input& input) {
    const uint8_t table = input.Byte() % 3;
    const uint8_t flags = input.Byte();
    const std::string key = input.Short();
    std::string value = input.Long();
    const std::string check = input.Short();
    std::string error;
    if (table == 0) {
        if (flags & 1)
            value = Enciphered(kGlobalTableKey, value);
        const std::string crc = flags & 2 ? tablestore::CheckDigest(value) : check;
        auto db = tablestore::OpenTable(Connection(folder), tablestore::kGlobalTable, &error);
        if (db)
            db->Exec(
                "REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
                {nelvar::Param::Text(key), nelvar::Param::Blob(value), nelvar::Param::Text(crc)});
    } else if (table == 1) {
        if (flags & 1)
            value = Enciphered(kMapTableKey, value);
        const std::string digest = flags & 2 ? tablestore::CheckDigest(value) : check;
        auto db = tablestore::OpenTable(Connection(folder), tablestore::kMapTable, &error);
        if (db)
            db->Exec("REPLACE INTO map (key,value) VALUES(?, ?)",
                     {nelvar::Param::Text(digest), nelvar::Param::Blob(value)});
    } else {
        if (flags & 1)
            value = Cipher().EncryptValue(value);
        const std::string name = flags & 4 ? OwnBase64Encode(key) : key;
        auto db = tablestore::OpenTable(Connection(folder), tablestore::kGlobalTable, &error);
        if (db && db->Exec(subject_table::kCreateTable))
            db->Exec(
                "REPLACE INTO subject (update_time,subject_name,value,crc) "
                "VALUES(?, ?, ?, ?)",
                {flags & 8 ? nelvar::Param::Text(check) : nelvar::Param::Int(flags * 977),
                 nelvar::Param::Text(name), nelvar::Param::Text(value),
                 nelvar::Param::Text(check)});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    const std::filesystem::path folder = fuzz::FreshFolder("data_db");
    db_global::SetDatabaseFolder(folder.string());

    fuzz::Input input(data, size);
    std::vector<std::string> names;
    while (!input.Empty()) {
        fuzz::Input peek = input;
        peek.Byte();
        peek.Byte();
        names.push_back(peek.Short());
        PutRow(folder, input);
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
    return 0;
}
