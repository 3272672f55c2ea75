#pragma once
// What every enciphered table of data.db shares: how a value is stored and checked, and how a
// store opens its table.
//
// Stored value: the value's bytes followed by zero bytes up to the next multiple of 8 (none
// when the length already is one), enciphered in ECB mode with the value cipher
// (foundation/codec/Blowfish.h) under the table's key. Reading deciphers a copy and takes the bytes
// up to the first zero byte (all of them when there is none).
//
// Check digest: the service library's iTivolkProxy::CheckDigest of the enciphered bytes, 32
// upper-case hexadecimal characters. Without the service library there is none: nothing can
// be stored, and no row passes its check.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/codec/Blowfish.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/Tables.h"

namespace tablestore {

// The check digest of the bytes; "" when the service library gives none of 32 characters.
std::string CheckDigest(std::string_view bytes);

// The stored form of the value under the key: padded to whole blocks and enciphered.
std::string Encipher(const Blowfish& key, std::string_view value);
// The value of stored bytes (whole blocks of 8) under the key, ended at its first zero byte.
std::string Decipher(const Blowfish& key, std::string_view bytes);

// A row of one of the tables as its store takes it.
struct StoredRow {
    std::string key;
    std::string bytes;  // the enciphered value
    std::string crc;    // its check digest (the key, for a table keyed by digest)
};

// The current row of a query over the table (its columns named as the table names them) when it
// passes the table's checks: a key of table.minKeyBytes to table.maxKeyBytes bytes holding no
// zero byte, an enciphered value of kMinValueBytes to table.maxValueBytes bytes in whole blocks
// of 8, and a check digest (the crc column, or the key of a table keyed by digest) equal to the
// CheckDigest of the value. Sizes are checked before anything is copied. nullopt otherwise, with
// the check that failed in *why when given. This is the one row check of every table: the
// stores read through it, and so does the check of a whole database file.
std::optional<StoredRow> CheckedRow(const Table& table, const nelvar::idb& row,
                                    std::string* why = nullptr);

// The database of the connection ("SQLITE:" + the path of data.db), opened, with the table
// made when it was missing. Null, with the reason in *error and its kind in *failure (when
// given), when the database cannot be opened or the table cannot be made (a file that cannot
// be written and has no such table).
std::unique_ptr<nelvar::idb> OpenTable(const std::string& connection, const Table& table,
                                       std::string* error, plat::WriteFailure* failure = nullptr);

}  // namespace tablestore
