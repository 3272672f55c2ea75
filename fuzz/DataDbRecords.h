#pragma once
// The input of the fuzz target data_db, which the module tests replay from its kept inputs: a
// hostile data.db written as records, each a kind byte, a flags byte, a short key (the setting's
// or problem set's name; "map" keys by digest), a long value and a short check text.
//
//   kind 0  a row of "global"    flags bit 0: the value stored enciphered, as its store stores
//   kind 1  a row of "map"                    it; bit 1: the check digest is right
//   kind 2  a row of "subject"   bit 0 as above; bit 2: the name written as own base64; bit 3:
//                                the update time written as the check text
//   kind 3  a schema object that is not the program's: kForeignObjects[flags % its size], made
//           before the program's table of that name (a record after it fails and is ignored)
//
// Header only; a user links app_library (the problem sets' table and cipher).
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "app/library/SubjectTable.h"
#include "app/library/ValueCipher.h"
#include "foundation/codec/Blowfish.h"
#include "foundation/codec/CipherKeys.h"
#include "foundation/codec/OwnBase64.h"
#include "fuzz/Input.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/TableValue.h"
#include "services/tablestore/Tables.h"

namespace fuzz {

inline constexpr const char* kForeignObjects[] = {
    "CREATE TABLE global(x INTEGER)",
    "CREATE VIEW map AS SELECT 'k' AS key, x'00' AS value",
    "CREATE TABLE sample(key TEXT, value BLOB, crc TEXT)",  // no primary key
    "CREATE TABLE other(a)",
    "CREATE INDEX global_value ON global(value)",
    "CREATE TRIGGER global_gone AFTER INSERT ON global BEGIN DELETE FROM global; END",
};

// A record of the input.
inline std::string DbRecord(int kind, int flags, const std::string& key, const std::string& value,
                            const std::string& check = std::string()) {
    return std::string{static_cast<char>(kind), static_cast<char>(flags)} + ShortPiece(key) +
           LongPiece(value) + ShortPiece(check);
}

// Writes the records of the input into folder/data.db; names, when given, gets each record's
// key.
inline void PutDbRecords(const std::filesystem::path& folder, Input& input,
                         std::vector<std::string>* names = nullptr) {
    static const ValueCipher subjectCipher;
    const std::string connection = "SQLITE:" + (folder / "data.db").string();
    const auto enciphered = [](const char* keyText, const std::string& value) {
        Blowfish key;
        key.SetKey(keyText);
        return tablestore::Encipher(key, value);
    };
    while (!input.Empty()) {
        const uint8_t kind = input.Byte() % 4;
        const uint8_t flags = input.Byte();
        const std::string key = input.Short();
        std::string value = input.Long();
        const std::string check = input.Short();
        if (names)
            names->push_back(key);
        std::string error;
        if (kind == 0) {
            if (flags & 1)
                value = enciphered(kGlobalTableKey, value);
            const std::string crc = flags & 2 ? tablestore::CheckDigest(value) : check;
            auto db = tablestore::OpenTable(connection, tablestore::kGlobalTable, &error);
            if (db)
                db->Exec("REPLACE INTO global (name,value,crc) VALUES(?, ?, ?)",
                         {nelvar::Param::Text(key), nelvar::Param::Blob(value),
                          nelvar::Param::Text(crc)});
        } else if (kind == 1) {
            if (flags & 1)
                value = enciphered(kMapTableKey, value);
            const std::string digest = flags & 2 ? tablestore::CheckDigest(value) : check;
            auto db = tablestore::OpenTable(connection, tablestore::kMapTable, &error);
            if (db)
                db->Exec("REPLACE INTO map (key,value) VALUES(?, ?)",
                         {nelvar::Param::Text(digest), nelvar::Param::Blob(value)});
        } else if (kind == 2) {
            if (flags & 1)
                value = subjectCipher.EncryptValue(value);
            const std::string name = flags & 4 ? OwnBase64Encode(key) : key;
            auto db = nelvar::db_creator::create_db(connection.c_str());
            if (db && db->Open() && db->Exec(subject_table::kCreateTable))
                db->Exec(
                    "REPLACE INTO subject (update_time,subject_name,value,crc) "
                    "VALUES(?, ?, ?, ?)",
                    {flags & 8 ? nelvar::Param::Text(check) : nelvar::Param::Int(flags * 977),
                     nelvar::Param::Text(name), nelvar::Param::Text(value),
                     nelvar::Param::Text(check)});
        } else {
            auto db = nelvar::db_creator::create_db(connection.c_str());
            if (db && db->Open())
                db->Exec(kForeignObjects[flags % std::size(kForeignObjects)]);
        }
    }
}

}  // namespace fuzz
