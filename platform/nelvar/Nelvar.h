#pragma once
// Nelvar: the program's local database "data.db", over SQLite. A store makes one `idb` for
// one operation with db_creator::create_db, opens it, runs its statement or query and drops
// the object (which closes the connection and rolls back anything left uncommitted).
//
// Values never enter statement text: every value is bound to a "?" of the statement, in the
// order of the placeholders, as text, blob, integer, real or NULL (Param). A statement with more
// or fewer placeholders than values, or with more than one statement in its text, is refused.
// A value read from a row can be bound as it is stored (idb::Value), so a row is copied from
// one file into another with every value of its own type.
//
// Tables
// - Nelvar makes no table: each store makes its own ("CREATE TABLE IF NOT EXISTS") when it
//   opens the file. The file stays in SQLite's rollback-journal mode, so data.db alone holds
//   every committed row (a plain copy of the file is a full backup).
//
// Failures
// - Every operation reports its own failure: Open, Exec and Prepare return false, Step returns
//   StepResult::kError, and LastError() then tells why (empty after a success). Nothing that
//   failed is called a success: a write refused by the file system, a lock held by another
//   connection longer than the busy timeout, a full disk, a damaged file all give false.
// - LastFailure() gives the same failure as a kind (platform/base/WriteFailure.h), from
//   SQLite's result code and, for a failed open or an I/O error, the system's errno: a full
//   disk (SQLITE_FULL, ENOSPC), a file or folder that may not be written (SQLITE_READONLY,
//   SQLITE_PERM, SQLITE_CANTOPEN, EACCES, EROFS), a lock (SQLITE_BUSY, SQLITE_LOCKED), an I/O
//   error, a damaged file (SQLITE_CORRUPT, SQLITE_NOTADB, or no regular file at the path), a
//   refused row (SQLITE_CONSTRAINT, SQLITE_MISMATCH, SQLITE_TOOBIG); kOther for the rest
//   (a statement or value refused by this layer); kNone after a success.
// - A file that is not writable opens for reading: queries work and every write fails.
//
// Busy timeout
// - Another connection (another idb, thread or process) may hold the file's lock. Each
//   statement then waits for it up to the busy timeout given to create_db and fails with a
//   "locked" error when the time runs out. The wait blocks the calling thread.
//
// Threads
// - db_creator::create_db may be called from any thread at any time.
// - One idb object is used by one thread at a time: its operations are not locked against
//   each other, and no operation may run while another thread destroys the object. It may be
//   handed from one thread to another between operations.
// - Any number of idb objects, on the same file or on others, may be used on different
//   threads at the same time; SQLite's file locks order their writes.
//
// Hostile files
// - data.db is read as outside input: a file that is not a database fails Open; values are
//   returned as bytes that the caller checks. ColumnBytes tells a value's size before Column
//   copies it, so a caller can refuse an oversized value without reading it.
// - Open, Backup and IntegrityCheck refuse a database file, or a file SQLite keeps beside it
//   (kCompanionSuffixes: the rollback journal, and the write-ahead log and its shared memory,
//   which SQLite opens whenever a "-wal" is there, whatever the journal mode), that is there
//   but is not a regular file: a symbolic link is never followed (SQLite would write through
//   it, or make a dangling link's target wherever it points), and a folder, a device or a pipe
//   is never opened. A regular "-wal" or "-shm" file is SQLite's: it plays it back or drops it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/WriteFailure.h"

namespace nelvar {

constexpr int kDefaultBusyTimeoutMs = 3000;

// The names of the files SQLite keeps beside a database file: "<file>" and each suffix.
inline constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// One value bound to a "?" of a statement. It only views the bytes: they must stay valid until
// the call that takes the value returns (temporaries of the calling expression do).
class Param {
public:
    enum class Kind { kText, kBlob, kInt, kReal, kNull };

    // UTF-8 text, stored as TEXT; a text holding a zero byte is refused (bind it as a blob).
    static Param Text(std::string_view text) { return Param(Kind::kText, text, 0); }
    // Any bytes, stored as BLOB exactly as given.
    static Param Blob(std::string_view bytes) { return Param(Kind::kBlob, bytes, 0); }
    // A 64-bit integer, stored as INTEGER.
    static Param Int(int64_t number) { return Param(Kind::kInt, {}, number); }
    // A floating-point number, stored as REAL.
    static Param Real(double number) {
        Param param(Kind::kReal, {}, 0);
        param.real_ = number;
        return param;
    }
    // NULL.
    static Param Null() { return Param(Kind::kNull, {}, 0); }

    Kind kind() const { return kind_; }
    std::string_view bytes() const { return bytes_; }
    int64_t number() const { return number_; }
    double real() const { return real_; }

private:
    Param(Kind kind, std::string_view bytes, int64_t number)
        : kind_(kind), bytes_(bytes), number_(number) {}

    Kind kind_;
    std::string_view bytes_;
    int64_t number_;
    double real_ = 0;
};

enum class StepResult {
    kRow,    // a row is current: read it with Column and ColumnBytes
    kDone,   // no more rows (every later Step gives kDone again)
    kError,  // the query failed; LastError tells why
};

class idb final {
public:
    ~idb();
    idb(const idb&) = delete;
    idb& operator=(const idb&) = delete;

    // Opens the database file (made when missing) and reads its schema. True when the
    // database can be used; true again when it is already open. On false nothing is open and
    // every other operation fails.
    bool Open();

    // Runs one statement with its values bound to its placeholders; rows it yields are
    // skipped. True when the statement ran to its end.
    bool Exec(std::string_view sql, std::initializer_list<Param> params = {});
    // The same with as many values as the caller has at run time.
    bool Exec(std::string_view sql, const std::vector<Param>& params);

    // Prepares one query with its values bound, for Step. Ends the query prepared before.
    bool Prepare(std::string_view sql, std::initializer_list<Param> params = {});

    // Moves to the query's next row (the first call to the first row).
    StepResult Step();

    // The value of the named column (ASCII case ignored) in the current row, as bytes: text
    // and blobs as stored, an integer or a real as its decimal text, NULL as "". nullopt when
    // no row is current or the query has no such column.
    std::optional<std::string> Column(std::string_view name) const;
    // The byte count of that value, with the same nullopt cases; copies nothing.
    std::optional<size_t> ColumnBytes(std::string_view name) const;
    // That value as it is stored, to bind to a statement of another idb: a text as Text (which
    // that statement refuses when it holds a zero byte), a blob as Blob, an integer as Int, a
    // real as Real, NULL as Null. It views the row's bytes: valid until this idb steps,
    // prepares or ends. The same nullopt cases.
    std::optional<Param> Value(std::string_view name) const;

    // Why the last operation failed; "" after one that succeeded.
    const std::string& LastError() const { return error_; }
    // The kind of that failure; kNone after a success.
    plat::WriteFailure LastFailure() const { return failure_; }

private:
    friend struct db_creator;
    struct Connection;

    idb(std::string path, int busyTimeoutMs);
    bool Fail(std::string what, plat::WriteFailure kind = plat::WriteFailure::kOther);
    void Succeed();
    bool Run(std::string_view sql, std::span<const Param> params);  // Exec's
    int FindColumn(std::string_view name) const;

    std::unique_ptr<Connection> connection_;
    std::string error_;
    plat::WriteFailure failure_ = plat::WriteFailure::kNone;
};

// Copies of the whole database.
// - Backup copies the database file `source` (which must exist; it is opened for reading
//   only) into `copy` with SQLite's online backup, so a copy taken while other connections
//   use the file is consistent. The copy is first written to `copy` + ".part" beside it and
//   replaces `copy` only once it is whole, IntegrityCheck passes on it and `verify` (when
//   given) accepts it; until then, and whenever it fails, `copy` stays as it was. The folder
//   of `copy` must exist. It is put in place as MoveDatabase puts a file. The ".part" file and
//   the files SQLite keeps beside it, whether left by an earlier copy (one killed on the way)
//   or by this one, are removed before the copy begins and whenever it fails (a folder at one of
//   those names is never removed: the copy fails). A write refused by the file
//   system (a full disk, a file size limit: the caller must ignore SIGXFSZ, which would end
//   the process) fails the copy like any other; `failure` (when given) tells which part
//   failed and the errno the system gave.
// - MoveDatabase renames the database file `from` to `to`, replacing what is there, once the
//   rollback journal beside `to` ("<to>-journal") is gone: that journal belongs to the file
//   replaced, and SQLite would play it back into the new one. On failure `to` is as it was,
//   at most without that journal.
// - IntegrityCheck: "PRAGMA integrity_check" on the file answers "ok".
// They return false with the reason in *error (when given); they may run on any thread.
//
// A check of a whole copy: given the path of the finished ".part" file, true when it may
// become the copy; false with the reason in *why.
using CopyCheck = std::function<bool(const std::string& file, std::string* why)>;
// Where a Backup failed, for a caller that tells the user why.
struct CopyFailure {
    enum class Part {
        kNone,     // it did not fail
        kSource,   // the source could not be opened or read (or stayed locked)
        kCopy,     // the copy could not be written, or put in the place of `copy`
        kRefused,  // the copy was written whole but IntegrityCheck or verify refused it
    };
    Part part = Part::kNone;
    // The errno the system gave for it (ENOSPC for a full disk as SQLite reports it, EFBIG,
    // EACCES, EISDIR, ...); 0 when it gave none.
    int systemError = 0;
};
bool Backup(const std::string& source, const std::string& copy, std::string* error = nullptr,
            const CopyCheck& verify = {}, CopyFailure* failure = nullptr);
bool MoveDatabase(const std::string& from, const std::string& to, std::string* error = nullptr);
// Removes what a Backup into `copy` that ended on the way (a killed process) left: the ".part"
// file and the files SQLite keeps beside it. True when none of them is there any more; false
// with the reason in *error when one stays (a folder is never removed). *found (when given)
// tells whether anything was there.
bool RemoveLeftoverCopy(const std::string& copy, std::string* error = nullptr,
                        bool* found = nullptr);
bool IntegrityCheck(const std::string& file, std::string* error = nullptr);

// What is at the path when it is there but is not a regular file ("a symbolic link", "a
// folder", "a device", "a pipe or socket"; the name itself, never what a link points to); null
// for a regular file or nothing.
const char* NotARegularFile(const std::string& path);

// Whether a rollback journal stands beside the database file that opening the file may play
// back into it: "<file>-journal" a regular file that holds bytes.
bool HasJournal(const std::string& file);

// Whether two names of the database (of tables, columns and other objects) name the same
// thing, as SQLite compares them: ASCII letters without case, every other byte as it is.
bool SameName(std::string_view a, std::string_view b);

struct db_creator {
    // The database named by a connection string "SQLITE:" followed by the file's path (UTF-8),
    // not opened yet. nullptr for a null pointer, another prefix or an empty path. The busy
    // timeout is in milliseconds (0: a locked file fails at once).
    [[nodiscard]] static std::unique_ptr<idb> create_db(const char* connection,
                                                        int busyTimeoutMs = kDefaultBusyTimeoutMs);
};

}  // namespace nelvar
