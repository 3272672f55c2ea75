#pragma once
// The table "global" of the program's database "data.db": named settings and trees, one
// enciphered value per name. It lives below the rules because a rule plug-in compiles it in
// (the unit conversion rule keeps its unit configuration here).
//
// Row format (shared with every module that reads or writes this table)
// - name:  the setting's name, 1 to kMaxNameBytes bytes.
// - value: the value enciphered under the table's key, as every enciphered table stores it
//          (services/tablestore/TableValue.h): padded with zero bytes to whole blocks of 8.
// - crc:   the service library's check digest of the enciphered bytes (32 upper-case hex
//          characters).
// A value reads back as the deciphered bytes up to the first zero byte, so a value holding a
// zero byte comes back cut there.
//
// Rows are outside input: a row that fails the table's row check (tablestore::CheckedRow: its
// name's size, its value not a whole number of blocks or larger than kMaxValueBytes, its
// digest) reads as missing and is reported as a diagnostic.
//
// Database: "SQLITE:" + the user's data folder (foundation/dirs/UserDataDir.h) + "data.db";
// each call opens its own connection (making the table when the file has none), so calls from any
// thread need no lock of ours. Failures (no database, a refused or failed write, a missing check
// digest) are reported as diagnostics on the bus and give "" or false; nothing is shown to the
// user here: a save gives the kind of its failure to the caller, who tells the user
// (services/tablestore/WriteFailureText.h).
#include <cstddef>
#include <string>

#include "platform/base/WriteFailure.h"
#include "services/tablestore/Tables.h"

class db_global {
public:
    static constexpr size_t kMaxNameBytes = tablestore::kGlobalTable.maxKeyBytes;
    static constexpr size_t kMinValueBytes = tablestore::kMinValueBytes;
    // The largest value stored or read, enciphered.
    static constexpr size_t kMaxValueBytes = tablestore::kGlobalTable.maxValueBytes;

    db_global() = delete;

    // The value stored under the name; "" when there is none, when its row fails its checks
    // or when the database cannot be read.
    static std::string ReadGlobalData(const std::string& name);
    // As ReadGlobalData, telling an unreadable database apart: false (value emptied) when the
    // database could not be opened or read to the end (a lock held past the busy timeout, a
    // damaged file); true otherwise, with "" when no row of that name passes its checks.
    // rowFound, when given, tells whether a row of that name exists at all (also one that
    // fails its checks); it is false when the database could not be read.
    static bool TryReadGlobalData(const std::string& name, std::string* value,
                                  bool* rowFound = nullptr);

    // Stores the value under the name, replacing the row of that name. False, with nothing
    // written, for an empty name or one longer than kMaxNameBytes, a value shorter than
    // kMinValueBytes or longer than kMaxValueBytes once padded (failure kRefused); false (with
    // a diagnostic) when the write fails, with the database's answer in *failure (when given).
    static bool SaveGlobalData(const std::string& name, const std::string& value,
                               plat::WriteFailure* failure = nullptr);

    // The connection text of data.db; "" when the user's data folder is unknown.
    static std::string Connection();
    // The folder that holds data.db (UTF-8, ending with '/'); "" when it is unknown.
    static std::string Folder();

    // Tests: the folder (UTF-8) that holds data.db in place of the user's data folder; "" returns
    // to the user's data folder. A missing trailing '/' is added.
    static void SetDatabaseFolder(const std::string& folder);
};
