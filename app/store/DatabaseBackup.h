#pragma once
// Copies of data.db (in the user's data folder):
// - in db.backup/ beside it, the copy the shell makes at exit: SQLite's online backup,
//   verified by an integrity check and the caller's check of the whole copy (nelvar::Backup),
//   so the enciphered rows are kept as they are; why a copy was not made, in words the user
//   can act on (CopyFault), and no part of it left behind;
// - data.db made again from that copy (RestoreFromBackup) when the start finds data.db missing,
//   empty or unreadable (the copy itself moved there when no other can be written);
// - beside it, the copies of a data.db found damaged ("data.db.damaged-1", "-2", ...): the file
//   byte for byte as it was found, each under a name of its own (or, for what is not a regular
//   file, the entry itself moved to that name); a rollback journal found beside data.db at
//   start is kept beside its copy under the copy's journal name ("data.db.damaged-1-journal"),
//   so that the two are data.db as it was found: SQLite plays that journal back into the copy
//   as it would have into data.db (a copy without it holds the file's bytes before that).
#include <string>

#include "platform/nelvar/Nelvar.h"

namespace database_backup {

inline constexpr const char* kFolder = "db.backup";
inline constexpr const char* kDatabaseName = "data.db";

// The folder that holds data.db, ending with '/'; "" when unknown.
std::string DatabaseFolder();
// data.db's path; "" when unknown.
std::string DatabaseFile();
// The path of db.backup/<name> beside data.db; "" when unknown.
std::string CopyPath(const std::string& name);

// Why CopyDatabase made no copy.
enum class CopyFault {
    kNone,           // the copy was made
    kRefused,        // it was written whole but refused by its checks: data.db's damage
    kUnknownFolder,  // the data folder is not known
    kSource,         // data.db could not be read
    kNotAFolder,     // db.backup is not a folder (a file, a link, a device) or cannot be made
    kNotAFile,       // a folder (or the like) stands at db.backup/<name> or a name beside it
                     // that the copy writes
    kDiskFull,       // the disk (or the user's quota) is full
    kFileSizeLimit,  // the copy is larger than the process may write (RLIMIT_FSIZE)
    kNotWritable,    // db.backup may not be written (permissions, a read-only file system)
    kOther,          // another failure of the system (the log says which)
};
// Copies data.db to db.backup/<name>, making the folder (which must not be a link); kNone only
// for a copy that passed the integrity check and verify (when given). A failure is logged, and
// nothing of the copy is left in db.backup/ (nelvar::Backup). The process must ignore SIGXFSZ,
// so that a file size limit fails the copy (kFileSizeLimit) rather than ending the process.
CopyFault CopyDatabase(const std::string& name, const nelvar::CopyCheck& verify = {});
// Removes what a copy into db.backup/data.db or onto data.db (RestoreFromBackup) that was
// killed on the way left: the ".part" files and their journals (nelvar::RemoveLeftoverCopy;
// a folder stays). Logged.
void RemoveLeftoverCopies();

// The names of the damaged copies: kDamagedPrefix and a number from 1, without leading zeros.
inline constexpr const char* kDamagedPrefix = "data.db.damaged-";
// The damaged copy with the highest number that is a regular file; "" when there is none.
std::string NewestDamagedCopy();
// Copies the file (data.db when none is named) byte for byte beside data.db as a damaged copy
// numbered one above every one there (1 for the first), holding a read transaction on it
// meanwhile when it opens as a database, so that no store commits during the copy. The copy is
// created new, so an earlier copy is never overwritten, not even by one made at the same time.
// Its path; "" when none could be made (logged, nothing left).
std::string KeepDamagedCopy(const std::string& source = std::string());
// At start, before anything opens data.db: keeps data.db as found in the next damaged copy, as
// KeepDamagedCopy does, with its rollback journal (a regular file that holds bytes) copied
// beside the copy as "<copy>-journal"; neither is opened as a database (SQLite would play the
// journal back into data.db), so no store may run meanwhile. Its path; "" when data.db, or its
// journal, could not be kept (logged, nothing left).
std::string KeepFoundCopy();
// Whether the damaged copy holds data.db as it is now: the same bytes, and beside each the same
// journal or none (as KeepFoundCopy keeps it).
bool HoldsAsFound(const std::string& copy);
// Renames what is at data.db's name (a link, a folder, a device: the entry itself, never what
// it points to) to the next damaged copy's name, never replacing anything. Its new path; ""
// when it could not be moved (logged).
std::string MoveDamagedAside();
// Whether the two regular files hold the same bytes.
bool SameBytes(const std::string& file, const std::string& other);

// Makes data.db a copy of db.backup/data.db: written beside it under a temporary name and renamed
// onto data.db only once it is whole and passed the integrity check and verify (nelvar::Backup),
// so data.db is never half written. Where no copy can be made (a full disk), the backup itself,
// when verify still accepts it, is renamed onto data.db: db.backup/ then holds no copy until
// the exit makes one. False with the reason logged; data.db is then as it was.
bool RestoreFromBackup(const nelvar::CopyCheck& verify);

}  // namespace database_backup
