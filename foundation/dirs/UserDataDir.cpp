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
    if (dataHome && dataHome[0] == '/')
        return WithoutTrailingSlashes(dataHome);
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/')
        return std::string();
    std::string base = WithoutTrailingSlashes(home);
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

bool MakeUserDataDir(std::string* error) {
    const std::string dir = UserDataDir();
    if (dir.empty()) {
        if (error)
            *error = "neither XDG_DATA_HOME nor HOME names a folder";
        return false;
    }
    // Each folder of the path in turn, from the root down.
    for (size_t slash = dir.find('/', 1); slash != std::string::npos;
         slash = dir.find('/', slash + 1)) {
        const std::string folder = dir.substr(0, slash);
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error)
                *error = folder + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!IsFolder(dir)) {
        if (error)
            *error = dir + " is not a folder";
        return false;
    }
    return true;
}

bool UserDataDirWritable(std::string* error) {
    const std::string dir = UserDataDir();
    if (dir.empty()) {
        if (error)
            *error = "neither XDG_DATA_HOME nor HOME names a folder";
        return false;
    }
    // As this process would write (its effective user): files are made in the folder (the
    // journal beside data.db, the log, the backup), and data.db is written where it stands.
    const auto refused = [error](const std::string& path, int mode) {
        if (faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0)
            return false;
        if (error)
            *error = path + ": " + std::strerror(errno);
        return true;
    };
    const std::string database = dir + "data.db";
    struct stat info;
    if (refused(dir, W_OK | X_OK))
        return false;
    return lstat(database.c_str(), &info) != 0 || !refused(database, W_OK);
}
