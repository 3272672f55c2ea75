#pragma once
// The enciphered tables of data.db, each as its store keeps it: its name, the statement that
// makes it with its key, the key of its value cipher and how its rows are checked.
//
// Every store opens data.db through OpenTable (services/tablestore/TableValue.h), which makes
// its table when the file has none yet; the columns let "REPLACE INTO" replace the row with
// the same key.
//
//   table    columns            key                                 check digest
//   global   name, value, crc   the setting's name, 1 to 64 bytes   crc
//   map      key, value         the check digest of the value       the key itself
//   sample   key, value, crc    a sample key of 32 bytes            crc
#include "foundation/codec/CipherKeys.h"

namespace tablestore {

// How a row is named and checked.
enum class RowKey {
    kDigest,  // the key is the check digest of the value; the table has no crc column
    kGiven,   // the caller names the row; its crc column holds the check digest of the value
};

struct Table {
    const char* name;       // in statements and diagnostics
    const char* create;     // makes the table when it is missing
    const char* cipherKey;  // the key text of its value cipher (foundation/codec/CipherKeys.h)
    RowKey key;
    const char* owner;  // the store's class, in diagnostics
};

// Named settings and trees (db_global, no cache).
inline constexpr Table kGlobalTable{
    "global",
    "CREATE TABLE IF NOT EXISTS \"global\" (name TEXT PRIMARY KEY NOT NULL, value BLOB, "
    "crc TEXT)",
    kGlobalTableKey, RowKey::kGiven, "db_global"};

// Texts under the digest of their enciphered bytes (db_map of the rule library).
inline constexpr Table kMapTable{
    "map", "CREATE TABLE IF NOT EXISTS \"map\" (\"key\" TEXT PRIMARY KEY NOT NULL, value BLOB)",
    kMapTableKey, RowKey::kDigest, "db_map"};

// Samples under the sample keys of the rules (db_sample of the page library).
inline constexpr Table kSampleTable{
    "sample",
    "CREATE TABLE IF NOT EXISTS \"sample\" (\"key\" TEXT PRIMARY KEY NOT NULL, value BLOB, "
    "crc TEXT)",
    kSampleTableKey, RowKey::kGiven, "db_sample"};

}  // namespace tablestore
