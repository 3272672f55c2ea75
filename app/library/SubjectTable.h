#pragma once
// The table "subject" of data.db: the problem sets the user saved, one row per set name.
//
// Row format
// - update_time:  the time of saving, local seconds (LocalSeconds), as an integer.
// - subject_name: the set's name in UTF-8, as own base64 text (the name is the key: saving a
//                 name again replaces its row).
// - value:        the stored set text through ValueCipher::EncryptValue with key A.
// - crc:          the service library's key digest of the plain set text; written, never read.
//
// Rows are outside input: a row whose time is not a decimal integer (of at most kMaxTimeChars
// characters), whose name or value is larger than its limit or is not own base64, or whose value
// does not decipher is skipped with a diagnostic; the other rows are read.
//
// Time: local seconds are UTC seconds plus 3600 times the local offset in whole hours (the
// offset's fraction dropped toward zero: a zone 5 hours 30 minutes east counts 5 hours), as
// the process's time zone gives it for that moment. A day number is local seconds / 3600 / 24.
//
// Every call opens its own connection to db_global::Connection(), makes the table when the file
// has none yet (kCreateTable), and closes the connection again.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/store/DatabaseCheck.h"
#include "platform/nelvar/Nelvar.h"

class ValueCipher;

struct SubjectRow {
    int64_t updateTime = 0;  // local seconds
    std::wstring name;
    std::string text;  // the stored set text
};

namespace subject_table {

// Makes the table with its key when it is missing (the set's name: saving replaces its row).
inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS \"subject\" (update_time INTEGER, "
    "subject_name TEXT PRIMARY KEY NOT NULL, value TEXT, crc TEXT)";

constexpr size_t kMaxTimeChars = 20;  // a 64-bit integer in decimal with its sign
constexpr size_t kMaxNameChars = 4096;
constexpr size_t kMaxValueChars = size_t{64} << 20;

// The current row of a query over the table (its columns by their names) when it reads back
// (the checks under Row format above); nullopt otherwise, with the check that failed in *why.
// The one row check of the table: LoadRows reads through it, and so does the check of data.db.
std::optional<SubjectRow> ReadRow(const ValueCipher& cipher, const nelvar::idb& row,
                                  std::string* why = nullptr);
// The table as the check of data.db knows it (app/store/DatabaseCheck.h), with ReadRow.
database_check::TableShape Shape();

// The rows in the order of their update_time; false when the database could not be opened
// or read (rows holds what was read).
bool LoadRows(const ValueCipher& cipher, std::vector<SubjectRow>* rows);
// Stores the set under the name (REPLACE); false when the database could not be opened or the
// statement failed, with the database's answer in *failure (when given).
bool SaveRow(const ValueCipher& cipher, int64_t updateTime, const std::wstring& name,
             const std::string& text, plat::WriteFailure* failure = nullptr);
// Deletes the row of the name; false when the database could not be opened or the statement
// failed, with the database's answer in *failure (when given).
bool DeleteRow(const std::wstring& name, plat::WriteFailure* failure = nullptr);

// The set's name: item "SUBJECT_NAME" of the child "SUBJECT" of the text's root "HEAD"; ""
// when the text does not parse or has no such child.
std::wstring NameOfSet(const std::string& text);

// The whole hours of the process's local offset from UTC at the moment.
int LocalOffsetHours(int64_t utcSeconds);
int64_t LocalSeconds(int64_t utcSeconds);
int64_t DayNumber(int64_t localSeconds);
// The age group of a set saved at update_time, seen at now (both local seconds).
const wchar_t* AgeGroup(int64_t updateTime, int64_t now);

}  // namespace subject_table
