#include "app/store/DatabaseBackup.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "foundation/bindings/LogBinding.h"
#include "platform/base/RegularFile.h"
#include "platform/base/WriteFailure.h"
#include "services/tablestore/db_global.h"

namespace database_backup {

namespace {

constexpr const char kConnectionPrefix[] = "SQLITE:";

// What a failure of the system at the copy's side means to the user: a file size limit and an
// entry that is no file are told apart; the rest as any write's failure (plat::WriteFailure).
CopyFault FaultOf(int systemError) {
    switch (systemError) {
        case EFBIG:
            return CopyFault::kFileSizeLimit;
        case EISDIR:
        case ENOTEMPTY:
        case EEXIST:
        case ELOOP:
            return CopyFault::kNotAFile;
        default:
            break;
    }
    switch (plat::WriteFailureOfErrno(systemError)) {
        case plat::WriteFailure::kDiskFull:
            return CopyFault::kDiskFull;
        case plat::WriteFailure::kNotWritable:
            return CopyFault::kNotWritable;
        default:
            return CopyFault::kOther;
    }
}

// A real folder (not a link) at path, made when missing: kNone, or why there is none (with
// the reason in *why).
CopyFault MakeFolder(const std::string& path, std::string* why) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        if (mkdir(path.c_str(), 0755) == 0)
            return CopyFault::kNone;
        const int error = errno;
        if (error != EEXIST || lstat(path.c_str(), &info) != 0) {
            *why = std::string("cannot be made: ") + std::strerror(error);
            const CopyFault fault = FaultOf(error);
            return fault == CopyFault::kNotAFile ? CopyFault::kNotAFolder : fault;
        }
    }
    if (S_ISDIR(info.st_mode))
        return CopyFault::kNone;
    *why = S_ISLNK(info.st_mode) ? "it is a symbolic link" : "it is not a folder";
    return CopyFault::kNotAFolder;
}

// The number of a damaged copy's name; 0 for another name.
unsigned long DamagedNumber(const std::string& name) {
    const size_t prefix = std::strlen(kDamagedPrefix);
    if (name.compare(0, prefix, kDamagedPrefix) != 0 || name.size() == prefix ||
        name.size() > prefix + 9 || name[prefix] == '0')
        return 0;
    unsigned long number = 0;
    for (size_t i = prefix; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        number = number * 10 + static_cast<unsigned long>(name[i] - '0');
    }
    return number;
}

// The highest number of a damaged copy in the folder, counting only regular files when asked,
// with its path.
unsigned long HighestDamaged(const std::string& folder, bool regularOnly, std::string* path) {
    namespace fs = std::filesystem;
    unsigned long highest = 0;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const unsigned long number = DamagedNumber(it->path().filename().string());
        std::error_code kind;
        if (number <= highest || (regularOnly && !it->is_regular_file(kind)) ||
            (regularOnly && it->is_symlink(kind)))
            continue;
        highest = number;
        if (path)
            *path = it->path().string();
    }
    return highest;
}

// Copies the rest of `from` into `to` and flushes it to the disk: 0, or the errno of the
// failure.
int CopyBytes(int from, int to) {
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            return fsync(to) == 0 ? 0 : errno;
        for (ssize_t done = 0; done < got;) {
            const ssize_t n = write(to, buffer + done, static_cast<size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            done += n;
        }
    }
}

// A read transaction on the database file, held while the object lives: a writer commits to
// a file in rollback-journal mode only under an exclusive lock, so none commits meanwhile.
// Null when the file does not open as a database (no store writes to it then either) or the
// lock is not had within the busy timeout (the reason in *why).
std::unique_ptr<nelvar::idb> ReadLock(const std::string& file, std::string* why) {
    std::unique_ptr<nelvar::idb> db =
        nelvar::db_creator::create_db((kConnectionPrefix + file).c_str());
    if (!db || !db->Open())
        return nullptr;
    if (!db->Exec("BEGIN") || !db->Exec("SELECT count(*) FROM sqlite_schema")) {
        *why = db->LastError();
        return nullptr;
    }
    return db;
}

// Creates `path` new and copies the rest of `from` into it: 0, or the errno of the failure
// (EEXIST: the name is taken; nothing is left at it then).
int CopyInto(int from, const std::string& path) {
    const int to = plat::OpenRegularFile(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (to < 0)
        return errno;
    int error = CopyBytes(from, to);
    if (close(to) != 0 && error == 0)
        error = errno;
    if (error != 0)
        unlink(path.c_str());
    return error;
}

// KeepDamagedCopy's and KeepFoundCopy's: with `journal`, the file's journal is copied beside
// the copy; with `lock`, the bytes are copied under a read lock.
std::string KeepCopy(const std::string& file, bool journal, bool lock) {
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return std::string();
    const int from = plat::OpenRegularFile(file, O_RDONLY);
    int error = from < 0 ? errno : 0;
    const int fromJournal =
        error == 0 && journal ? plat::OpenRegularFile(file + "-journal", O_RDONLY) : -1;
    if (error == 0 && journal && fromJournal < 0)
        error = errno;
    // Another thread's store may commit meanwhile: the bytes are copied under a read lock.
    std::unique_ptr<nelvar::idb> locked;
    if (error == 0 && lock) {
        std::string why;
        locked = ReadLock(file, &why);
        if (!locked && !why.empty())
            LogError("data.db: no read lock for its damaged copy, a store may write meanwhile: %s",
                     why.c_str());
    }
    std::string path;
    // A name taken meanwhile (by another start, or by an entry that is no file) moves on to the
    // next number, a few times.
    unsigned long number = HighestDamaged(folder, false, nullptr);
    for (int attempt = 0; error == 0; ++attempt) {
        path = folder + kDamagedPrefix + std::to_string(++number);
        error = CopyInto(from, path);
        if (error == 0 && journal) {
            error = CopyInto(fromJournal, path + "-journal");
            if (error != 0)
                unlink(path.c_str());
        }
        if (error == EEXIST && attempt < 16) {
            error = 0;
            if (lseek(from, 0, SEEK_SET) != 0 || (journal && lseek(fromJournal, 0, SEEK_SET) != 0))
                error = errno;
            continue;
        }
        break;
    }
    locked.reset();
    if (from >= 0)
        close(from);
    if (fromJournal >= 0)
        close(fromJournal);
    if (error != 0) {
        LogError("%s cannot be kept as a damaged copy in %s: %s", file.c_str(), folder.c_str(),
                 std::strerror(error));
        return std::string();
    }
    return path;
}

}  // namespace

std::string DatabaseFolder() {
    const std::string connection = db_global::Connection();
    const size_t prefix = sizeof kConnectionPrefix - 1;
    if (connection.size() <= prefix)
        return std::string();
    std::string file = connection.substr(prefix);
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

std::string DatabaseFile() {
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + kDatabaseName;
}

std::string CopyPath(const std::string& name) {
    const std::string folder = DatabaseFolder();
    return folder.empty() ? std::string() : folder + kFolder + "/" + name;
}

CopyFault CopyDatabase(const std::string& name, const nelvar::CopyCheck& verify) {
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return CopyFault::kUnknownFolder;
    std::string why;
    if (const CopyFault fault = MakeFolder(folder + kFolder, &why); fault != CopyFault::kNone) {
        LogError("Backup of data.db: %s%s is not a folder that can be used: %s", folder.c_str(),
                 kFolder, why.c_str());
        return fault;
    }
    std::string error;
    nelvar::CopyFailure failure;
    if (nelvar::Backup(DatabaseFile(), CopyPath(name), &error, verify, &failure))
        return CopyFault::kNone;
    LogError("Backup of data.db failed: %s", error.c_str());
    switch (failure.part) {
        case nelvar::CopyFailure::Part::kNone:  // no file named: the folder is unknown
            return CopyFault::kUnknownFolder;
        case nelvar::CopyFailure::Part::kSource:
            return CopyFault::kSource;
        case nelvar::CopyFailure::Part::kRefused:
            return CopyFault::kRefused;
        case nelvar::CopyFailure::Part::kCopy:
            break;
    }
    return FaultOf(failure.systemError);
}

void RemoveLeftoverCopies() {
    for (const std::string& copy : {CopyPath(kDatabaseName), DatabaseFile()}) {
        if (copy.empty())
            continue;
        std::string error;
        bool found = false;
        if (!nelvar::RemoveLeftoverCopy(copy, &error, &found))
            LogError("data.db: what an earlier copy left stays: %s", error.c_str());
        else if (found)
            LogError("data.db: removed what a copy to %s left on the way", copy.c_str());
    }
}

std::string NewestDamagedCopy() {
    const std::string folder = DatabaseFolder();
    std::string path;
    if (!folder.empty())
        HighestDamaged(folder, true, &path);
    return path;
}

std::string KeepDamagedCopy(const std::string& source) {
    return KeepCopy(source.empty() ? DatabaseFile() : source, false, true);
}

std::string KeepFoundCopy() {
    const std::string file = DatabaseFile();
    return file.empty() ? std::string() : KeepCopy(file, nelvar::HasJournal(file), false);
}

bool HoldsAsFound(const std::string& copy) {
    const std::string file = DatabaseFile();
    if (file.empty() || !SameBytes(copy, file))
        return false;
    const bool journal = nelvar::HasJournal(file);
    return journal == nelvar::HasJournal(copy) &&
           (!journal || SameBytes(copy + "-journal", file + "-journal"));
}

std::string MoveDamagedAside() {
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return std::string();
    // The name one above every damaged copy; a name taken meanwhile gets MoveAside's "-2"...
    const unsigned long number = HighestDamaged(folder, false, nullptr) + 1;
    const std::string path =
        plat::MoveAside(DatabaseFile(), std::string(kDamagedPrefix + std::strlen(kDatabaseName)) +
                                            std::to_string(number));
    if (path.empty())
        LogError("data.db cannot be moved aside in %s: %s", folder.c_str(), std::strerror(errno));
    return path;
}

bool SameBytes(const std::string& file, const std::string& other) {
    const int a = plat::OpenRegularFile(file, O_RDONLY);
    const int b = a < 0 ? -1 : plat::OpenRegularFile(other, O_RDONLY);
    bool same = a >= 0 && b >= 0;
    struct stat infoA;
    struct stat infoB;
    same = same && fstat(a, &infoA) == 0 && fstat(b, &infoB) == 0 && infoA.st_size == infoB.st_size;
    char bufferA[1 << 15];
    char bufferB[1 << 15];
    while (same) {
        const ssize_t got = read(a, bufferA, sizeof bufferA);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            same = got == 0 && read(b, bufferB, 1) == 0;
            break;
        }
        for (ssize_t done = 0; same && done < got;) {
            const ssize_t n = read(b, bufferB + done, static_cast<size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            same = n > 0;
            done += n > 0 ? n : 0;
        }
        same = same && std::memcmp(bufferA, bufferB, static_cast<size_t>(got)) == 0;
    }
    if (a >= 0)
        close(a);
    if (b >= 0)
        close(b);
    return same;
}

bool RestoreFromBackup(const nelvar::CopyCheck& verify) {
    const std::string file = DatabaseFile();
    if (file.empty())
        return false;
    const std::string backup = CopyPath(kDatabaseName);
    std::string error;
    if (nelvar::Backup(backup, file, &error, verify))
        return true;
    LogError("data.db cannot be made from its backup: %s", error.c_str());
    // No copy can be written (a full disk): the backup itself, when it still passes verify,
    // becomes data.db. Else the stores would make a fresh file that the next start finds sound
    // and its exit backs up in the backup's place.
    struct stat folder;
    if (lstat((DatabaseFolder() + kFolder).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return false;
    std::string why;
    if (verify && !verify(backup, &why)) {
        LogError("data.db: its backup is not moved in its place: %s", why.c_str());
        return false;
    }
    if (!nelvar::MoveDatabase(backup, file, &error)) {
        LogError("data.db: its backup cannot be moved in its place: %s", error.c_str());
        return false;
    }
    LogError("data.db: its backup %s is moved in its place; the exit makes the backup again",
             backup.c_str());
    return true;
}

}  // namespace database_backup
