#pragma once
// Whether a data.db file is the program's own and every row of it reads back: the check of
// data.db at start, before any store opens it, and of the copy that is to become its backup.
//
// A file is sound when it is missing (nothing is stored yet), or when it opens as a database,
// SQLite's integrity check passes, its schema is the program's own and every row of every table
// given passes that table's row check, the one its store reads with.
//
// The schema is the program's own when every object in it is one of the tables given, in its
// shape, or SQLite's own (a name beginning "sqlite_", such as the automatic index of a key). A
// table given that is missing is fine: its store makes it. A view, a trigger, an index or a
// table of another name is foreign, and so is a table given with other columns or another
// primary key; the rows of a foreign table are not read.
//
// Findings are lines for the log, the same for the same damage (a byte copy of a file gives the
// same lines): a row is named by its key (printable ASCII, other bytes as \xHH, cut after 64
// bytes), and at most kListedRows rows of a table and kListedRows foreign objects are listed,
// the others counted.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/nelvar/Nelvar.h"

namespace database_check {

inline constexpr size_t kListedRows = 20;

// Whether the current row of "SELECT *" over a table reads back; what failed in *why.
using RowCheck = std::function<bool(const nelvar::idb& row, std::string* why)>;

struct TableShape {
    std::string name;
    std::vector<std::string> columns;  // every column, in any order (ASCII case ignored)
    std::string key;                   // the one primary-key column, one of them
    RowCheck reads;
};

// The tables of services/tablestore: global, map and sample.
std::vector<TableShape> StoreTables();

// Whether Check runs SQLite's integrity check on the file, or leaves it out because the caller
// has just run it and it passed (as nelvar::Backup has on the copy it hands its verify); the
// findings are the same either way.
enum class Integrity { kCheck, kPassed };

// What is wrong with the file: one line per finding, none when it is sound.
std::vector<std::string> Check(const std::string& file, const std::vector<TableShape>& tables,
                               Integrity integrity = Integrity::kCheck);

}  // namespace database_check
