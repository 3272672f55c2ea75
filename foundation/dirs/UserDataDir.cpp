/*
 * Works out the user's data folder from the environment, creates it and tests whether it can be
 * written. The folder's path comes from DataHome through UserDataDir and is not cached, so a call
 * sees the environment as it is then. MakeUserDataDir and UserDataDirWritable share the optional
 * DataDirFault, which they fill only when returning false. The writability test creates nothing,
 * so the folder has to exist before it can succeed.
 */
#include "foundation/dirs/UserDataDir.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kProgramFolder[] = "Varnel";

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

}  // namespace

std::string DataHome() {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative value is treated as unset, so the folder never depends on the current directory.
    if (dataHome && dataHome[0] == '/')
        return WithoutTrailingSlashes(dataHome);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    std::string base = WithoutTrailingSlashes(home);
    // A HOME of / would otherwise give //.local/share.
    if (base == "/")
        base.clear();
    return base + "/.local/share";
}

std::string UserDataDir() {
    const std::string home = DataHome();
    if (home.empty())
        return home;
    return (home == "/" ? std::string() : home) + "/" + kProgramFolder + "/";
}

std::string DataDirFault::Describe() const {
    switch (kind) {
        case Kind::kNoHome:
            return "neither XDG_DATA_HOME nor HOME names a folder";
        case Kind::kNotAFolder:
            return path + " is not a folder";
        case Kind::kFolder:
        case Kind::kDatabase:
            break;
    }
    return path + ": " + std::strerror(error);
}

bool MakeUserDataDir(DataDirFault* fault) {
    const auto failed = [fault](DataDirFault::Kind kind, std::string path, int error) {
        if (fault)
            *fault = DataDirFault{kind, std::move(path), error};
        return false;
    };
    const std::string dir = UserDataDir();
    if (dir.empty())
        return failed(DataDirFault::Kind::kNoHome, std::string(), 0);
    // Each folder of the path in turn, from the root down; the first that stands and is no
    // folder is the one named.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        // The path ends with '/', so the last prefix is the data folder itself:
        // /home/u/.local/share/Varnel/ starts with /home and ends with
        // /home/u/.local/share/Varnel.
        const std::string folder = dir.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) == 0)
            continue;
        // Kept at once, because the stat in IsFolder may overwrite errno.
        const int error = errno;
        if (error != EEXIST)
            return failed(DataDirFault::Kind::kFolder, folder, error);
        // stat follows links, so a link to a folder is accepted here.
        if (!IsFolder(folder))
            return failed(DataDirFault::Kind::kNotAFolder, folder, 0);
    }
    return true;
}

bool UserDataDirWritable(DataDirFault* fault) {
    const std::string dir = UserDataDir();
    if (dir.empty()) {
        if (fault)
            *fault = DataDirFault{DataDirFault::Kind::kNoHome, std::string(), 0};
        return false;
    }
    // As this process would write (its effective user): files are made in the folder (the
    // journal beside data.db, the log, the backup), and a regular data.db is written where it
    // stands.
    const auto refused = [fault](DataDirFault::Kind kind, const std::string& path, int mode) {
        if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0)
            return false;
        if (fault)
            *fault = DataDirFault{kind, WithoutTrailingSlashes(path), errno};
        return true;
    };
    // Making a file in a folder takes both write and search permission on it.
    if (refused(DataDirFault::Kind::kFolder, dir, W_OK | X_OK))
        return false;
    const std::string database = dir + "data.db";
    struct stat info;
    // lstat looks at the name itself, so a link is not a regular file and counts as no obstacle,
    // nor does a missing data.db.
    return lstat(database.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
           !refused(DataDirFault::Kind::kDatabase, database, W_OK);
}
