#pragma once
// Whether a data.db file is the program's own and every row of it reads back: the check of
// data.db at start, before any store opens it, and of the copy that is to become its backup;
// and the mend of a file the check found wanting.
//
// A file is sound when it is missing (nothing is stored yet), or when it is a regular file that
// opens as a database, SQLite's integrity check passes, its schema is the program's own and
// every row of every table given passes that table's row check, the one its store reads with.
// Anything else at its name (a symbolic link, a folder, a device, a pipe) is never opened.
// The check never changes the file: where a rollback journal is beside it ("<file>-journal",
// left by a writer that stopped in a transaction, or by another file), which SQLite would play
// back into the file on opening it, it reads a copy of the two made in a folder of its own
// beside the file ("<file>.inspect-XXXXXX", removed afterwards), as the stores will find the
// file once the journal is played back; only where no copy can be made is the file itself read.
//
// The schema is the program's own when every object in it is one of the tables given, in its
// shape, or SQLite's own (a name beginning "sqlite_", such as the automatic index of a key). A
// table given that is missing is fine here: its store makes it (whether the file lost a table
// that its backup holds is the start's question, see Inspection::tables). A view, a trigger, an
// index or a table of another name is foreign, and so is a table given with other columns or
// another primary key; the rows of a foreign table are not read.
//
// Findings are lines for the log, the same for the same damage (a byte copy of a file gives the
// same lines): a row is named by its key (printable ASCII, other bytes as \xHH, cut after 64
// bytes), and at most kListedRows rows of a table and kListedRows foreign objects are listed,
// the others counted.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/WriteFailure.h"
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
    std::string create;  // the statement that makes the table ("CREATE TABLE IF NOT EXISTS")
                         // in its shape, with row numbers (Mend rebuilds a file only by it)
};

// The tables of services/tablestore: global, map and sample.
std::vector<TableShape> StoreTables();

// Whether Check runs SQLite's integrity check on the file, or leaves it out because the caller
// has just run it and it passed (as nelvar::Backup has on the copy it hands its verify); the
// findings are the same either way.
enum class Integrity { kCheck, kPassed };

// What is at the file's name, as far as the check got.
enum class FileState {
    kMissing,      // nothing (also no folder for it: a file stands in its path): sound
    kUnreachable,  // its name cannot be looked up (a folder on the way that may not be
                   // searched, a name too long, a loop of links): nothing is known of it, and
                   // nothing of the program can open it
    kNotAFile,     // a link, a folder, a device, a pipe or a socket: one finding, never opened
    kUnreadable,   // it does not open as a database, fails the integrity check, or its schema
                   // cannot be read: what its tables hold is not known
    kReadable,     // the check read it through: its findings (if any) are of objects and rows
};

struct Inspection {
    FileState state = FileState::kMissing;
    std::vector<std::string> findings;  // as Check gives them
    // The tables given that the schema of a readable file names, in its order.
    struct Table {
        std::string name;
        bool shaped = false;  // in its shape (else a finding)
        size_t rows = 0;      // rows read (0 when not in its shape)
    };
    std::vector<Table> tables;
};

Inspection Inspect(const std::string& file, const std::vector<TableShape>& tables,
                   Integrity integrity = Integrity::kCheck);

// What is wrong with the file: one line per finding, none when it is sound.
std::vector<std::string> Check(const std::string& file, const std::vector<TableShape>& tables,
                               Integrity integrity = Integrity::kCheck);

// The inspection of the file as found without the rollback journal beside it: a copy of its own
// bytes alone, in a folder of its own beside it, which nothing plays a journal back into.
// nullopt when no journal stands beside the file (Inspect reads it as it is) or no copy can be
// made.
std::optional<Inspection> InspectWithoutJournal(const std::string& file,
                                                const std::vector<TableShape>& tables);

// What Mend did.
struct Mended {
    bool done = false;        // committed (false: the file is as it was, error says why; a
                              // journal beside it played back)
    bool rebuilt = false;     // made anew (else mended in place)
    bool playedBack = false;  // a journal beside the file was played back into it
    size_t rows = 0;          // rows taken out
    size_t objects = 0;       // schema objects taken out (with what they held)
    size_t tables = 0;   // tables given that did not read to their end (what did not read is out)
    size_t asFound = 0;  // rows kept from the file as found, before its journal played back
    size_t putBack = 0;  // rows put back from the backup
    std::string error;   // why it failed, for the log
    plat::WriteFailure failure = plat::WriteFailure::kNone;  // the same as a kind, for the user
    std::string notInPlace;  // why it was not mended in place, when it was rebuilt or failed
};

// Takes out of a file of which the schema reads what the check finds in it, and with `backup`
// (a file the check finds sound, or "") puts back from it what it holds of what was taken out.
// The caller keeps a copy of the file first (with its journal: opening the file plays it back):
// what is taken out is only in that copy afterwards.
// - In place, for a file that passes SQLite's integrity check (run here, or just run by the
//   caller: Integrity::kPassed), in one transaction: the rows that do not read back, the
//   objects that are not the program's and the tables given in another shape go; from the
//   backup come the rows under the keys taken out and, for a table given that the file lacks
//   (or whose other shape went) and the backup holds, the table (made by its create statement)
//   with the backup's rows.
// - Else, or where that fails (a table without row numbers, an object that cannot be dropped),
//   a new file is built beside it ("<file>.part") and renamed onto it (nelvar::MoveDatabase):
//   every table given, made by its create statement (each must have one), holds the rows of the
//   file's table in its shape that read and pass their row check, as they are stored; then,
//   from the backup, the rows under the keys of rows that did not, and, for a table that the
//   file lacks, holds in another shape or that did not read to its end (a damaged page stops
//   the reading; the rows past it are read from the other end), every row under a key it does
//   not hold. Nothing else of the file is carried over. The new file replaces the file only
//   once it passes the whole check; a file the user may not write (or in a folder where no new
//   file can be made) stays as it is.
// - A rollback journal beside the file that opening it plays back (one left by the file's own
//   writer, or by a writer of another file, copied in beside it) may leave the file damaged
//   where it was not: the file is then always made anew, and after the rows of the file as it
//   reads now come the rows of the file as found without the journal (a copy of its bytes made
//   before it was opened) under the keys the tables lack; a row that reads in neither is the
//   backup's to give back, and a table that read to its end in the file as found holds all the
//   file held (the backup gives back only the rows under the keys taken out). Where the file
//   reads nothing once the journal is played back, the file as found gives every row. With no
//   room for that copy, nothing is changed (the journal is not played back).
Mended Mend(const std::string& file, const std::vector<TableShape>& tables,
            const std::string& backup = std::string(), Integrity integrity = Integrity::kCheck);

}  // namespace database_check
