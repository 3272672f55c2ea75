#include "platform/nelvar/Nelvar.h"

#include <errno.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <span>
#include <thread>
#include <vector>

namespace nelvar {

namespace {

constexpr std::string_view kPrefix = "SQLITE:";

// The file is outside input: no schema tricks, no functions with side effects, and nothing the
// file holds (a trigger, a view standing for a table) runs in place of or after a statement of
// ours, so a statement that reports success did what it says.
void Harden(sqlite3* db) {
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
}

bool OnlyBlanks(const char* from, const char* end) {
    for (; from < end; ++from) {
        if (*from != ' ' && *from != '\t' && *from != '\n' && *from != '\r' && *from != '\f' &&
            *from != '\v') {
            return false;
        }
    }
    return true;
}

// Why the database file, or a file SQLite keeps beside it, is something SQLite must not open
// (see NotARegularFile); "" when each is a regular file or missing.
std::string NotAFile(const std::string& file) {
    if (const char* kind = NotARegularFile(file)) {
        return "open " + file + ": not a regular file but " + kind;
    }
    for (const char* suffix : kCompanionSuffixes) {
        const std::string path = file + suffix;
        if (const char* kind = NotARegularFile(path)) {
            return "open " + path + ": not a regular file but " + kind;
        }
    }
    return std::string();
}

// The kind of a failure SQLite reported with the (extended) result code, with the errno of the
// system call that failed for an open or an I/O error.
plat::WriteFailure FailureOf(int code, int systemErrno) {
    using plat::WriteFailure;
    switch (code & 0xFF) {
        case SQLITE_FULL:
            return WriteFailure::kDiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return WriteFailure::kNotWritable;
        case SQLITE_CANTOPEN: {
            // A file that cannot be opened or made in its folder: that folder or file may not
            // be written, unless the system said otherwise.
            const WriteFailure kind = plat::WriteFailureOfErrno(systemErrno);
            return kind == WriteFailure::kOther ? WriteFailure::kNotWritable : kind;
        }
        case SQLITE_IOERR: {
            const WriteFailure kind = plat::WriteFailureOfErrno(systemErrno);
            return kind == WriteFailure::kOther ? WriteFailure::kIoError : kind;
        }
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return WriteFailure::kLocked;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return WriteFailure::kDamaged;
        case SQLITE_CONSTRAINT:
        case SQLITE_MISMATCH:
        case SQLITE_TOOBIG:
            return WriteFailure::kRefused;
        default:
            return WriteFailure::kOther;
    }
}

struct StatementCloser {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementCloser>;

}  // namespace

bool HasJournal(const std::string& file) {
    struct stat info;
    return lstat((file + "-journal").c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_size > 0;
}

const char* NotARegularFile(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) {
        return nullptr;
    }
    if (S_ISLNK(info.st_mode)) {
        return "a symbolic link";
    }
    if (S_ISDIR(info.st_mode)) {
        return "a folder";
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return "a device";
    }
    return "a pipe or socket";
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

struct idb::Connection {
    Connection(std::string file, int timeout) : path(std::move(file)), busyTimeoutMs(timeout) {}
    ~Connection() {
        query.reset();
        if (db) {
            sqlite3_close_v2(db);  // rolls back an open transaction
        }
    }

    // The database's own words for its last failure, with its extended code.
    std::string Reason() const {
        if (!db) {
            return "not open";
        }
        return std::string(sqlite3_errmsg(db)) + " (" +
               std::to_string(sqlite3_extended_errcode(db)) + ")";
    }
    // The kind of that failure.
    plat::WriteFailure Failure() const {
        return db ? FailureOf(sqlite3_extended_errcode(db), sqlite3_system_errno(db))
                  : plat::WriteFailure::kOther;
    }

    // One statement of `sql` with the values bound; null with the reason in `error` and its
    // kind in `kind`.
    Statement Make(std::string_view sql, std::span<const Param> params, std::string& error,
                   plat::WriteFailure& kind);

    std::string path;
    int busyTimeoutMs;
    sqlite3* db = nullptr;
    Statement query;                   // the prepared query, while there is one
    std::vector<std::string> columns;  // its column names
    bool onRow = false;                // a row of it is current
    bool done = false;                 // it has given its last row or failed
};

Statement idb::Connection::Make(std::string_view sql, std::span<const Param> params,
                                std::string& error, plat::WriteFailure& kind) {
    kind = plat::WriteFailure::kOther;  // refused by this layer, unless SQLite says otherwise
    if (!db) {
        error = "not open";
        return nullptr;
    }
    if (sql.size() > INT_MAX || std::memchr(sql.data(), 0, sql.size())) {
        error = "statement refused: it holds a zero byte or is too long";
        return nullptr;
    }
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
    Statement statement(raw);
    if (rc != SQLITE_OK) {
        error = "prepare: " + Reason();
        kind = Failure();
        return nullptr;
    }
    if (!statement) {
        error = "prepare: the text holds no statement";
        return nullptr;
    }
    if (!OnlyBlanks(tail, sql.data() + sql.size())) {
        error = "prepare: more than one statement in one text";
        return nullptr;
    }
    const int wanted = sqlite3_bind_parameter_count(statement.get());
    if (wanted != static_cast<int>(params.size())) {
        error = "bind: the statement has " + std::to_string(wanted) + " placeholders for " +
                std::to_string(params.size()) + " values";
        return nullptr;
    }
    int index = 1;
    for (const Param& param : params) {
        int bound = SQLITE_OK;
        const std::string_view bytes = param.bytes();
        switch (param.kind()) {
            case Param::Kind::kText:
                if (std::memchr(bytes.data(), 0, bytes.size())) {
                    error = "bind: text value " + std::to_string(index) + " holds a zero byte";
                    return nullptr;
                }
                bound = sqlite3_bind_text64(statement.get(), index, bytes.data(), bytes.size(),
                                            SQLITE_STATIC, SQLITE_UTF8);
                break;
            case Param::Kind::kBlob:
                // A null pointer would bind NULL: an empty blob needs a real address.
                bound =
                    sqlite3_bind_blob64(statement.get(), index, bytes.data() ? bytes.data() : "",
                                        bytes.size(), SQLITE_STATIC);
                break;
            case Param::Kind::kInt:
                bound = sqlite3_bind_int64(statement.get(), index, param.number());
                break;
            case Param::Kind::kReal:
                bound = sqlite3_bind_double(statement.get(), index, param.real());
                break;
            case Param::Kind::kNull:
                bound = sqlite3_bind_null(statement.get(), index);
                break;
        }
        if (bound != SQLITE_OK) {
            error = "bind value " + std::to_string(index) + ": " + sqlite3_errstr(bound);
            return nullptr;
        }
        ++index;
    }
    return statement;
}

idb::idb(std::string path, int busyTimeoutMs)
    : connection_(std::make_unique<Connection>(std::move(path), busyTimeoutMs)) {}

idb::~idb() = default;

bool idb::Fail(std::string what, plat::WriteFailure kind) {
    error_ = std::move(what);
    failure_ = kind;
    return false;
}

void idb::Succeed() {
    error_.clear();
    failure_ = plat::WriteFailure::kNone;
}

bool idb::Open() {
    Succeed();
    Connection& c = *connection_;
    if (c.db) {
        return true;
    }
    if (std::string why = NotAFile(c.path); !why.empty()) {
        return Fail(std::move(why), plat::WriteFailure::kDamaged);
    }
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(c.path.c_str(), &c.db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(c.db, 1);
        sqlite3_busy_timeout(c.db, c.busyTimeoutMs);
        Harden(c.db);
        // Reading the schema tells a file that is not a database at once.
        rc = sqlite3_exec(c.db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        std::string reason =
            "open " + c.path + ": " + (c.db ? c.Reason() : std::string(sqlite3_errstr(rc)));
        const plat::WriteFailure kind = c.db ? c.Failure() : FailureOf(rc, 0);
        sqlite3_close_v2(c.db);
        c.db = nullptr;
        return Fail(std::move(reason), kind);
    }
    return true;
}

bool idb::Exec(std::string_view sql, std::initializer_list<Param> params) {
    return Run(sql, std::span<const Param>(params.begin(), params.size()));
}

bool idb::Exec(std::string_view sql, const std::vector<Param>& params) {
    return Run(sql, std::span<const Param>(params));
}

bool idb::Run(std::string_view sql, std::span<const Param> params) {
    Succeed();
    Connection& c = *connection_;
    std::string reason;
    plat::WriteFailure kind;
    Statement statement = c.Make(sql, params, reason, kind);
    if (!statement) {
        return Fail("exec: " + reason, kind);
    }
    int rc;
    while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        return Fail("exec: " + c.Reason(), c.Failure());
    }
    return true;
}

bool idb::Prepare(std::string_view sql, std::initializer_list<Param> params) {
    Succeed();
    Connection& c = *connection_;
    c.query.reset();
    c.columns.clear();
    c.onRow = false;
    c.done = true;
    std::string reason;
    plat::WriteFailure kind;
    c.query = c.Make(sql, std::span<const Param>(params.begin(), params.size()), reason, kind);
    if (!c.query) {
        return Fail("query: " + reason, kind);
    }
    const int count = sqlite3_column_count(c.query.get());
    for (int i = 0; i < count; ++i) {
        const char* name = sqlite3_column_name(c.query.get(), i);
        c.columns.emplace_back(name ? name : "");
    }
    c.done = false;
    return true;
}

StepResult idb::Step() {
    Succeed();
    Connection& c = *connection_;
    c.onRow = false;
    if (!c.query) {
        Fail("step: no query prepared");
        return StepResult::kError;
    }
    if (c.done) {
        return StepResult::kDone;
    }
    const int rc = sqlite3_step(c.query.get());
    if (rc == SQLITE_ROW) {
        c.onRow = true;
        return StepResult::kRow;
    }
    c.done = true;
    if (rc == SQLITE_DONE) {
        sqlite3_reset(c.query.get());  // ends the read so that other connections may write
        return StepResult::kDone;
    }
    Fail("step: " + c.Reason(), c.Failure());
    sqlite3_reset(c.query.get());
    return StepResult::kError;
}

int idb::FindColumn(std::string_view name) const {
    const Connection& c = *connection_;
    if (!c.onRow) {
        return -1;
    }
    for (size_t i = 0; i < c.columns.size(); ++i) {
        if (SameName(name, c.columns[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

std::optional<std::string> idb::Column(std::string_view name) const {
    const int index = FindColumn(name);
    if (index < 0) {
        return std::nullopt;
    }
    sqlite3_stmt* query = connection_->query.get();
    // The pointer first, then the count, as SQLite asks.
    const void* bytes = sqlite3_column_blob(query, index);
    const int count = sqlite3_column_bytes(query, index);
    if (!bytes || count <= 0) {
        return std::string();
    }
    return std::string(static_cast<const char*>(bytes), static_cast<size_t>(count));
}

std::optional<size_t> idb::ColumnBytes(std::string_view name) const {
    const int index = FindColumn(name);
    if (index < 0) {
        return std::nullopt;
    }
    return static_cast<size_t>(sqlite3_column_bytes(connection_->query.get(), index));
}

std::optional<Param> idb::Value(std::string_view name) const {
    const int index = FindColumn(name);
    if (index < 0) {
        return std::nullopt;
    }
    sqlite3_stmt* query = connection_->query.get();
    switch (sqlite3_column_type(query, index)) {
        case SQLITE_INTEGER:
            return Param::Int(sqlite3_column_int64(query, index));
        case SQLITE_FLOAT:
            return Param::Real(sqlite3_column_double(query, index));
        case SQLITE_NULL:
            return Param::Null();
        case SQLITE_TEXT: {
            // The pointer first, then the count, as SQLite asks.
            const unsigned char* text = sqlite3_column_text(query, index);
            const int count = sqlite3_column_bytes(query, index);
            return Param::Text(text ? std::string_view(reinterpret_cast<const char*>(text),
                                                       static_cast<size_t>(count))
                                    : std::string_view());
        }
        default: {
            const void* bytes = sqlite3_column_blob(query, index);
            const int count = sqlite3_column_bytes(query, index);
            return Param::Blob(bytes ? std::string_view(static_cast<const char*>(bytes),
                                                        static_cast<size_t>(count))
                                     : std::string_view());
        }
    }
}

namespace {

// One raw connection, closed with the object.
struct RawDb {
    sqlite3* db = nullptr;
    ~RawDb() { sqlite3_close_v2(db); }
    std::string Reason(const char* what) const {
        return std::string(what) + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    }
    // The errno of the system call that failed last (SQLite keeps it for failed opens and
    // input or output); 0 when there is none.
    int SystemError() const { return db ? sqlite3_system_errno(db) : 0; }
};

bool Report(std::string* error, std::string reason) {
    if (error)
        *error = std::move(reason);
    return false;
}

// Opens a file as it stands (never made by this): read-only or read-write.
bool OpenFile(RawDb& raw, const std::string& file, int flags, std::string* error) {
    if (std::string why = NotAFile(file); !why.empty())
        return Report(error, std::move(why));
    if (sqlite3_open_v2(file.c_str(), &raw.db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return Report(error, raw.Reason(("open " + file).c_str()));
    sqlite3_extended_result_codes(raw.db, 1);
    sqlite3_busy_timeout(raw.db, kDefaultBusyTimeoutMs);
    Harden(raw.db);
    return true;
}

// Copies every page of the source into the destination; a source locked by a writer is tried
// again for up to the default busy timeout. SQLITE_DONE, or the failure's result code.
int CopyPages(RawDb& from, RawDb& to, std::string* error) {
    sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup) {
        Report(error, to.Reason("backup"));
        return sqlite3_extended_errcode(to.db);
    }
    constexpr auto kRetry = std::chrono::milliseconds(50);
    int waited = 0;
    int rc;
    for (;;) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= kDefaultBusyTimeoutMs)
            break;
        std::this_thread::sleep_for(kRetry);
        waited += static_cast<int>(kRetry.count());
    }
    // The failure's errno is kept in the destination's connection as the backup finishes.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) {
        // The side that failed has the words for it.
        sqlite3* failed = sqlite3_errcode(from.db) != SQLITE_OK ? from.db : to.db;
        Report(error, std::string("backup: ") + sqlite3_errstr(rc) + "; " + sqlite3_errmsg(failed));
    }
    return rc;
}

// Removes the file and the files SQLite keeps beside it: 0, or the errno of the first that is
// there and cannot be removed (a folder).
int RemoveWithCompanions(const std::string& file) {
    int failed = 0;
    if (unlink(file.c_str()) != 0 && errno != ENOENT)
        failed = errno;
    for (const char* suffix : kCompanionSuffixes) {
        if (unlink((file + suffix).c_str()) != 0 && errno != ENOENT && failed == 0)
            failed = errno;
    }
    return failed;
}

// MoveDatabase: 0, or the errno of the step that failed (the reason in *error).
int Move(const std::string& from, const std::string& to, std::string* error) {
    const std::string journal = to + "-journal";
    if (unlink(journal.c_str()) != 0 && errno != ENOENT) {
        const int failed = errno;
        Report(error, "cannot remove " + journal + ": " + std::strerror(failed));
        return failed;
    }
    if (rename(from.c_str(), to.c_str()) != 0) {
        const int failed = errno;
        Report(error, "cannot replace " + to + ": " + std::strerror(failed));
        return failed;
    }
    return 0;
}

}  // namespace

bool IntegrityCheck(const std::string& file, std::string* error) {
    RawDb raw;
    if (!OpenFile(raw, file, SQLITE_OPEN_READONLY, error))
        return false;
    sqlite3_stmt* raw_statement = nullptr;
    if (sqlite3_prepare_v2(raw.db, "PRAGMA integrity_check", -1, &raw_statement, nullptr) !=
        SQLITE_OK)
        return Report(error, raw.Reason("integrity check"));
    Statement statement(raw_statement);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_ROW)
        return Report(error, raw.Reason("integrity check"));
    const unsigned char* answer = sqlite3_column_text(statement.get(), 0);
    const std::string verdict = answer ? reinterpret_cast<const char*>(answer) : "";
    if (verdict != "ok")
        return Report(error, "integrity check: " + verdict);
    return true;
}

bool Backup(const std::string& source, const std::string& copy, std::string* error,
            const CopyCheck& verify, CopyFailure* failure) {
    CopyFailure unused;
    CopyFailure& failed = failure ? *failure : unused;
    failed = CopyFailure();
    if (source.empty() || copy.empty())
        return Report(error, "backup: no file named");
    const std::string part = copy + ".part";
    // What went wrong, and nothing of the part left behind.
    const auto fail = [&](CopyFailure::Part where, int systemError) {
        failed.part = where;
        failed.systemError = systemError;
        RemoveWithCompanions(part);
        return false;
    };
    // A part left by an earlier attempt (or anything placed under its name), and the journal
    // of one that was killed on the way, go first, so the copy is written into a fresh file of
    // our own that no journal is played back into.
    if (const int left = RemoveWithCompanions(part); left != 0) {
        Report(error,
               "backup: cannot remove " + part + " or a file beside it: " + std::strerror(left));
        return fail(CopyFailure::Part::kCopy, left);
    }
    CopyFailure::Part where = CopyFailure::Part::kNone;
    int systemError = 0;
    {
        RawDb from;
        RawDb to;
        if (!OpenFile(from, source, SQLITE_OPEN_READONLY, error)) {
            where = CopyFailure::Part::kSource;
            systemError = from.SystemError();
        } else if (!OpenFile(to, part, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error)) {
            where = CopyFailure::Part::kCopy;
            systemError = to.SystemError();
        } else if (const int rc = CopyPages(from, to, error); rc != SQLITE_DONE) {
            const int primary = rc & 0xff;
            where = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? CopyFailure::Part::kSource
                                                                       : CopyFailure::Part::kCopy;
            // SQLite reports a full disk (ENOSPC, or a short write) as SQLITE_FULL, with no errno.
            systemError = primary == SQLITE_FULL              ? ENOSPC
                          : where == CopyFailure::Part::kCopy ? to.SystemError()
                                                              : 0;
        } else if (sqlite3_close_v2(to.db) != SQLITE_OK) {
            Report(error, to.Reason("backup: close"));
            where = CopyFailure::Part::kCopy;
            systemError = to.SystemError();
        } else {
            to.db = nullptr;
        }
    }  // both closed before anything of the part is removed
    if (where != CopyFailure::Part::kNone) {
        if (error && systemError != 0)
            *error += std::string(" (") + std::strerror(systemError) + ")";
        return fail(where, systemError);
    }
    if (!IntegrityCheck(part, error))
        return fail(CopyFailure::Part::kRefused, 0);
    if (verify) {
        std::string why;
        if (!verify(part, &why)) {
            Report(error, "backup: the copy was refused: " + why);
            return fail(CopyFailure::Part::kRefused, 0);
        }
    }
    std::string why;
    if (const int moved = Move(part, copy, &why); moved != 0) {
        Report(error, "backup: " + why);
        return fail(CopyFailure::Part::kCopy, moved);
    }
    return true;
}

bool MoveDatabase(const std::string& from, const std::string& to, std::string* error) {
    return Move(from, to, error) == 0;
}

bool RemoveLeftoverCopy(const std::string& copy, std::string* error, bool* found) {
    const std::string part = copy + ".part";
    if (found) {
        struct stat info;
        *found = lstat(part.c_str(), &info) == 0;
        for (const char* suffix : kCompanionSuffixes)
            *found = *found || lstat((part + suffix).c_str(), &info) == 0;
    }
    if (const int left = RemoveWithCompanions(part); left != 0) {
        return Report(error,
                      "cannot remove " + part + " or a file beside it: " + std::strerror(left));
    }
    return true;
}

std::unique_ptr<idb> db_creator::create_db(const char* connection, int busyTimeoutMs) {
    if (!connection) {
        return nullptr;
    }
    const std::string_view text(connection);
    if (text.size() <= kPrefix.size() || text.substr(0, kPrefix.size()) != kPrefix) {
        return nullptr;
    }
    return std::unique_ptr<idb>(
        new idb(std::string(text.substr(kPrefix.size())), busyTimeoutMs < 0 ? 0 : busyTimeoutMs));
}

}  // namespace nelvar
