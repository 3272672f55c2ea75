#pragma once
// The enciphered tables of data.db, each as its store keeps it: its name, the statement that
// makes it with its key, the key of its value cipher and how its rows are named and checked.
//
// Every store opens data.db through OpenTable (services/tablestore/TableValue.h), which makes
// its table when the file has none yet; the columns let "REPLACE INTO" replace the row with
// the same key. Every reader of a table takes a row only through CheckedRow (TableValue.h),
// with the limits given here.
//
//   table    columns            key                                 check digest
//   global   name, value, crc   the setting's name, 1 to 64 bytes   crc
//   map      key, value         the check digest of the value       the key itself
//   sample   key, value, crc    a sample key of 32 bytes            crc
#include <cstddef>

#include "foundation/codec/CipherKeys.h"

namespace tablestore {

// A check digest: 32 upper-case hexadecimal characters.
inline constexpr size_t kDigestChars = 32;
// The shortest enciphered value: one block.
inline constexpr size_t kMinValueBytes = 8;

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
    const char* owner;      // the store's class, in diagnostics
    const char* keyColumn;  // the column that names a row
    // A row's key has minKeyBytes to maxKeyBytes bytes and no zero byte; its enciphered value
    // kMinValueBytes to maxValueBytes bytes, in whole blocks of 8.
    size_t minKeyBytes;
    size_t maxKeyBytes;
    size_t maxValueBytes;
};

// Named settings and trees (db_global, no cache).
inline constexpr Table kGlobalTable{
    "global",
    "CREATE TABLE IF NOT EXISTS \"global\" (name TEXT PRIMARY KEY NOT NULL, value BLOB, "
    "crc TEXT)",
    kGlobalTableKey, RowKey::kGiven, "db_global", "name", 1, 64,
    // Settings and textbook trees stay far below it.
    size_t{64} << 20};

// Texts under the digest of their enciphered bytes (db_map of the rule library).
inline constexpr Table kMapTable{
    "map",
    "CREATE TABLE IF NOT EXISTS \"map\" (\"key\" TEXT PRIMARY KEY NOT NULL, value BLOB)",
    kMapTableKey,
    RowKey::kDigest,
    "db_map",
    "key",
    kDigestChars,
    kDigestChars,
    0x100000};

// Samples under the sample keys of the rules (db_sample of the page library).
inline constexpr Table kSampleTable{
    "sample",
    "CREATE TABLE IF NOT EXISTS \"sample\" (\"key\" TEXT PRIMARY KEY NOT NULL, value BLOB, "
    "crc TEXT)",
    kSampleTableKey,
    RowKey::kGiven,
    "db_sample",
    "key",
    32,
    32,
    0x100000};

}  // namespace tablestore
