#include "app/store/DatabaseBackup.h"

#include <errno.h>
#include <sys/stat.h>

#include "foundation/bindings/LogBinding.h"
#include "platform/nelvar/Nelvar.h"
#include "services/tablestore/db_global.h"

namespace database_backup {

namespace {

constexpr const char kConnectionPrefix[] = "SQLITE:";

// A real folder (not a link) at path, made when missing.
bool MakeFolder(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0755) == 0 ||
           (errno == EEXIST && lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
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

bool CopyDatabase(const std::string& name) {
    const std::string folder = DatabaseFolder();
    if (folder.empty())
        return false;
    if (!MakeFolder(folder + kFolder)) {
        LogError("Backup of data.db: %s%s is not a folder that can be used", folder.c_str(),
                 kFolder);
        return false;
    }
    std::string error;
    if (!nelvar::Backup(DatabaseFile(), CopyPath(name), &error)) {
        LogError("Backup of data.db failed: %s", error.c_str());
        return false;
    }
    return true;
}

}  // namespace database_backup
