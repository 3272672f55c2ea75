/*
 * Finds the folder of the running executable and lets a setting replace it. ProgramDir asks the
 * override first, under its mutex, and otherwise uses a folder worked out once and kept for the
 * rest of the process.
 */
#include "foundation/dirs/ProgramDir.h"

#include <unistd.h>

#include <climits>
#include <mutex>

namespace {

struct Override {
    std::mutex mutex;
    std::string dir;
};

// Made on first use and never destroyed, so static objects may use it at any time.
Override& TheOverride() {
    static Override* const instance = new Override;
    return *instance;
}

std::string ExecutableDir() {
    const std::string exe = ExecutablePath();
    size_t slash = exe.rfind('/');
    // With no slash, as when the path could not be read, the current folder stands in.
    return slash == std::string::npos ? std::string("./") : exe.substr(0, slash + 1);
}

}  // namespace

std::string ExecutablePath() {
    char path[PATH_MAX + 1];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

std::string ProgramDir() {
    {
        Override& o = TheOverride();
        std::lock_guard<std::mutex> lock(o.mutex);
        if (!o.dir.empty())
            return o.dir;
    }
    static const std::string* const dir = new std::string(ExecutableDir());
    return *dir;
}

void SetProgramDir(const std::string& dir) {
    Override& o = TheOverride();
    std::lock_guard<std::mutex> lock(o.mutex);
    o.dir = dir;
    if (!o.dir.empty() && o.dir.back() != '/')
        o.dir += '/';
}
